// Reference counting for render objects. An object lives while it holds
// references: creation gives the caller one, AddRef adds one, Release drops
// one and frees the object at zero. Getters that hand out an object the
// caller did not create (a texture's surface, the current render target) add
// a reference the caller must release.
#pragma once

#include <cstdint>

#include "Api.h"

namespace quor::render {

class Device;

class QUOR_API Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    std::uint32_t AddRef();
    // Returns the references left; the object is gone when it returns 0.
    std::uint32_t Release();

    // Null once the device that made the object is gone.
    Device* getDevice() const { return device; }

protected:
    // `counted` shares its reference count with another object: a surface
    // keeps the texture it belongs to alive.
    explicit Resource(Device* device, Resource* counted = nullptr);
    virtual ~Resource();

private:
    friend class Device;
    // The device frees its GL objects before it goes; the object stays
    // valid as an empty shell until its last reference is released.
    virtual void OnDeviceLost() = 0;

    Device* device;
    Resource* counted;
    std::uint32_t references = 1;
    // The device's list of live objects.
    Resource* previousLive = nullptr;
    Resource* nextLive = nullptr;
};

}  // namespace quor::render
