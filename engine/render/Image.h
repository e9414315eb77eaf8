// Decoded images on the CPU side: loading PNG, JPEG, BMP, TGA and DDS files
// into one record the texture code uploads from, and writing PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "render/Format.h"

namespace quor::render {

// Largest width or height accepted from any file; anything bigger is taken for
// a corrupt header rather than allocated.
constexpr std::uint32_t kMaxImageSide = 16384;

struct ImageLevel {
    std::uint32_t width = 0, height = 0;
    // Rows top first, tightly packed: width * BytesPerPixel(format) bytes a row for
    // uncompressed formats; for compressed formats rows of 4x4 blocks,
    // max(1,(width+3)/4) * BytesPerBlock(format) bytes a block row.
    std::vector<std::uint8_t> pixels;
};

struct Image {
    Format format = Format::Unknown;
    std::uint32_t width = 0, height = 0;
    bool cube = false;
    // faces[face][level]: one face for a 2D image, six for a cube in the order
    // +X, -X, +Y, -Y, +Z, -Z. Level 0 is the full size; further levels are the
    // mip chain the file carried (images from stb carry only level 0).
    std::vector<std::vector<ImageLevel>> faces;
};

// Loads a PNG, JPEG, BMP, TGA or DDS image (recognised by content, not by name).
// stb images become Format::A8R8G8B8 (bytes B, G, R, A in memory; images without
// alpha get alpha 255). On failure returns false, leaves *image empty and, when
// error is not null, writes a message naming the file (for LoadImageFile) and the reason.
QUOR_API bool LoadImageFile(const std::string& path, Image* image, std::string* error);
QUOR_API bool LoadImageFromMemory(const void* data, std::size_t size, Image* image,
                                  std::string* error);

// Encodes pixels of Format::A8R8G8B8 (B, G, R, A bytes; `pitch` bytes from one
// row to the next, rows top first) as PNG with alpha. False on failure (path
// cannot be written, zero size, pitch shorter than a row).
QUOR_API bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
                       const std::uint8_t* bgra, std::size_t pitch, std::string* error);
QUOR_API bool EncodePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra,
                        std::size_t pitch, std::vector<std::uint8_t>* png);

}  // namespace quor::render
