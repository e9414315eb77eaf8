/*
 * Checks message boxes and window and GL context creation on the offscreen video driver. A
 * recorder installed as the handler sees each box and picks its answer; without one, the box is
 * printed to standard error and the default answer for its buttons comes back. Windows are created
 * hidden in each placement, and contexts are made by window identifier.
 */
#include <gtest/gtest.h>

#include "platform/GLContext.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/MessageBoxRecorder.h"
#include "support/RenderFixture.h"

namespace quor::platform {
namespace {

TEST(MessageBox, HandlerSeesEveryBoxAndChoosesTheAnswer) {
    // Answers No to every box while the recorder exists.
    test::MessageBoxRecorder recorder(MessageBoxResult::No);
    EXPECT_EQ(ShowMessageBox("Shader Error", "line 3: syntax error", MessageBoxButtons::YesNo,
                             MessageBoxIcon::Error),
              MessageBoxResult::No);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, "Shader Error");
    EXPECT_EQ(recorder.boxes[0].text, "line 3: syntax error");
    EXPECT_EQ(recorder.boxes[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(recorder.boxes[0].icon, MessageBoxIcon::Error);
}

TEST(MessageBox, WithoutADisplayTheBoxGoesToStandardErrorWithTheDefaultAnswer) {
    // The suite runs on the offscreen driver: no box can be seen.
    ::testing::internal::CaptureStderr();
    const MessageBoxResult result =
        ShowMessageBox("Error", "Failed To Open The AVI Stream", MessageBoxButtons::OkCancel);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    // OkCancel falls back to Ok, and both caption and text appear in the printed output.
    EXPECT_EQ(result, MessageBoxResult::Ok);
    EXPECT_NE(printed.find("Error"), std::string::npos);
    EXPECT_NE(printed.find("Failed To Open The AVI Stream"), std::string::npos);

    struct Case {
        MessageBoxButtons buttons;
        MessageBoxResult answer;
    };
    // In each case shown the default answer is the first button of the set.
    for (const Case& c : {Case{MessageBoxButtons::Ok, MessageBoxResult::Ok},
                          Case{MessageBoxButtons::YesNoCancel, MessageBoxResult::Yes},
                          Case{MessageBoxButtons::RetryCancel, MessageBoxResult::Retry},
                          Case{MessageBoxButtons::AbortRetryIgnore, MessageBoxResult::Abort}}) {
        EXPECT_EQ(DefaultMessageBoxResult(c.buttons), c.answer);
    }
}

TEST(Window, PlacementsAndContexts) {
    test::KeepGraphicsLoaded();
    // The offscreen display takes any mode, so the display-mode change works
    // here too.
    for (WindowPlacement placement :
         {WindowPlacement::Borderless, WindowPlacement::Centred, WindowPlacement::DisplayMode}) {
        WindowParameters parameters;
        parameters.title = "placement";
        parameters.placement = placement;
        parameters.x = 10;
        parameters.y = 20;
        parameters.width = 320;
        parameters.height = 240;
        parameters.visible = false;
        std::string error;
        auto window = Window::Create(parameters, &error);
        ASSERT_NE(window, nullptr) << error;
        EXPECT_EQ(window->getWidth(), 320);
        EXPECT_EQ(window->getHeight(), 240);
        EXPECT_NE(window->getId(), 0u);

        // A context is created for a window by its identifier; its drawable matches the window's
        // 320 width.
        auto context = GLContext::Create(window->getId(), &error);
        ASSERT_NE(context, nullptr) << error;
        int width = 0, height = 0;
        context->getDrawableSize(&width, &height);
        EXPECT_EQ(width, 320);
    }
}

TEST(Window, ImpossibleRequestsFailWithAReason) {
    test::KeepGraphicsLoaded();
    std::string error;
    WindowParameters empty;
    // A zero width cannot be created, and the reason lands in error.
    empty.width = 0;
    EXPECT_EQ(Window::Create(empty, &error), nullptr);
    EXPECT_FALSE(error.empty());

    // An identifier without a window is refused, and the reason mentions the identifier.
    EXPECT_EQ(GLContext::Create(0xFFFFFF, &error), nullptr);
    EXPECT_NE(error.find("identifier"), std::string::npos) << error;
}

}  // namespace
}  // namespace quor::platform
