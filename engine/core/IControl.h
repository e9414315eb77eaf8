// Base of the engine's resource managers: one uniform release step, the pipes
// that modules can be attached to, and the helper that hands error texts back
// to callers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "core/Module.h"

namespace quor {

class QUOR_API IControl {
public:
    IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;
    // Frees any pipes left; the manager's resources are freed by Release.
    virtual ~IControl();

    // Frees every pipe (the attached modules are not touched), then lets the
    // manager free its own resources. The engine device calls it before it
    // destroys a manager; afterwards the manager holds nothing.
    void Release();

    // The pipe at that index, or null when there is none.
    Pipe* getPipe(unsigned int index) const;
    unsigned int getPipeCount() const { return static_cast<unsigned int>(pipes.size()); }

    // Appends a new pipe owned by this manager and returns it. The engine
    // itself creates none; managers or clients that want modules attached do.
    Pipe* AddPipe();

protected:
    // Writes message into *buffer when the caller asked for error text
    // (buffer not null); otherwise does nothing.
    static void setErrorBuffer(std::string* buffer, const std::string& message);

private:
    // Each manager frees its own resources here.
    virtual void ReleaseData() = 0;

    std::vector<std::unique_ptr<Pipe>> pipes;
};

}  // namespace quor
