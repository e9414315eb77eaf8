// The input devices over SDL. Every event the pump takes off SDL's queue
// passes through RouteInputEvent, which keeps the ones of acquired devices
// as buffered records until the device is read.
#include "platform/InputDevices.h"

#include <SDL.h>

#include <algorithm>

#include "platform/EventRouting.h"
#include "platform/ScanCodes.h"

namespace quor::platform {
namespace {

// Indices into the per-type arrays of Devices; IndexOf maps a device type to one, and kDeviceCount
// doubles as its result for an unknown type.
constexpr std::size_t kDeviceCount = 3;
constexpr std::size_t kKeyboard = 0;
constexpr std::size_t kMouse = 1;
constexpr std::size_t kController = 2;

// A game controller's triggers count as buttons 6 and 7 once pulled past
// half way.
constexpr Sint16 kTriggerPressed = 16384;
// Buttons 6 and 7 lie between the shoulders (4, 5) and back (8) in ButtonOf's numbering, so
// triggers share the same 32-bit button mask as real buttons.
constexpr int kLeftTriggerButton = 6;
constexpr int kRightTriggerButton = 7;

// One device's queue: Add drops records while the device is unacquired or once 256 are held, so an
// overflow keeps the oldest events and loses the newest.
struct Buffer {
    bool acquired = false;
    std::vector<InputDeviceEvent> events;

    void Add(std::uint32_t offset, std::uint32_t data) {
        if (acquired && events.size() < kInputBufferSize) {
            events.push_back({offset, data});
        }
    }
};

// The controller in use: a game controller, or a joystick SDL knows no
// mapping for (then only the joystick is set).
struct Attached {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    // Compared with each event's which field so only the attached device's events count; it is
    // read only while joystick is set.
    SDL_JoystickID instance = -1;
    // What its events have reported held: buttons by bit, and the pad's or
    // hat's directions as SDL_HAT_ bits.
    std::uint32_t buttons = 0;
    std::uint8_t pad = 0;
};

// Shared by every InputDevice: open holds each open device's pointer without owning it (Open sets
// it, Close clears it), buffers its queue, attached the one controller in use.
struct Devices {
    std::array<InputDevice*, kDeviceCount> open{};
    std::array<Buffer, kDeviceCount> buffers;
    Attached attached;
};

// Never destroyed: devices held by static objects close during exit, after
// function-local statics made later would already be gone.
Devices& TheDevices() {
    // Binding a reference to a leaked heap object keeps the lazy, thread-safe first construction
    // of a local static while running no destructor at exit.
    static Devices& devices = *new Devices;
    return devices;
}

std::size_t IndexOf(InputDeviceType type) {
    switch (type) {
        case InputDeviceType::Keyboard:
            return kKeyboard;
        case InputDeviceType::Mouse:
            return kMouse;
        case InputDeviceType::Controller:
            return kController;
    }
    // Reached only for a value outside the enum; Open turns it into an error.
    return kDeviceCount;
}

const char* NameOf(InputDeviceType type) {
    switch (type) {
        case InputDeviceType::Keyboard:
            return "keyboard";
        case InputDeviceType::Mouse:
            return "mouse";
        case InputDeviceType::Controller:
            return "controller";
    }
    return "device";
}

Uint32 SubsystemOf(InputDeviceType type) {
    // Keyboard and mouse need only SDL's event subsystem; initialising the game controller
    // subsystem also brings up joystick support.
    return type == InputDeviceType::Controller ? SDL_INIT_GAMECONTROLLER : SDL_INIT_EVENTS;
}

// Tells whether the subsystem still has users; when it was shut down under an open device,
// Acquire, Read and ReadState fail.
bool IsRunning(InputDeviceType type) {
    return SDL_WasInit(SubsystemOf(type)) != 0;
}

// Scales SDL's -32768..32767 in 32-bit arithmetic; e.g. 16384 gives 16384000 / 32767 = 500, 32767
// gives 1000, and the clamp bounds the result to the range.
std::int32_t ScaleAxis(Sint16 value) {
    return std::clamp(static_cast<std::int32_t>(value) * kAxisRange / 32767, -kAxisRange,
                      kAxisRange);
}

// Turns SDL_HAT_ bits into hundredths of degrees clockwise from up; e.g. up and right give 4500,
// down and left 22500, and up, down and left give 27000 once up and down cancel.
std::uint32_t PovOf(std::uint8_t pad) {
    bool up = (pad & SDL_HAT_UP) != 0;
    bool down = (pad & SDL_HAT_DOWN) != 0;
    bool left = (pad & SDL_HAT_LEFT) != 0;
    bool right = (pad & SDL_HAT_RIGHT) != 0;
    // Opposite directions at once cancel out.
    if (up && down) {
        up = down = false;
    }
    if (left && right) {
        left = right = false;
    }
    if (up) {
        return right ? 4500 : left ? 31500 : 0;
    }
    if (down) {
        return right ? 13500 : left ? 22500 : 18000;
    }
    if (right) {
        return 9000;
    }
    if (left) {
        return 27000;
    }
    return kPovCentred;
}

// Our button number of a game-controller button; -1 for the pad, which is
// the hat.
int ButtonOf(int sdlButton) {
    // Numbers 6 and 7 are not produced here because the triggers arrive as axes, not buttons.
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_A:
            return 0;
        case SDL_CONTROLLER_BUTTON_B:
            return 1;
        case SDL_CONTROLLER_BUTTON_X:
            return 2;
        case SDL_CONTROLLER_BUTTON_Y:
            return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return 5;
        case SDL_CONTROLLER_BUTTON_BACK:
            return 8;
        case SDL_CONTROLLER_BUTTON_START:
            return 9;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return 10;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return 11;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return 12;
        case SDL_CONTROLLER_BUTTON_MISC1:
            return 13;
        case SDL_CONTROLLER_BUTTON_PADDLE1:
            return 14;
        case SDL_CONTROLLER_BUTTON_PADDLE2:
            return 15;
        case SDL_CONTROLLER_BUTTON_PADDLE3:
            return 16;
        case SDL_CONTROLLER_BUTTON_PADDLE4:
            return 17;
        case SDL_CONTROLLER_BUTTON_TOUCHPAD:
            return 18;
        default:
            return -1;
    }
}

// Gives the directional-pad buttons SDL_HAT_ bits so a game controller's pad and a joystick's hat
// both go through PovOf; 0 sends a button to ButtonOf instead.
std::uint8_t PadBitOf(int sdlButton) {
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return SDL_HAT_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return SDL_HAT_RIGHT;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return SDL_HAT_DOWN;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return SDL_HAT_LEFT;
        default:
            return 0;
    }
}

