// Pixel formats of textures, render targets and depth buffers. The numbers
// are the ones the engine's data files and callers use ("format 21" in a
// shader description is A8R8G8B8), so they must not change.
#pragma once

#include <cstdint>

namespace quor::render {

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

enum class Format : std::uint32_t {
    Unknown = 0,
    // 32-bit colour, one byte each; in memory the bytes run blue, green, red,
    // alpha (the 32-bit value 0xAARRGGBB, little-endian).
    A8R8G8B8 = 21,
    // As A8R8G8B8 with the alpha byte ignored: it reads back as 255.
    X8R8G8B8 = 22,
    // Depth-stencil formats.
    D24S8 = 75,
    D24X8 = 77,
    D16 = 80,
    // Floating-point colour; in memory the channels run red, green, blue,
    // alpha (as many as the format has).
    R16F = 111,
    G16R16F = 112,
    A16B16G16R16F = 113,
    R32F = 114,
    A32B32G32R32F = 116,
    // Block-compressed colour (4 x 4 texel blocks of 8 or 16 bytes).
    DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

// Whether `value` names one of the formats above.
constexpr bool IsKnownFormat(std::uint32_t value) {
    switch (static_cast<Format>(value)) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::D24S8:
        case Format::D24X8:
        case Format::D16:
        case Format::R16F:
        case Format::G16R16F:
        case Format::A16B16G16R16F:
        case Format::R32F:
        case Format::A32B32G32R32F:
        case Format::DXT1:
        case Format::DXT3:
        case Format::DXT5:
            return true;
        default:
            return false;
    }
}

constexpr bool IsDepthFormat(Format format) {
    return format == Format::D24S8 || format == Format::D24X8 || format == Format::D16;
}

constexpr bool IsCompressedFormat(Format format) {
    return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

// Bytes per texel of an uncompressed colour format; 0 for the others.
constexpr std::uint32_t BytesPerPixel(Format format) {
    switch (format) {
        case Format::R16F:
            return 2;
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::G16R16F:
        case Format::R32F:
            return 4;
        case Format::A16B16G16R16F:
            return 8;
        case Format::A32B32G32R32F:
            return 16;
        default:
            return 0;
    }
}

// Bytes of one 4 x 4 block of a compressed format; 0 for the others.
constexpr std::uint32_t BytesPerBlock(Format format) {
    switch (format) {
        case Format::DXT1:
            return 8;
        case Format::DXT3:
        case Format::DXT5:
            return 16;
        default:
            return 0;
    }
}

}  // namespace quor::render
