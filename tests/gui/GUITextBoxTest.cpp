// Text boxes: editing keys, typed text, scrolling that keeps the cursor in
// view, clicks that place the cursor, and key events that are never lost
// between frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GUIInputState.h"
#include "gui/GUITextBox.h"
#include "platform/Messages.h"
#include "support/GUIFixture.h"
#include "support/SyntheticEvents.h"

namespace quor::test {
namespace {

namespace VK = platform::VirtualKey;

// Each test gets a box 64 pixels wide in the 8-pixel mono font, and no scene.
class GUITextBoxTest : public GUITest {
protected:
    void SetUp() override {
        GUITest::SetUp();
        CreateMonoFont();
        GUITextBoxFlags flags;
        flags.width = 0.25f;  // 64 pixels: 8 cells, 6 characters and the cursor shown
        flags.height = 0.125f;
        flags.fontName = "mono";
        flags.red = 255;
        box = gui->CreateTextBox("box", &flags);
        ASSERT_NE(box, nullptr);
    }
    // Replays keys (a virtual key) and text (a string) as one frame's events.
    void Keys(const std::vector<std::uint32_t>& keys) {
        // Builds a new input state holding only key-down events and hands it straight to Edit.
        // This skips the event queue and the frame.
        GUIInputState input;
        for (const std::uint32_t key : keys) {
            platform::KeyEvent event;
            event.virtualKey = key;
            event.down = true;
            input.events.push_back(event);
        }
        box->Edit(input);
    }
    // Sends a single event that carries text and no key.
    void Type(const std::string& text) {
        GUIInputState input;
        platform::KeyEvent event;
        event.text = text;
        input.events.push_back(event);
        box->Edit(input);
    }
    // The cursor may sit on any of the six shown characters or just after the last of them.
    void ExpectInView() {
        EXPECT_GE(box->getCursor(), box->getFirstVisible());
        EXPECT_LE(box->getCursor(), box->getFirstVisible() + 6u);
    }
    GUITextBox* box = nullptr;
};

TEST_F(GUITextBoxTest, EditingKeysMoveTheCursorAndScrollTheText) {
    // The box reports 7, while the shown strings in the cases below hold at most six characters.
    EXPECT_EQ(box->getVisibleLength(), 7u);
    box->setText("abcdefghij");
    struct Case {
        std::vector<std::uint32_t> keys;
        std::string text;
        std::uint32_t cursor;
        std::uint32_t first;
        std::string shown;
    };
    // Each row starts from the state the row before it left, so their order matters. For example,
    // End puts the cursor at 10 and the first shown character at 10 - 6 = 4. Seven Rights from
    // Home give cursor 7 and first 1. Left, Backspace and Home at position 0 change nothing.
    const Case cases[] = {
        {{VK::End}, "abcdefghij", 10, 4, "efghij"},
        {{VK::Home}, "abcdefghij", 0, 0, "abcdef"},
        // Right scrolls once the cursor would leave the shown text.
        {{VK::Right, VK::Right, VK::Right, VK::Right, VK::Right, VK::Right, VK::Right},
         "abcdefghij",
         7,
         1,
         "bcdefg"},
        {{VK::Left, VK::Left, VK::Left, VK::Left, VK::Left, VK::Left},
         "abcdefghij",
         1,
         1,
         "bcdefg"},
        {{VK::Left}, "abcdefghij", 0, 0, "abcdef"},
        {{VK::Left}, "abcdefghij", 0, 0, "abcdef"},
        {{VK::Right, VK::Right, VK::Right, VK::Backspace}, "abdefghij", 2, 0, "abdefg"},
        {{VK::Delete}, "abefghij", 2, 0, "abefgh"},
        {{VK::End, VK::Right}, "abefghij", 8, 2, "efghij"},
        {{VK::Delete, VK::Backspace, VK::Backspace}, "abefgh", 6, 0, "abefgh"},
        {{VK::Home, VK::Backspace}, "abefgh", 0, 0, "abefgh"},
    };
    for (const Case& c : cases) {
        Keys(c.keys);
        EXPECT_EQ(box->getText(), c.text);
        EXPECT_EQ(box->getCursor(), c.cursor) << c.text;
        EXPECT_EQ(box->getFirstVisible(), c.first) << c.text;
        EXPECT_EQ(box->getShownText(), c.shown);
        ExpectInView();
    }
}

// Right moves the cursor to 1, so "XY" goes in before "b" and the cursor ends at 3. At the end,
// "12345" moves the cursor to 10 and the first shown character to 10 - 6 = 4.
TEST_F(GUITextBoxTest, TypingInsertsAtTheCursorAndScrolls) {
    box->setText("abc");
    Keys({VK::Right});
    Type("XY");
    EXPECT_EQ(box->getText(), "aXYbc");
    EXPECT_EQ(box->getCursor(), 3u);
    Keys({VK::End});
    Type("12345");
    EXPECT_EQ(box->getText(), "aXYbc12345");
    EXPECT_EQ(box->getCursor(), 10u);
    EXPECT_EQ(box->getFirstVisible(), 4u);
    EXPECT_EQ(box->getShownText(), "c12345");
    // Characters count as one however many bytes they take.
    Type("\xC3\xA9");
    EXPECT_EQ(box->getCursor(), 11u);
    Keys({VK::Backspace});
    // One Backspace removes both bytes of the two-byte character.
    EXPECT_EQ(box->getText(), "aXYbc12345");
}

TEST_F(GUITextBoxTest, ControlCharactersAreNotTyped) {
    box->setText("ab");
    Keys({VK::End});
    Type("\r");
    // CR, LF, tab, ESC and DEL are all dropped. In "c\rd" only the CR is dropped.
    Type("\n\t\x1b\x7f");
    EXPECT_EQ(box->getText(), "ab");
    EXPECT_EQ(box->getCursor(), 2u);
    Type("c\rd");
    EXPECT_EQ(box->getText(), "abcd");
}

TEST_F(GUITextBoxTest, AClickPlacesTheCursorAndActivatesTheBox) {
    box->setText("abcdef");
    // Three cells in: between "c" and "d".
    box->OnLMouseClick(24.0f / kWidth, 0.05f);
    EXPECT_EQ(box->getCursor(), 3u);
    EXPECT_EQ(gui->getActiveTextBox(), box);
    EXPECT_TRUE(box->isActive());
    // Right of the text: the cursor stays.
    box->setText("ab");
    Keys({VK::Home});
    // "ab" ends at 16 pixels, so a click at 40 pixels leaves the cursor at 0.
    box->OnLMouseClick(40.0f / kWidth, 0.05f);
    EXPECT_EQ(box->getCursor(), 0u);
}

TEST_F(GUITextBoxTest, AClickElsewhereDeactivatesIt) {
    ASSERT_TRUE(gui->CreateScene("s"));
    gui->AddControlToScene("box", "s");
    // (10, 5) lies inside the box and (200, 100) outside it. Each click gets two steps, since the
    // release becomes a click in the frame after it.
    MoveMouse(10, 5);
    ReleaseLeft();
    Step();
    Step();
    ASSERT_EQ(gui->getActiveTextBox(), box);
    MoveMouse(200, 100);
    ReleaseLeft();
    Step();
    Step();
    EXPECT_EQ(gui->getActiveTextBox(), nullptr);
    EXPECT_FALSE(box->isActive());
}

TEST_F(GUITextBoxTest, KeysTappedBetweenFramesAreAllApplied) {
    box->setText("ab");
    gui->SetActiveTextBox(box);
    Keys({VK::End});
    // These events go through the window's queue, not straight to Edit as Keys and Type do.
    const std::uint32_t id = window->getId();
    // All between two frames: typed text, a tap of backspace, more text.
    PushText(id, "x");
    PushKey(id, SDLK_BACKSPACE, true);
    PushKey(id, SDLK_BACKSPACE, false);
    PushText(id, "y");
    PushText(id, "z");
    PushKey(id, SDLK_LEFT, true);
    PushKey(id, SDLK_LEFT, false);
    PushKey(id, SDLK_RETURN, true);
    PushText(id, "\r");
    PushKey(id, SDLK_RETURN, false);
    Step();
    // Tracing the events: "x" gives "abx", Backspace returns to "ab", and "y" and "z" give "abyz".
    // Left puts the cursor at 3. The "\r" typed with Return is not inserted.
    EXPECT_EQ(box->getText(), "abyz");
    EXPECT_EQ(box->getCursor(), 3u);
    // The same input state object is read again after later steps, so it shows each new frame.
    const GUIInputState& input = *gui->getInputState();
    EXPECT_TRUE(input.pressed[VK::Left]);
    // Left went down and up in a single frame, so it counts as pressed and released but not held.
    // The typed string still includes the "\r".
    EXPECT_TRUE(input.released[VK::Left]);
    EXPECT_FALSE(input.held[VK::Left]);
    EXPECT_EQ(input.typed, "xyz\r");

    // A held key is held, and pressed only in the frame it went down.
    PushKey(id, SDLK_HOME, true);
    Step();
    EXPECT_TRUE(input.held[VK::Home]);
    EXPECT_TRUE(input.pressed[VK::Home]);
    Step();
    EXPECT_TRUE(input.held[VK::Home]);
    EXPECT_FALSE(input.pressed[VK::Home]);
    PushKey(id, SDLK_HOME, false);
    Step();
    EXPECT_TRUE(input.released[VK::Home]);
    // Home took effect when it went down, so the cursor is at 0.
    EXPECT_EQ(box->getCursor(), 0u);
}

}  // namespace
}  // namespace quor::test
