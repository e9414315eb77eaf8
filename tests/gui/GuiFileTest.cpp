// Loading GUI files made by the writer: every record kind, late parents,
// scenes and their messages, refused cycles, and damaged files (cut at
// every length, lengths past the end, wrong magic) that never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CWinControl.h"
#include "app/WinMouseInput.h"
#include "device/EngineDevice.h"
#include "formats/GuiFile.h"
#include "gui/GUIControl.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIInputState.h"
#include "gui/GUIManager.h"
#include "gui/GUIMovement.h"
#include "gui/GUIScene.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITextBox.h"
#include "platform/Messages.h"
#include "scripting/Script.h"
#include "scripting/ScriptControl.h"
#include "support/EngineFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/RenderFixture.h"
#include "support/SyntheticEvents.h"
#include "support/TempDir.h"

namespace quor {
namespace {

using formats::GuiControlRecord;
using formats::GuiFile;

GuiControlRecord Record(std::int32_t type, const std::string& name,
                        const std::string& parent = "") {
    GuiControlRecord control;
    control.type = type;
    control.name = name;
    control.parent = parent;
    control.x = 0.2f;
    control.y = 0.2f;
    control.width = 0.4f;
    control.height = 0.4f;
    return control;
}

// Writes `bytes` at `offset` as a little-endian word.
void Patch(std::string* bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*bytes)[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// The offset just past a length-prefixed string, found by its unique text.
std::size_t EndOf(const std::string& bytes, const std::string& text) {
    const std::size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at + text.size();
}

class GuiFileTest : public test::EngineTest {
protected:
    GUIManager* gui() const { return engine->getGUIControl(); }

    bool Load(const GuiFile& file) { return LoadBytes(formats::EncodeGuiFile(file)); }
    bool LoadBytes(const std::string& bytes) {
        path = dir.write("gui.bin", bytes);
        return gui()->LoadSystemFromFile(path);
    }
    // Frees every control, scene and font, as before the first load.
    void Forget() {
        gui()->Release();
        engine->getGUIFontControl()->Release();
    }

    GUIMovement* Movement(const std::string& name) const {
        return dynamic_cast<GUIMovement*>(gui()->GetControl(name));
    }
    std::vector<std::string> SceneMembers(const std::string& name) const {
        std::vector<std::string> names;
        if (const GUIScene* scene = gui()->getScene(name)) {
            for (const GUIControl* control : scene->controls) {
                names.push_back(control->getName());
            }
        }
        return names;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes) {
            EXPECT_EQ(box.caption, "Error!");
            texts.push_back(box.text);
        }
        return texts;
    }

    test::TempDir dir;
    std::string path;
    test::MessageBoxRecorder boxes;
};

TEST_F(GuiFileTest, EveryRecordKindBuildsItsControlAndLateParentsAreAttached) {
    GuiFile file;
    // The child comes before its parent.
    GuiControlRecord child = Record(formats::GUI_RECORD_FRAME, "child", "panel");
    child.x = 0.5f;
    child.y = 0.5f;
    child.width = 0.5f;
    child.height = 0.5f;
    file.controls.push_back(child);
    // Records without a payload are a bare header; the next record must
    // still be read from the right place.
    file.controls.push_back(Record(formats::GUI_RECORD_POINTER, "ignored"));
    GuiControlRecord text = Record(formats::GUI_RECORD_STATIC_TEXT, "title");
    text.font = "big";
    text.text = "Hello";
    text.color[0] = 0x1FF;
    text.color[1] = 2;
    text.color[2] = 3;
    file.controls.push_back(text);
    file.controls.push_back(Record(formats::GUI_RECORD_CHECK_BOX, "ignored too"));
    file.controls.push_back(Record(formats::GUI_RECORD_SCROLL_BAR, ""));
    file.controls.push_back(Record(-1, "negative type"));
    file.controls.push_back(Record(99, "unknown type"));
    GuiControlRecord list = Record(formats::GUI_RECORD_LIST_BOX, "levels", "panel");
    list.font = "big";
    file.controls.push_back(list);
    GuiControlRecord button = Record(formats::GUI_RECORD_BUTTON, "start");
    button.flagA = 0;  // drawn but never picked
    file.controls.push_back(button);
    GuiControlRecord box = Record(formats::GUI_RECORD_TEXT_BOX, "player");
    box.text = "Player 1";
    box.flagB = 0;
    file.controls.push_back(box);
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "panel"));
    // A parent that names no control leaves the child at the top level.
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "orphan", "nobody"));
    file.scenes.push_back({"menu", {"panel", "title", "start", "panel"}, 0});
    file.fonts.push_back({"big", "DejaVu Sans", 0.0f, 0.25f, 700});

    ASSERT_TRUE(Load(file));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

    for (const char* name : {"child", "title", "levels", "start", "player", "panel", "orphan"}) {
        ASSERT_NE(gui()->GetControl(name), nullptr) << name;
    }
    EXPECT_EQ(gui()->GetControl("ignored"), nullptr);
    EXPECT_EQ(gui()->GetControl("ignored too"), nullptr);
    EXPECT_EQ(gui()->GetControl("unknown type"), nullptr);
    EXPECT_EQ(gui()->GetControl("title")->getKind(), GUI_STATIC_TEXT);
    EXPECT_EQ(gui()->GetControl("levels")->getKind(), GUI_LIST_BOX);
    EXPECT_EQ(gui()->GetControl("start")->getKind(), GUI_BUTTON);
    EXPECT_EQ(gui()->GetControl("player")->getKind(), GUI_TEXT_BOX);
    EXPECT_NE(gui()->GetControl("levels::STATICTEXT"), nullptr);

    auto* title = dynamic_cast<GUIStaticText*>(gui()->GetControl("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getText(), "Hello");
    EXPECT_EQ(title->font.getFontName(), "big");
    // Only the low 8 bits of a colour word count.
    EXPECT_EQ(title->font.red, 0xFF);
    EXPECT_EQ(title->font.green, 2);
    EXPECT_EQ(title->font.blue, 3);
    EXPECT_EQ(dynamic_cast<GUITextBox*>(gui()->GetControl("player"))->getText(), "Player 1");

    // Flag A is the second state flag (picking), flag B the first.
    EXPECT_FALSE(gui()->GetControl("start")->isPickable());
    EXPECT_TRUE(gui()->GetControl("start")->isEnabled());
    EXPECT_TRUE(gui()->GetControl("player")->isPickable());
    EXPECT_FALSE(gui()->GetControl("player")->isEnabled());
    EXPECT_TRUE(gui()->GetControl("title")->isPickable());
    EXPECT_TRUE(gui()->GetControl("title")->isEnabled());

    GUIControl* panel = gui()->GetControl("panel");
    EXPECT_EQ(gui()->GetControl("child")->getParent(), panel);
    EXPECT_EQ(gui()->GetControl("levels")->getParent(), panel);
    EXPECT_EQ(panel->getChildren().size(), 2u);
    EXPECT_EQ(gui()->GetControl("orphan")->getParent(), nullptr);
    // The child's rectangle is a part of its parent's: (0.4, 0.4) to (0.6, 0.6).
    EXPECT_FLOAT_EQ(Movement("child")->getX(), 0.4f);
    EXPECT_FLOAT_EQ(Movement("child")->getY(), 0.4f);
    EXPECT_FLOAT_EQ(Movement("child")->getWidth(), 0.2f);

    EXPECT_EQ(SceneMembers("menu"), (std::vector<std::string>{"panel", "title", "start", "panel"}));
    GUIFont* font = engine->getGUIFontControl()->GetFontByName("big");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getHeight(), kHeight / 4);
    EXPECT_FLOAT_EQ(font->getWeight(), 700.0f);
}

