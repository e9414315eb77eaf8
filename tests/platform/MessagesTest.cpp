/*
 * Exercises the message layer that turns SDL window, keyboard and mouse events into window
 * messages and queues them with posted ones. Messages are taken with PeekMessage or the blocking
 * GetMessage, sent by DispatchMessage to a procedure registered per window identifier or to a
 * default one, and PumpMessages dispatches what is pending. A quit request is queued once and kept
 * behind earlier messages. Each test renders messages as strings with Text so whole sequences
 * compare at once, and the fixture drains the queue around every test.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Window.h"
#include "support/EngineFixture.h"
#include "support/RenderFixture.h"
#include "support/SyntheticEvents.h"

namespace quor::platform {
namespace {

std::string Text(const Message& message) {
    // Indexed by the integer value of MessageKind, so the names must follow the enum's declaration
    // order.
    static const char* const kNames[] = {"None",           "Destroy",
                                         "Close",          "Size",
                                         "Activate",       "SetCursor",
                                         "Command",        "ExitSizeMove",
                                         "MouseMove",      "LeftButtonDown",
                                         "LeftButtonUp",   "RightButtonDown",
                                         "RightButtonUp",  "MiddleButtonDown",
                                         "MiddleButtonUp", "KeyDown",
                                         "KeyUp",          "Quit"};
    // E.g. a focus loss on window 3 reads "Activate window 3 word 0 long 0".
    return std::string(kNames[static_cast<int>(message.kind)]) + " window " +
           std::to_string(message.window) + " word " + std::to_string(message.wordParam) +
           " long " + std::to_string(message.longParam);
}

// Builds the expected string from the same fields, with zero defaults.
std::string Text(std::uint32_t window, MessageKind kind, std::uint32_t wordParam = 0,
                 std::int32_t longParam = 0) {
    return Text(Message{window, kind, wordParam, longParam});
}

// Takes every pending message (quit included) without dispatching it.
std::vector<std::string> TakeAll() {
    std::vector<std::string> taken;
    Message message;
    // PeekMessage returns false once the queue is empty.
    while (PeekMessage(&message)) {
        taken.push_back(Text(message));
    }
    return taken;
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenHiddenWindow("messages", 64, 48);
        ASSERT_NE(window, nullptr);
        id = window->getId();
        // Drops whatever opening the window queued, so each test starts empty.
        TakeAll();
    }
    void TearDown() override {
        // Procedures installed by tests capture locals by reference; removing them before the
        // window goes keeps later dispatches from reaching a finished test.
        RemoveWindowProcedure(id);
        window.reset();
        TakeAll();
    }

    std::unique_ptr<Window> window;
    std::uint32_t id = 0;
};

TEST_F(MessagesTest, EventsBecomeMessages) {
    using namespace test;
    struct Case {
        const char* what;
        std::function<void(std::uint32_t)> push;
        std::function<std::vector<std::string>(std::uint32_t)> expected;
    };
    // The fixture's 64 by 48 window, packed as the low and high halves of longParam for restored
    // and maximised.
    const std::int32_t size = PackLowHigh(64, 48);
    // Each case pushes SDL events for window w and lists exactly the messages they must queue, so
    // a move queues nothing; TakeAll after each case keeps cases from mixing.
    const std::vector<Case> cases = {
        {"close", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); },
         [](auto w) { return std::vector{Text(w, MessageKind::Close)}; }},
        {"minimised", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED); },
         [](auto w) { return std::vector{Text(w, MessageKind::Size, SizeType::Minimised)}; }},
        {"restored", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED); },
         [=](auto w) { return std::vector{Text(w, MessageKind::Size, SizeType::Restored, size)}; }},
        {"maximised", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_MAXIMIZED); },
         [=](auto w) {
             return std::vector{Text(w, MessageKind::Size, SizeType::Maximised, size)};
         }},
        {"resized", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200); },
         [](auto w) {
             // A resize gives the new size and then an ExitSizeMove.
             return std::vector{
                 Text(w, MessageKind::Size, SizeType::Restored, PackLowHigh(300, 200)),
                 Text(w, MessageKind::ExitSizeMove)};
         }},
        {"focus lost", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); },
         [](auto w) { return std::vector{Text(w, MessageKind::Activate, 0)}; }},
        {"focus gained", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED); },
         [](auto w) { return std::vector{Text(w, MessageKind::Activate, 1)}; }},
        {"pointer entered", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_ENTER); },
         [](auto w) { return std::vector{Text(w, MessageKind::SetCursor)}; }},
        {"moved", [](auto w) { PushWindowEvent(w, SDL_WINDOWEVENT_MOVED, 5, 5); },
         [](auto) { return std::vector<std::string>{}; }},
        {"escape",
         [](auto w) {
             PushKey(w, SDLK_ESCAPE, true);
             PushKey(w, SDLK_ESCAPE, false);
         },
         [](auto w) {
             return std::vector{Text(w, MessageKind::KeyDown, VirtualKey::Escape),
                                Text(w, MessageKind::KeyUp, VirtualKey::Escape)};
         }},
        {"keys",
         [](auto w) {
             // CapsLock has no expected message, so it must produce none; letters come back
             // uppercase.
             for (SDL_Keycode key : {SDLK_q, SDLK_7, SDLK_RETURN, SDLK_SPACE, SDLK_LEFT, SDLK_DOWN,
                                     SDLK_F1, SDLK_F12, SDLK_CAPSLOCK}) {
                 PushKey(w, key, true);
             }
         },
         [](auto w) {
             std::vector<std::string> expected;
             // F12 is expected as VirtualKey::F1 + 11, so function keys are numbered
             // consecutively.
             for (std::uint32_t key :
                  {std::uint32_t{'Q'}, std::uint32_t{'7'}, VirtualKey::Return, VirtualKey::Space,
                   VirtualKey::Left, VirtualKey::Down, VirtualKey::F1, VirtualKey::F1 + 11}) {
                 expected.push_back(Text(w, MessageKind::KeyDown, key));
             }
             return expected;
         }},
        {"mouse", [](auto w) { PushMouseMotion(w, 300, 200); },
         [](auto w) {
             return std::vector{Text(w, MessageKind::MouseMove, 0, PackLowHigh(300, 200))};
         }},
        {"buttons",
         [](auto w) {
             // X1 is pushed too but has no message kind, so only six messages are expected.
             for (std::uint8_t button :
                  {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1}) {
                 PushMouseButton(w, button, true, 5, 6);
                 PushMouseButton(w, button, false, 5, 6);
             }
         },
         [](auto w) {
             std::vector<std::string> expected;
             for (MessageKind kind : {MessageKind::LeftButtonDown, MessageKind::LeftButtonUp,
                                      MessageKind::RightButtonDown, MessageKind::RightButtonUp,
                                      MessageKind::MiddleButtonDown, MessageKind::MiddleButtonUp}) {
                 expected.push_back(Text(w, kind, 0, PackLowHigh(5, 6)));
             }
             return expected;
         }},
        {"platform quit", [](auto) { PushQuit(); },
         [](auto) { return std::vector{Text(0, MessageKind::Quit)}; }},
    };
    for (const Case& c : cases) {
        c.push(id);
        // c.what names the case in a failure.
        EXPECT_EQ(TakeAll(), c.expected(id)) << c.what;
    }
}

TEST_F(MessagesTest, QuitFollowsTheMessagesPendingBeforeItAndComesOnce) {
    // Quit carries window 0 and joins the queue behind Command 1 with code 3; the second
    // PostQuitMessage and SDL's own quit add nothing, and Command 2, posted later, still comes
    // after it.
    PostMessage({id, MessageKind::Command, 1, 0});
    PostQuitMessage(3);
    PostQuitMessage(4);
    test::PushQuit();
    // IsQuitPosted holds from posting until the quit message is taken.
    EXPECT_TRUE(IsQuitPosted());
    PostMessage({id, MessageKind::Command, 2, 0});
    EXPECT_EQ(TakeAll(),
              (std::vector{Text(id, MessageKind::Command, 1), Text(0, MessageKind::Quit, 3),
                           Text(id, MessageKind::Command, 2)}));
    EXPECT_FALSE(IsQuitPosted());

    // GetMessage ends a loop at the quit message.
    PostMessage({id, MessageKind::Command, 5, 0});
    PostQuitMessage(0);
    Message message;
    // GetMessage returns false on taking the quit, while still filling message, so a while loop on
    // it stops there.
    EXPECT_TRUE(GetMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Command);
    EXPECT_FALSE(GetMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Quit);

    // Both reject a null destination.
    EXPECT_FALSE(PeekMessage(nullptr));
    EXPECT_FALSE(GetMessage(nullptr));
}

TEST_F(MessagesTest, AQueueNobodyTakesKeepsTheLatestMessages) {
    // 10001 posts with words 0 to 10000 into a queue that keeps 10000, so word 0 is the one
    // dropped.
    for (std::uint32_t i = 0; i <= 10000; ++i) {
        PostMessage({id, MessageKind::Command, i, 0});
    }
    const std::vector<std::string> taken = TakeAll();
    ASSERT_EQ(taken.size(), 10000u);
    EXPECT_EQ(taken.front(), Text(id, MessageKind::Command, 1));
    EXPECT_EQ(taken.back(), Text(id, MessageKind::Command, 10000));
}

TEST_F(MessagesTest, GetMessageWaitsForAnEvent) {
    const auto delay = std::chrono::milliseconds(150);
    const std::uint32_t window = id;
    const auto start = std::chrono::steady_clock::now();
    // Pushes the event from another thread after the delay, so GetMessage must block until it
    // arrives; joining before the checks keeps the thread from outliving the test.
    std::thread pusher([=] {
        std::this_thread::sleep_for(delay);
        test::PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    Message message;
    const bool taken = GetMessage(&message);
    const auto waited = std::chrono::steady_clock::now() - start;
    pusher.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(Text(message), Text(id, MessageKind::Activate, 1));
    EXPECT_GE(waited, delay);
}

TEST_F(MessagesTest, DispatchFindsTheWindowsProcedure) {
    std::vector<std::string> seen;
    // The procedure's return value becomes DispatchMessage's.
    SetWindowProcedure(id, [&](const Message& message) {
        seen.push_back(Text(message));
        return 7;
    });
    EXPECT_EQ(DispatchMessage({id, MessageKind::Command, 1, 2}), 7);
    EXPECT_EQ(seen, std::vector{Text(id, MessageKind::Command, 1, 2)});

    // A procedure may remove itself while it runs; the default procedure
    // then answers a close request with a quit request.
    SetWindowProcedure(id, [&](const Message&) {
        RemoveWindowProcedure(id);
        return 1;
    });
    // The first close reaches the procedure, which unregisters itself and returns 1 without
    // quitting; the second finds no procedure, and the default one returns 0 and posts quit.
    EXPECT_EQ(DispatchMessage({id, MessageKind::Close, 0, 0}), 1);
    EXPECT_FALSE(IsQuitPosted());
    EXPECT_EQ(DispatchMessage({id, MessageKind::Close, 0, 0}), 0);
    EXPECT_TRUE(IsQuitPosted());
    // Clears the quit so the next check starts from false.
    TakeAll();

    // Messages for a window that is gone are dropped.
    const std::uint32_t gone = id;
    window.reset();
    // Even a close request posts no quit once the window is gone.
    DispatchMessage({gone, MessageKind::Close, 0, 0});
    EXPECT_FALSE(IsQuitPosted());
}

TEST_F(MessagesTest, PumpDispatchesWhatIsPendingAndLeavesTheQuitRequest) {
    std::vector<std::string> seen;
    SetWindowProcedure(id, [&](const Message& message) {
        seen.push_back(Text(message));
        // Posting from the procedure must not keep the pump going.
        PostMessage({id, MessageKind::Command, message.wordParam + 1, 0});
        return 0;
    });
    test::PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    PostQuitMessage(0);
    // The first pump dispatches only the focus loss pending when it began; the Command posted
    // meanwhile waits for the second, and the quit stays queued through both.
    PumpMessages();
    EXPECT_EQ(seen, std::vector{Text(id, MessageKind::Activate, 0)});
    EXPECT_TRUE(IsQuitPosted());
    PumpMessages();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(IsQuitPosted());
}

TEST_F(MessagesTest, CursorCanBeHiddenAndShown) {
    // ShowCursor sets the state that IsCursorShown reports.
    ShowCursor(false);
    EXPECT_FALSE(IsCursorShown());
    ShowCursor(true);
    EXPECT_TRUE(IsCursorShown());
}

// A program that only draws with the engine still has its window's messages
// handled, and sees the quit request they raise.
class MessagesEngineTest : public test::EngineTest {};

TEST_F(MessagesEngineTest, DrawHandlesWindowMessages) {
    TakeAll();
    const std::uint32_t id = window->getId();
    std::vector<std::string> seen;
    SetWindowProcedure(id, [&](const Message& message) {
        seen.push_back(Text(message));
        return 0;
    });
    test::PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    // Draw dispatches pending window messages, so the procedure sees the focus loss.
    engine->Draw();
    EXPECT_EQ(seen, std::vector{Text(id, MessageKind::Activate, 0)});

    RemoveWindowProcedure(id);
    test::PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    // With no procedure the default answers the close with a quit, which Draw leaves in the queue
    // with word 0.
    engine->Draw();
    EXPECT_TRUE(IsQuitPosted());
    EXPECT_EQ(TakeAll(), std::vector{Text(0, MessageKind::Quit)});
}

}  // namespace
}  // namespace quor::platform
