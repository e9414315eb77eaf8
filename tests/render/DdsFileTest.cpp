// DDS reader: layouts, mip chains and cube maps built byte by byte here, and
// hostile headers that must fail with a reason instead of reading too far.
#include "render/DdsFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quor::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each header MakeDds builds starts from these flags, and tests add kMipMapCount or other bits on
// top of them.
constexpr std::uint32_t kDefaultFlags = 0x1 | 0x2 | 0x4 | 0x1000;  // caps, height, width, format
// The reader honours Header::mipCount only when this flag is set. In the mip-count test, a count
// of 3 without the flag still yields one level.
constexpr std::uint32_t kMipMapCount = 0x20000;
// These are the bits of Header::formatFlags. kFourCC tells the reader to take the format from
// Header::fourCC, and the mask-based flags describe uncompressed layouts. kPalette8 appears only
// in a case that must be refused.
constexpr std::uint32_t kAlphaPixels = 0x1, kFourCC = 0x4, kPalette8 = 0x20, kRgb = 0x40,
                        kLuminance = 0x20000;
// This is the cube-map caps2 bit together with all six face bits. The "partial cube" case keeps
// only some face bits and must fail with "six faces".
constexpr std::uint32_t kCubeAll = 0x200 | 0xFC00;

// The fields of the 128-byte header a test may want to change.
struct Header {
    // The defaults describe a valid 4x4 32-bit image whose masks put blue, green, red and alpha in
    // bytes 0 to 3. Size must stay 124 and formatSize 32, or the reader fails with "header size"
    // or "pixel format size".
    std::uint32_t size = 124;
    std::uint32_t flags = kDefaultFlags;
    std::uint32_t width = 4, height = 4;
    std::uint32_t depth = 0;
    // This is read only when flags carries kMipMapCount. Zero still means one level, and counts
    // beyond the full chain are capped.
    std::uint32_t mipCount = 0;
    std::uint32_t formatSize = 32;
    std::uint32_t formatFlags = kRgb | kAlphaPixels;
    std::uint32_t fourCC = 0;
    std::uint32_t bits = 32;
    std::uint32_t r = 0x00FF0000, g = 0x0000FF00, b = 0x000000FF, a = 0xFF000000;
    std::uint32_t caps2 = 0;
};

// Writes value little-endian into out[offset] to out[offset + 3]. Out must already be at least
// offset + 4 bytes long, because Put indexes into it rather than appending.
void Put(Bytes* out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*out)[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Places the 4-byte magic and the 124-byte header at their file offsets, then appends texels from
// byte 128 on. Words that Header does not model, such as offset 20 and the reserved block, stay
// zero.
Bytes MakeDds(const Header& h, const Bytes& texels) {
    Bytes out(128, 0);
    out[0] = 'D', out[1] = 'D', out[2] = 'S', out[3] = ' ';
    Put(&out, 4, h.size);
    Put(&out, 8, h.flags);
    Put(&out, 12, h.height);
    Put(&out, 16, h.width);
    Put(&out, 24, h.depth);
    Put(&out, 28, h.mipCount);
    Put(&out, 76, h.formatSize);
    Put(&out, 80, h.formatFlags);
    Put(&out, 84, h.fourCC);
    Put(&out, 88, h.bits);
    Put(&out, 92, h.r);
    Put(&out, 96, h.g);
    Put(&out, 100, h.b);
    Put(&out, 104, h.a);
    Put(&out, 108, 0x1000);  // DDSCAPS_TEXTURE
    Put(&out, 112, h.caps2);
    // Texel data is appended as given, so tests can supply too few or too many bytes and leave the
    // verdict to the reader.
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
}

// Starts from the default header but zeroes the bit count and all four masks, so only kFourCC and
// the code describe the format. The code is either four characters from MakeFourCC or a Format's
// numeric value.
Header FourCCHeader(std::uint32_t code, std::uint32_t width, std::uint32_t height) {
    Header h;
    h.width = width;
    h.height = height;
    h.formatFlags = kFourCC;
    h.fourCC = code;
    h.bits = h.r = h.g = h.b = h.a = 0;
    return h;
}

// count bytes counting up from `first`.
Bytes Ramp(std::size_t count, std::uint8_t first) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The cast wraps past 255. For example, Ramp(20, 100) runs from 100 to 119.
        out[i] = static_cast<std::uint8_t>(first + i);
    }
    return out;
}

