/*
 * Tests of CWinControl on SDL windows: each test registers a window class named after itself,
 * creates a window, pushes synthetic SDL events and pumps them through the platform message loop.
 * It then checks the control's fields, the window's flags, the handler logs and the message boxes
 * recorded. SetUp keeps graphics loaded and drains stale messages; TearDown disposes, unregisters
 * and drains again, so events from one test never reach the next. The last test covers
 * CAppLauncher::Run and the global TheApp.
 */
#include "app/CWinControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CAppLauncher.h"
#include "app/WinMouseInput.h"
#include "input/CInputSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/RenderFixture.h"
#include "support/SyntheticEvents.h"

namespace {

using quor::platform::Message;
using quor::platform::MessageKind;
using quor::platform::PackLowHigh;

// Kept outside the handler so it can still be read after the control deletes the handler: the
// arguments of each OnEvent call in order, and how many handlers were destroyed.
struct HandlerLog {
    std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
    int destroyed = 0;
};

// The destructor's count lets tests see which handlers the control deleted, for example the two
// freed by Dispose below.
class RecordingHandler : public CWinEvent {
public:
    explicit RecordingHandler(HandlerLog* log) : log(log) {}
    ~RecordingHandler() override { ++log->destroyed; }
    // Records the pair and always returns 0.
    std::int32_t OnEvent(std::uint32_t wordParam, std::int32_t longParam) override {
        log->calls.emplace_back(wordParam, longParam);
        return 0;
    }

private:
    HandlerLog* log;
};

class WinControlTest : public ::testing::Test {
protected:
    // Pump drains messages left queued by earlier tests.
    void SetUp() override {
        quor::test::KeepGraphicsLoaded();
        Pump();
    }
    // Dispose comes first and UnRegClass covers the case where it leaves the class registered, as
    // it does when no window was created; the final Pump drops events queued for the destroyed
    // window.
    void TearDown() override {
        control.Dispose();
        control.UnRegClass();
        Pump();
    }

