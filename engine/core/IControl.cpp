/*
 * Holds the pipes that every manager owns and runs the shared release: the pipes are cleared
 * first, then the manager frees its own data through ReleaseData.
 */
#include "core/IControl.h"

namespace quor {

IControl::~IControl() = default;

void IControl::Release() {
    pipes.clear();
    ReleaseData();
}

Pipe* IControl::getPipe(unsigned int index) const {
    return index < pipes.size() ? pipes[index].get() : nullptr;
}

Pipe* IControl::AddPipe() {
    pipes.push_back(std::make_unique<Pipe>());
    return pipes.back().get();
}

void IControl::setErrorBuffer(std::string* buffer, const std::string& message) {
    if (buffer != nullptr) {
        *buffer = message;
    }
}

}  // namespace quor
