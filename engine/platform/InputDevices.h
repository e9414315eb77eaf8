// The keyboard, the mouse and the game controller as buffered devices. Each
// keeps the events of its kind that arrive between two reads, up to 256 of
// them, as records of an offset (what changed) and data (how); the
// controller also reports its whole state. The devices are fed from SDL's
// one event queue, which the message pump shares (see EventRouting.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"

namespace quor::platform {

enum class InputDeviceType { Keyboard, Mouse, Controller };

// Events a device keeps between two reads; later ones are dropped.
constexpr std::size_t kInputBufferSize = 256;

// Data bit of a key or button event: set on a press, clear on a release.
constexpr std::uint32_t kInputPressed = 0x80;

// One buffered event.
//  keyboard: offset = the key's scan code (ScanCodes.h).
//  mouse: MouseOffset::X and Y carry the relative movement in pixels as a
//    signed 32-bit value (right and down positive), Wheel the wheel's turn
//    (kWheelNotch per notch, positive away from the user), Button0 + n the
//    buttons 0 to 7 (0 left, 1 right, 2 middle, 3 and 4 the side buttons).
//  controller: ControllerOffset::Pov carries the point-of-view hat in
//    hundredths of degrees clockwise from up (kPovCentred when centred),
//    Button0 + n the buttons 0 to 31 (ControllerState lists them).
struct InputDeviceEvent {
    std::uint32_t offset = 0;
    std::uint32_t data = 0;
};

namespace MouseOffset {
constexpr std::uint32_t X = 0;
constexpr std::uint32_t Y = 4;
constexpr std::uint32_t Wheel = 8;
constexpr std::uint32_t Button0 = 12;
constexpr std::uint32_t ButtonCount = 8;
}  // namespace MouseOffset

namespace ControllerOffset {
constexpr std::uint32_t Pov = 0;
constexpr std::uint32_t Button0 = 16;
}  // namespace ControllerOffset

constexpr std::int32_t kWheelNotch = 120;
constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;
// Every controller axis reads from -kAxisRange to kAxisRange.
constexpr std::int32_t kAxisRange = 1000;

// The whole state of the controller.
//  axes: 0 and 1 are x and y of the main stick (right and down positive).
//    A game controller then has the right stick's x and y and the left and
//    right triggers (0 released to 1000); another joystick its axes 2 to 5.
//  buttons of a game controller: 0 A, 1 B, 2 X, 3 Y, 4 left and 5 right
//    shoulder, 6 left and 7 right trigger (pulled past half way), 8 back,
//    9 start, 10 left and 11 right stick pressed, 12 guide, 13 the extra
//    button, 14 to 17 the paddles, 18 the touchpad; its directional pad is
//    the point-of-view hat. Another joystick: its own buttons 0 to 31 and
//    its first hat.
struct ControllerState {
    static constexpr std::size_t kAxisCount = 6;
    static constexpr std::size_t kButtonCount = 32;
    std::array<std::int32_t, kAxisCount> axes{};
    std::uint32_t pov = kPovCentred;
    std::array<bool, kButtonCount> buttons{};
};

class QUOR_API InputDevice {
public:
    // Opens a device for the window with the given identifier, or for
    // whichever window has the focus when it is 0. One device of each type
    // can be open at a time. Null, with the reason in *error when given,
    // when the window does not exist, the device is already open or SDL
    // cannot start. A controller device opens without a controller: it takes
    // the first one attached (a known game controller before any other
    // joystick), then drops it when it is removed and takes the next.
    static std::unique_ptr<InputDevice> Open(InputDeviceType type, std::uint32_t windowId,
                                             std::string* error);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    InputDeviceType getType() const { return type; }

    // The device buffers events only while it is acquired. Both fail when
    // the SDL subsystem the device stands on was shut down under it;
    // unacquiring a closed device does nothing and succeeds.
    bool Acquire();
    bool Unacquire();
    bool isAcquired() const;

    // Gives SDL's pending events to the devices, then moves this device's
    // buffered events into *events, oldest first (replacing its contents).
    // False, with *events empty, when the device is not acquired.
    bool Read(std::vector<InputDeviceEvent>* events);

    // Closes the device; it stays closed even when this fails, which it does
    // when its SDL subsystem was shut down under it (what SDL handed out is
    // gone and nothing can be given back). Closing again does nothing and
    // succeeds. Destruction closes too.
    bool Close();

    // Controller: whether one is attached, its name and its whole state (the
    // neutral state while none is attached). ReadState is false for other
    // devices and while the device is not acquired.
    bool isAttached() const;
    std::string getName() const;
    bool ReadState(ControllerState* state);

    // Mouse: moves the pointer to the middle of the device's window (or of
    // the window under the pointer). False when there is no such window.
    bool CentrePointer();

private:
    InputDevice(InputDeviceType type, std::uint32_t windowId);
    InputDeviceType type;
    std::uint32_t windowId;
    bool closed = false;
};

}  // namespace quor::platform
