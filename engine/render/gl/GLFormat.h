// How each engine pixel format is stored and moved in OpenGL.
#pragma once

#include <epoxy/gl.h>

#include "render/Format.h"

namespace quor::render::gl {

// Uploads and read-backs bind textures here, past the units draws sample, so
// the device's record of what each stage has bound stays true.
constexpr GLenum kScratchTextureUnit = GL_TEXTURE16;

struct GLFormat {
    GLenum internalFormat = 0;
    // Format and type of client memory in the engine's byte order.
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    bool depth = false;
    // Alpha reads as 1 (X8R8G8B8).
    bool opaque = false;
};

// False for a format the device cannot make.
inline bool LookupGLFormat(Format format, GLFormat* out) {
    switch (format) {
        case Format::A8R8G8B8:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, false};
            return true;
        case Format::X8R8G8B8:
            *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false, true};
            return true;
        case Format::R32F:
            *out = {GL_R32F, GL_RED, GL_FLOAT, false, false, false};
            return true;
        case Format::R16F:
            *out = {GL_R16F, GL_RED, GL_HALF_FLOAT, false, false, false};
            return true;
        case Format::G16R16F:
            *out = {GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false, false};
            return true;
        case Format::A16B16G16R16F:
            *out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false, false};
            return true;
        case Format::A32B32G32R32F:
            *out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false, false};
            return true;
        case Format::DXT1:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false};
            return true;
        case Format::DXT3:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false};
            return true;
        case Format::DXT5:
            *out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false};
            return true;
        case Format::D24S8:
            *out = {GL_DEPTH24_STENCIL8, GL_DEPTH_COMPONENT, GL_FLOAT, false, true, false};
            return true;
        case Format::D24X8:
            *out = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, false, true, false};
            return true;
        case Format::D16:
            *out = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_FLOAT, false, true, false};
            return true;
        case Format::Unknown:
            break;
    }
    return false;
}

// Bytes of one row of a level in client memory.
inline std::uint32_t RowBytes(Format format, std::uint32_t width) {
    if (IsCompressedFormat(format)) {
        return ((width + 3) / 4) * BytesPerBlock(format);
    }
    return width * BytesPerPixel(format);
}

// Rows of a level in client memory (block rows for compressed formats).
inline std::uint32_t RowCount(Format format, std::uint32_t height) {
    return IsCompressedFormat(format) ? (height + 3) / 4 : height;
}

}  // namespace quor::render::gl
