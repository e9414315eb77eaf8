// 2D textures, cube textures and their surfaces. Texel rows run top first in
// memory, and texture coordinate v = 0 is the top row: of an image file as
// of a render target.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Api.h"
#include "render/Format.h"
#include "render/Resource.h"
#include "render/Types.h"

namespace quor::render {

class Texture;
class CubeTexture;

struct SurfaceDesc {
    Format format = Format::Unknown;
    std::uint32_t usage = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// One image of a texture (a mip level, or a level of one cube face), or a
// stand-alone depth-stencil buffer. Render targets and depth buffers are
// surfaces. A texture's surfaces share its reference count.
class QUOR_API Surface : public Resource {
public:
    SurfaceDesc getDesc() const { return desc; }
    // The 2D texture or cube texture the surface belongs to; null for a
    // stand-alone depth buffer.
    Texture* getTexture() const { return texture; }
    CubeTexture* getCubeTexture() const { return cube; }
    std::uint32_t getLevel() const { return level; }
    CubeFace getFace() const { return face; }

private:
    friend class Device;
    friend class BaseTexture;
    Surface(Device* device, Resource* owner, const SurfaceDesc& desc);
    ~Surface() override;
    void OnDeviceLost() override;

    SurfaceDesc desc;
    Texture* texture = nullptr;
    CubeTexture* cube = nullptr;
    std::uint32_t level = 0;
    CubeFace face = CubeFace::PositiveX;
    // The GL renderbuffer of a stand-alone depth buffer.
    unsigned int renderbuffer = 0;
};

enum class TextureType { Texture2D, Cube };

class QUOR_API BaseTexture : public Resource {
public:
    TextureType getType() const { return type; }
    Format getFormat() const { return format; }
    std::uint32_t getUsage() const { return usage; }
    std::uint32_t getLevelCount() const { return levels; }
    unsigned int getGLName() const { return glName; }
    // Rebuilds every level below 0 from level 0.
    void GenerateMipSubLevels();

protected:
    BaseTexture(Device* device, TextureType type, Format format, std::uint32_t usage,
                std::uint32_t levels);
    ~BaseTexture() override;

    // Lock and unlock of one level of one face (face 0 for 2D textures).
    bool LockLevel(unsigned face, std::uint32_t level, LockedRect* locked, const Rect* rect,
                   std::uint32_t flags);
    bool UnlockLevel(unsigned face, std::uint32_t level);
    std::uint32_t LevelWidth(std::uint32_t level) const;
    std::uint32_t LevelHeight(std::uint32_t level) const;
    Surface* SurfaceOf(unsigned face, std::uint32_t level);
    unsigned FaceCount() const { return type == TextureType::Cube ? 6 : 1; }

    TextureType type;
    Format format;
    std::uint32_t usage;
    std::uint32_t levels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned int glName = 0;

private:
    friend class Device;
    void OnDeviceLost() override;

    struct Lock {
        Rect rect;
        std::uint32_t flags = 0;
        std::vector<std::uint8_t> staging;
    };
    // Indexed face * levels + level.
    std::vector<std::unique_ptr<Lock>> locks;
    std::vector<Surface*> surfaces;
};

class QUOR_API Texture : public BaseTexture {
public:
    std::uint32_t getWidth() const { return width; }
    std::uint32_t getHeight() const { return height; }
    bool GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;
    // Adds a reference to the texture: release the surface when done.
    Surface* GetSurfaceLevel(std::uint32_t level);
    // Locks a level (all of it when rect is null). False for a level out of
    // range, a rectangle outside it, or a level already locked.
    bool LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect = nullptr,
                  std::uint32_t flags = 0);
    bool UnlockRect(std::uint32_t level);

private:
    friend class Device;
    Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
            std::uint32_t usage, Format format);
};

class QUOR_API CubeTexture : public BaseTexture {
public:
    std::uint32_t getEdgeLength() const { return width; }
    bool GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const;
    // Adds a reference to the cube texture: release the surface when done.
    Surface* GetCubeMapSurface(CubeFace face, std::uint32_t level);
    bool LockRect(CubeFace face, std::uint32_t level, LockedRect* locked,
                  const Rect* rect = nullptr, std::uint32_t flags = 0);
    bool UnlockRect(CubeFace face, std::uint32_t level);

private:
    friend class Device;
    CubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                Format format);
};

}  // namespace quor::render