TEST_F(GuiFileTest, RefusedControlsAreSkippedAndSceneFailuresAreReported) {
    GuiFile file;
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "a"));
    // Refused by the manager; the records after them are still read.
    file.controls.push_back(Record(formats::GUI_RECORD_BUTTON, "a"));
    file.controls.push_back(Record(formats::GUI_RECORD_STATIC_TEXT, ""));
    GuiControlRecord missingTexture = Record(formats::GUI_RECORD_FRAME, "c");
    missingTexture.texture = "no such texture.png";
    file.controls.push_back(missingTexture);
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "b"));
    // A scene that exists already is reported but still gets its members.
    file.scenes.push_back({"s", {"a"}, 0});
    file.scenes.push_back({"s", {"b", "missing"}, 0});
    file.scenes.push_back({"", {"a"}, 0});

    ASSERT_TRUE(Load(file));
    EXPECT_EQ(gui()->GetControl("a")->getKind(), GUI_FRAME);
    EXPECT_EQ(gui()->GetControl("c"), nullptr);
    EXPECT_NE(gui()->GetControl("b"), nullptr);
    EXPECT_EQ(SceneMembers("s"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "Couldn't Create scene: s", "Couldn't Add control: missing to scene: s",
                  "Couldn't Create scene: ", "Couldn't Add control: a to scene: "}));
}

