// The one way the engine shows a message to the user. With a display it
// shows a real box; without one (headless runs, the offscreen and dummy video
// drivers) it prints the caption and text on standard error and answers as a
// user pressing the default button would. Tests install a handler to see
// every box and choose the answer.
#pragma once

#include <functional>
#include <string>

#include "Api.h"

namespace quor::platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MessageBoxIcon { None, Error, Warning, Information, Question };

// The button the user chose. The first button of a set is its default.
enum class MessageBoxResult {
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7
};

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

using MessageBoxHandler = std::function<MessageBoxResult(const MessageBoxRequest&)>;

QUOR_API MessageBoxResult ShowMessageBox(const std::string& caption, const std::string& text,
                                         MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                         MessageBoxIcon icon = MessageBoxIcon::None);

// Routes every box to `handler` instead of the screen; an empty handler
// restores the default. Returns the handler that was installed before.
QUOR_API MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer a user pressing Enter would give.
QUOR_API MessageBoxResult DefaultMessageBoxResult(MessageBoxButtons buttons);

}  // namespace quor::platform
