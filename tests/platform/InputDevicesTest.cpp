/*
 * Checks that input devices turn SDL events into per-frame lists of offset and data records for
 * the keyboard, mouse and game controller. Each test pushes synthetic events onto SDL's queue,
 * then calls Read on an acquired device, which replaces the shared events vector with what arrived
 * since the previous read. Read fails while the device is not acquired. The fixture opens and
 * acquires a device and discards anything already pending. Controller tests drive a virtual
 * controller and also poll ReadState for axes, buttons and the point of view.
 */
#include "platform/InputDevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/ScanCodes.h"
#include "support/VirtualController.h"

namespace quor::platform {

// Found by argument-dependent lookup, so beside the record's namespace.
bool operator==(const InputDeviceEvent& a, const InputDeviceEvent& b) {
    // Only offset and data take part, which is enough for EXPECT_EQ to compare whole vectors of
    // records.
    return a.offset == b.offset && a.data == b.data;
}

// GoogleTest uses this to print a mismatching record as {offset, data}.
void PrintTo(const InputDeviceEvent& event, std::ostream* out) {
    *out << "{" << event.offset << ", " << event.data << "}";
}

namespace {

// Zero-initialised so fields not set here stay 0; state mirrors the type and repeat marks an
// auto-repeat.
void PushKey(SDL_Scancode key, bool down, bool repeat = false) {
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

// Record data is unsigned, so negative deltas are expected as their wrapped value, e.g. -3 as
// 0xFFFFFFFD.
constexpr std::uint32_t Signed(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

class InputDevicesTest : public ::testing::Test {
protected:
    // On failure it records a non-fatal error and returns nullptr, so each caller must still
    // ASSERT on the result.
    std::unique_ptr<InputDevice> OpenAcquired(InputDeviceType type) {
        std::string error;
        auto device = InputDevice::Open(type, 0, &error);
        EXPECT_NE(device, nullptr) << error;
        if (device != nullptr) {
            EXPECT_TRUE(device->Acquire());
            // Whatever was pending before the test is not the test's.
            device->Read(&events);
        }
        return device;
    }

    void TearDown() override {
        // The pump turned the pushed events into messages as well.
        Message message;
        while (PeekMessage(&message)) {
        }
    }

    // Shared output of Read; each read replaces its contents rather than appending.
    std::vector<InputDeviceEvent> events;
};

TEST_F(InputDevicesTest, KeyboardKeepsTheFirst256EventsOfAFrame) {
    auto keyboard = OpenAcquired(InputDeviceType::Keyboard);
    ASSERT_NE(keyboard, nullptr);
    // Typing repeats are not transitions of the key.
    PushKey(SDL_SCANCODE_A, true, true);
    std::vector<InputDeviceEvent> expected;
    const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C};
    const std::uint32_t codes[] = {ScanCode::A, ScanCode::B, ScanCode::C};
    for (int i = 0; i < 300; ++i) {
        // (i / 3) % 2 alternates blocks of three: i = 0..2 press A, B, C, i = 3..5 release them,
        // and so on.
        const bool down = (i / 3) % 2 == 0;
        PushKey(keys[i % 3], down);
        // Only the first kInputBufferSize of the 300 events are expected: a full frame drops the
        // newest, not the oldest.
        if (expected.size() < kInputBufferSize) {
            expected.push_back({codes[i % 3], down ? kInputPressed : 0});
        }
    }
    ASSERT_TRUE(keyboard->Read(&events));
    EXPECT_EQ(events, expected);

    // The next frame starts empty and keeps its own events again.
    ASSERT_TRUE(keyboard->Read(&events));
    EXPECT_TRUE(events.empty());
    PushKey(SDL_SCANCODE_ESCAPE, true);
    ASSERT_TRUE(keyboard->Read(&events));
    EXPECT_EQ(events, (std::vector<InputDeviceEvent>{{ScanCode::Escape, kInputPressed}}));

    // Nothing is kept of what the pump takes while the device is not
    // acquired.
    EXPECT_TRUE(keyboard->Unacquire());
    PushKey(SDL_SCANCODE_ESCAPE, false);
    PumpMessages();
    // The release was taken off SDL's queue by PumpMessages while unacquired, so after reacquiring
    // it must not appear.
    EXPECT_FALSE(keyboard->Read(&events));
    EXPECT_TRUE(keyboard->Acquire());
    ASSERT_TRUE(keyboard->Read(&events));
    EXPECT_TRUE(events.empty());
}

TEST_F(InputDevicesTest, KeysAreNumberedByTheirPcScanCodes) {
    auto keyboard = OpenAcquired(InputDeviceType::Keyboard);
    ASSERT_NE(keyboard, nullptr);
    struct Case {
        SDL_Scancode key;
        std::uint32_t code;
    };
    // Every pushed key is a press, so each expected record carries kInputPressed, in push order.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_LSHIFT, 0x2A},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_APPLICATION, 0xDD},
    };
    std::vector<InputDeviceEvent> expected;
    for (const Case& c : cases) {
        PushKey(c.key, true);
        expected.push_back({c.code, kInputPressed});
    }
    // Keys without a scan code are left out.
    PushKey(SDL_SCANCODE_F24, true);
    ASSERT_TRUE(keyboard->Read(&events));
    EXPECT_EQ(events, expected);
}

TEST_F(InputDevicesTest, MouseReportsMovementWheelAndButtons) {
    auto mouse = OpenAcquired(InputDeviceType::Mouse);
    ASSERT_NE(mouse, nullptr);
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    // Relative motion yields separate X and Y records, with -3 stored wrapped.
    event.motion.xrel = 5;
    event.motion.yrel = -3;
    SDL_PushEvent(&event);
    // A motion without movement (a warp) reports nothing.
    event.motion.xrel = 0;
    event.motion.yrel = 0;
    SDL_PushEvent(&event);

    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 2;
    SDL_PushEvent(&event);
    // A flipped wheel reverses the sign: y = 2 gives 2 * kWheelNotch, flipped y = 1 gives
    // -kWheelNotch.
    event.wheel.y = 1;
    event.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&event);

