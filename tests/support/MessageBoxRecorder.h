// Records every message box shown while it lives and answers each with a
// chosen button.
#pragma once

#include <vector>

#include "platform/MessageBox.h"

namespace quor::test {

class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(platform::MessageBoxResult answer = platform::MessageBoxResult::Ok)
        : answer(answer) {
        previous = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& box) {
            boxes.push_back(box);
            return this->answer;
        });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHandler(previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    std::vector<platform::MessageBoxRequest> boxes;
    platform::MessageBoxResult answer;

private:
    platform::MessageBoxHandler previous;
};

}  // namespace quor::test