struct CycleCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> controls;  // name, parent
    std::vector<std::string> refused;                           // child -> parent texts
};

class GuiFileCycles : public GuiFileTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(GuiFileCycles, TheAttachmentThatClosesACycleIsRefused) {
    GuiFile file;
    for (const auto& [name, parent] : GetParam().controls) {
        file.controls.push_back(Record(formats::GUI_RECORD_FRAME, name, parent));
    }
    file.scenes.push_back({"s", {}, 0});
    for (const auto& control : GetParam().controls) {
        file.scenes[0].members.push_back(control.first);
    }
    ASSERT_TRUE(Load(file));

    std::vector<std::string> expected;
    for (const std::string& refused : GetParam().refused) {
        expected.push_back("Couldn't Attach control: " + refused +
                           " (a control cannot be its own ancestor)");
    }
    EXPECT_EQ(BoxTexts(), expected);
    for (const auto& control : GetParam().controls) {
        GUIControl* start = gui()->GetControl(control.first);
        ASSERT_NE(start, nullptr);
        // No control is its own ancestor, so every walk up ends.
        const GUIControl* ancestor = start->getParent();
        for (std::size_t steps = 0; ancestor != nullptr; ++steps) {
            ASSERT_NE(ancestor, start) << control.first;
            ASSERT_LT(steps, GetParam().controls.size());
            ancestor = ancestor->getParent();
        }
        // Events reach the control and come back.
        EXPECT_EQ(int(start->SendEvent(scripting::GUI_LMOUSE_CLICK, 0.3f, 0.3f)),
                  int(scripting::GUI_LMOUSE_CLICK));
    }
    // Picking and drawing go through the nesting too.
    EXPECT_TRUE(gui()->Draw());
}

