// The input system: keyboard, mouse and one game controller, read once per
// frame and dispatched to the handlers bound in the current input set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Api.h"
#include "input/CInputKey.h"
#include "platform/InputDevices.h"

// The mouse position in window pixels, as two 16-bit values.
struct POINTS {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class QUOR_API CInputSystem {
public:
    // Device numbers of BindKey.
    static constexpr short kKeyboard = 1;
    static constexpr short kMouse = 2;
    static constexpr short kController = 3;

    // Keys of the controller table.
    enum ControllerKey : unsigned {
        // Buttons 0 to 5 are keys 0 to 5.
        kButton11 = 6,
        kButton10 = 7,
        kStickRight = 8,
        kStickLeft = 9,
        kStickDown = 10,
        kStickUp = 11,
        kPovLeft = 12,
        kPovRight = 13,
        kPovUp = 14,
        kPovDown = 15,
    };

    // One input set: the keyboard table (by scan code, platform/ScanCodes.h),
    // the mouse table (by mouse offset: 0 x, 4 y, 8 wheel, 12 to 19 buttons
    // 0 to 7) and the controller table (ControllerKey), one after another.
    class QUOR_API InputEvents {
    public:
        static constexpr std::size_t kKeyboardKeys = 256;
        static constexpr std::size_t kMouseKeys = 256;
        static constexpr std::size_t kControllerKeys = 16;
        static constexpr std::size_t kKeyCount = kKeyboardKeys + kMouseKeys + kControllerKeys;

        InputEvents() = default;
        // Destroys the handlers. A set destroyed while current leaves no set
        // current; a registered one leaves the input system's list.
        ~InputEvents();
        InputEvents(const InputEvents&) = delete;
        InputEvents& operator=(const InputEvents&) = delete;

        // Stores the key code and the two flags in the key of a device (1
        // keyboard, 2 mouse, 3 controller). False, changing nothing, for
        // another device or a key beyond its table. Install the handler in
        // the key's handler field.
        bool BindKey(short type, unsigned long key, bool once, bool notifyRelease);
        // The key of a device, or null as BindKey refuses it.
        CInputKey* getKey(short type, unsigned long key);

        CInputKey keys[kKeyCount];
    };

    static CInputSystem* GetInstance();

    // Opens the keyboard, the mouse and the controller for the window with
    // the given identifier (0: whichever window has the focus). False when
    // the keyboard or the mouse cannot be had; a missing controller is no
    // failure, and one attached later is taken up. Calling it again starts
    // over with the new window.
    bool Initialize(std::uint32_t windowId);

    // Reads the devices' events of this frame into the current set.
    void Update();
    // Calls the handlers of the current set for this frame's keys: each
    // queued key once, then the controller's buttons and hat, then the
    // stick directions.
    void HandleInputs();

    // Registers a set; the input system owns it from now on.
    void AddInputEvents(InputEvents* events);
    // Releases the keys of the current set (ResetCurBuffer) and makes
    // registered set number index current, or none for -1. False, changing
    // nothing, for any other index.
    bool SetInputEvents(int index);
    // Makes any set current, registered or not (an unregistered set stays
    // the caller's). Keys of the set left behind are released first.
    void SetCurInputEvents(InputEvents* events);
    InputEvents* GetCurInputEvents() const;
    // Ends the presses of the current set: each key waiting in a queue goes
    // up and gets its release call when it asks for one.
    void ResetCurBuffer();
    // Destroys every registered set with its handlers; no set is current
    // afterwards.
    void ReleaseAllInputEvents();
    // Closes the devices, reporting a failure in a message box, then
    // releases every registered set.
    void ReleaseSystem();

    // Puts the pointer back in the middle of the window whenever the mouse
    // has moved.
    void SetCenterMouse(bool center) { centerMouse = center; }
    bool GetCenterMouse() const { return centerMouse; }
    // Whether a game controller (or joystick) is in use.
    bool IsControllerAttached() const;

    // The position the window's procedure last recorded; the input system
    // does not update it itself.
    void SetMouseScreenCoord(POINTS coord) { mouseScreenCoord = coord; }
    POINTS GetMouseSceenCoord() const { return mouseScreenCoord; }

    CInputSystem(const CInputSystem&) = delete;
    CInputSystem& operator=(const CInputSystem&) = delete;

private:
    CInputSystem() = default;
    ~CInputSystem();

    using Queue = std::vector<CInputKey*>;

    void CloseDevices();
    void Forget(InputEvents* events);
    void ClearQueues();
    void ApplyKeyboard(InputEvents& set);
    void ApplyMouse(InputEvents& set, bool* moved);
    void ApplyController(InputEvents& set);
    void ApplySticks(InputEvents& set, const quor::platform::ControllerState& state);
    bool Dispatch(Queue& queue, std::uint64_t generation);
    bool DispatchSticks(InputEvents& set, std::uint64_t generation);
    bool Call(CInputKey* key, CInputKey* passed, bool pressed, std::uint64_t generation);
    static void Press(CInputKey& key, Queue& queue);
    static void Release(CInputKey& key);

    static CInputSystem m_InputSystemInstance;
    static InputEvents* m_pCurInputEvents;

    std::uint32_t windowId = 0;
    POINTS mouseScreenCoord;
    std::unique_ptr<quor::platform::InputDevice> keyboard;
    std::unique_ptr<quor::platform::InputDevice> mouse;
    std::unique_ptr<quor::platform::InputDevice> controller;
    // Keys of the current set with something left to dispatch: keyboard
    // keys and mouse keys, then controller buttons and hat directions.
    Queue keyQueue;
    Queue controllerQueue;
    std::vector<InputEvents*> registered;
    bool centerMouse = false;
    // Advances whenever the current set changes or its queues are emptied,
    // so dispatch knows a handler pulled the keys from under it.
    std::uint64_t generation = 0;
    std::vector<quor::platform::InputDeviceEvent> events;
};
