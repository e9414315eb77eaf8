/*
 * Tests the singleton input system. Update reads pushed SDL events into the key table of the
 * current InputEvents set, and HandleInputs then calls the handler of each bound key. One table
 * holds the keyboard keys first, then the mouse keys, then the controller keys, and BindKey and
 * getKey address it by device type and code. Each Recorder handler appends "+" or "-" to a log, so
 * most checks compare strings. SetUp initializes the system and registers a fresh set as index 0,
 * and TearDown releases the system and drains the platform messages the pump also produced.
 */
#include "input/CInputSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/Messages.h"
#include "platform/ScanCodes.h"
#include "platform/Window.h"
#include "support/MessageBoxRecorder.h"
#include "support/RenderFixture.h"
#include "support/VirtualController.h"

namespace {

namespace ScanCode = quor::platform::ScanCode;
using InputEvents = CInputSystem::InputEvents;
using quor::test::VirtualController;

// Device type codes for BindKey and getKey. kControllerBase is the table index of the first
// controller key, which is 512 according to the binding test.
constexpr short kKeyboard = CInputSystem::kKeyboard;
constexpr short kMouse = CInputSystem::kMouse;
constexpr short kController = CInputSystem::kController;
constexpr std::size_t kControllerBase = InputEvents::kKeyboardKeys + InputEvents::kMouseKeys;

// What a handler saw: "+" for each press, "-" for each release.
struct Log {
    // A log of "+++-" means three press calls followed by one release call.
    std::string calls;
    CInputKey* lastKey = nullptr;
};

// The handler attached to bound keys. The optional destroyed counter lets a test count how many
// handlers the system deletes.
class Recorder : public CInputEvent {
public:
    Recorder(Log* log, std::function<void(bool)> then, int* destroyed)
        : log(log), then(std::move(then)), destroyed(destroyed) {}
    ~Recorder() override {
        if (destroyed != nullptr) {
            ++*destroyed;
        }
    }
    void OnInput(CInputKey* key, bool pressed) override {
        // The log is written before then runs, so a then that switches sets still leaves its press
        // recorded.
        log->calls += pressed ? "+" : "-";
        log->lastKey = key;
        if (then) {
            then(pressed);
        }
    }

private:
    Log* log;
    std::function<void(bool)> then;
    int* destroyed;
};

void PushKey(SDL_Scancode key, bool down) {
    // The event is zeroed first, so only type, state and scancode are set; the same holds for the
    // other Push helpers.
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

void PushMouseButton(Uint8 button, bool down) {
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

void PushMotion(int xrel, int yrel) {
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    // Only relative motion is filled in. The axis values asserted below come from the sum of xrel
    // and yrel in a frame.
    event.motion.xrel = xrel;
    event.motion.yrel = yrel;
    SDL_PushEvent(&event);
}

void PushWheel(int notches) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    // One notch upward ends up as a wheel value of -120 in the dispatch test.
    event.wheel.y = notches;
    SDL_PushEvent(&event);
}

class InputSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        input = CInputSystem::GetInstance();
        ASSERT_TRUE(input->Initialize(0));
        // Without a current set, whatever was pending is dropped.
        input->Update();
        // After AddInputEvents the set is registered as index 0. ReleaseSystem deletes registered
        // sets, so later tests clear this pointer when the system has deleted it.
        set = new InputEvents;
        input->AddInputEvents(set);
        ASSERT_TRUE(input->SetInputEvents(0));
    }

    void TearDown() override {
        // Centring is switched off before release so that the next test starts with a free
        // pointer.
        input->SetCenterMouse(false);
        input->ReleaseSystem();
        // The pump turned the pushed events into messages as well.
        quor::platform::Message message;
        while (quor::platform::PeekMessage(&message)) {
        }
    }

    CInputKey* Bind(InputEvents* events, short type, unsigned long key, bool once,
                    bool notifyRelease, Log* log, std::function<void(bool)> then = {},
                    int* destroyed = nullptr) {
        EXPECT_TRUE(events->BindKey(type, key, once, notifyRelease));
        // getKey must return a slot here because BindKey succeeded. The Recorder is stored in it
        // through a raw pointer.
        CInputKey* bound = events->getKey(type, key);
        bound->handler = new Recorder(log, std::move(then), destroyed);
        return bound;
    }

    void Frame() {
        // Update must come first: HandleInputs dispatches from the key states that this frame's
        // events produced.
        input->Update();
        input->HandleInputs();
    }

    CInputSystem* input = nullptr;
    InputEvents* set = nullptr;
};

