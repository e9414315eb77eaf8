// DDS reader: validates the classic 128-byte header, works out the layout of
// every face and mip level itself and copies or converts the texels into an
// Image. Nothing is read past the end of the buffer whatever the header says.
#include "render/DdsFile.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace quor::render {
namespace {

// "DDS " followed by the 124-byte header.
constexpr std::size_t kMagicSize = 4;
// The 4-byte magic plus the 124-byte header; texel data starts at this offset.
constexpr std::size_t kHeaderSize = 128;

// Header flags.
constexpr std::uint32_t kFlagMipMapCount = 0x20000;
constexpr std::uint32_t kFlagDepth = 0x800000;

// Pixel format flags.
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfAlpha = 0x2;
constexpr std::uint32_t kPfFourCC = 0x4;
constexpr std::uint32_t kPfPalette4 = 0x8;
constexpr std::uint32_t kPfPalette8 = 0x20;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfYuv = 0x200;
constexpr std::uint32_t kPfLuminance = 0x20000;
constexpr std::uint32_t kPfBumpDuDv = 0x80000;

// Second capability word.
constexpr std::uint32_t kCaps2Cubemap = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;  // +X, -X, +Y, -Y, +Z, -Z
constexpr std::uint32_t kCaps2Volume = 0x200000;

constexpr std::size_t kCubeFaces = 6;

// Little-endian, byte by byte, so the pointer needs no alignment.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Eight uppercase hex digits, e.g. 255 gives "0x000000FF".
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// 'DXT2' when all four characters are printable, the number otherwise.
std::string FourCCName(std::uint32_t code) {
    // Characters are taken lowest byte first, the order they sit in the file; a single unprintable
    // byte makes the whole code print as a decimal number.
    std::string name;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            return "code " + std::to_string(code);
        }
        name += c;
    }
    return "'" + name + "'";
}

// How texels go from the file into the image.
enum class Conversion {
    Copy,   // stored exactly as the engine format lays them out
    Masks,  // unpacked channel by channel from the bit masks into B, G, R, A bytes
};

// What FindLayout decides; ReadDds uses it to size each level in the file and to choose between
// copying and converting.
struct Layout {
    Format format = Format::Unknown;
    Conversion conversion = Conversion::Copy;
    std::uint32_t sourceBytes = 0;  // per texel; 0 for block-compressed data
    std::uint32_t masks[4] = {};    // B, G, R, A of the source texel, for Conversion::Masks
};

// The uncompressed layouts the reader understands. A zero alpha mask means
// the texels are opaque.
struct MaskLayout {
    bool luminance;
    std::uint32_t bits, r, g, b, a;
    Format format;
    bool asStored;  // already the engine's byte order: copied, not converted
};

// Tried in order and the first match wins; only the first row is copied as stored, every other row
// is converted.
constexpr MaskLayout kMaskLayouts[] = {
    {false, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, Format::A8R8G8B8, true},
    {false, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, Format::X8R8G8B8, false},
    {false, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, Format::A8R8G8B8, false},
    {false, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, Format::X8R8G8B8, false},
    {false, 24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, Format::X8R8G8B8, false},
    {false, 16, 0xF800, 0x07E0, 0x001F, 0, Format::A8R8G8B8, false},
    {false, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, Format::A8R8G8B8, false},
    {false, 16, 0x7C00, 0x03E0, 0x001F, 0, Format::A8R8G8B8, false},
    // Luminance: the green and blue masks are ignored (writers disagree on them).
    {true, 8, 0xFF, 0, 0, 0, Format::A8R8G8B8, false},
};

