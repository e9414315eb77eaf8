// One key binding of an input set, and the handler interface it calls when
// the key is pressed or released.
#pragma once

#include <cstdint>

#include "Api.h"

class CInputKey;

// What an application derives from to act on a key.
class QUOR_API CInputEvent {
public:
    virtual ~CInputEvent() = default;
    // pressed is true for a press (every frame while the key is held, unless
    // it is bound once) and false for the release notification. The four
    // stick directions pass CInputKey::Stick() instead of their key.
    virtual void OnInput(CInputKey* key, bool pressed) = 0;
};

class QUOR_API CInputKey {
public:
    // A key with this code is ignored by keyboard and mouse polling.
    static constexpr std::uint32_t kIgnored = 999;

    CInputKey() = default;
    // Destroys the handler.
    ~CInputKey();
    // A copy would give the handler two owners.
    CInputKey(const CInputKey&) = delete;
    CInputKey& operator=(const CInputKey&) = delete;

    // Destroys the handler and leaves the key unbound.
    void Unbind();

    // The all-ones pointer value that stick-direction handlers receive in
    // place of a key; it must not be dereferenced.
    static CInputKey* Stick() { return reinterpret_cast<CInputKey*>(~std::uintptr_t{0}); }

    // Owned by the key; null when unbound. Install it directly.
    CInputEvent* handler = nullptr;
    // Stick directions only: 0 while a deflection awaits its release call.
    std::uint8_t releaseNotified = 1;
    // Call the handler also when the key goes up.
    bool notifyRelease = false;
    // Handle a press once, rather than every frame while the key is held.
    bool once = false;
    // 1 while the key is down, 0 while it is up.
    std::uint8_t state = 0;
    // Stick directions only: 1 once a press bound once has been handled.
    std::uint8_t pressNotified = 0;
    // The key code given to BindKey.
    std::uint32_t code = 0;
    // Mouse axes: the movement of the last frame with the sign reversed.
    // Stick directions: the deflection, -1000 to 1000.
    std::int32_t value = 0;
    std::uint32_t reserved = 0;

private:
    friend class CInputSystem;
    // Dispatch bookkeeping: the key waits in a queue, a press arrived since
    // the last dispatch, the key is a mouse axis.
    bool queued = false;
    bool pressPending = false;
    bool axis = false;
};
