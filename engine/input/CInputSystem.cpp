/*
 * Polls the keyboard, the mouse and an optional controller each Update, writes their events into
 * the current InputEvents set's key table and queues the keys that went down; HandleInputs then
 * calls the queued keys' handlers and the four stick directions. Each set holds one key array:
 * keyboard keys first, mouse keys from kMouseBase, controller keys from kControllerBase. A
 * generation counter rises whenever the queues are emptied or the current set changes, and every
 * handler call checks it, so a handler that switches sets ends dispatch for that frame. Sets are
 * registered with AddInputEvents, deleted by ReleaseAllInputEvents, and a set destroyed elsewhere
 * unregisters itself through Forget. Initialize comes first, then Update before HandleInputs each
 * frame.
 */
#include "input/CInputSystem.h"

#include <algorithm>
#include <limits>

#include "platform/MessageBox.h"

namespace {

using quor::platform::ControllerState;
using quor::platform::InputDevice;
using quor::platform::InputDeviceEvent;
using quor::platform::InputDeviceType;

// Stick directions count from this far out, of 1000.
constexpr std::int32_t kDeadZone = 400;

constexpr std::size_t kMouseBase = CInputSystem::InputEvents::kKeyboardKeys;
constexpr std::size_t kControllerBase = kMouseBase + CInputSystem::InputEvents::kMouseKeys;

// Set once the instance is destroyed at exit, for sets destroyed after it.
bool systemGone = false;

// A device that cannot be read is acquired again; its events of this frame
// are lost.
bool ReadEvents(InputDevice& device, std::vector<InputDeviceEvent>* events) {
    // False tells the caller to skip applying, since the event buffer then holds no events of this
    // frame.
    if (device.Read(events)) {
        return true;
    }
    device.Acquire();
    return false;
}

// The controller key of a device button, or -1 for buttons without one.
int ControllerKeyOfButton(std::uint32_t button) {
    // Buttons 0 to 5 map to controller keys 0 to 5, and 10 and 11 to their named keys; 6 to 9 and
    // those above 11 are dropped.
    if (button <= 5) {
        return static_cast<int>(button);
    }
    if (button == 11) {
        return CInputSystem::kButton11;
    }
    if (button == 10) {
        return CInputSystem::kButton10;
    }
    return -1;
}

// Whether a hat angle (hundredths of degrees) leans towards a direction:
// less than a right angle away, so a diagonal holds two directions.
bool Leans(std::uint32_t angle, std::uint32_t direction) {
    constexpr std::uint32_t kTurn = 36000;
    // An angle of 36000 or more leans nowhere, so every hat direction is released.
    if (angle >= kTurn) {
        return false;
    }
    // For the diagonal 4500: up (0) and right (9000) are both 4500 away and lean, while down
    // (18000) is 13500 away and does not.
    std::uint32_t distance = (angle + kTurn - direction) % kTurn;
    distance = std::min(distance, kTurn - distance);
    return distance < 9000;
}

void Deflect(CInputKey& key, std::int32_t value) {
    // Only a deflection clears releaseNotified; going back to 0 leaves it clear, so DispatchSticks
    // can still send the release call.
    if (value != 0) {
        key.state = 1;
        key.value = value;
        key.releaseNotified = 0;
    } else {
        key.state = 0;
        key.value = 0;
    }
}

void ReleaseDevice(std::unique_ptr<InputDevice>& device, const char* unacquireFailed,
                   const char* releaseFailed) {
    if (device == nullptr) {
        return;
    }
    // A failed unacquire is reported, but closing is still tried.
    if (!device->Unacquire()) {
        quor::platform::ShowMessageBox("Error", unacquireFailed);
    }
    // A device that could not be released is kept, as its failure left it.
    if (device->Close()) {
        device.reset();
    } else {
        quor::platform::ShowMessageBox("Error", releaseFailed);
    }
}

}  // namespace

// The only instance; the current set is the one input is written to, and null means none.
CInputSystem CInputSystem::m_InputSystemInstance;
CInputSystem::InputEvents* CInputSystem::m_pCurInputEvents = nullptr;

CInputSystem::InputEvents::~InputEvents() {
    if (!systemGone) {
        // Unregisters the set so the system never dispatches into freed keys.
        CInputSystem::GetInstance()->Forget(this);
    }
}

bool CInputSystem::InputEvents::BindKey(short type, unsigned long key, bool once,
                                        bool notifyRelease) {
    // Null for an unknown type or a key out of its device's range; the handler is installed
    // separately on the returned key.
    CInputKey* bound = getKey(type, key);
    if (bound == nullptr) {
        return false;
    }
    bound->code = static_cast<std::uint32_t>(key);
    bound->once = once;
    bound->notifyRelease = notifyRelease;
    return true;
}

