/*
 * Turns a decoded image, loaded from a file or from memory, into a 2D or cube texture. The file
 * and memory entry points load an Image, refuse the wrong kind (a cube map asked for as 2D), and
 * hand it to the Image functions. Those pick the format, ask the device for a texture with the
 * image's level count, and copy each level in through a discarding lock. When the image carries a
 * single uncompressed level, they then build the lower levels on the GPU. Each failure returns
 * null and sets *error when given; the file variants put the path in front of the reason.
 */
#include "render/TextureFile.h"

#include <algorithm>
#include <cstring>

#include "render/Device.h"
#include "render/Image.h"

namespace quor::render {
namespace {

// Returns a null of the caller's pointer type, so each failure path is a single return; *error is
// left alone when error is null.
template <typename T>
T* Fail(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return nullptr;
}

// The format a texture of `image` is made in, or Unknown when the request
// cannot be met.
Format ChooseFormat(const Image& image, Format requested) {
    // Example: X8R8G8B8 requested for an A8R8G8B8 image gives X8R8G8B8, while any compressed
    // format requested for an A8R8G8B8 image gives Unknown.
    if (requested == Format::Unknown || requested == image.format) {
        return image.format;
    }
    const bool bothColor = (requested == Format::A8R8G8B8 || requested == Format::X8R8G8B8) &&
                           (image.format == Format::A8R8G8B8 || image.format == Format::X8R8G8B8);
    return bothColor ? requested : Format::Unknown;
}

// Copies one level of an image into locked texels; the sizes agree unless
// the image is malformed, and then no more than fits is copied.
void CopyLevel(const ImageLevel& level, Format format, const LockedRect& locked) {
    // Compressed formats store rows of 4x4 blocks, so a level 10 texels high has (10 + 3) / 4 = 3
    // block rows to copy.
    const std::uint32_t rows = IsCompressedFormat(format) ? (level.height + 3) / 4 : level.height;
    const std::size_t room = std::size_t(locked.pitch) * rows;
    // The copy is bounded by the smaller of the locked room and the image's bytes, so a short
    // level leaves the rest of the locked texels as the discarding lock left them.
    std::memcpy(locked.bits, level.pixels.data(), std::min(room, level.pixels.size()));
}

}  // namespace

Texture* CreateTextureFromImage(Device* device, const Image& image, std::string* error,
                                Format format) {
    if (device == nullptr || image.faces.empty() || image.faces[0].empty()) {
        return Fail<Texture>(error, "No image to make a texture from");
    }
    const Format chosen = ChooseFormat(image, format);
    if (chosen == Format::Unknown) {
        return Fail<Texture>(error, "The image cannot be converted to the requested format");
    }
    const auto& levels = image.faces[0];
    // One level in the file: build the whole chain from it, where the format
    // allows filtering down.
    const bool buildChain = levels.size() == 1 && !IsCompressedFormat(chosen);
    // A level count of 0 asks the device for the full chain: a single-level 256x64 PNG becomes a
    // 9-level texture, and GenerateMipSubLevels fills levels 1 to 8.
    const std::uint32_t levelCount = buildChain ? 0 : static_cast<std::uint32_t>(levels.size());
    Texture* texture = device->CreateTexture(image.width, image.height, levelCount, 0, chosen);
    if (texture == nullptr) {
        return Fail<Texture>(error, device->getLastError());
    }
    // Stops at the shorter of the image's levels and the texture's, because the device caps the
    // count at the full chain.
    for (std::uint32_t i = 0; i < levels.size() && i < texture->getLevelCount(); ++i) {
        LockedRect locked;
        // Every texel of the level is overwritten, so LOCK_DISCARD drops the old contents; a lock
        // that fails leaves that level as it was created.
        if (texture->LockRect(i, &locked, nullptr, LOCK_DISCARD)) {
            CopyLevel(levels[i], chosen, locked);
            texture->UnlockRect(i);
        }
    }
    if (buildChain) {
        // Runs after level 0 is unlocked, since it filters the uploaded data.
        texture->GenerateMipSubLevels();
    }
    return texture;
}

Texture* CreateTextureFromMemory(Device* device, const void* data, std::size_t size,
                                 std::string* error, Format format) {
    Image image;
    if (!LoadImageFromMemory(data, size, &image, error)) {
        return nullptr;
    }
    if (image.cube) {
        return Fail<Texture>(error, "The image is a cube map, not a 2D texture");
    }
    return CreateTextureFromImage(device, image, error, format);
}

Texture* CreateTextureFromFile(Device* device, const std::string& path, std::string* error,
                               Format format) {
    Image image;
    if (!LoadImageFile(path, &image, error)) {
        return nullptr;
    }
    if (image.cube) {
        return Fail<Texture>(error, path + ": a cube map, not a 2D texture");
    }
    Texture* texture = CreateTextureFromImage(device, image, error, format);
    // Load failures return earlier, with *error as LoadImageFile set it; only failures from
    // CreateTextureFromImage get the path put in front here.
    if (texture == nullptr && error != nullptr) {
        *error = path + ": " + *error;
    }
    return texture;
}

CubeTexture* CreateCubeTextureFromImage(Device* device, const Image& image, std::string* error) {
    // A cube map needs all six faces. The level count comes from face 0 and the edge from
    // image.width.
    if (device == nullptr || !image.cube || image.faces.size() != 6 || image.faces[0].empty()) {
        return Fail<CubeTexture>(error, "The image is not a cube map");
    }
    const auto levelCount = static_cast<std::uint32_t>(image.faces[0].size());
    const bool buildChain = levelCount == 1 && !IsCompressedFormat(image.format);
    CubeTexture* cube =
        device->CreateCubeTexture(image.width, buildChain ? 0 : levelCount, 0, image.format);
    if (cube == nullptr) {
        return Fail<CubeTexture>(error, device->getLastError());
    }
    for (unsigned face = 0; face < 6; ++face) {
        const auto cubeFace = static_cast<CubeFace>(face);
        // A face holding fewer levels than the texture leaves its remaining levels as they were
        // created.
        for (std::uint32_t i = 0; i < image.faces[face].size() && i < cube->getLevelCount(); ++i) {
            LockedRect locked;
            if (cube->LockRect(cubeFace, i, &locked, nullptr, LOCK_DISCARD)) {
                CopyLevel(image.faces[face][i], image.format, locked);
                cube->UnlockRect(cubeFace, i);
            }
        }
    }
    if (buildChain) {
        cube->GenerateMipSubLevels();
    }
    return cube;
}

CubeTexture* CreateCubeTextureFromMemory(Device* device, const void* data, std::size_t size,
                                         std::string* error) {
    Image image;
    if (!LoadImageFromMemory(data, size, &image, error)) {
        return nullptr;
    }
    return CreateCubeTextureFromImage(device, image, error);
}

CubeTexture* CreateCubeTextureFromFile(Device* device, const std::string& path,
                                       std::string* error) {
    Image image;
    if (!LoadImageFile(path, &image, error)) {
        return nullptr;
    }
    CubeTexture* cube = CreateCubeTextureFromImage(device, image, error);
    if (cube == nullptr && error != nullptr) {
        *error = path + ": " + *error;
    }
    return cube;
}

}  // namespace quor::render
