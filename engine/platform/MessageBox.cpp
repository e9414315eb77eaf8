/*
 * Shows a message to the user and returns the button chosen. An installed handler takes every
 * request first; otherwise an SDL box appears when a display can be seen, and when it can't, or
 * the box fails, the caption and text go to standard error. ButtonsOf defines each button set, and
 * its first entry is both the Enter default on screen and the answer when no box is shown.
 * ShowOnScreen uses each MessageBoxResult value as the SDL button id, so the id SDL hands back
 * casts straight to a result. The handler is a single function-local static shared by all calls.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quor::platform {
namespace {

// A function-local static, so it exists on first use even when called from another static's
// initializer; an empty std::function means no handler is installed.
MessageBoxHandler& InstalledHandler() {
    static MessageBoxHandler handler;
    return handler;
}

bool IsHeadlessDriver(const char* driver) {
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// A real box only where one can be seen: a box on a virtual display would
// wait for a click that never comes.
bool HasDisplay() {
    // Once SDL video is running, the driver actually in use decides; before that, the variable
    // that would choose the driver is checked, then whether any display is named.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    }
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"))) {
        return false;
    }
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

std::vector<std::pair<MessageBoxResult, const char*>> ButtonsOf(MessageBoxButtons buttons) {
    using R = MessageBoxResult;
    switch (buttons) {
        case MessageBoxButtons::Ok:
            return {{R::Ok, "OK"}};
        case MessageBoxButtons::OkCancel:
            return {{R::Ok, "OK"}, {R::Cancel, "Cancel"}};
        case MessageBoxButtons::YesNo:
            return {{R::Yes, "Yes"}, {R::No, "No"}};
        case MessageBoxButtons::YesNoCancel:
            return {{R::Yes, "Yes"}, {R::No, "No"}, {R::Cancel, "Cancel"}};
        case MessageBoxButtons::RetryCancel:
            return {{R::Retry, "Retry"}, {R::Cancel, "Cancel"}};
        case MessageBoxButtons::AbortRetryIgnore:
            return {{R::Abort, "Abort"}, {R::Retry, "Retry"}, {R::Ignore, "Ignore"}};
    }
    // Reached only for a value outside the enumerators; it falls back to a single OK button.
    return {{R::Ok, "OK"}};
}

Uint32 SdlFlags(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageBoxIcon::Warning:
        case MessageBoxIcon::Question:
            // Question has no separate SDL flag here and shows the warning icon.
            return SDL_MESSAGEBOX_WARNING;
        case MessageBoxIcon::Information:
            return SDL_MESSAGEBOX_INFORMATION;
        case MessageBoxIcon::None:
            break;
    }
    // None yields no icon flag at all.
    return 0;
}

bool ShowOnScreen(const MessageBoxRequest& request, MessageBoxResult* result) {
    const auto buttons = ButtonsOf(request.buttons);
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = 0;
        // Enter takes the first button, matching DefaultMessageBoxResult. Escape takes Cancel, or
        // the only button of an Ok box, so YesNo and AbortRetryIgnore leave Escape unassigned.
        if (i == 0) {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (buttons[i].first == MessageBoxResult::Cancel || buttons.size() == 1) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        data.push_back({flags, static_cast<int>(buttons[i].first), buttons[i].second});
    }
    const SDL_MessageBoxData box = {SdlFlags(request.icon),
                                    nullptr,
                                    request.caption.c_str(),
                                    request.text.c_str(),
                                    static_cast<int>(data.size()),
                                    data.data(),
                                    nullptr};
    int chosen = 0;
    // Button ids start at 1, so a non-positive id is not a button; *result keeps the caller's
    // default.
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen <= 0) {
        return false;
    }
    *result = static_cast<MessageBoxResult>(chosen);
    return true;
}

}  // namespace

MessageBoxResult DefaultMessageBoxResult(MessageBoxButtons buttons) {
    return ButtonsOf(buttons).front().first;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    // The moved-from static is valid but unspecified, and the next line reassigns it at once.
    MessageBoxHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

MessageBoxResult ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageBoxButtons buttons, MessageBoxIcon icon) {
    const MessageBoxRequest request{caption, text, buttons, icon};
    // The handler's answer is returned as is; the display check and standard error are skipped.
    if (const MessageBoxHandler& handler = InstalledHandler()) {
        return handler(request);
    }
    // Set before showing the box, so a failed box still returns the default.
    MessageBoxResult result = DefaultMessageBoxResult(buttons);
    if (HasDisplay() && ShowOnScreen(request, &result)) {
        return result;
    }
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return result;
}

}  // namespace quor::platform