// 0 left, 1 right, 2 middle, 3 and 4 the side buttons, then buttons 6 to 8
// of SDL; -1 beyond.
int MouseButtonOf(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        case SDL_BUTTON_X2:
            return 4;
        default:
            // SDL buttons 6 to 8 become 5 to 7, filling MouseOffset's eight slots; e.g. SDL button
            // 6 becomes 5, and 9 or more is dropped.
            return sdlButton >= 6 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

// SDL frees the handles it gave out when its subsystem is shut down, so a
// handle is looked up by its instance rather than used blindly.
bool IsValid(const Attached& attached) {
    if (attached.controller != nullptr) {
        // A null lookup or a different handle means the stored pointer must not be used.
        return SDL_GameControllerFromInstanceID(attached.instance) == attached.controller;
    }
    if (attached.joystick != nullptr) {
        return SDL_JoystickFromInstanceID(attached.instance) == attached.joystick;
    }
    return false;
}

void SetButton(Devices& devices, int button, bool down) {
    // Buttons past 31, which a plain joystick may have, are ignored so the shift below stays
    // inside the 32-bit mask.
    if (button < 0 || button >= static_cast<int>(ControllerState::kButtonCount)) {
        return;
    }
    Attached& attached = devices.attached;
    const std::uint32_t bit = 1u << button;
    // Only real changes are queued: a repeated press or release, such as Detach releasing buttons
    // never pressed, adds no record.
    if (((attached.buttons & bit) != 0) == down) {
        return;
    }
    attached.buttons ^= bit;
    devices.buffers[kController].Add(ControllerOffset::Button0 + static_cast<std::uint32_t>(button),
                                     down ? kInputPressed : 0);
}

void SetPad(Devices& devices, std::uint8_t pad) {
    Attached& attached = devices.attached;
    // The derived angles are compared, not the bits; e.g. left and right held together read as
    // centred, the same as no bits, so going between those adds no record.
    const std::uint32_t before = PovOf(attached.pad);
    attached.pad = pad;
    const std::uint32_t after = PovOf(pad);
    if (after != before) {
        devices.buffers[kController].Add(ControllerOffset::Pov, after);
    }
}

// Drops the controller in use. What it held is reported released, so that
// no binding stays pressed for good.
void Detach(Devices& devices) {
    Attached& attached = devices.attached;
    // joystick is set for both game controllers and plain joysticks, so it alone says whether
    // anything is attached.
    if (attached.joystick == nullptr) {
        return;
    }
    // The releases are queued only while the controller buffer is acquired; Unacquire and Close
    // reset acquired before calling here, so then only the held state is cleared.
    for (int button = 0; button < static_cast<int>(ControllerState::kButtonCount); ++button) {
        SetButton(devices, button, false);
    }
    SetPad(devices, 0);
    // Handles SDL already freed are left alone; the fields are reset either way.
    if (IsValid(attached)) {
        if (attached.controller != nullptr) {
            SDL_GameControllerClose(attached.controller);
        } else {
            SDL_JoystickClose(attached.joystick);
        }
    }
    attached = Attached{};
}

// Takes the first attached game controller, or else the first joystick.
void AttachFirst(Devices& devices) {
    Attached& attached = devices.attached;
    if (attached.joystick != nullptr) {
        return;
    }
    // The count includes game controllers; the two passes give every game controller priority over
    // any plain joystick whatever their indices, and a device that fails to open is skipped.
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_IsGameController(index)) {
            if (SDL_GameController* controller = SDL_GameControllerOpen(index)) {
                attached.controller = controller;
                // The controller's own joystick is kept so that the joystick field and the
                // instance identify the device for both kinds of events.
                attached.joystick = SDL_GameControllerGetJoystick(controller);
                attached.instance = SDL_JoystickInstanceID(attached.joystick);
                return;
            }
        }
    }
    for (int index = 0; index < count; ++index) {
        if (!SDL_IsGameController(index)) {
            if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
                attached.joystick = joystick;
                attached.instance = SDL_JoystickInstanceID(joystick);
                return;
            }
        }
    }
}

