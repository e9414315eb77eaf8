// Loading a whole GUI from a GUI system file: controls, scenes and fonts
// are made through the manager's ordinary operations, and parents are
// attached once everything in the file exists. The layout is described in
// docs/gui-file.md.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/EngineDevice.h"
#include "gui/GUIButton.h"
#include "gui/GUIControl.h"
#include "gui/GUIFlags.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIFrame.h"
#include "gui/GUIListBox.h"
#include "gui/GUIManager.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITextBox.h"
#include "io/Stream.h"
#include "platform/MessageBox.h"

namespace quor {

namespace {

constexpr char kMagic[] = "QUI_EDITOR_EXPORT";
constexpr std::uint32_t kMagicLength = sizeof kMagic - 1;
constexpr const char* kErrorCaption = "Error!";
// Strings are read in pieces of this size, so a length word larger than the
// file costs no more memory than the file holds.
constexpr std::uint32_t kStringPiece = 64 * 1024;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "GUI files are little-endian");

// Reads the file's numbers and strings. Once a read meets the end of the
// file every later read gives nothing: a number keeps the value it was
// preset to (0 unless the caller says otherwise) and a string is empty.
class GUIFileReader {
public:
    explicit GUIFileReader(io::Stream* stream) : stream(stream) {}

    bool ended() const { return atEnd; }

    std::int32_t ReadI32() {
        std::int32_t value = 0;
        ReadWord(&value);
        return value;
    }

    std::uint32_t ReadU32(std::uint32_t preset = 0) {
        std::uint32_t value = preset;
        ReadWord(&value);
        return value;
    }

    float ReadF32() {
        float value = 0.0f;
        ReadWord(&value);
        return value;
    }

    // A length larger than what is left of the file means the file was
    // cut: the string is empty and the file has ended.
    std::string ReadString() { return ReadBytes(ReadU32()); }

    // `length` bytes, or an empty string when the file ends first.
    std::string ReadBytes(std::uint32_t length) {
        std::string text;
        while (!atEnd && text.size() < length) {
            const std::size_t had = text.size();
            const auto piece =
                static_cast<std::uint32_t>(std::min<std::size_t>(length - had, kStringPiece));
            text.resize(had + piece);
            if (!Read(&text[had], piece)) {
                return {};
            }
        }
        return text;
    }

private:
    // A word cut by the end leaves *value as it was.
    void ReadWord(void* value) {
        char bytes[4];
        if (Read(bytes, sizeof bytes)) {
            std::memcpy(value, bytes, sizeof bytes);
        }
    }

    bool Read(void* buffer, std::uint32_t size) {
        if (atEnd || !stream->ReadChunk(buffer, size) || stream->getLastReadCount() != size) {
            atEnd = true;
        }
        return !atEnd;
    }

    io::Stream* stream;
    bool atEnd = false;
};

template <typename Flags>
void ReadRect(GUIFileReader* reader, Flags* flags) {
    flags->x = reader->ReadF32();
    flags->y = reader->ReadF32();
    flags->width = reader->ReadF32();
    flags->height = reader->ReadF32();
}

// A colour word is kept to 16 bits in the record; the controls use the low 8.
std::uint16_t ColourWord(GUIFileReader* reader, std::uint32_t preset) {
    return static_cast<std::uint16_t>(reader->ReadU32(preset));
}

// Reads the payload of a static text or a text box record after its name
// and parent.
void ReadTextFields(GUIFileReader* reader, GUIStaticTextFlags* flags) {
    flags->fontName = reader->ReadString();
    flags->text = reader->ReadString();
    flags->red = ColourWord(reader, 255);
    flags->green = ColourWord(reader, 255);
    flags->blue = ColourWord(reader, 255);
}

// Reads one control record's payload and creates the control; null when the
// type carries no payload or the manager refuses the record.
GUIControl* ReadControl(GUIManager* manager, GUIFileReader* reader, std::int32_t type,
                        std::string* name, std::string* parent) {
    switch (type) {
        case GUI_FRAME: {
            GUIFrameFlags flags;
            ReadRect(reader, &flags);
            flags.textureFile = reader->ReadString();
            *name = reader->ReadString();
            *parent = reader->ReadString();
            return manager->CreateFrame(*name, &flags);
        }
        case GUI_STATIC_TEXT: {
            GUIStaticTextFlags flags;
            ReadRect(reader, &flags);
            flags.textureFile = reader->ReadString();
            *name = reader->ReadString();
            *parent = reader->ReadString();
            ReadTextFields(reader, &flags);
            return manager->CreateStaticText(*name, &flags);
        }
        case GUI_LIST_BOX: {
            GUIListBoxFlags flags;
            ReadRect(reader, &flags);
            flags.textureFile = reader->ReadString();
            *name = reader->ReadString();
            *parent = reader->ReadString();
            flags.fontName = reader->ReadString();
            flags.textRed = ColourWord(reader, 255);
            flags.textGreen = ColourWord(reader, 255);
            flags.textBlue = ColourWord(reader, 255);
            flags.selectedRed = ColourWord(reader, 128);
            flags.selectedGreen = ColourWord(reader, 128);
            flags.selectedBlue = ColourWord(reader, 128);
            return manager->CreateListBox(*name, &flags);
        }
        case GUI_BUTTON: {
            // The up image comes first in the file; the third image and the
            // toggle mode are not stored.
            GUIButtonFlags flags;
            ReadRect(reader, &flags);
            flags.upTextureFile = reader->ReadString();
            flags.downTextureFile = reader->ReadString();
            *name = reader->ReadString();
            *parent = reader->ReadString();
            return manager->CreateButton(*name, &flags);
        }
        case GUI_TEXT_BOX: {
            GUITextBoxFlags flags;
            ReadRect(reader, &flags);
            flags.textureFile = reader->ReadString();
            *name = reader->ReadString();
            *parent = reader->ReadString();
            ReadTextFields(reader, &flags);
            return manager->CreateTextBox(*name, &flags);
        }
        default:
            // Pointers, check boxes, scroll bars and unknown types are a bare
            // header in the file.
            return nullptr;
    }
}

}  // namespace