// pf points at the 32-byte pixel-format block; offsets below are within it. On false, *reason says
// why.
bool FindLayout(const std::uint8_t* pf, Layout* layout, std::string* reason) {
    const std::uint32_t flags = ReadU32(pf + 4);
    const std::uint32_t fourCC = ReadU32(pf + 8);
    const std::uint32_t bits = ReadU32(pf + 12);
    const std::uint32_t r = ReadU32(pf + 16);
    const std::uint32_t g = ReadU32(pf + 20);
    const std::uint32_t b = ReadU32(pf + 24);
    // Some writers fill in an alpha mask without the flag that makes it count.
    const std::uint32_t a = (flags & kPfAlphaPixels) ? ReadU32(pf + 28) : 0;

    // FourCC is tested first, so RGB or luminance flags set beside it are ignored. The float
    // formats match when the stored code equals their Format value, and every accepted code is
    // cast straight back to a Format.
    if (flags & kPfFourCC) {
        switch (fourCC) {
            case MakeFourCC('D', 'X', 'T', '1'):
            case MakeFourCC('D', 'X', 'T', '3'):
            case MakeFourCC('D', 'X', 'T', '5'):
            case static_cast<std::uint32_t>(Format::A16B16G16R16F):
            case static_cast<std::uint32_t>(Format::R32F):
            case static_cast<std::uint32_t>(Format::A32B32G32R32F):
                layout->format = static_cast<Format>(fourCC);
                layout->conversion = Conversion::Copy;
                layout->sourceBytes = BytesPerPixel(layout->format);
                return true;
            case MakeFourCC('D', 'X', '1', '0'):
                *reason = "DDS files with the DX10 extended header are not supported";
                return false;
            default:
                *reason = "unsupported DDS format " + FourCCName(fourCC);
                return false;
        }
    }
    // Palette flags are refused before the RGB test, even when RGB flags are also set.
    if (flags & (kPfPalette4 | kPfPalette8)) {
        *reason = "palettised DDS textures are not supported";
        return false;
    }
    if (flags & (kPfRgb | kPfLuminance)) {
        const bool luminance = (flags & kPfLuminance) != 0;
        for (const MaskLayout& known : kMaskLayouts) {
            // Needs the same luminance kind, bit count, red mask and (flag-gated) alpha mask;
            // green and blue must also match except for luminance.
            const bool match = known.luminance == luminance && known.bits == bits && known.r == r &&
                               known.a == a && (luminance || (known.g == g && known.b == b));
            if (!match) {
                continue;
            }
            layout->format = known.format;
            layout->sourceBytes = bits / 8;
            if (known.asStored) {
                layout->conversion = Conversion::Copy;
            } else {
                layout->conversion = Conversion::Masks;
                // For luminance the red mask feeds green and blue too, so the grey value fills B,
                // G and R.
                const std::uint32_t green = luminance ? r : g;
                const std::uint32_t blue = luminance ? r : b;
                layout->masks[0] = blue;
                layout->masks[1] = green;
                layout->masks[2] = r;
                layout->masks[3] = a;
            }
            return true;
        }
        *reason = std::string("unsupported DDS ") + (luminance ? "luminance" : "RGB") +
                  " layout: " + std::to_string(bits) + "-bit, masks R " + Hex(r) + " G " + Hex(g) +
                  " B " + Hex(b) + " A " + Hex(a);
        return false;
    }
    // Formats no test above accepts get a reason naming the first recognised flag, or the raw
    // flags.
    if (flags & kPfAlpha) {
        *reason = "alpha-only DDS textures are not supported";
    } else if (flags & kPfYuv) {
        *reason = "YUV DDS textures are not supported";
    } else if (flags & kPfBumpDuDv) {
        *reason = "bump-map (DuDv) DDS textures are not supported";
    } else {
        *reason = "unrecognised DDS pixel format (flags " + Hex(flags) + ")";
    }
    return false;
}

// Bytes one level takes in the file; fits easily in 64 bits for sides up to
// kMaxImageSide.
std::uint64_t SourceLevelSize(const Layout& layout, std::uint32_t width, std::uint32_t height) {
    // Block formats round each side up to whole 4 x 4 blocks: 5 x 3 texels is 2 x 1 blocks times
    // the bytes per block.
    if (IsCompressedFormat(layout.format)) {
        const std::uint64_t blocksWide = (static_cast<std::uint64_t>(width) + 3) / 4;
        const std::uint64_t blocksHigh = (static_cast<std::uint64_t>(height) + 3) / 4;
        return blocksWide * blocksHigh * BytesPerBlock(layout.format);
    }
    // Computed in 64 bits so large sides cannot overflow before the size check in ReadDds.
    return static_cast<std::uint64_t>(width) * height * layout.sourceBytes;
}

