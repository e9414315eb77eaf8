// The message queue over SDL's event queue: window, key and mouse events
// become messages, and every event is also handed to the input devices.
#include "platform/Messages.h"

#include <SDL.h>

#include <cstddef>
#include <deque>
#include <map>
#include <utility>

#include "platform/EventRouting.h"

namespace quor::platform {
namespace {

struct Queued {
    Message message;
    std::uint64_t serial;
};

struct Queue {
    std::deque<Queued> messages;
    std::uint64_t nextSerial = 0;
    // A quit request is a flag, not a queued message, so posting it twice
    // still yields one quit message. It is delivered once every message
    // queued before the request has been taken.
    bool quitPosted = false;
    std::uint64_t quitSerial = 0;
    int exitCode = 0;
    std::map<std::uint32_t, WindowProcedure> procedures;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// A program that reads input but never takes its messages would otherwise
// queue every mouse move for as long as it runs: past this many, the oldest
// message makes way.
constexpr std::size_t kMaxPending = 10000;

void Append(const Message& message) {
    Queue& queue = TheQueue();
    if (queue.messages.size() >= kMaxPending) {
        queue.messages.pop_front();
    }
    queue.messages.push_back({message, queue.nextSerial++});
}

void Append(std::uint32_t window, MessageKind kind, std::uint32_t wordParam = 0,
            std::int32_t longParam = 0) {
    Message message;
    message.window = window;
    message.kind = kind;
    message.wordParam = wordParam;
    message.longParam = longParam;
    Append(message);
}

std::int32_t ClientSize(std::uint32_t windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (window == nullptr) {
        return 0;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return PackLowHigh(width, height);
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    const std::uint32_t window = event.windowID;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Append(window, MessageKind::Close);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Append(window, MessageKind::Size, SizeType::Minimised);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Append(window, MessageKind::Size, SizeType::Restored, ClientSize(window));
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            Append(window, MessageKind::Size, SizeType::Maximised, ClientSize(window));
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // SDL reports a resize once it is done, where a user's drag of
            // the frame ends: the new size, then the end of the resize.
            Append(window, MessageKind::Size, SizeType::Restored,
                   PackLowHigh(event.data1, event.data2));
            Append(window, MessageKind::ExitSizeMove);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Append(window, MessageKind::Activate, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Append(window, MessageKind::Activate, 1);
            break;
        case SDL_WINDOWEVENT_ENTER:
            Append(window, MessageKind::SetCursor);
            break;
        default:
            break;
    }
}

MessageKind ButtonKind(std::uint8_t button, bool down) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return down ? MessageKind::LeftButtonDown : MessageKind::LeftButtonUp;
        case SDL_BUTTON_RIGHT:
            return down ? MessageKind::RightButtonDown : MessageKind::RightButtonUp;
        case SDL_BUTTON_MIDDLE:
            return down ? MessageKind::MiddleButtonDown : MessageKind::MiddleButtonUp;
        default:
            return MessageKind::None;
    }
}

void Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            PostQuitMessage(0);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (const std::uint32_t key = detail::VirtualKeyOf(event.key.keysym.sym); key != 0) {
                Append(event.key.windowID,
                       event.type == SDL_KEYDOWN ? MessageKind::KeyDown : MessageKind::KeyUp, key);
            }
            break;
        case SDL_MOUSEMOTION:
            Append(event.motion.windowID, MessageKind::MouseMove, 0,
                   PackLowHigh(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const MessageKind kind =
                    ButtonKind(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
                kind != MessageKind::None) {
                Append(event.button.windowID, kind, 0, PackLowHigh(event.button.x, event.button.y));
            }
            break;
        default:
            break;
    }
}

void Take(const SDL_Event& event) {
    Translate(event);
    detail::RouteInputEvent(&event);
    detail::RouteTextInput(&event);
}

// The next message that may be taken now: the queue's front, unless a quit
// request was made before it was queued.
bool TakeNext(Message* message) {
    Queue& queue = TheQueue();
    if (!queue.messages.empty() &&
        (!queue.quitPosted || queue.messages.front().serial < queue.quitSerial)) {
        *message = queue.messages.front().message;
        queue.messages.pop_front();
        return true;
    }
    if (queue.quitPosted) {
        queue.quitPosted = false;
        *message = Message{};
        message->kind = MessageKind::Quit;
        message->wordParam = static_cast<std::uint32_t>(queue.exitCode);
        return true;
    }
    return false;
}

}  // namespace

namespace detail {

std::uint32_t VirtualKeyOf(std::int32_t key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + static_cast<std::uint32_t>(key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + static_cast<std::uint32_t>(key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VirtualKey::F1 + static_cast<std::uint32_t>(key - SDLK_F1);
    }
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VirtualKey::Return;
        case SDLK_ESCAPE:
            return VirtualKey::Escape;
        case SDLK_BACKSPACE:
            return VirtualKey::Backspace;
        case SDLK_TAB:
            return VirtualKey::Tab;
        case SDLK_END:
            return VirtualKey::End;
        case SDLK_HOME:
            return VirtualKey::Home;
        case SDLK_DELETE:
            return VirtualKey::Delete;
        case SDLK_SPACE:
            return VirtualKey::Space;
        case SDLK_LEFT:
            return VirtualKey::Left;
        case SDLK_UP:
            return VirtualKey::Up;
        case SDLK_RIGHT:
            return VirtualKey::Right;
        case SDLK_DOWN:
            return VirtualKey::Down;
        default:
            return 0;
    }
}

void TakePendingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        Take(event);
    }
}

}  // namespace detail