Bytes Concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

bool Read(const Bytes& file, Image* image, std::string* error) {
    return ReadDds(file.data(), file.size(), image, error);
}

// Three levels of 4x4, 2x2 and 1x1 at four bytes a texel need 64 + 16 + 4 bytes. Each level must
// come back as its own slice with the matching size.
TEST(DdsFile, A8R8G8B8MipChainKeepsEveryLevel) {
    Header h;
    h.flags |= kMipMapCount;
    h.mipCount = 3;
    // Different ramp starts make each level's bytes distinct, so a level taken from the wrong
    // offset would not compare equal.
    const Bytes levels[] = {Ramp(64, 0), Ramp(16, 100), Ramp(4, 200)};
    Image image;
    std::string error;
    ASSERT_TRUE(Read(MakeDds(h, Concat({levels[0], levels[1], levels[2]})), &image, &error))
        << error;
    EXPECT_EQ(image.format, Format::A8R8G8B8);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 4u);
    EXPECT_FALSE(image.cube);
    ASSERT_EQ(image.faces.size(), 1u);
    ASSERT_EQ(image.faces[0].size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(image.faces[0][i].width, 4u >> i);
        EXPECT_EQ(image.faces[0][i].height, 4u >> i);
        EXPECT_EQ(image.faces[0][i].pixels, levels[i]) << "level " << i;
    }
}

// A count without the flag is ignored, zero with the flag means one level, and 10 is cut down to
// the three levels the 4x2 chain allows.
TEST(DdsFile, MipCountIsOneWithoutTheFlagOrZeroAndCappedAtTheFullChain) {
    struct Case {
        std::uint32_t flags, count;
        std::size_t levels;
    } cases[] = {
        {kDefaultFlags, 3, 1},
        {kDefaultFlags | kMipMapCount, 0, 1},
        {kDefaultFlags | kMipMapCount, 2, 2},
        {kDefaultFlags | kMipMapCount, 10, 3},
    };
    // A non-square 4x2 image: its chain is 4x2, 2x1, 1x1.
    const Bytes texels = Ramp(4 * 2 * 4 + 2 * 1 * 4 + 4, 0);
    for (const Case& c : cases) {
        Header h;
        h.height = 2;
        h.flags = c.flags;
        h.mipCount = c.count;
        Image image;
        std::string error;
        // Every case reads the same 44-byte buffer (32 + 8 + 4), so surplus bytes left after fewer
        // levels must not cause a failure.
        ASSERT_TRUE(Read(MakeDds(h, texels), &image, &error)) << error;
        ASSERT_EQ(image.faces[0].size(), c.levels) << "count " << c.count;
        const ImageLevel& last = image.faces[0].back();
        // Checks that the last kept level got all width * height * 4 bytes rather than a partial
        // slice.
        EXPECT_EQ(last.pixels.size(), last.width * last.height * 4u);
        if (c.levels == 3) {
            EXPECT_EQ(image.faces[0][1].width, 2u);
            EXPECT_EQ(image.faces[0][1].height, 1u);
            EXPECT_EQ(last.width, 1u);
            EXPECT_EQ(last.height, 1u);
        }
    }
}