CInputKey* CInputSystem::InputEvents::getKey(short type, unsigned long key) {
    // The type picks the region and the key indexes within it: mouse key 2 is keys[kMouseBase +
    // 2].
    switch (type) {
        case kKeyboard:
            return key < kKeyboardKeys ? &keys[key] : nullptr;
        case kMouse:
            return key < kMouseKeys ? &keys[kMouseBase + key] : nullptr;
        case kController:
            return key < kControllerKeys ? &keys[kControllerBase + key] : nullptr;
        default:
            return nullptr;
    }
}

CInputSystem::~CInputSystem() {
    // Sets are deleted before the devices close, then the flag is set for sets destroyed after the
    // instance.
    ReleaseAllInputEvents();
    CloseDevices();
    systemGone = true;
}

CInputSystem* CInputSystem::GetInstance() {
    return &m_InputSystemInstance;
}

bool CInputSystem::Initialize(std::uint32_t window) {
    // Earlier devices are closed first, so Initialize can be called again for another window.
    CloseDevices();
    windowId = window;
    keyboard = InputDevice::Open(InputDeviceType::Keyboard, window, nullptr);
    if (keyboard == nullptr || !keyboard->Acquire()) {
        return false;
    }
    mouse = InputDevice::Open(InputDeviceType::Mouse, window, nullptr);
    if (mouse == nullptr || !mouse->Acquire()) {
        return false;
    }
    // The controller is optional: without one the system still works.
    controller = InputDevice::Open(InputDeviceType::Controller, window, nullptr);
    if (controller != nullptr && !controller->Acquire()) {
        controller.reset();
    }
    return true;
}

void CInputSystem::CloseDevices() {
    keyboard.reset();
    mouse.reset();
    controller.reset();
}

bool CInputSystem::IsControllerAttached() const {
    return controller != nullptr && controller->isAttached();
}

// The queued flag keeps a key in its queue once, however many presses arrive in a frame.
void CInputSystem::Press(CInputKey& key, Queue& queue) {
    key.state = 1;
    key.pressPending = true;
    if (!key.queued) {
        key.queued = true;
        queue.push_back(&key);
    }
}

// The key stays queued since its press, so its release is dispatched too.
void CInputSystem::Release(CInputKey& key) {
    key.state = 0;
}

void CInputSystem::Update() {
    InputEvents* set = m_pCurInputEvents;
    // One event buffer is reused for each device in turn, so each Apply must run straight after
    // its own read.
    if (keyboard != nullptr && ReadEvents(*keyboard, &events) && set != nullptr) {
        ApplyKeyboard(*set);
    }
    bool moved = false;
    if (mouse != nullptr && ReadEvents(*mouse, &events) && set != nullptr) {
        ApplyMouse(*set, &moved);
    }
    // The pointer is centred after any axis movement, even while no set is current.
    if (moved && centerMouse) {
        mouse->CentrePointer();
    }
    if (controller == nullptr) {
        return;
    }
    if (ReadEvents(*controller, &events) && set != nullptr) {
        ApplyController(*set);
    }
    ControllerState state;
    // Stick positions come from the polled state, not from events; a failed read skips them.
    if (!controller->ReadState(&state)) {
        return;
    }
    if (set != nullptr) {
        ApplySticks(*set, state);
    }
}

void CInputSystem::ApplyKeyboard(InputEvents& set) {
    for (const InputDeviceEvent& event : events) {
        if (event.offset >= InputEvents::kKeyboardKeys) {
            continue;
        }
        CInputKey& key = set.keys[event.offset];
        // Keys coded kIgnored take no keyboard input.
        if (key.code == CInputKey::kIgnored) {
            continue;
        }
        if ((event.data & quor::platform::kInputPressed) != 0) {
            Press(key, keyQueue);
        } else {
            Release(key);
        }
    }
}