// Scales a channel of `bits` bits to 0..255 (replicating the top bits, so
// full scale stays full scale).
std::uint8_t Expand(std::uint32_t value, std::uint32_t bits) {
    // Channels of 8 bits or more keep their top 8 bits.
    if (bits >= 8) {
        return static_cast<std::uint8_t>(value >> (bits - 8));
    }
    const std::uint32_t max = (1u << bits) - 1;
    // Narrower channels scale with rounding: 5-bit 31 gives (7905 + 15) / 31 = 255, 5-bit 16 gives
    // (4080 + 15) / 31 = 132. bits is at least 1 here because only non-zero masks reach it.
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
}

void ConvertTexels(const Layout& layout, const std::uint8_t* source, std::size_t texels,
                   std::uint8_t* out) {
    // Each mask's lowest set bit gives its shift and its set-bit count its width; the table's
    // masks are contiguous runs, so these two describe each channel fully.
    std::uint32_t shift[4] = {};
    std::uint32_t bits[4] = {};
    for (int c = 0; c < 4; ++c) {
        const std::uint32_t mask = layout.masks[c];
        if (mask != 0) {
            shift[c] = static_cast<std::uint32_t>(__builtin_ctz(mask));
            bits[c] = static_cast<std::uint32_t>(__builtin_popcount(mask));
        }
    }
    for (std::size_t i = 0; i < texels; ++i) {
        std::uint32_t texel = 0;
        // Builds the texel little-endian from 1 to 4 bytes, e.g. 3 bytes for the 24-bit layout.
        for (std::uint32_t byte = 0; byte < layout.sourceBytes; ++byte) {
            texel |= static_cast<std::uint32_t>(source[byte]) << (8 * byte);
        }
        source += layout.sourceBytes;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t mask = layout.masks[c];
            // Only alpha can be missing; missing alpha means opaque.
            out[c] = mask == 0 ? 255 : Expand((texel & mask) >> shift[c], bits[c]);
        }
        // Converted output is always 4 bytes per texel in the masks' order, B, G, R, A.
        out += 4;
    }
}

// Empties *image so a failed read never leaves a partial image, then reports the reason when
// asked.
bool Fail(Image* image, std::string* error, const std::string& reason) {
    if (image != nullptr) {
        *image = Image();
    }
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

}  // namespace

bool IsDds(const std::uint8_t* data, std::size_t size) {
    // Null data or fewer than 4 bytes is simply not DDS.
    return data != nullptr && size >= kMagicSize && std::memcmp(data, "DDS ", kMagicSize) == 0;
}