    // Unique per test, as registered classes outlive a failed test.
    static std::string ClassName() {
        // A test named EscapePostsExactlyOneQuit gets the class "shell.EscapePostsExactlyOneQuit".
        return std::string("shell.") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Allocated with new and handed to CreateForm, which takes it on success and failure alike, so
    // no test deletes it. The creation test expects a 64 by 48 window, the values placed in x and
    // y.
    static WinCreateParameters* Record(std::uint32_t style = WinStyle::Popup) {
        auto* record = new WinCreateParameters;
        record->cx = 10;
        record->cy = 20;
        record->x = 64;
        record->y = 48;
        record->style = style;
        record->windowName = "shell";
        record->className = ClassName();
        return record;
    }

    // With subclass false, messages go to the class procedure instead, as the test with
    // RecordingClassProcedure shows.
    void RegisterAndCreate(bool subclass = true, CWinProcedure procedure = gWndProc) {
        WinClassParameters windowClass;
        windowClass.className = ClassName();
        windowClass.procedure = procedure;
        ASSERT_TRUE(control.RegClass(windowClass));
        ASSERT_TRUE(control.CreateForm(Record(), subclass));
        id = control.GetHWND();
        ASSERT_NE(id, 0u);
    }

    // Dispatches every pending message; returns how many quit messages came.
    static int Pump() {
        int quits = 0;
        Message message;
        while (quor::platform::PeekMessage(&message)) {
            if (message.kind == MessageKind::Quit) {
                ++quits;
            } else {
                quor::platform::DispatchMessage(message);
            }
        }
        return quits;
    }

    // Window id to SDL window flags.
    static Uint32 Flags(std::uint32_t window) {
        return SDL_GetWindowFlags(SDL_GetWindowFromID(window));
    }

    // Declared before the control, whose handlers write to them until it
    // is destroyed.
    HandlerLog resizeLog;
    HandlerLog commandLog;
    CWinControl control;
    std::uint32_t id = 0;
};

// An empty class name fails; a second control registering an already registered name fails too.
// Each failure shows one Ok box, hence two boxes.
TEST_F(WinControlTest, RegistrationFailureShowsTheBox) {
    quor::test::MessageBoxRecorder recorder;
    WinClassParameters windowClass;
    EXPECT_FALSE(control.RegClass(windowClass));
    windowClass.className = ClassName();
    ASSERT_TRUE(control.RegClass(windowClass));

    CWinControl other;
    EXPECT_FALSE(other.RegClass(windowClass));
    // A failed registration is not remembered, so the other control never
    // unregisters a class it does not own.
    EXPECT_TRUE(other.windowClass.className.empty());
    ASSERT_EQ(recorder.boxes.size(), 2u);
    for (const auto& box : recorder.boxes) {
        EXPECT_EQ(box.caption, "Error:");
        EXPECT_EQ(box.text, "Failed to register window.");
        EXPECT_EQ(box.buttons, quor::platform::MessageBoxButtons::Ok);
    }

    // Once the first control unregisters, the name is free again.
    control.UnRegClass();
    EXPECT_TRUE(other.RegClass(windowClass));
    other.UnRegClass();
}

// Creation failures here show no box, unlike registration failures: the recorder stays empty
// through all four.
TEST_F(WinControlTest, CreateFormTakesTheRecordOnEveryPath) {
    quor::test::MessageBoxRecorder recorder;
    EXPECT_FALSE(control.CreateForm(nullptr, true));
    // The class is not registered yet.
    EXPECT_FALSE(control.CreateForm(Record(), true));
    WinClassParameters windowClass;
    windowClass.className = ClassName();
    ASSERT_TRUE(control.RegClass(windowClass));
    // x of 0 is enough to make creation fail and leave no window.
    WinCreateParameters* empty = Record();
    empty->x = 0;
    EXPECT_FALSE(control.CreateForm(empty, true));
    EXPECT_EQ(control.GetHWND(), 0u);

    // Position and size come from their slots; a popup has no frame and
    // stays hidden until shown.
    ASSERT_TRUE(control.CreateForm(Record(), true));
    SDL_Window* window = SDL_GetWindowFromID(control.GetHWND());
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_NE(Flags(control.GetHWND()) & SDL_WINDOW_BORDERLESS, 0u);
    EXPECT_EQ(Flags(control.GetHWND()) & SDL_WINDOW_SHOWN, 0u);
    // One window per control.
    EXPECT_FALSE(control.CreateForm(Record(), true));
    EXPECT_TRUE(recorder.boxes.empty());

    // Without the popup style a window has a frame; a form that is not
    // windowed covers the display.
    CWinControl framed;
    // framed and fullscreen reuse the class the fixture's control registered; as locals they are
    // destroyed before TearDown unregisters it.
    ASSERT_TRUE(framed.CreateForm(Record(0), true));
    EXPECT_EQ(Flags(framed.GetHWND()) & SDL_WINDOW_BORDERLESS, 0u);
    CWinControl fullscreen;
    fullscreen.windowed = false;
    ASSERT_TRUE(fullscreen.CreateForm(Record(), true));
    EXPECT_NE(Flags(fullscreen.GetHWND()) & SDL_WINDOW_FULLSCREEN, 0u);
}

// Shown and hidden are read back from SDL's window flags.
TEST_F(WinControlTest, ShowAndAdjustTheWindow) {
    RegisterAndCreate();
    control.ShowForm(true);
    EXPECT_NE(Flags(id) & SDL_WINDOW_SHOWN, 0u);
    control.ShowForm(false);
    EXPECT_EQ(Flags(id) & SDL_WINDOW_SHOWN, 0u);

    // The offscreen driver cannot change a window's frame, so only the
    // visibility the style asks for can be seen here.
    control.geometry.style = WinStyle::Popup;
    // A popup style that is windowed keeps the window hidden; turning windowed off makes the
    // adjustment show it.
    control.AdjustWindowForChange();
    EXPECT_EQ(Flags(id) & SDL_WINDOW_SHOWN, 0u);
    control.windowed = false;
    control.AdjustWindowForChange();
    EXPECT_NE(Flags(id) & SDL_WINDOW_SHOWN, 0u);
}

// Two presses and one release post a single quit.
TEST_F(WinControlTest, EscapePostsExactlyOneQuit) {
    RegisterAndCreate();
    // A held key repeats its press.
    quor::test::PushKey(id, SDLK_ESCAPE, true);
    quor::test::PushKey(id, SDLK_ESCAPE, true);
    quor::test::PushKey(id, SDLK_ESCAPE, false);
    EXPECT_EQ(Pump(), 1);

    // Only a key press is read as Escape.
    quor::test::PushKey(id, SDLK_ESCAPE, false);
    quor::platform::PostMessage({id, MessageKind::Command, quor::platform::VirtualKey::Escape, 0});
    quor::test::PushKey(id, SDLK_a, true);
    EXPECT_EQ(Pump(), 0);
}

// The SDL close event and a Destroy message each give one quit.
TEST_F(WinControlTest, ClosingTheWindowPostsQuit) {
    RegisterAndCreate();
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(Pump(), 1);
    quor::platform::PostMessage({id, MessageKind::Destroy, 0, 0});
    EXPECT_EQ(Pump(), 1);
}

// Each step is pumped on its own, so active is checked after every event; a move leaves the
// previous state.
TEST_F(WinControlTest, ActivityFollowsMinimiseRestoreAndFocus) {
    RegisterAndCreate();
    struct Step {
        const char* what;
        SDL_WindowEventID event;
        bool active;
    };
    control.active = true;
    for (const Step& step : {Step{"minimised", SDL_WINDOWEVENT_MINIMIZED, false},
                             Step{"restored", SDL_WINDOWEVENT_RESTORED, true},
                             Step{"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, false},
                             Step{"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, true},
                             Step{"minimised again", SDL_WINDOWEVENT_MINIMIZED, false},
                             Step{"maximised", SDL_WINDOWEVENT_MAXIMIZED, true},
                             Step{"moved", SDL_WINDOWEVENT_MOVED, true}}) {
        quor::test::PushWindowEvent(id, step.event);
        Pump();
        EXPECT_EQ(control.active, step.active) << step.what;
    }
    // Activation values other than 0, 1 and 2, and other size types, change
    // nothing.
    control.active = false;
    // Dispatched directly, bypassing the queue.
    quor::platform::DispatchMessage({id, MessageKind::Activate, 3, 0});
    quor::platform::DispatchMessage({id, MessageKind::Size, 4, 0});
    EXPECT_FALSE(control.active);
    quor::platform::DispatchMessage({id, MessageKind::Activate, 2, 0});
    EXPECT_TRUE(control.active);
}

TEST_F(WinControlTest, ResizeAndCommandHandlersAreCalled) {
    RegisterAndCreate();
    // Without handlers nothing is called.
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    quor::platform::PostMessage({id, MessageKind::Command, 1, 2});
    Pump();

    // The control owns these handlers and deletes them on Dispose; the logs outlive it as fixture
    // members declared first.
    control.handlers[CWinControl::kResizeHandler] = new RecordingHandler(&resizeLog);
    control.handlers[CWinControl::kCommandHandler] = new RecordingHandler(&commandLog);
    // Matches the 64 by 48 window made from Record.
    const std::int32_t size = PackLowHigh(64, 48);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_RESTORED);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_MAXIMIZED);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    quor::platform::PostMessage({id, MessageKind::Command, 7, 9});
    Pump();
    using Calls = std::vector<std::pair<std::uint32_t, std::int32_t>>;
    // Five queued messages give four resize calls in this order and one command call with its two
    // parameters unchanged.
    EXPECT_EQ(resizeLog.calls, (Calls{{0, size}, {2, size}, {0, PackLowHigh(300, 200)}, {0, 0}}));
    EXPECT_EQ(commandLog.calls, (Calls{{7, 9}}));

    // A Command returns 1 and reaches the command handler; Close returns 0 and does not, so the
    // log ends with two calls.
    EXPECT_EQ(control.DialogHandler(id, MessageKind::Command, 3, 4), 1);
    EXPECT_EQ(control.DialogHandler(id, MessageKind::Close, 3, 4), 0);
    EXPECT_EQ(commandLog.calls.back(), (std::pair<std::uint32_t, std::int32_t>{3, 4}));
    EXPECT_EQ(commandLog.calls.size(), 2u);
}

TEST_F(WinControlTest, MouseMovesAndButtonsAreRecorded) {
    RegisterAndCreate();
    // The mouse state is shared across tests, so it is reset before use.
    WinMouseInput& mouse = GetWinMouseInput();
    mouse = WinMouseInput{};
    quor::test::PushMouseMotion(id, 300, 200);
    Pump();
    POINTS coord = CInputSystem::GetInstance()->GetMouseSceenCoord();
    EXPECT_EQ(coord.x, 300);
    EXPECT_EQ(coord.y, 200);
    EXPECT_EQ(mouse.reportedX, 300);
    EXPECT_EQ(mouse.reportedY, 200);
    // Both halves are signed.
    quor::platform::DispatchMessage({id, MessageKind::MouseMove, 0, PackLowHigh(-1, -2)});
    coord = CInputSystem::GetInstance()->GetMouseSceenCoord();
    EXPECT_EQ(coord.x, -1);
    EXPECT_EQ(coord.y, -2);
    EXPECT_EQ(mouse.reportedX, -1);
    EXPECT_EQ(mouse.reportedY, -2);

    struct Button {
        std::uint8_t sdl;
        WinMouseButton WinMouseInput::*field;
    };
    for (const Button& button : {Button{SDL_BUTTON_LEFT, &WinMouseInput::left},
                                 Button{SDL_BUTTON_RIGHT, &WinMouseInput::right},
                                 Button{SDL_BUTTON_MIDDLE, &WinMouseInput::middle}}) {
        // The pointer to member picks each button's state, so the same checks run for left, right
        // and middle.
        const WinMouseButton& state = mouse.*button.field;
        // A release without a press still counts as a release.
        quor::test::PushMouseButton(id, button.sdl, false);
        Pump();
        EXPECT_FALSE(state.down);
        EXPECT_TRUE(state.up);
        EXPECT_TRUE(state.released);
        quor::test::PushMouseButton(id, button.sdl, true);
        Pump();
        EXPECT_TRUE(state.down);
        EXPECT_FALSE(state.up);
        // Only the GUI's input update clears the marker.
        EXPECT_TRUE(state.released);
    }
    // Button events leave the reported position at the last move.
    EXPECT_EQ(mouse.reportedX, -1);
}

// Entering the window hides the cursor and a SetCursor message is handled with 1.
TEST_F(WinControlTest, CursorIsHiddenOverTheWindow) {
    RegisterAndCreate();
    quor::platform::ShowCursor(true);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_ENTER);
    Pump();
    EXPECT_FALSE(quor::platform::IsCursorShown());
    EXPECT_EQ(quor::platform::DispatchMessage({id, MessageKind::SetCursor, 0, 0}), 1);
    // Restores the cursor for later tests.
    quor::platform::ShowCursor(true);
}

// Dispose without a window deletes the handlers at both ends of the array and nulls every slot,
// but leaves the class registered, so the other control's registration fails with one box.
TEST_F(WinControlTest, DisposeWithoutAWindowFreesHandlersOnly) {
    quor::test::MessageBoxRecorder recorder;
    WinClassParameters windowClass;
    windowClass.className = ClassName();
    ASSERT_TRUE(control.RegClass(windowClass));
    control.handlers[0] = new RecordingHandler(&resizeLog);
    control.handlers[CWinControl::kHandlerCount - 1] = new RecordingHandler(&resizeLog);
    control.Dispose();
    EXPECT_EQ(resizeLog.destroyed, 2);
    for (CWinEvent* handler : control.handlers) {
        EXPECT_EQ(handler, nullptr);
    }
    // The class is still registered.
    CWinControl other;
    EXPECT_FALSE(other.RegClass(windowClass));
    EXPECT_EQ(recorder.boxes.size(), 1u);
}

// The close event is queued before Dispose; after it the window is gone, the handler was deleted
// once, and the class is free for another control.
TEST_F(WinControlTest, DisposeDestroysTheWindowAndUnregisters) {
    RegisterAndCreate();
    control.handlers[CWinControl::kResizeHandler] = new RecordingHandler(&resizeLog);
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_CLOSE);
    control.Dispose();
    EXPECT_EQ(control.GetHWND(), 0u);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    EXPECT_EQ(resizeLog.destroyed, 1);
    // The close event was for a window that is gone.
    EXPECT_EQ(Pump(), 0);