// The reader maps masked channels to B, G, R, A bytes and fills a missing alpha with 255. Among
// these cases, X8R8G8B8 is reported only for the 32- and 24-bit layouts without the alpha flag;
// R5G6B5 and L8 report A8R8G8B8.
TEST(DdsFile, UncompressedLayoutsAreConvertedToBgraBytes) {
    struct Case {
        const char* name;
        std::uint32_t formatFlags, bits, r, g, b, a;
        Bytes source;  // texels of a one-row image
        Format format;
        Bytes expected;  // B, G, R, A per texel
    } cases[] = {
        {"X8R8G8B8",
         kRgb,
         32,
         0xFF0000,
         0xFF00,
         0xFF,
         0,
         {1, 2, 3, 9, 4, 5, 6, 0x80},
         Format::X8R8G8B8,
         {1, 2, 3, 255, 4, 5, 6, 255}},
        // The alpha mask only counts with the alpha flag.
        {"X8R8G8B8 with stray alpha mask",
         kRgb,
         32,
         0xFF0000,
         0xFF00,
         0xFF,
         0xFF000000,
         {1, 2, 3, 9},
         Format::X8R8G8B8,
         {1, 2, 3, 255}},
        {"A8B8G8R8",
         kRgb | kAlphaPixels,
         32,
         0xFF,
         0xFF00,
         0xFF0000,
         0xFF000000,
         {10, 20, 30, 40, 50, 60, 70, 80},
         Format::A8R8G8B8,
         {30, 20, 10, 40, 70, 60, 50, 80}},
        {"R8G8B8",
         kRgb,
         24,
         0xFF0000,
         0xFF00,
         0xFF,
         0,
         {1, 2, 3, 4, 5, 6},
         Format::X8R8G8B8,
         {1, 2, 3, 255, 4, 5, 6, 255}},
        {"R5G6B5 red, green, blue",
         kRgb,
         16,
         0xF800,
         0x07E0,
         0x001F,
         0,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
         Format::A8R8G8B8,
         {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}},
        {"A1R5G5B5",
         kRgb | kAlphaPixels,
         16,
         0x7C00,
         0x03E0,
         0x001F,
         0x8000,
         {0x00, 0xFC, 0xE0, 0x03, 0x10, 0x80},
         Format::A8R8G8B8,
         {0, 0, 255, 255, 0, 255, 0, 0, 132, 0, 0, 255}},
        {"L8",
         kLuminance,
         8,
         0xFF,
         0,
         0,
         0,
         {0, 128, 255},
         Format::A8R8G8B8,
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
    };
    // In A8B8G8R8, the bytes 10, 20, 30, 40 read as 0x281E140A. The red mask 0xFF yields 10 and
    // the blue mask 0xFF0000 yields 30, so the output is 30, 20, 10, 40. In A1R5G5B5, the word
    // 0x8010 has the alpha bit set and blue at 16 of 31, which is expected as 132.
    for (const Case& c : cases) {
        Header h;
        // Width follows from the expected output at four bytes per texel. For example, the 12
        // bytes of the L8 case give a 3x1 image, matching its three source bytes.
        h.width = static_cast<std::uint32_t>(c.expected.size() / 4);
        h.height = 1;
        h.formatFlags = c.formatFlags;
        h.bits = c.bits;
        h.r = c.r, h.g = c.g, h.b = c.b, h.a = c.a;
        Image image;
        std::string error;
        ASSERT_TRUE(Read(MakeDds(h, c.source), &image, &error)) << c.name << ": " << error;
        EXPECT_EQ(image.format, c.format) << c.name;
        EXPECT_EQ(image.faces[0][0].pixels, c.expected) << c.name;
    }
}

// A block-compressed level takes ceil(w/4) * ceil(h/4) blocks. A 6x5 level needs 2 * 2 = 4 blocks,
// and 3x2 and 1x1 need one each, six in all. DXT1 blocks are 8 bytes; DXT3 and DXT5 blocks are 16.
TEST(DdsFile, BlockCompressedLevelsCountPartialBlocks) {
    struct Case {
        char last;
        Format format;
        std::size_t blockBytes;
    } cases[] = {{'1', Format::DXT1, 8}, {'3', Format::DXT3, 16}, {'5', Format::DXT5, 16}};
    for (const Case& c : cases) {
        // 6x5 with its chain 3x2 and 1x1: 2x2 blocks, then one block, then one block.
        Header h = FourCCHeader(MakeFourCC('D', 'X', 'T', c.last), 6, 5);
        h.flags |= kMipMapCount;
        h.mipCount = 3;
        // Exactly six blocks of data, so the file ends where the last level ends.
        const Bytes data = Ramp(c.blockBytes * 6, 7);
        Image image;
        std::string error;
        ASSERT_TRUE(Read(MakeDds(h, data), &image, &error)) << error;
        EXPECT_EQ(image.format, c.format);
        const std::vector<ImageLevel>& levels = image.faces[0];
        ASSERT_EQ(levels.size(), 3u);
        EXPECT_EQ(levels[0].pixels, Bytes(data.begin(), data.begin() + c.blockBytes * 4));
        // A level keeps its texel size of 3x2 even though its data is one whole block.
        EXPECT_EQ(levels[1].width, 3u);
        EXPECT_EQ(levels[1].height, 2u);
        EXPECT_EQ(levels[1].pixels.size(), c.blockBytes);
        EXPECT_EQ(levels[2].pixels, Bytes(data.end() - c.blockBytes, data.end()));

        // One byte short of the last block is a truncated file.
        const Bytes cut(data.begin(), data.end() - 1);
        // The same header now has one byte less than six blocks. The reader must fail and name
        // truncation rather than read past the end.
        EXPECT_FALSE(Read(MakeDds(h, cut), &image, &error));
        EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    }
}

// Each face holds its whole chain in turn, 16 bytes for 2x2 and 4 bytes for 1x1. The file is
// therefore six runs of 20 bytes, and the faces must come back in that order.
TEST(DdsFile, CubeMapKeepsSixFacesInFileOrderEachWithItsChain) {
    Header h;
    h.width = h.height = 2;
    h.flags |= kMipMapCount;
    h.mipCount = 2;
    h.caps2 = kCubeAll;
    Bytes data;
    for (std::uint8_t face = 0; face < 6; ++face) {
        // Face f's ramp starts at f * 20, so face 5 runs from 100 to 119 and each face's bytes
        // differ from every other face's.
        const Bytes faceData = Ramp(2 * 2 * 4 + 4, static_cast<std::uint8_t>(face * 20));
        data.insert(data.end(), faceData.begin(), faceData.end());
    }
    Image image;
    std::string error;
    ASSERT_TRUE(Read(MakeDds(h, data), &image, &error)) << error;
    EXPECT_TRUE(image.cube);
    ASSERT_EQ(image.faces.size(), 6u);
    for (std::size_t face = 0; face < 6; ++face) {
        ASSERT_EQ(image.faces[face].size(), 2u);
        const Bytes expected = Ramp(20, static_cast<std::uint8_t>(face * 20));
        EXPECT_EQ(image.faces[face][0].pixels, Bytes(expected.begin(), expected.begin() + 16));
        EXPECT_EQ(image.faces[face][1].pixels, Bytes(expected.begin() + 16, expected.end()));
    }
}

// The fourCC field may hold a Format's numeric value instead of four characters. These float
// layouts are returned byte for byte, at 2x3 texels of 8, 4 or 16 bytes each.
TEST(DdsFile, FloatFormatsGivenByNumberAreKeptAsStored) {
    struct Case {
        Format format;
        std::size_t texelBytes;
    } cases[] = {{Format::A16B16G16R16F, 8}, {Format::R32F, 4}, {Format::A32B32G32R32F, 16}};
    for (const Case& c : cases) {
        const Bytes data = Ramp(c.texelBytes * 2 * 3, 1);
        Image image;
        std::string error;
        // The Format value itself goes into the fourCC field.
        ASSERT_TRUE(Read(MakeDds(FourCCHeader(static_cast<std::uint32_t>(c.format), 2, 3), data),
                         &image, &error))
            << error;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.faces[0][0].pixels, data);
    }
}