void CInputSystem::ApplyMouse(InputEvents& set, bool* moved) {
    namespace MouseOffset = quor::platform::MouseOffset;
    for (const InputDeviceEvent& event : events) {
        if (event.offset >= InputEvents::kMouseKeys) {
            continue;
        }
        CInputKey& key = set.keys[kMouseBase + event.offset];
        const bool isAxis = event.offset == MouseOffset::X || event.offset == MouseOffset::Y ||
                            event.offset == MouseOffset::Wheel;
        // Movement counts for centring even on an ignored axis.
        if (isAxis) {
            *moved = true;
        }
        if (key.code == CInputKey::kIgnored) {
            continue;
        }
        if (isAxis) {
            // One dispatch a frame carries the frame's whole movement.
            if (!key.pressPending) {
                key.value = 0;
            }
            // Worked in 64 bits and clamped, so many large movements cannot overflow the 32-bit
            // value.
            const std::int64_t value =
                static_cast<std::int64_t>(key.value) - static_cast<std::int32_t>(event.data);
            key.value = static_cast<std::int32_t>(
                std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max()));
            key.axis = true;
            Press(key, keyQueue);
        } else if (event.offset >= MouseOffset::Button0 &&
                   event.offset < MouseOffset::Button0 + MouseOffset::ButtonCount) {
            if ((event.data & quor::platform::kInputPressed) != 0) {
                Press(key, keyQueue);
            } else {
                Release(key);
            }
        }
    }
}

void CInputSystem::ApplyController(InputEvents& set) {
    namespace ControllerOffset = quor::platform::ControllerOffset;
    CInputKey* keys = &set.keys[kControllerBase];
    for (const InputDeviceEvent& event : events) {
        if (event.offset == ControllerOffset::Pov) {
            // Every direction the hat no longer shows goes up, centred or not.
            struct Direction {
                unsigned key;
                std::uint32_t angle;
            };
            for (const Direction& direction :
                 {Direction{kPovUp, 0}, Direction{kPovRight, 9000}, Direction{kPovDown, 18000},
                  Direction{kPovLeft, 27000}}) {
                CInputKey& key = keys[direction.key];
                const bool shown = Leans(event.data, direction.angle);
                // Comparing with the key's state means a direction already held is not pressed
                // again.
                if (shown && key.state == 0) {
                    Press(key, controllerQueue);
                } else if (!shown && key.state == 1) {
                    Release(key);
                }
            }
        } else if (event.offset >= ControllerOffset::Button0) {
            const int index = ControllerKeyOfButton(event.offset - ControllerOffset::Button0);
            if (index < 0) {
                continue;
            }
            CInputKey& key = keys[index];
            if ((event.data & quor::platform::kInputPressed) != 0) {
                Press(key, controllerQueue);
            } else {
                Release(key);
            }
        }
    }
}

void CInputSystem::ApplySticks(InputEvents& set, const ControllerState& state) {
    CInputKey* keys = &set.keys[kControllerBase];
    // A stick thrown from one side to the other releases the side it left.
    const std::int32_t x = state.axes[0];
    const std::int32_t y = state.axes[1];
    Deflect(keys[kStickRight], x > kDeadZone ? x : 0);
    Deflect(keys[kStickLeft], x < -kDeadZone ? x : 0);
    Deflect(keys[kStickDown], y > kDeadZone ? y : 0);
    Deflect(keys[kStickUp], y < -kDeadZone ? y : 0);
}

void CInputSystem::HandleInputs() {
    InputEvents* set = m_pCurInputEvents;
    if (set == nullptr) {
        return;
    }
    // One generation is read before both queues and the sticks, so a set switched by any handler
    // stops all that follows.
    const std::uint64_t current = generation;
    if (!Dispatch(keyQueue, current) || !Dispatch(controllerQueue, current)) {
        return;
    }
    // Stick directions are dispatched only while a controller is open.
    if (controller != nullptr) {
        DispatchSticks(*set, current);
    }
}

bool CInputSystem::Call(CInputKey* key, CInputKey* passed, bool pressed, std::uint64_t current) {
    // A stick direction's handler receives the Stick() value rather than its key.
    if (key->handler != nullptr) {
        key->handler->OnInput(passed, pressed);
    }
    // A handler that switched sets emptied the queues: stop for this frame.
    return generation == current;
}

// Each queued key is dispatched once: its press (once, or every frame while
// held unless bound once), then its release when it went up. A mouse axis
// is pressed in each frame it moved and released in the first frame it
// did not.
bool CInputSystem::Dispatch(Queue& queue, std::uint64_t current) {
    // The queue is compacted in place: keys still down move forward to index kept, and the rest
    // leave.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        CInputKey* key = queue[i];
        // A key pressed and released within one frame still gets its press here and its release
        // below.
        if (key->pressPending || (key->state == 1 && !key->once && !key->axis)) {
            key->pressPending = false;
            if (!Call(key, key, true, current)) {
                return false;
            }
        } else if (key->axis) {
            // An axis that did not move since the last dispatch is released, with its value
            // cleared.
            key->state = 0;
            key->value = 0;
        }
        if (key->state == 1) {
            queue[kept++] = key;
            continue;
        }
        key->queued = false;
        // A key leaves the queue before its release call, so that call can queue it again.
        if (key->notifyRelease && !Call(key, key, false, current)) {
            return false;
        }
    }
    queue.resize(kept);
    return true;
}