bool PeekMessage(Message* message) {
    if (message == nullptr) {
        return false;
    }
    detail::TakePendingEvents();
    return TakeNext(message);
}

bool GetMessage(Message* message) {
    if (message == nullptr) {
        return false;
    }
    detail::TakePendingEvents();
    while (!TakeNext(message)) {
        SDL_Event event;
        // Fails only when SDL's event system is not running: nothing could
        // ever arrive.
        if (SDL_WaitEvent(&event) == 0) {
            *message = Message{};
            return false;
        }
        Take(event);
        detail::TakePendingEvents();
    }
    return message->kind != MessageKind::Quit;
}

std::int32_t DispatchMessage(const Message& message) {
    if (message.kind == MessageKind::Quit) {
        return 0;
    }
    Queue& queue = TheQueue();
    const auto found = queue.procedures.find(message.window);
    if (found != queue.procedures.end()) {
        // A copy, so that the procedure may replace or remove itself.
        const WindowProcedure procedure = found->second;
        return procedure(message);
    }
    if (message.window != 0 && SDL_GetWindowFromID(message.window) == nullptr) {
        return 0;
    }
    return DefaultWindowProcedure(message);
}

void PostMessage(const Message& message) {
    Append(message);
}

void PostQuitMessage(int exitCode) {
    Queue& queue = TheQueue();
    if (!queue.quitPosted) {
        queue.quitPosted = true;
        queue.quitSerial = queue.nextSerial;
        queue.exitCode = exitCode;
    }
}

bool IsQuitPosted() {
    return TheQueue().quitPosted;
}

void PumpMessages() {
    detail::TakePendingEvents();
    // Only what is pending now: a procedure that posts a message for every
    // one it receives must not keep this loop going.
    Queue& queue = TheQueue();
    std::size_t count = queue.messages.size();
    while (count-- > 0 && !queue.messages.empty()) {
        const Message message = queue.messages.front().message;
        queue.messages.pop_front();
        DispatchMessage(message);
    }
}

void SetWindowProcedure(std::uint32_t window, WindowProcedure procedure) {
    if (procedure) {
        TheQueue().procedures[window] = std::move(procedure);
    } else {
        RemoveWindowProcedure(window);
    }
}

void RemoveWindowProcedure(std::uint32_t window) {
    TheQueue().procedures.erase(window);
}

std::int32_t DefaultWindowProcedure(const Message& message) {
    if (message.kind == MessageKind::Close) {
        PostQuitMessage(0);
    }
    return 0;
}

void ShowCursor(bool show) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorShown() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}

}  // namespace quor::platform