bool ReadDds(const std::uint8_t* data, std::size_t size, Image* image, std::string* error) {
    // Refused first, so every later Fail has an image to clear.
    if (image == nullptr) {
        return Fail(image, error, "no image to read the DDS file into");
    }
    if (!IsDds(data, size)) {
        return Fail(image, error, "not a DDS file (no \"DDS \" magic)");
    }
    // From here on all 128 header bytes exist, so every fixed-offset read below stays in bounds.
    if (size < kHeaderSize) {
        return Fail(image, error,
                    "truncated DDS header (" + std::to_string(size) + " bytes; it needs " +
                        std::to_string(kHeaderSize) + ")");
    }
    const std::uint8_t* header = data + kMagicSize;
    const std::uint32_t headerSize = ReadU32(header);
    const std::uint32_t flags = ReadU32(header + 4);
    const std::uint32_t height = ReadU32(header + 8);
    const std::uint32_t width = ReadU32(header + 12);
    const std::uint32_t depth = ReadU32(header + 20);
    const std::uint32_t mipCount = ReadU32(header + 24);
    // The pixel-format block starts 72 bytes into the header, 76 into the file.
    const std::uint8_t* pixelFormat = header + 72;
    const std::uint32_t pixelFormatSize = ReadU32(pixelFormat);
    const std::uint32_t caps2 = ReadU32(header + 108);

    if (headerSize != 124) {
        return Fail(image, error,
                    "bad DDS header size " + std::to_string(headerSize) + " (expected 124)");
    }
    if (pixelFormatSize != 32) {
        return Fail(
            image, error,
            "bad DDS pixel format size " + std::to_string(pixelFormatSize) + " (expected 32)");
    }
    // Either the volume capability or a depth above 1 with the depth flag refuses the file; a
    // depth of 1 passes.
    if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && depth > 1)) {
        return Fail(image, error, "DDS volume textures are not supported");
    }
    const std::string sizeText = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0) {
        return Fail(image, error, "DDS image has no texels (" + sizeText + ")");
    }
    // Bounding each side keeps every size sum below within 64 bits.
    if (width > kMaxImageSide || height > kMaxImageSide) {
        return Fail(image, error,
                    "DDS image too large (" + sizeText + "; the limit is " +
                        std::to_string(kMaxImageSide) + " per side)");
    }
    const bool cube = (caps2 & kCaps2Cubemap) != 0;
    // All six face bits must be set; a partial cube map is refused rather than read with missing
    // faces.
    if (cube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
        return Fail(
            image, error,
            "DDS cube map without all six faces (caps2 " + Hex(caps2) + ") is not supported");
    }
    if (cube && width != height) {
        return Fail(image, error, "DDS cube map faces are not square (" + sizeText + ")");
    }

    Layout layout;
    std::string reason;
    if (!FindLayout(pixelFormat, &layout, &reason)) {
        return Fail(image, error, reason);
    }

    // A missing or zero count means one level; more than the full chain is
    // a broken header, so cap it rather than trusting it.
    std::uint32_t fullChain = 1;
    // Counts levels down to 1 along the longer side: 256 x 64 halves from 256 to 1, giving 9
    // levels.
    for (std::uint32_t side = width > height ? width : height; side > 1; side >>= 1) {
        ++fullChain;
    }
    // The stored count is used only with its flag set and when non-zero.
    std::uint32_t levels = (flags & kFlagMipMapCount) && mipCount > 0 ? mipCount : 1;
    if (levels > fullChain) {
        levels = fullChain;
    }
    const std::size_t faceCount = cube ? kCubeFaces : 1;

    std::uint64_t faceBytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each level halves both sides, floored at 1: for 256 x 64, level 7 is 2 x 1 and level 8
        // is 1 x 1.
        const std::uint32_t w = width >> level ? width >> level : 1;
        const std::uint32_t h = height >> level ? height >> level : 1;
        faceBytes += SourceLevelSize(layout, w, h);
    }
    // Every face of every level is checked against the bytes after the header before anything is
    // copied, so the reads below stay inside the buffer.
    const std::uint64_t needed = faceBytes * faceCount;
    const std::uint64_t available = size - kHeaderSize;
    if (needed > available) {
        return Fail(image, error,
                    "truncated DDS file: the header declares " + std::to_string(needed) +
                        " bytes of texel data but only " + std::to_string(available) +
                        " follow it");
    }

    Image result;
    result.format = layout.format;
    result.width = width;
    result.height = height;
    result.cube = cube;
    result.faces.resize(faceCount);
    // Faces sit one after another in the file, each with its whole chain, largest level first.
    const std::uint8_t* source = data + kHeaderSize;
    for (std::vector<ImageLevel>& face : result.faces) {
        face.resize(levels);
        for (std::uint32_t level = 0; level < levels; ++level) {
            ImageLevel& out = face[level];
            out.width = width >> level ? width >> level : 1;
            out.height = height >> level ? height >> level : 1;
            // Checked against the buffer size above, so it fits in size_t.
            const auto bytes =
                static_cast<std::size_t>(SourceLevelSize(layout, out.width, out.height));
            if (layout.conversion == Conversion::Copy) {
                // Copied layouts keep the file's bytes, including block-compressed and float data.
                out.pixels.assign(source, source + bytes);
            } else {
                const std::size_t texels = static_cast<std::size_t>(out.width) * out.height;
                // Converted levels get 4 bytes per texel whatever the source texel size.
                out.pixels.resize(texels * 4);
                ConvertTexels(layout, source, texels, out.pixels.data());
            }
            source += bytes;
        }
    }
    *image = std::move(result);
    return true;
}

}  // namespace quor::render