INSTANTIATE_TEST_SUITE_P(
    GuiFile, GuiFileCycles,
    ::testing::Values(
        CycleCase{"OwnParent", {{"a", "a"}}, {"a to parent: a"}},
        CycleCase{"TwoControls", {{"a", "b"}, {"b", "a"}}, {"b to parent: a"}},
        CycleCase{"ThreeControls", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, {"c to parent: a"}},
        // A chain below a cycle keeps its parents.
        CycleCase{"ChainUnderACycle", {{"x", "a"}, {"a", "b"}, {"b", "a"}}, {"b to parent: a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiFileTest, FilesWithoutTheRightStartLoadNothing) {
    const std::string good = formats::EncodeGuiFile([] {
        GuiFile file;
        file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "a"));
        return file;
    }());
    auto withMagic = [&](std::uint32_t length, const std::string& text) {
        std::string bytes(4, '\0');
        Patch(&bytes, 0, length);
        return bytes + text + good.substr(21);
    };
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"zero magic length", withMagic(0, "")},
        {"one letter wrong", withMagic(17, "QUI_EDITOR_EXPORX")},
        {"short magic", withMagic(16, "QUI_EDITOR_EXPOR")},
        {"magic length past the end", withMagic(0xFFFFFFFFu, "QUI_EDITOR_EXPORT")},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(LoadBytes(bytes)) << what;
        EXPECT_EQ(gui()->GetControl("a"), nullptr) << what;
    }
    EXPECT_FALSE(gui()->LoadSystemFromFile(""));
    EXPECT_FALSE(gui()->LoadSystemFromFile(dir.file("missing.gui")));
    EXPECT_FALSE(gui()->LoadSystemFromFile(dir.path()));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(LoadBytes(good));
    EXPECT_NE(gui()->GetControl("a"), nullptr);
}

// A file cut at every length loads what was read whole: a control whose
// name was read, a parent whose name was read, colour words that were read
// (the rest keep their preset 255), scene members that were read; an early
// end is reported once.
TEST_F(GuiFileTest, AFileCutAtAnyLengthLoadsWhatItHolds) {
    GuiFile file;
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "kid", "mother"));
    file.controls.push_back(Record(formats::GUI_RECORD_CHECK_BOX, ""));
    GuiControlRecord text = Record(formats::GUI_RECORD_STATIC_TEXT, "label");
    text.font = "face-name";
    text.text = "words";
    text.color[0] = 10;
    text.color[1] = 20;
    text.color[2] = 30;
    file.controls.push_back(text);
    file.controls.push_back(Record(formats::GUI_RECORD_BUTTON, "mother"));
    file.scenes.push_back({"scene-one", {"label", "mother"}, 0});
    file.fonts.push_back({"font-one", "DejaVu Sans", 0.0f, 0.5f, 400});
    const std::string whole = formats::EncodeGuiFile(file);
    const std::size_t magicEnd = 4 + 17;

    const std::size_t kidEnd = EndOf(whole, "kid");
    // The first "mother" is the kid's parent name.
    const std::size_t kidParentEnd = EndOf(whole, "mother");
    const std::size_t labelEnd = EndOf(whole, "label");
    const std::size_t wordsEnd = EndOf(whole, "words");
    const std::size_t motherEnd = whole.find("mother", labelEnd) + 6;
    const std::size_t sceneEnd = EndOf(whole, "scene-one");
    const std::size_t firstMemberEnd = whole.find("label", sceneEnd) + 5;
    const std::size_t secondMemberEnd = whole.find("mother", firstMemberEnd) + 6;
    const std::size_t fontHeightEnd = EndOf(whole, "DejaVu Sans") + 8;

    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(whole.size()));
        boxes.boxes.clear();
        Forget();
        const bool loaded = LoadBytes(whole.substr(0, length));
        EXPECT_EQ(loaded, length >= magicEnd);

        GUIControl* kid = gui()->GetControl("kid");
        GUIControl* mother = gui()->GetControl("mother");
        auto* label = dynamic_cast<GUIStaticText*>(gui()->GetControl("label"));
        EXPECT_EQ(kid != nullptr, length >= kidEnd);
        EXPECT_EQ(label != nullptr, length >= labelEnd);
        EXPECT_EQ(mother != nullptr, length >= motherEnd);
        if (kid != nullptr) {
            EXPECT_EQ(kid->getParent(), length >= kidParentEnd ? mother : nullptr);
        }
        if (label != nullptr) {
            EXPECT_EQ(label->getText(), length >= wordsEnd ? "words" : "");
            EXPECT_EQ(label->font.red, length >= wordsEnd + 4 ? 10 : 255);
            EXPECT_EQ(label->font.green, length >= wordsEnd + 8 ? 20 : 255);
            EXPECT_EQ(label->font.blue, length >= wordsEnd + 12 ? 30 : 255);
        }
        EXPECT_EQ(gui()->getScene("scene-one") != nullptr, length >= sceneEnd);
        std::vector<std::string> members;
        if (length >= firstMemberEnd) {
            members.push_back("label");
        }
        if (length >= secondMemberEnd) {
            members.push_back("mother");
        }
        EXPECT_EQ(SceneMembers("scene-one"), members);
        if (length < fontHeightEnd) {
            EXPECT_EQ(engine->getGUIFontControl()->GetFontByName("font-one"), nullptr);
        }

        std::vector<std::string> expectedBoxes;
        if (loaded && length < whole.size()) {
            expectedBoxes.push_back("GUI file ends early: " + path);
        }
        EXPECT_EQ(BoxTexts(), expectedBoxes);
    }
    EXPECT_NE(engine->getGUIFontControl()->GetFontByName("font-one"), nullptr);
}