    CWinControl other;
    WinClassParameters windowClass;
    windowClass.className = ClassName();
    EXPECT_TRUE(other.RegClass(windowClass));
    other.UnRegClass();
}

// The destructor does what Dispose does: the window is gone and a Close posted to its old id
// yields no quit.
TEST_F(WinControlTest, DestroyingTheControlDisposesOfIt) {
    auto owned = std::make_unique<CWinControl>();
    WinClassParameters windowClass;
    windowClass.className = ClassName();
    ASSERT_TRUE(owned->RegClass(windowClass));
    ASSERT_TRUE(owned->CreateForm(Record(), true));
    const std::uint32_t ownedId = owned->GetHWND();
    owned.reset();
    EXPECT_EQ(SDL_GetWindowFromID(ownedId), nullptr);
    quor::platform::PostMessage({ownedId, MessageKind::Close, 0, 0});
    EXPECT_EQ(Pump(), 0);
}

// Global because the class procedure is a plain function; each test using it clears it first.
std::vector<Message> classProcedureSaw;

std::int32_t RecordingClassProcedure(const Message& message) {
    classProcedureSaw.push_back(message);
    return 0;
}

// Without subclassing, a focus loss reaches the class procedure as one Activate message and active
// stays true; calling mWndProc directly still finds this control by id and clears active.
TEST_F(WinControlTest, WithoutSubclassingTheClassProcedureHandlesMessages) {
    classProcedureSaw.clear();
    RegisterAndCreate(false, RecordingClassProcedure);
    control.active = true;
    quor::test::PushWindowEvent(id, SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    ASSERT_EQ(classProcedureSaw.size(), 1u);
    EXPECT_EQ(classProcedureSaw[0].kind, MessageKind::Activate);
    EXPECT_TRUE(control.active);

    // The subclass procedure finds the control all the same.
    mWndProc({id, MessageKind::Activate, 0, 0});
    EXPECT_FALSE(control.active);
}

// Main records whether TheApp points at this app while it runs; the destructor counts deletions.
class TestApp : public CAppLauncher {
public:
    TestApp(bool result, bool* sawItself, int* destroyed)
        : result(result), sawItself(sawItself), destroyed(destroyed) {}
    ~TestApp() override { ++*destroyed; }
    bool Main() override {
        *sawItself = TheApp == this;
        return result;
    }

private:
    bool result;
    bool* sawItself;
    int* destroyed;
};

// For both results Run returns what Main returned, deletes the app exactly once and leaves TheApp
// null; a null app returns false.
TEST(WinControlLauncher, RunSetsTheAppAndFreesIt) {
    for (bool result : {true, false}) {
        bool sawItself = false;
        int destroyed = 0;
        EXPECT_EQ(CAppLauncher::Run(new TestApp(result, &sawItself, &destroyed)), result);
        EXPECT_TRUE(sawItself);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(TheApp, nullptr);
    }
    EXPECT_FALSE(CAppLauncher::Run(nullptr));
}

}  // namespace