    const Uint8 buttons[] = {
        SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2, 8, 9};
    for (Uint8 button : buttons) {
        event = {};
        // Right is pushed as a release, so its record carries 0 rather than kInputPressed.
        event.type = button == SDL_BUTTON_RIGHT ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        SDL_PushEvent(&event);
    }

    ASSERT_TRUE(mouse->Read(&events));
    const std::vector<InputDeviceEvent> expected = {
        {MouseOffset::X, 5},
        {MouseOffset::Y, Signed(-3)},
        {MouseOffset::Wheel, Signed(2 * kWheelNotch)},
        {MouseOffset::Wheel, Signed(-kWheelNotch)},
        {MouseOffset::Button0 + 0, kInputPressed},
        {MouseOffset::Button0 + 1, 0},
        {MouseOffset::Button0 + 2, kInputPressed},
        {MouseOffset::Button0 + 3, kInputPressed},
        {MouseOffset::Button0 + 4, kInputPressed},
        {MouseOffset::Button0 + 7, kInputPressed},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(InputDevicesTest, OneDeviceOfEachTypeAndAReasonForEveryRefusal) {
    std::string error;
    auto keyboard = InputDevice::Open(InputDeviceType::Keyboard, 0, &error);
    ASSERT_NE(keyboard, nullptr) << error;
    // A second open of the same type fails while the first is open.
    EXPECT_EQ(InputDevice::Open(InputDeviceType::Keyboard, 0, &error), nullptr);
    EXPECT_EQ(error, "The keyboard is already open");
    // For the mouse the second argument is a window identifier, and an unknown one is refused.
    EXPECT_EQ(InputDevice::Open(InputDeviceType::Mouse, 4000000, &error), nullptr);
    EXPECT_EQ(error, "There is no window with the identifier 4000000");

    // A device reads only once acquired; a closed one never again.
    EXPECT_FALSE(keyboard->Read(&events));
    EXPECT_FALSE(keyboard->ReadState(nullptr));
    EXPECT_TRUE(keyboard->Close());
    // After Close the device cannot be acquired; a second Close still reports true, and the type
    // can be opened again.
    EXPECT_FALSE(keyboard->Acquire());
    EXPECT_TRUE(keyboard->Close());
    EXPECT_NE(InputDevice::Open(InputDeviceType::Keyboard, 0, &error), nullptr) << error;
}

TEST_F(InputDevicesTest, GameControllerStateAndEvents) {
    auto device = OpenAcquired(InputDeviceType::Controller);
    ASSERT_NE(device, nullptr);
    ControllerState state;
    ASSERT_TRUE(device->ReadState(&state));
    // With nothing plugged in, ReadState still succeeds and reports no attachment and a centred
    // pov.
    EXPECT_FALSE(device->isAttached());
    EXPECT_EQ(state.pov, kPovCentred);

    // Constructing the virtual pad plugs it in; the following Read notices the attachment.
    test::VirtualController pad;
    ASSERT_TRUE(device->Read(&events));
    ASSERT_TRUE(device->isAttached());
    EXPECT_EQ(device->getName(), "Virtual game controller");

    // Axes are expected scaled to plus or minus 1000: 32767 to 1000, -32768 to -1000 and 16384 to
    // 500.
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    pad.SetButton(SDL_CONTROLLER_BUTTON_A, true);
    pad.SetButton(SDL_CONTROLLER_BUTTON_LEFTSTICK, true);
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    ASSERT_TRUE(device->Read(&events));
    // Axis changes produce no records, only state; the records do not follow the order the buttons
    // were set, and each d-pad press adds its own Pov record.
    const std::vector<InputDeviceEvent> pressed = {
        {ControllerOffset::Button0 + 7, kInputPressed},
        {ControllerOffset::Button0 + 0, kInputPressed},
        {ControllerOffset::Button0 + 10, kInputPressed},
        {ControllerOffset::Pov, 0},
        {ControllerOffset::Pov, 4500},
    };
    EXPECT_EQ(events, pressed);
    ASSERT_TRUE(device->ReadState(&state));
    EXPECT_EQ(state.axes[0], 1000);
    EXPECT_EQ(state.axes[1], -1000);
    EXPECT_EQ(state.axes[2], 500);
    EXPECT_EQ(state.axes[5], 1000);
    EXPECT_TRUE(state.buttons[0]);
    EXPECT_TRUE(state.buttons[7]);
    EXPECT_TRUE(state.buttons[10]);
    EXPECT_FALSE(state.buttons[1]);
    EXPECT_EQ(state.pov, 4500u);

    // Releasing up leaves right alone (9000), then releasing right leaves the pov centred.
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    pad.SetButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    ASSERT_TRUE(device->Read(&events));
    EXPECT_EQ(events, (std::vector<InputDeviceEvent>{{ControllerOffset::Pov, 9000},
                                                     {ControllerOffset::Pov, kPovCentred}}));

    // Unplugged with buttons held: they are released, and the state is
    // neutral again.
    pad.Unplug();
    // Unplugging leaves a release of the held A among the records, and ReadState returns to zero
    // axes and no buttons.
    ASSERT_TRUE(device->Read(&events));
    EXPECT_FALSE(device->isAttached());
    EXPECT_NE(
        std::find(events.begin(), events.end(), InputDeviceEvent{ControllerOffset::Button0 + 0, 0}),
        events.end());
    ASSERT_TRUE(device->ReadState(&state));
    EXPECT_EQ(state.axes[0], 0);
    EXPECT_FALSE(state.buttons[0]);
}

TEST_F(InputDevicesTest, JoystickWithoutMappingIsReadThroughTheJoystickInterface) {
    auto device = OpenAcquired(InputDeviceType::Controller);
    ASSERT_NE(device, nullptr);
    // This kind has no controller mapping, so its button, hat and axis numbers are used as they
    // are: button 11 at Button0 + 11, axis 0 at axes[0].
    test::VirtualController stick(test::VirtualController::Kind::Joystick);
    ASSERT_TRUE(device->Read(&events));
    ASSERT_TRUE(device->isAttached());
    EXPECT_EQ(device->getName(), "Virtual joystick");

    stick.SetHat(SDL_HAT_LEFTDOWN);
    stick.SetButton(11, true);
    stick.SetAxis(0, -32768);
    ASSERT_TRUE(device->Read(&events));
    EXPECT_EQ(events,
              (std::vector<InputDeviceEvent>{{ControllerOffset::Button0 + 11, kInputPressed},
                                             {ControllerOffset::Pov, 22500}}));
    ControllerState state;
    ASSERT_TRUE(device->ReadState(&state));
    EXPECT_EQ(state.axes[0], -1000);
    EXPECT_TRUE(state.buttons[11]);
    EXPECT_EQ(state.pov, 22500u);
}

}  // namespace
}  // namespace quor::platform