// A length or count larger than the file is a cut file: nothing is
// allocated at its stated size, and nothing after it is read.
TEST_F(GuiFileTest, LengthsAndCountsPastTheEndReadAsACutFile) {
    GuiFile file;
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "first"));
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "second", "first"));
    file.controls.push_back(Record(formats::GUI_RECORD_FRAME, "third"));
    file.scenes.push_back({"scene", {"first", "third"}, 0});
    const std::string whole = formats::EncodeGuiFile(file);

    struct Case {
        const char* what;
        std::size_t offset;  // of the word to change
        std::uint32_t value;
        std::vector<std::string> made;
        bool scene;
    };
    const std::size_t secondLength = whole.find("second") - 4;
    // The texture name is empty: its length word comes just before.
    const std::size_t textureLength = secondLength - 4;
    const std::size_t parentLength = whole.find("first", whole.find("second")) - 4;
    const std::size_t memberLength = whole.find("third", whole.find("scene")) - 4;
    const std::vector<Case> cases = {
        {"texture length", textureLength, 0xFFFFFFFFu, {"first"}, false},
        {"name length", secondLength, 0x7FFFFFFFu, {"first"}, false},
        // The name was read whole: the control is made, at the top level.
        {"parent length", parentLength, 0x10000000u, {"first", "second"}, false},
        {"scene member length", memberLength, 0xFFFFFFF0u, {"first", "second", "third"}, true},
        {"control count", 21, 0x7FFFFFFFu, {"first", "second", "third"}, false},
        {"scene count", 25, 0x7FFFFFFFu, {"first", "second", "third"}, true},
        {"font count", 29, 0x7FFFFFFFu, {"first", "second", "third"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        Forget();
        std::string bytes = whole;
        Patch(&bytes, c.offset, c.value);
        EXPECT_TRUE(LoadBytes(bytes));
        for (const char* name : {"first", "second", "third"}) {
            const bool made = std::find(c.made.begin(), c.made.end(), name) != c.made.end();
            EXPECT_EQ(gui()->GetControl(name) != nullptr, made) << name;
        }
        if (GUIControl* control = gui()->GetControl("second")) {
            EXPECT_EQ(control->getParent() != nullptr, c.offset != parentLength);
        }
        EXPECT_EQ(gui()->getScene("scene") != nullptr, c.scene);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"GUI file ends early: " + path});
    }

    // Counts below zero read no records, and the file is not cut.
    boxes.boxes.clear();
    Forget();
    std::string negative = whole;
    for (std::size_t count : {21, 25, 29}) {
        Patch(&negative, count, 0xFFFFFFFFu);
    }
    EXPECT_TRUE(LoadBytes(negative));
    EXPECT_EQ(gui()->GetControl("first"), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The whole way a user takes: a GUI described in text, written by the tool's
// library, loaded by the engine, given behaviour in Lua, and clicked with
// the mouse through the window shell and the engine's frame.
// A window made by the window shell, whose messages fill the GUI's mouse
// record, and an engine device drawing into it.
class GuiFileEndToEnd : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override {
        test::KeepGraphicsLoaded();
        WinClassParameters windowClass;
        windowClass.className = "guifile.end-to-end";
        windowClass.procedure = gWndProc;
        ASSERT_TRUE(form.RegClass(windowClass));
        auto* record = new WinCreateParameters;
        record->x = kWidth;  // the shell's slots: x is the width, y the height
        record->y = kHeight;
        record->style = WinStyle::Popup;
        record->windowName = "gui";
        record->className = windowClass.className;
        ASSERT_TRUE(form.CreateForm(record, true));
        window = form.GetHWND();

        EngineDeviceParameters parameters;
        parameters.width = kWidth;
        parameters.height = kHeight;
        parameters.window = window;
        engine = EngineCreateDevice(parameters);
        ASSERT_NE(engine, nullptr);
        // The mouse and key records are the program's own: start from no
        // button held, whatever earlier tests left.
        platform::PumpMessages();
        GetWinMouseInput() = WinMouseInput{};
        GetGUIInputState().Reset();
    }
    void TearDown() override {
        if (engine != nullptr) {
            engine->Release();
            DestroyEngineDevice(&engine);
        }
        form.Dispose();
        form.UnRegClass();
    }

    CWinControl form;
    std::uint32_t window = 0;
    EngineDevice* engine = nullptr;
};