// Each case builds one malformed file and names a substring its error must contain. A 16384-square
// header over 64 bytes fails as truncated rather than too large, while a side of 100000 is
// rejected outright.
TEST(DdsFile, HostileOrUnsupportedFilesFailWithAReason) {
    const Bytes texels = Ramp(64, 0);  // one 4x4 A8R8G8B8 level
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* reason;
    };
    // Returns a maker that owns copies of change and data. The maker starts from the default valid
    // header, applies change and builds the file, so each case differs from a good file in one
    // respect.
    auto with = [&](std::function<void(Header*)> change, Bytes data) {
        return [change, data] {
            Header h;
            change(&h);
            return MakeDds(h, data);
        };
    };
    const Case cases[] = {
        {"bad magic",
         [&] {
             Bytes file = MakeDds(Header(), texels);
             // Corrupts the last magic byte of an otherwise valid file.
             file[3] = 'X';
             return file;
         },
         "magic"},
        {"magic only",
         [] {
             return Bytes{'D', 'D', 'S', ' '};
         },
         "truncated DDS header"},
        {"truncated header",
         [&] {
             Bytes file = MakeDds(Header(), texels);
             // Cuts the file inside its first 128 bytes, before any texel.
             file.resize(100);
             return file;
         },
         "truncated DDS header"},
        {"header size not 124", with([](Header* h) { h->size = 128; }, texels), "header size"},
        {"pixel format size not 32", with([](Header* h) { h->formatSize = 0; }, texels),
         "pixel format size"},
        {"truncated texels", with([](Header*) {}, Bytes(texels.begin(), texels.end() - 1)),
         "truncated"},
        {"absurd mip count",
         with(
             [](Header* h) {
                 h->flags |= kMipMapCount;
                 // A 4x4 chain has only three levels, so even after capping the reader needs 64 +
                 // 16 + 4 = 84 bytes and finds only 64.
                 h->mipCount = 0xFFFFFFFF;
             },
             texels),
         "truncated"},
        {"largest size in a tiny file",
         with([](Header* h) { h->width = h->height = 16384; }, texels), "truncated"},
        {"width 0", with([](Header* h) { h->width = 0; }, texels), "no texels"},
        {"width 100000", with([](Header* h) { h->width = 100000; }, texels), "too large"},
        {"height 100000", with([](Header* h) { h->height = 100000; }, texels), "too large"},
        {"partial cube", with([](Header* h) { h->caps2 = 0x200 | 0x400 | 0x800; }, texels),
         "six faces"},
        {"non-square cube",
         with(
             [](Header* h) {
                 // Six 4x2 faces of 32 bytes each are supplied, so the only fault left is that the
                 // cube is not square.
                 h->height = 2;
                 h->caps2 = kCubeAll;
             },
             Bytes(6 * 32)),
         "square"},
        {"volume flag", with([](Header* h) { h->caps2 = 0x200000; }, texels), "volume"},
        {"volume depth",
         with(
             [](Header* h) {
                 // Sets a header flag along with depth 4 and supplies four 4x4 slices. The error
                 // must therefore come from the volume, not from the size.
                 h->flags |= 0x800000;
                 h->depth = 4;
             },
             Bytes(64 * 4)),
         "volume"},
        {"DX10 header",
         with([](Header* h) { *h = FourCCHeader(MakeFourCC('D', 'X', '1', '0'), 4, 4); }, texels),
         "DX10"},
        {"unknown FourCC",
         with([](Header* h) { *h = FourCCHeader(MakeFourCC('A', 'T', 'I', '2'), 4, 4); }, texels),
         "'ATI2'"},
        {"unsupported format number", with([](Header* h) { *h = FourCCHeader(112, 4, 4); }, texels),
         "code 112"},
        {"palette",
         with(
             [](Header* h) {
                 // There are enough bytes here for the reader to get as far as the format, so the
                 // refusal must name the palette.
                 h->formatFlags = kPalette8;
                 h->bits = 8;
             },
             texels),
         "palettised"},
        {"A4R4G4B4",
         with(
             [](Header* h) {
                 // Uses 4-bit masks with the alpha flag from the defaults. Unlike R5G6B5 and
                 // A1R5G5B5, this layout is refused with a message about 16-bit formats.
                 h->bits = 16;
                 h->r = 0x0F00, h->g = 0x00F0, h->b = 0x000F, h->a = 0xF000;
             },
             texels),
         "16-bit"},
    };
    for (const Case& c : cases) {
        const Bytes file = c.make();
        Image image;
        image.width = 7;  // must be cleared on failure
        // Also prefills a face, so the checks below show that failure clears the faces and the
        // format, not only the width.
        image.faces.resize(1);
        std::string error;
        EXPECT_FALSE(ReadDds(file.data(), file.size(), &image, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(image.width, 0u) << c.name;
        EXPECT_TRUE(image.faces.empty()) << c.name;
        EXPECT_EQ(image.format, Format::Unknown) << c.name;
    }
}

}  // namespace
}  // namespace quor::render
