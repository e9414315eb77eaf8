// The GUI system file: records that mirror its layout, the encoder to its
// bytes, and a readable text description that the quor-guifile tool and the
// tests turn into such files (docs/gui-file.md describes both).
//
// Records are encoded as they are: names, parents and scene members are not
// checked against each other, so damaged files can be described too. The
// text parser is the strict side: it refuses what the engine would drop.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::formats {

// Record types of the file. Only frames, static texts, list boxes, buttons
// and text boxes carry a payload; every other type is a bare 12-byte header
// that the engine skips.
enum GuiRecordType : std::int32_t {
    GUI_RECORD_FRAME = 0,
    GUI_RECORD_STATIC_TEXT = 1,
    GUI_RECORD_LIST_BOX = 2,
    GUI_RECORD_POINTER = 3,
    GUI_RECORD_BUTTON = 4,
    GUI_RECORD_TEXT_BOX = 5,
    GUI_RECORD_CHECK_BOX = 6,
    GUI_RECORD_SCROLL_BAR = 7,
};

// True for the types whose records carry a payload after the header.
bool GuiRecordHasPayload(std::int32_t type);

// One control record. Which fields are written depends on the type:
// - frame: rect, texture, name, parent;
// - static text and text box: rect, texture, name, parent, font, text,
//   color;
// - list box: rect, texture, name, parent, font, listColors;
// - button: rect, texture (the up image), downTexture, name, parent;
// - any other type: the header alone.
struct GuiControlRecord {
    std::int32_t type = GUI_RECORD_FRAME;
    // The control's pickable flag; non-zero sets it. A control is picked by
    // the mouse only while both flags are set.
    std::int32_t flagA = 1;
    // The control's enabled flag.
    std::int32_t flagB = 1;
    // Fractions of the screen, or of the parent's rectangle for a child.
    float x = 0, y = 0, width = 0, height = 0;
    std::string texture;
    std::string downTexture;
    std::string name;
    // Empty for a top-level control.
    std::string parent;
    std::string font;
    std::string text;
    // Red, green, blue; the engine keeps the low 8 bits of each.
    std::uint32_t color[3] = {255, 255, 255};
    // Two colour triples of a list box, in file order.
    std::uint32_t listColors[6] = {255, 255, 255, 128, 128, 128};
};

struct GuiSceneRecord {
    std::string name;
    // Names of controls added to the scene, in order.
    std::vector<std::string> members;
    // The word after the member count; the engine ignores it.
    std::int32_t reserved = 0;
};

// The arguments of the font manager's create operation.
struct GuiFontRecord {
    std::string name;
    std::string face;
    // Fractions of the screen width and height.
    float width = 0;
    float height = 0;
    std::uint32_t weight = 400;
};

struct GuiFile {
    std::string magic = "QUI_EDITOR_EXPORT";
    std::vector<GuiControlRecord> controls;
    std::vector<GuiSceneRecord> scenes;
    std::vector<GuiFontRecord> fonts;
};

// The file's bytes, little-endian. Throws std::invalid_argument only for
// what the format cannot hold (more than 2^31 - 1 records, a string of 4 GiB
// or more).
std::string EncodeGuiFile(const GuiFile& file);

// Encodes and writes; throws std::runtime_error when the file cannot be
// written.
void WriteGuiFile(const std::string& path, const GuiFile& file);

// A text description that cannot be read, with the line (from 1) it is on.
class GuiDescriptionError : public std::runtime_error {
public:
    GuiDescriptionError(int line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason),
          lineNumber(line),
          reasonText(reason) {}

    int line() const { return lineNumber; }
    const std::string& reason() const { return reasonText; }

private:
    int lineNumber;
    std::string reasonText;
};

// Reads a text description (see docs/gui-file.md). Throws
// GuiDescriptionError naming the line of the first fault.
GuiFile ParseGuiDescription(const std::string& text);

}  // namespace quor::formats