TEST_F(InputSystemTest, PressesAreHandledOnceOrEveryFrameAndReleasesWhenAskedFor) {
    struct Case {
        short type;
        unsigned long key;
        int sdl;  // scan code or mouse button
        bool once;
        bool notifyRelease;
        // Pressed and released within one frame rather than held for three.
        bool tap;
        const char* expected;
    };
    // Trace for C: held through three frames it logs "+++", then the release frame logs "-",
    // giving "+++-". A once key logs only its first frame. A tap still logs a press, plus a
    // release when notifyRelease is set.
    const Case cases[] = {
        {kKeyboard, ScanCode::A, SDL_SCANCODE_A, true, true, false, "+-"},
        {kKeyboard, ScanCode::B, SDL_SCANCODE_B, true, false, false, "+"},
        {kKeyboard, ScanCode::C, SDL_SCANCODE_C, false, true, false, "+++-"},
        {kKeyboard, ScanCode::D, SDL_SCANCODE_D, false, false, false, "+++"},
        {kMouse, 12, SDL_BUTTON_LEFT, true, true, false, "+-"},
        {kMouse, 13, SDL_BUTTON_RIGHT, false, true, false, "+++-"},
        {kKeyboard, ScanCode::E, SDL_SCANCODE_E, false, true, true, "+-"},
        {kKeyboard, ScanCode::F, SDL_SCANCODE_F, true, true, true, "+-"},
        {kKeyboard, ScanCode::G, SDL_SCANCODE_G, false, false, true, "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("device " + std::to_string(c.type) + " key " + std::to_string(c.key));
        auto push = [&c](bool down) {
            if (c.type == kKeyboard) {
                PushKey(static_cast<SDL_Scancode>(c.sdl), down);
            } else {
                PushMouseButton(static_cast<Uint8>(c.sdl), down);
            }
        };
        Log log;
        CInputKey* key = Bind(set, c.type, c.key, c.once, c.notifyRelease, &log);
        push(true);
        if (c.tap) {
            push(false);
        } else {
            Frame();
            Frame();
            Frame();
            // The key reads as down (1) while it is held.
            EXPECT_EQ(key->state, 1);
            push(false);
        }
        Frame();
        Frame();
        EXPECT_EQ(log.calls, c.expected);
        EXPECT_EQ(log.lastKey, key);
        // Every case must end with the key up again, with the bound slot itself passed to the
        // handler.
        EXPECT_EQ(key->state, 0);
    }
}

TEST_F(InputSystemTest, EachKeyIsDispatchedOncePerFrame) {
    Log x, wheel, a;
    CInputKey* xAxis = Bind(set, kMouse, 0, false, true, &x);
    CInputKey* wheelAxis = Bind(set, kMouse, 8, false, false, &wheel);
    Bind(set, kKeyboard, ScanCode::A, false, true, &a);

    // Several movements in a frame make one call carrying their sum, with
    // the sign reversed; a key pressed twice within a frame is one press.
    PushMotion(5, 0);
    PushMotion(3, 1);
    PushWheel(1);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(x.calls, "+");
    EXPECT_EQ(xAxis->value, -8);
    EXPECT_EQ(wheel.calls, "+");
    EXPECT_EQ(wheelAxis->value, -120);
    EXPECT_EQ(a.calls, "+");

    // A lone -2 reverses to 2. A is still held and not once, so it logs another "+".
    PushMotion(-2, 0);
    Frame();
    EXPECT_EQ(x.calls, "++");
    EXPECT_EQ(xAxis->value, 2);
    EXPECT_EQ(wheel.calls, "+");
    EXPECT_EQ(a.calls, "++");

    // The first frame without movement releases the axis; then it is quiet.
    PushKey(SDL_SCANCODE_A, false);
    // The first frame without motion releases x. The wheel has no notifyRelease, so it never logs
    // a "-".
    for (int frame = 0; frame < 5; ++frame) {
        Frame();
    }
    EXPECT_EQ(x.calls, "++-");
    EXPECT_EQ(xAxis->state, 0);
    EXPECT_EQ(xAxis->value, 0);
    EXPECT_EQ(wheel.calls, "+");
    EXPECT_EQ(a.calls, "++-");
}

TEST_F(InputSystemTest, BindKeyRefusesKeysOutsideTheDevicesTable) {
    struct Case {
        short type;
        unsigned long key;
        long index;  // -1: refused
    };
    // Keyboard codes 0 to 255 index the table directly. Mouse codes start at 256 and controller
    // codes at 512, with 16 controller keys. Type codes 0, 4 and -1 are refused.
    const Case cases[] = {
        {kKeyboard, 1, 1},
        {kKeyboard, 255, 255},
        {kKeyboard, 256, -1},
        {kKeyboard, 268, -1},
        {kMouse, 0, 256},
        {kMouse, 19, 275},
        {kMouse, 256, -1},
        {kController, 0, 512},
        {kController, 15, 527},
        {kController, 16, -1},
        {kController, 300, -1},
        {kController, ULONG_MAX, -1},
        {0, 1, -1},
        {4, 1, -1},
        {-1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("device " + std::to_string(c.type) + " key " + std::to_string(c.key));
        InputEvents events;
        EXPECT_EQ(events.BindKey(c.type, c.key, true, true), c.index >= 0);
        // The whole table is scanned, so a bind must change exactly one slot and a refused bind
        // must change none.
        for (std::size_t i = 0; i < InputEvents::kKeyCount; ++i) {
            const bool bound = static_cast<long>(i) == c.index;
            ASSERT_EQ(events.keys[i].once, bound) << "key " << i;
            ASSERT_EQ(events.keys[i].notifyRelease, bound) << "key " << i;
            ASSERT_EQ(events.keys[i].code, bound ? c.key : 0u) << "key " << i;
        }
        EXPECT_EQ(events.getKey(c.type, c.key), c.index >= 0 ? &events.keys[c.index] : nullptr);
    }
}

// A's handler makes set 1 current during dispatch. The rest of that frame's dispatch stops, and A
// receives a release although it is still held.
TEST_F(InputSystemTest, AHandlerThatSwitchesSetsEndsTheFramesDispatch) {
    auto* menu = new InputEvents;
    input->AddInputEvents(menu);
    Log a, b, menuA;
    Bind(set, kKeyboard, ScanCode::A, false, true, &a, [this](bool pressed) {
        if (pressed) {
            EXPECT_TRUE(input->SetInputEvents(1));
        }
    });
    Bind(set, kKeyboard, ScanCode::B, false, false, &b);
    Bind(menu, kKeyboard, ScanCode::A, true, false, &menuA);

    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_B, true);
    Frame();
    // Leaving the set released A there; B was not reached.
    EXPECT_EQ(a.calls, "+-");
    EXPECT_EQ(b.calls, "");
    EXPECT_EQ(input->GetCurInputEvents(), menu);
    // B is still held, but it belongs to the set that was left, so it is never dispatched.
    Frame();
    EXPECT_EQ(b.calls, "");

    // Keys held across the switch belong to the old set; new presses go to
    // the new one.
    PushKey(SDL_SCANCODE_A, false);
    // A fresh press after the switch reaches the menu's once key exactly once, while the old set's
    // A stays at "+-".
    PushKey(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(menuA.calls, "+");
    EXPECT_EQ(a.calls, "+-");

    // Indices past the registered sets, or below -1, are refused and the current set is kept. -1
    // clears it.
    EXPECT_FALSE(input->SetInputEvents(2));
    EXPECT_FALSE(input->SetInputEvents(-2));
    EXPECT_EQ(input->GetCurInputEvents(), menu);
    EXPECT_TRUE(input->SetInputEvents(-1));
    EXPECT_EQ(input->GetCurInputEvents(), nullptr);
}

TEST_F(InputSystemTest, UnboundKeysFollowTheKeyWithoutCallsAndIgnoredKeysStayUp) {
    // Space has no handler, yet its state still tracks the key. Slots whose code is kIgnored stay
    // 0 and never call their handler.
    CInputKey& unbound = set->keys[ScanCode::Space];
    Log ignoredLog;
    CInputKey* ignoredKey = Bind(set, kKeyboard, ScanCode::Return, false, true, &ignoredLog);
    CInputKey* ignoredButton = Bind(set, kMouse, 12, false, true, &ignoredLog);
    ignoredKey->code = CInputKey::kIgnored;
    ignoredButton->code = CInputKey::kIgnored;

    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushMouseButton(SDL_BUTTON_LEFT, true);
    Frame();
    Frame();
    EXPECT_EQ(unbound.state, 1);
    EXPECT_EQ(ignoredKey->state, 0);
    EXPECT_EQ(ignoredButton->state, 0);
    PushKey(SDL_SCANCODE_SPACE, false);
    PushKey(SDL_SCANCODE_RETURN, false);
    Frame();
    EXPECT_EQ(unbound.state, 0);
    EXPECT_EQ(ignoredLog.calls, "");
}

TEST_F(InputSystemTest, ASetDestroyedByItsOwnerLeavesTheSystem) {
    auto* own = new InputEvents;
    Log log;
    Bind(own, kKeyboard, ScanCode::A, false, true, &log);
    // SetCurInputEvents makes a set current without registering it, so the test itself still owns
    // own.
    input->SetCurInputEvents(own);
    EXPECT_EQ(input->GetCurInputEvents(), own);
    PushKey(SDL_SCANCODE_A, true);
    input->Update();
    // Its queued key goes with it.
    delete own;
    // Deleting the current set clears the current pointer, so neither HandleInputs nor the next
    // frame calls its handler.
    EXPECT_EQ(input->GetCurInputEvents(), nullptr);
    input->HandleInputs();
    Frame();
    EXPECT_EQ(log.calls, "");

    // A registered set deleted by its owner is removed from the system too, so index 0 no longer
    // exists.
    delete set;
    set = nullptr;
    EXPECT_FALSE(input->SetInputEvents(0));
}

TEST_F(InputSystemTest, CentreMousePutsThePointerBackInTheMiddleOfTheWindow) {
    auto window = quor::test::OpenHiddenWindow("input", 320, 240);
    ASSERT_NE(window, nullptr);
    // Initialize is called again, this time with the window, so that centring has a window to
    // measure.
    ASSERT_TRUE(input->Initialize(window->getId()));
    SDL_Window* sdlWindow = SDL_GetWindowFromID(window->getId());
    ASSERT_NE(sdlWindow, nullptr);

    for (bool centre : {false, true}) {
        SCOPED_TRACE(centre ? "centred" : "free");
        input->SetCenterMouse(centre);
        SDL_WarpMouseInWindow(sdlWindow, 10, 20);
        input->Update();
        PushMotion(4, 0);
        input->Update();
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        // With centring on, Update warps the pointer to 160,120, half of 320 by 240. With it off,
        // the pointer stays where it was warped.
        EXPECT_EQ(x, centre ? 160 : 10);
        EXPECT_EQ(y, centre ? 120 : 20);
    }
}

TEST_F(InputSystemTest, ReleaseSystemClosesTheDevicesAndReleasesTheRegisteredSets) {
    int destroyed = 0;
    Log log;
    // Two handlers live in the registered set and one in own, so a count of 2 means only the
    // registered set was deleted.
    Bind(set, kKeyboard, ScanCode::A, true, false, &log, {}, &destroyed);
    Bind(set, kController, CInputSystem::kPovUp, true, false, &log, {}, &destroyed);
    InputEvents own;
    Bind(&own, kKeyboard, ScanCode::A, true, false, &log, {}, &destroyed);
    input->SetCurInputEvents(&own);

    quor::test::MessageBoxRecorder boxes;
    input->ReleaseSystem();
    EXPECT_TRUE(boxes.boxes.empty());
    // The caller's own set stays the caller's.
    EXPECT_EQ(destroyed, 2);
    // The system has deleted the set, so the fixture must not use its pointer again.
    set = nullptr;
    EXPECT_EQ(input->GetCurInputEvents(), nullptr);
    EXPECT_FALSE(input->IsControllerAttached());

    // Nothing is read or dispatched any more, and the system starts again.
    PushKey(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(log.calls, "");
    EXPECT_TRUE(input->Initialize(0));
}

TEST_F(InputSystemTest, ReleaseSystemReportsADeviceItCouldNotRelease) {
    // Controller support is expected to be running after Initialize, and the test depends on it.
    ASSERT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // Controller support shut down under the input system by someone else.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    Frame();

    quor::test::MessageBoxRecorder boxes;
    input->ReleaseSystem();
    // Two error boxes appear in a fixed order, and only the second one's button style is checked.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, "Failed to Unaquire Gamepad");
    EXPECT_EQ(boxes.boxes[1].caption, "Error");
    EXPECT_EQ(boxes.boxes[1].text, "Failed to Release Gamepad");
    EXPECT_EQ(boxes.boxes[1].buttons, quor::platform::MessageBoxButtons::Ok);
}

// Plugging in and pulling out are noticed within a single frame. The button is not once, so two
// held frames log "++", while the once stick logs "+".
TEST_F(InputSystemTest, ControllerPluggedAndUnpluggedWhileRunning) {
    Log button, left;
    CInputKey* a = Bind(set, kController, 0, false, true, &button);
    Bind(set, kController, CInputSystem::kStickLeft, true, true, &left);
    // Without a controller the stick is never reported.
    Frame();
    Frame();
    EXPECT_FALSE(input->IsControllerAttached());
    EXPECT_EQ(left.calls, "");

    VirtualController pad;
    Frame();
    ASSERT_TRUE(input->IsControllerAttached());
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    Frame();
    Frame();
    EXPECT_EQ(button.calls, "++");
    EXPECT_EQ(left.calls, "+");

    // Pulled out while held: the button and the stick go up.
    pad.Unplug();
    Frame();
    Frame();
    EXPECT_FALSE(input->IsControllerAttached());
    EXPECT_EQ(button.calls, "++-");
    EXPECT_EQ(left.calls, "+-");
    EXPECT_EQ(a->state, 0);

    // A controller plugged back in is read again, and a new press logs "+" after the earlier
    // release.
    pad.Plug(VirtualController::Kind::GameController);
    Frame();
    EXPECT_TRUE(input->IsControllerAttached());
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    Frame();
    EXPECT_EQ(button.calls, "++-+");
}

TEST_F(InputSystemTest, ControllerButtonsMapToTheirKeys) {
    VirtualController pad;
    Frame();
    ASSERT_TRUE(input->IsControllerAttached());
    struct Case {
        int button;
        int key;  // -1: none
    };
    // A, B, X, Y and the shoulders map to keys 0 to 5. The right stick click maps to kButton11 and
    // the left to kButton10. Back and Start map to no key.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, 0},
        {SDL_CONTROLLER_BUTTON_B, 1},
        {SDL_CONTROLLER_BUTTON_X, 2},
        {SDL_CONTROLLER_BUTTON_Y, 3},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 4},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, CInputSystem::kButton11},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, CInputSystem::kButton10},
        {SDL_CONTROLLER_BUTTON_BACK, -1},
        {SDL_CONTROLLER_BUTTON_START, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button));
        pad.SetButton(c.button, true);
        // Only Update runs, so the table is checked before any dispatch, and every other
        // controller key must read 0.
        input->Update();
        for (int key = 0; key < static_cast<int>(InputEvents::kControllerKeys); ++key) {
            EXPECT_EQ(set->keys[kControllerBase + key].state, key == c.key ? 1 : 0)
                << "key " << key;
        }
        pad.SetButton(c.button, false);
        Frame();
    }
}

