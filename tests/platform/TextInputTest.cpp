// Text entry: key events and typed text kept in order between two reads,
// whoever takes them off SDL's queue, only while someone collects them.
#include "platform/TextInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Window.h"
#include "support/RenderFixture.h"
#include "support/SyntheticEvents.h"

namespace quor::platform {
namespace {

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenHiddenWindow("text", 32, 32);
        ASSERT_NE(window, nullptr);
        PumpMessages();
    }
    void TearDown() override {
        window.reset();
        PumpMessages();
    }
    std::unique_ptr<Window> window;
};

TEST_F(TextInputTest, KeysAndTextComeInOrderOnlyWhileCollecting) {
    const std::uint32_t id = window->getId();
    test::PushText(id, "lost");
    ReadTextInput(nullptr);
    EXPECT_FALSE(IsCollectingTextInput());

    StartTextInput();
    StartTextInput();
    test::PushText(id, "a");
    test::PushKey(id, SDLK_BACKSPACE, true);
    test::PushKey(id, SDLK_BACKSPACE, false);
    // Taken off the queue by the message pump: still kept for the reader.
    PumpMessages();
    test::PushText(id, "\xC3\xA9");
    test::PushKey(id, SDLK_F13, true);  // no virtual-key code: not kept
    std::vector<KeyEvent> events;
    ReadTextInput(&events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, "a");
    EXPECT_EQ(events[1].virtualKey, VirtualKey::Backspace);
    EXPECT_TRUE(events[1].down);
    EXPECT_EQ(events[2].virtualKey, VirtualKey::Backspace);
    EXPECT_FALSE(events[2].down);
    EXPECT_EQ(events[3].text, "\xC3\xA9");
    ReadTextInput(&events);
    EXPECT_TRUE(events.empty());

    // More than a read keeps: the oldest are kept, the rest dropped.
    for (std::size_t i = 0; i < kMaxKeyEvents + 10; ++i) {
        test::PushKey(id, SDLK_HOME, true);
    }
    ReadTextInput(&events);
    EXPECT_EQ(events.size(), kMaxKeyEvents);

    StopTextInput();
    EXPECT_TRUE(IsCollectingTextInput());
    StopTextInput();
    EXPECT_FALSE(IsCollectingTextInput());
    StopTextInput();  // unmatched: nothing happens
    test::PushText(id, "b");
    ReadTextInput(&events);
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace quor::platform
