// Vertex and index buffers. Each keeps a copy of its data in memory, so a
// lock hands out that copy (old contents included) and the unlock sends the
// locked range to the GPU.
#pragma once

#include <cstdint>
#include <vector>

#include "Api.h"
#include "render/Resource.h"
#include "render/Types.h"

namespace quor::render {

class QUOR_API Buffer : public Resource {
public:
    // Points *data at `size` bytes from `offset` (size 0: to the end). False
    // for a range outside the buffer or a buffer already locked.
    bool Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags = 0);
    // Sends the locked range to the GPU. False when not locked.
    bool Unlock();

    std::uint32_t getLength() const { return static_cast<std::uint32_t>(shadow.size()); }
    std::uint32_t getUsage() const { return usage; }
    bool isLocked() const { return locked; }
    unsigned int getGLName() const { return glName; }
    // The data as the GPU has it.
    const std::vector<std::uint8_t>& getData() const { return shadow; }

protected:
    Buffer(Device* device, unsigned int target, std::uint32_t length, std::uint32_t usage);
    ~Buffer() override;
    virtual void OnUnlock(std::uint32_t /*offset*/, std::uint32_t /*size*/) {}

private:
    void OnDeviceLost() override;

    unsigned int target;
    unsigned int glName = 0;
    std::uint32_t usage;
    std::vector<std::uint8_t> shadow;
    bool locked = false;
    bool readOnlyLock = false;
    std::uint32_t lockOffset = 0;
    std::uint32_t lockSize = 0;
};

class QUOR_API VertexBuffer : public Buffer {
private:
    friend class Device;
    VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage);
};

// 16-bit indices.
class QUOR_API IndexBuffer : public Buffer {
public:
    std::uint32_t getIndexCount() const { return getLength() / 2; }
    // The largest index among `count` indices from `start`; the draw checks
    // it against the vertices it has. Cached for the latest range asked.
    std::uint16_t MaxIndex(std::uint32_t start, std::uint32_t count);

private:
    friend class Device;
    IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage);
    void OnUnlock(std::uint32_t offset, std::uint32_t size) override;

    std::uint32_t cachedStart = 0;
    std::uint32_t cachedCount = 0;
    std::uint16_t cachedMax = 0;
    bool cacheValid = false;
};

}  // namespace quor::render