TEST_F(GuiFileEndToEnd, AButtonFromAGuiFileRunsItsScriptWhenClicked) {
    test::MessageBoxRecorder boxes;
    test::TempDir dir;
    const std::string path = dir.file("menu.gui");
    formats::WriteGuiFile(path, formats::ParseGuiDescription(
                                    "frame  name=panel x=0.25 y=0.25 width=0.5 height=0.5\n"
                                    "# the button is the panel's bottom-right quarter\n"
                                    "button name=ok parent=panel x=0.5 y=0.5 width=0.5 height=0.5\n"
                                    "scene  name=menu member=panel\n"));
    GUIManager* gui = engine->getGUIControl();
    ASSERT_TRUE(gui->LoadSystemFromFile(path));
    GUIControl* button = gui->GetControl("ok");
    ASSERT_NE(button, nullptr);

    scripting::ScriptControl* scripts = engine->getScriptControl();
    ASSERT_NE(scripts->LoadScriptFromString("menu", R"(
        clicks = 0
        clicked = ""
        function OnMouseOver(x, y, name) end
        function OnMouseOut(x, y, name) end
        function OnLMouseDown(x, y, name) end
        function OnLMouseUp(x, y, name) end
        function OnLMouseClick(x, y, name)
            clicks = clicks + 1
            clicked = name
        end
    )"),
              nullptr);
    ASSERT_TRUE(scripts->AttachScript(&button->script, "menu"));

    // The button covers pixels (32, 24) to (48, 36).
    const int x = 40;
    const int y = 30;
    auto frame = [&] {
        platform::PumpMessages();
        engine->Draw();
    };
    test::PushMouseMotion(window, x, y);
    test::PushMouseButton(window, 1 /* left */, true, x, y);
    frame();
    test::PushMouseButton(window, 1, false, x, y);
    frame();
    // A release becomes a click in the frame after it.
    frame();
    frame();

    double clicks = 0;
    std::string clicked;
    ASSERT_TRUE(scripts->FindScript("menu")->GetGlobalNumber("clicks", &clicks));
    ASSERT_TRUE(scripts->FindScript("menu")->GetGlobalString("clicked", &clicked));
    EXPECT_EQ(clicks, 1.0);
    EXPECT_EQ(clicked, "ok");
    for (const auto& box : boxes.boxes) {
        ADD_FAILURE() << box.caption << ": " << box.text;
    }
}

}  // namespace
}  // namespace quor