// Catches up with controllers attached or removed while their events went
// elsewhere.
void Refresh(Devices& devices) {
    Attached& attached = devices.attached;
    // Drops a controller whose handle SDL freed or which was unplugged; AttachFirst then finds a
    // replacement, and returns at once when the current one is still held.
    if (attached.joystick != nullptr &&
        (!IsValid(attached) || !SDL_JoystickGetAttached(attached.joystick))) {
        Detach(devices);
    }
    AttachFirst(devices);
}

void RouteController(Devices& devices, const SDL_Event& event) {
    // Events are handled only while the controller device is open and acquired; hot-plugging
    // missed meanwhile is caught up by Refresh in Acquire, Read and ReadState.
    if (devices.open[kController] == nullptr || !devices.buffers[kController].acquired) {
        return;
    }
    Attached& attached = devices.attached;
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED:
            AttachFirst(devices);
            break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // Both arrive for a game controller; the first one detaches it.
            if (attached.joystick != nullptr && event.jdevice.which == attached.instance) {
                Detach(devices);
                // Another attached controller, if any, takes over at once.
                AttachFirst(devices);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (attached.controller != nullptr && event.cbutton.which == attached.instance) {
                const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                // A pad button sets or clears its hat bit and SetPad reports any change of angle;
                // other buttons go through ButtonOf, whose -1 SetButton's range check drops.
                if (const std::uint8_t bit = PadBitOf(event.cbutton.button); bit != 0) {
                    SetPad(devices, static_cast<std::uint8_t>(down ? attached.pad | bit
                                                                   : attached.pad & ~bit));
                } else {
                    SetButton(devices, ButtonOf(event.cbutton.button), down);
                }
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (attached.controller != nullptr && event.caxis.which == attached.instance) {
                // Triggers run from 0 to 32767 and count as pressed from 16384; e.g. 20000 presses
                // the button, 10000 releases it. The sticks make no records; ReadState reports
                // them.
                if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
                    SetButton(devices, kLeftTriggerButton, event.caxis.value >= kTriggerPressed);
                } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                    SetButton(devices, kRightTriggerButton, event.caxis.value >= kTriggerPressed);
                }
            }
            break;
        // A game controller's joystick reports too; only a plain joystick's
        // events count.
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            if (attached.controller == nullptr && attached.joystick != nullptr &&
                event.jbutton.which == attached.instance) {
                // A plain joystick's own button numbers are used as ours, as far as 31.
                SetButton(devices, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
            }
            break;
        case SDL_JOYHATMOTION:
            if (attached.controller == nullptr && attached.joystick != nullptr &&
                event.jhat.which == attached.instance && event.jhat.hat == 0) {
                SetPad(devices, event.jhat.value);
            }
            break;
        default:
            break;
    }
}

}  // namespace