bool CInputSystem::DispatchSticks(InputEvents& set, std::uint64_t current) {
    CInputKey* keys = &set.keys[kControllerBase];
    for (unsigned index = kStickRight; index <= kStickUp; ++index) {
        CInputKey& key = keys[index];
        bool call = false;
        bool pressed = true;
        // A released direction forgets its press, so a direction bound once is notified again on
        // its next deflection.
        if (key.state != 1) {
            key.pressNotified = 0;
            if (key.notifyRelease && key.releaseNotified == 0) {
                key.releaseNotified = 1;
                call = true;
                pressed = false;
            }
        } else if (!key.once) {
            call = true;
        } else if (key.pressNotified == 0) {
            key.pressNotified = 1;
            call = true;
        }
        if (call && !Call(&key, CInputKey::Stick(), pressed, current)) {
            return false;
        }
    }
    return true;
}

void CInputSystem::ClearQueues() {
    // Raising the generation stops any dispatch in progress; the dropped keys get no release call.
    ++generation;
    for (Queue* queue : {&keyQueue, &controllerQueue}) {
        for (CInputKey* key : *queue) {
            key->queued = false;
            key->pressPending = false;
        }
        queue->clear();
    }
}

void CInputSystem::ResetCurBuffer() {
    // Both queues are emptied before any handler runs, so handlers called below see nothing
    // queued.
    Queue keys;
    keys.swap(keyQueue);
    keys.insert(keys.end(), controllerQueue.begin(), controllerQueue.end());
    controllerQueue.clear();
    ++generation;
    for (CInputKey* key : keys) {
        key->queued = false;
        key->pressPending = false;
        // Keys are released and their release handlers called only while a set is current.
        if (m_pCurInputEvents != nullptr) {
            Release(*key);
            if (key->axis) {
                key->value = 0;
            }
        }
    }
    if (m_pCurInputEvents == nullptr) {
        return;
    }
    const std::uint64_t current = generation;
    for (CInputKey* key : keys) {
        if (key->notifyRelease && !Call(key, key, false, current)) {
            return;
        }
    }
}

void CInputSystem::AddInputEvents(InputEvents* set) {
    // A set is added once; its place in the list is the index SetInputEvents takes.
    if (set != nullptr &&
        std::find(registered.begin(), registered.end(), set) == registered.end()) {
        registered.push_back(set);
    }
}

bool CInputSystem::SetInputEvents(int index) {
    // -1 selects no set.
    if (index < -1 || index >= static_cast<int>(registered.size())) {
        return false;
    }
    InputEvents* next = index < 0 ? nullptr : registered[static_cast<std::size_t>(index)];
    ResetCurBuffer();
    // A release handler may have released the sets meanwhile.
    if (next != nullptr &&
        std::find(registered.begin(), registered.end(), next) == registered.end()) {
        return false;
    }
    m_pCurInputEvents = next;
    ++generation;
    return true;
}

void CInputSystem::SetCurInputEvents(InputEvents* set) {
    // Switching to the current set keeps its queued keys.
    if (set == m_pCurInputEvents) {
        return;
    }
    // Queued keys belong to the set being left; they must not outlive it.
    ResetCurBuffer();
    m_pCurInputEvents = set;
    ++generation;
}

CInputSystem::InputEvents* CInputSystem::GetCurInputEvents() const {
    return m_pCurInputEvents;
}

void CInputSystem::ReleaseAllInputEvents() {
    ClearQueues();
    m_pCurInputEvents = nullptr;
    // The list is taken out before deleting, so each set's destructor finds it empty when it calls
    // Forget.
    std::vector<InputEvents*> owned;
    owned.swap(registered);
    for (InputEvents* set : owned) {
        delete set;
    }
}

void CInputSystem::Forget(InputEvents* set) {
    registered.erase(std::remove(registered.begin(), registered.end(), set), registered.end());
    if (m_pCurInputEvents == set) {
        // Leaving the current set empties the queues, whose keys belong to it.
        ClearQueues();
        m_pCurInputEvents = nullptr;
    }
}

void CInputSystem::ReleaseSystem() {
    // Devices are released before the sets are deleted.
    ReleaseDevice(keyboard, "Failed to Unacquire Keyboard", "Failed to Release Keyboard");
    ReleaseDevice(mouse, "Failed to Unacquire Mouse", "Failed to Release Mouse");
    ReleaseDevice(controller, "Failed to Unaquire Gamepad", "Failed to Release Gamepad");
    ReleaseAllInputEvents();
}