bool GUIManager::LoadSystemFromFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    io::Stream stream(io::STREAM_READ, io::STREAM_BINARY);
    if (!stream.Open(path)) {
        return false;
    }
    GUIFileReader reader(&stream);
    // The magic's length is checked before its bytes are read, so a damaged
    // length word allocates nothing.
    if (reader.ReadU32() != kMagicLength || reader.ReadBytes(kMagicLength) != kMagic) {
        return false;
    }
    const std::int32_t controlCount = reader.ReadI32();
    const std::int32_t sceneCount = reader.ReadI32();
    const std::int32_t fontCount = reader.ReadI32();

    // Records that would start past the end are not read: every name in
    // them would be empty and refused, and a count far beyond the file's
    // records then costs nothing.
    std::vector<std::string> parents;
    std::vector<std::string> children;
    for (std::int32_t i = 0; i < controlCount && !reader.ended(); ++i) {
        const std::int32_t type = reader.ReadI32();
        const std::int32_t flagA = reader.ReadI32();
        const std::int32_t flagB = reader.ReadI32();
        if (reader.ended()) {
            break;
        }
        std::string name;
        std::string parent;
        GUIControl* control = ReadControl(this, &reader, type, &name, &parent);
        if (control == nullptr) {
            continue;
        }
        control->setPickable(flagA != 0);
        control->setEnabled(flagB != 0);
        if (!parent.empty()) {
            parents.push_back(parent);
            children.push_back(name);
        }
    }

    for (std::int32_t i = 0; i < sceneCount && !reader.ended(); ++i) {
        const std::string scene = reader.ReadString();
        if (reader.ended()) {
            break;
        }
        // A scene that exists already still gets the record's members.
        if (!CreateScene(scene)) {
            platform::ShowMessageBox(kErrorCaption, "Couldn't Create scene: " + scene);
        }
        const std::int32_t memberCount = reader.ReadI32();
        reader.ReadI32();  // not used
        for (std::int32_t m = 0; m < memberCount && !reader.ended(); ++m) {
            const std::string control = reader.ReadString();
            if (reader.ended()) {
                break;
            }
            if (!AddControlToScene(control, scene)) {
                platform::ShowMessageBox(
                    kErrorCaption, "Couldn't Add control: " + control + " to scene: " + scene);
            }
        }
    }

    GUIFontManager* fonts = engine != nullptr ? engine->getGUIFontControl() : nullptr;
    for (std::int32_t i = 0; i < fontCount && !reader.ended(); ++i) {
        const std::string name = reader.ReadString();
        if (reader.ended()) {
            break;
        }
        const std::string face = reader.ReadString();
        const float width = reader.ReadF32();
        const float height = reader.ReadF32();
        const std::uint32_t weight = reader.ReadU32();
        if (fonts != nullptr) {
            fonts->CreateFontA(name, face, width, height, static_cast<float>(weight));
        }
    }

    // Parents are attached once every control of the file exists, so a
    // parent may come later in the file than its child.
    for (std::size_t i = 0; i < parents.size(); ++i) {
        GUIControl* parent = GetControl(parents[i]);
        GUIControl* child = GetControl(children[i]);
        if (parent == nullptr || child == nullptr) {
            continue;
        }
        // A control under itself would hand its events to itself for good.
        // The walk is bounded by the table's size, however the controls
        // were nested before.
        bool cycle = parent == child;
        const GUIControl* ancestor = parent->getParent();
        for (std::size_t steps = 0; !cycle && ancestor != nullptr && steps <= controls.size();
             ++steps) {
            cycle = ancestor == child;
            ancestor = ancestor->getParent();
        }
        if (cycle) {
            platform::ShowMessageBox(kErrorCaption, "Couldn't Attach control: " + children[i] +
                                                        " to parent: " + parents[i] +
                                                        " (a control cannot be its own ancestor)");
            continue;
        }
        parent->AttachChild(child);
    }

    if (reader.ended()) {
        platform::ShowMessageBox(kErrorCaption, "GUI file ends early: " + path);
    }
    return true;
}

}  // namespace quor