TEST_F(InputSystemTest, StickDirectionsReportPressesAndReleases) {
    VirtualController pad;
    Log left, up, right;
    CInputKey* leftKey = Bind(set, kController, CInputSystem::kStickLeft, true, true, &left);
    Bind(set, kController, CInputSystem::kStickUp, false, true, &up);
    Bind(set, kController, CInputSystem::kStickRight, true, false, &right);
    Frame();

    // Full deflection reads as -1000. The stick left key is once, so it logs a single "+", while
    // the up key logs every frame.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(left.calls, "+");
    EXPECT_EQ(up.calls, "+++");
    EXPECT_EQ(leftKey->value, -1000);
    // The handler receives the shared CInputKey::Stick() key, not the bound slot.
    EXPECT_EQ(left.lastKey, CInputKey::Stick());

    // Thrown straight to the other side: the side it left goes up.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    // Left and up log their release. Right gets its press, but it has no notifyRelease, so it will
    // never log a "-".
    Frame();
    EXPECT_EQ(left.calls, "+-");
    EXPECT_EQ(up.calls, "+++-");
    EXPECT_EQ(right.calls, "+");

    // Inside the dead zone (about 397 of 1000) the stick counts as centred.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 13000);
    Frame();
    Frame();
    EXPECT_EQ(right.calls, "+");
    EXPECT_EQ(left.calls, "+-");
    // The right slot reads 0 although no release call was made for it.
    EXPECT_EQ(set->keys[kControllerBase + CInputSystem::kStickRight].state, 0);
}

TEST_F(InputSystemTest, CentringTheHatReleasesItsDirection) {
    // A joystick without a game-controller mapping: read through the
    // joystick interface, with a real hat.
    VirtualController stick(VirtualController::Kind::Joystick);
    Log up, right, down;
    Bind(set, kController, CInputSystem::kPovUp, false, true, &up);
    Bind(set, kController, CInputSystem::kPovRight, false, true, &right);
    Bind(set, kController, CInputSystem::kPovDown, true, true, &down);
    Frame();
    ASSERT_TRUE(input->IsControllerAttached());

    stick.SetHat(SDL_HAT_UP);
    Frame();
    Frame();
    EXPECT_EQ(up.calls, "++");
    stick.SetHat(SDL_HAT_CENTERED);
    Frame();
    Frame();
    EXPECT_EQ(up.calls, "++-");

    // From one direction to the next, through a diagonal that holds both.
    for (Uint8 hat : {SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_RIGHT, SDL_HAT_DOWN, SDL_HAT_CENTERED}) {
        stick.SetHat(hat);
        Frame();
    }
    EXPECT_EQ(up.calls, "++-++-");
    EXPECT_EQ(right.calls, "++-");
    EXPECT_EQ(down.calls, "+-");
}

}  // namespace