namespace detail {

// Keyboard and mouse events go straight to their buffers and all others to RouteController;
// Buffer::Add drops any record while its device is not acquired.
void RouteInputEvent(const void* sdlEvent) {
    if (sdlEvent == nullptr) {
        return;
    }
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    Devices& devices = TheDevices();
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The key's own transitions only, not the typing repeat.
            if (event.key.repeat == 0) {
                // Keys without a scan code in ScanCodes.h map to 0 and are skipped.
                if (const std::uint8_t code = ScanCodeOfSdlKey(event.key.keysym.scancode);
                    code != 0) {
                    devices.buffers[kKeyboard].Add(code,
                                                   event.type == SDL_KEYDOWN ? kInputPressed : 0);
                }
            }
            break;
        case SDL_MOUSEMOTION:
            // The signed movement is stored bit for bit in the unsigned data field; e.g. xrel -3
            // becomes 0xFFFFFFFD, which a reader casts back to int32.
            if (event.motion.xrel != 0) {
                devices.buffers[kMouse].Add(MouseOffset::X,
                                            static_cast<std::uint32_t>(event.motion.xrel));
            }
            if (event.motion.yrel != 0) {
                devices.buffers[kMouse].Add(MouseOffset::Y,
                                            static_cast<std::uint32_t>(event.motion.yrel));
            }
            break;
        case SDL_MOUSEWHEEL: {
            // INT32_MAX / 120 = 17895697 notches at most, so the product below cannot overflow;
            // e.g. y = 2 gives 240. A flipped wheel is negated back to the normal direction.
            constexpr Sint32 kMostNotches = INT32_MAX / kWheelNotch;
            Sint32 notches = std::clamp(event.wheel.y, -kMostNotches, kMostNotches);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                notches = -notches;
            }
            if (notches != 0) {
                devices.buffers[kMouse].Add(MouseOffset::Wheel,
                                            static_cast<std::uint32_t>(notches * kWheelNotch));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL buttons MouseButtonOf does not number (-1) are dropped.
            if (const int button = MouseButtonOf(event.button.button); button >= 0) {
                devices.buffers[kMouse].Add(
                    MouseOffset::Button0 + static_cast<std::uint32_t>(button),
                    event.type == SDL_MOUSEBUTTONDOWN ? kInputPressed : 0);
            }
            break;
        default:
            RouteController(devices, event);
            break;
    }
}

}  // namespace detail

InputDevice::InputDevice(InputDeviceType type, std::uint32_t windowId)
    : type(type), windowId(windowId) {}

std::unique_ptr<InputDevice> InputDevice::Open(InputDeviceType type, std::uint32_t windowId,
                                               std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    const std::size_t index = IndexOf(type);
    if (index >= kDeviceCount) {
        return fail("Unknown input device type");
    }
    Devices& devices = TheDevices();
    // One device per type: the slot holds the pointer until Close clears it.
    if (devices.open[index] != nullptr) {
        return fail(std::string("The ") + NameOf(type) + " is already open");
    }
    // With windowId 0 no window is checked; CentrePointer then falls back to the window with mouse
    // focus.
    if (windowId != 0 && SDL_GetWindowFromID(windowId) == nullptr) {
        return fail("There is no window with the identifier " + std::to_string(windowId));
    }
    // SDL counts the users of each subsystem; every open device is one.
    if (SDL_InitSubSystem(SubsystemOf(type)) != 0) {
        return fail(std::string("Cannot start the ") + NameOf(type) + ": " + SDL_GetError());
    }
    // Registered only after SDL has started; the buffer begins unacquired and empty.
    std::unique_ptr<InputDevice> device(new InputDevice(type, windowId));
    devices.open[index] = device.get();
    devices.buffers[index] = Buffer{};
    return device;
}

InputDevice::~InputDevice() {
    // Close returns at once when the device was already closed, so closing before destruction does
    // no harm.
    Close();
}

bool InputDevice::Acquire() {
    if (closed || !IsRunning(type)) {
        return false;
    }
    Devices& devices = TheDevices();
    devices.buffers[IndexOf(type)].acquired = true;
    if (type == InputDeviceType::Controller) {
        // The controller attaches at once because hot-plug events were ignored while unacquired.
        Refresh(devices);
    }
    return true;
}

bool InputDevice::Unacquire() {
    // A closed device has nothing left to stop.
    if (closed) {
        return true;
    }
    Devices& devices = TheDevices();
    Buffer& buffer = devices.buffers[IndexOf(type)];
    buffer.acquired = false;
    // Anything buffered is dropped; for the controller, Detach clears the held state and closes
    // the handle without queuing releases, since acquired is already false.
    buffer.events.clear();
    if (type == InputDeviceType::Controller) {
        Detach(devices);
    }
    // False tells the caller the subsystem was shut down under the device.
    return IsRunning(type);
}

bool InputDevice::isAcquired() const {
    return !closed && TheDevices().buffers[IndexOf(type)].acquired;
}

bool InputDevice::Read(std::vector<InputDeviceEvent>* events) {
    if (events == nullptr) {
        return false;
    }
    events->clear();
    if (closed) {
        return false;
    }
    Devices& devices = TheDevices();
    Buffer& buffer = devices.buffers[IndexOf(type)];
    // A subsystem shut down under the device unacquires it, so Read fails from then on until a
    // later Acquire succeeds, which needs the subsystem running again.
    if (!IsRunning(type)) {
        Unacquire();
        return false;
    }
    if (!buffer.acquired) {
        return false;
    }
    // Drains SDL's queue first so events pending now are included; this also fills the other
    // devices' buffers and the pump's queue.
    detail::TakePendingEvents();
    if (type == InputDeviceType::Controller) {
        Refresh(devices);
    }
    // swap moves the records without copying, oldest first because Add appends.
    events->swap(buffer.events);
    buffer.events.clear();
    return true;
}

bool InputDevice::Close() {
    if (closed) {
        return true;
    }
    closed = true;
    Devices& devices = TheDevices();
    const std::size_t index = IndexOf(type);
    // The slot is freed before anything can fail, so the device is closed regardless and Open can
    // reopen this type.
    devices.buffers[index] = Buffer{};
    devices.open[index] = nullptr;
    // Only a running subsystem still holds the reference this device took in Open; otherwise Close
    // reports false and gives nothing back.
    const bool running = IsRunning(type);
    if (type == InputDeviceType::Controller) {
        Detach(devices);
    }
    if (!running) {
        return false;
    }
    SDL_QuitSubSystem(SubsystemOf(type));
    return true;
}

bool InputDevice::isAttached() const {
    // attached is shared, so only an open controller device reports the one controller in use.
    return type == InputDeviceType::Controller && !closed &&
           TheDevices().attached.joystick != nullptr;
}

std::string InputDevice::getName() const {
    const Attached& attached = TheDevices().attached;
    // Empty when nothing is attached or SDL freed the handle; a null name from SDL also becomes
    // empty.
    if (!isAttached() || !IsValid(attached)) {
        return {};
    }
    const char* name = attached.controller != nullptr ? SDL_GameControllerName(attached.controller)
                                                      : SDL_JoystickName(attached.joystick);
    return name != nullptr ? name : "";
}

bool InputDevice::ReadState(ControllerState* state) {
    // These checks come before *state is reset, so these failures leave the caller's state
    // untouched; later failures and the no-controller case give the neutral state.
    if (state == nullptr || type != InputDeviceType::Controller || closed) {
        return false;
    }
    *state = ControllerState{};
    Devices& devices = TheDevices();
    if (!IsRunning(type)) {
        Unacquire();
        return false;
    }
    if (!devices.buffers[kController].acquired) {
        return false;
    }
    // Draining and refreshing first makes a controller plugged in or pulled out just now show in
    // this state.
    detail::TakePendingEvents();
    Refresh(devices);
    const Attached& attached = devices.attached;
    if (attached.controller != nullptr) {
        SDL_GameController* controller = attached.controller;
        // In ControllerState's order: left stick, right stick, then triggers, which scale to
        // 0..1000.
        constexpr SDL_GameControllerAxis kAxes[ControllerState::kAxisCount] = {
            SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
            SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
            SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
        for (std::size_t axis = 0; axis < ControllerState::kAxisCount; ++axis) {
            state->axes[axis] = ScaleAxis(SDL_GameControllerGetAxis(controller, kAxes[axis]));
        }
        std::uint8_t pad = 0;
        // Every SDL button is polled; the directional-pad ones, which ButtonOf maps to -1, build
        // the hat bits instead, e.g. up and right held give 4500.
        for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
            const bool down = SDL_GameControllerGetButton(
                                  controller, static_cast<SDL_GameControllerButton>(button)) != 0;
            if (const int ours = ButtonOf(button); ours >= 0) {
                state->buttons[static_cast<std::size_t>(ours)] = down;
            } else if (down) {
                pad |= PadBitOf(button);
            }
        }
        // The trigger buttons come from the axes with the same threshold as the events, so polled
        // and buffered presses agree.
        state->buttons[kLeftTriggerButton] =
            SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >=
            kTriggerPressed;
        state->buttons[kRightTriggerButton] =
            SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >=
            kTriggerPressed;
        state->pov = PovOf(pad);
    } else if (attached.joystick != nullptr) {
        SDL_Joystick* joystick = attached.joystick;
        // A plain joystick fills only the axes and buttons it has, at most 6 and 32; the rest stay
        // neutral.
        const int axes =
            std::min(SDL_JoystickNumAxes(joystick), static_cast<int>(ControllerState::kAxisCount));
        for (int axis = 0; axis < axes; ++axis) {
            state->axes[static_cast<std::size_t>(axis)] =
                ScaleAxis(SDL_JoystickGetAxis(joystick, axis));
        }
        const int buttons = std::min(SDL_JoystickNumButtons(joystick),
                                     static_cast<int>(ControllerState::kButtonCount));
        for (int button = 0; button < buttons; ++button) {
            state->buttons[static_cast<std::size_t>(button)] =
                SDL_JoystickGetButton(joystick, button) != 0;
        }
        // Only the first hat is read; a joystick without one keeps kPovCentred.
        if (SDL_JoystickNumHats(joystick) > 0) {
            state->pov = PovOf(SDL_JoystickGetHat(joystick, 0));
        }
    }
    return true;
}

bool InputDevice::CentrePointer() {
    if (type != InputDeviceType::Mouse || closed) {
        return false;
    }
    // Without a window identifier the window with mouse focus is used, which may be none.
    SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : SDL_GetMouseFocus();
    if (window == nullptr) {
        return false;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // Half the window size in window coordinates, which is what SDL_WarpMouseInWindow takes; e.g.
    // 1280 by 720 puts the pointer at (640, 360).
    SDL_WarpMouseInWindow(window, width / 2, height / 2);
    return true;
}

}  // namespace quor::platform
