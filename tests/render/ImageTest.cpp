// Image loading and PNG writing: round trips through every file type stb
// reads, from memory and from disk, and the ways a bad file must fail.
#include "render/Image.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace quor::render {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;

// 3x2, rows top first, R, G, B, A: red, green, blue over yellow, a
// half-transparent brown, black.
constexpr std::uint32_t kWidth = 3, kHeight = 2;
const std::uint8_t kRgba[kWidth * kHeight][4] = {
    {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
    {255, 255, 0, 255}, {128, 64, 32, 128}, {0, 0, 0, 255},
};

// The pattern with `channels` components as stb_image_write takes them: grey
// (the red value), grey and alpha, RGB or RGBA.
Bytes Pattern(int channels) {
    Bytes out;
    for (const auto& texel : kRgba) {
        switch (channels) {
            case 1:
                out.push_back(texel[0]);
                break;
            case 2:
                out.insert(out.end(), {texel[0], texel[3]});
                break;
            default:
                out.insert(out.end(), texel, texel + channels);
        }
    }
    return out;
}

// What loading the pattern written with `channels` components must give, as
// B, G, R, A bytes.
Bytes ExpectedBgra(int channels) {
    Bytes out;
    for (const auto& texel : kRgba) {
        const bool grey = channels <= 2;
        const bool alpha = channels == 2 || channels == 4;
        out.push_back(grey ? texel[0] : texel[2]);
        out.push_back(grey ? texel[0] : texel[1]);
        out.push_back(texel[0]);
        out.push_back(alpha ? texel[3] : 255);
    }
    return out;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// The 128-byte header of a DDS file of R32F texels (a FourCC format).
Bytes R32FDdsHeader(std::uint32_t width, std::uint32_t height) {
    Bytes dds(128, 0);
    auto put = [&](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            dds[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(0, MakeFourCC('D', 'D', 'S', ' '));
    put(4, 124);
    put(8, 0x1007);
    put(12, height);
    put(16, width);
    put(76, 32);
    put(80, 0x4);  // the format is a FourCC
    put(84, static_cast<std::uint32_t>(Format::R32F));
    return dds;
}

using StbWriter = std::function<int(stbi_write_func*, void*, int, int, int, const void*)>;

Bytes WriteWithStb(const StbWriter& writer, int width, int height, int channels,
                   const Bytes& pixels) {
    Bytes out;
    EXPECT_TRUE(writer(Append, &out, width, height, channels, pixels.data()));
    return out;
}

// The pattern as B, G, R, A rows padded to 20 bytes, the padding filled
// with junk that must not reach the file.
Bytes PaddedBgra(std::size_t pitch) {
    const Bytes bgra = ExpectedBgra(4);
    Bytes out(pitch * kHeight, 0xEE);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::copy(bgra.begin() + y * kWidth * 4, bgra.begin() + (y + 1) * kWidth * 4,
                  out.begin() + y * pitch);
    }
    return out;
}

void ExpectSingleLevel(const Image& image, std::uint32_t width, std::uint32_t height) {
    EXPECT_EQ(image.format, Format::A8R8G8B8);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_FALSE(image.cube);
    ASSERT_EQ(image.faces.size(), 1u);
    ASSERT_EQ(image.faces[0].size(), 1u);
    EXPECT_EQ(image.faces[0][0].width, width);
    EXPECT_EQ(image.faces[0][0].height, height);
    EXPECT_EQ(image.faces[0][0].pixels.size(), std::size_t{width} * height * 4);
}

TEST(Image, LosslessFilesLoadTopRowFirstAsBgraFromMemoryAndFromFile) {
    struct Case {
        const char* name;
        int channels;
        std::function<Bytes()> encode;
    };
    auto stb = [](StbWriter writer, int channels) {
        return [writer, channels] {
            return WriteWithStb(writer, kWidth, kHeight, channels, Pattern(channels));
        };
    };
    auto png = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_png_to_func(f, c, w, h, n, d, 0);
    };
    const Case cases[] = {
        {"our PNG", 4,
         [] {
             Bytes out;
             const Bytes bgra = PaddedBgra(20);
             EXPECT_TRUE(EncodePng(kWidth, kHeight, bgra.data(), 20, &out));
             return out;
         }},
        {"stb PNG RGBA", 4, stb(png, 4)},
        {"stb PNG RGB", 3, stb(png, 3)},
        {"stb PNG grey", 1, stb(png, 1)},
        {"stb PNG grey and alpha", 2, stb(png, 2)},
        {"BMP RGBA", 4, stb(stbi_write_bmp_to_func, 4)},
        {"BMP RGB", 3, stb(stbi_write_bmp_to_func, 3)},
        {"TGA RGBA", 4, stb(stbi_write_tga_to_func, 4)},
        {"TGA RGB", 3, stb(stbi_write_tga_to_func, 3)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Bytes file = c.encode();
        Image fromMemory;
        std::string error;
        ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), &fromMemory, &error))
            << c.name << ": " << error;
        ExpectSingleLevel(fromMemory, kWidth, kHeight);
        EXPECT_EQ(fromMemory.faces[0][0].pixels, ExpectedBgra(c.channels)) << c.name;

        const std::string path = dir.write("image", std::string(file.begin(), file.end()));
        Image fromFile;
        ASSERT_TRUE(LoadImageFile(path, &fromFile, &error)) << c.name << ": " << error;
        EXPECT_EQ(fromFile.faces[0][0].pixels, fromMemory.faces[0][0].pixels) << c.name;
    }
}

TEST(Image, WritePngWritesAFileThatLoadsBack) {
    TempDir dir;
    const Bytes bgra = PaddedBgra(16);
    std::string error;
    ASSERT_TRUE(WritePng(dir.file("out.png"), kWidth, kHeight, bgra.data(), 16, &error)) << error;
    Image image;
    ASSERT_TRUE(LoadImageFile(dir.file("out.png"), &image, &error)) << error;
    ExpectSingleLevel(image, kWidth, kHeight);
    EXPECT_EQ(image.faces[0][0].pixels, ExpectedBgra(4));
}

TEST(Image, JpegLoadsCloseToTheFlatColoursWritten) {
    // Four 8x8 quadrants, one JPEG block each, so the colours survive almost
    // unchanged.
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    Bytes rgb;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const auto& c = colours[(y / 8) * 2 + x / 8];
            rgb.insert(rgb.end(), c, c + 3);
        }
    }
    Bytes file;
    ASSERT_TRUE(stbi_write_jpg_to_func(Append, &file, 16, 16, 3, rgb.data(), 100));
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageFromMemory(file.data(), file.size(), &image, &error)) << error;
    ExpectSingleLevel(image, 16, 16);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const std::size_t x = (quadrant % 2) * 8 + 4, y = (quadrant / 2) * 8 + 4;
        const std::uint8_t* texel = &image.faces[0][0].pixels[(y * 16 + x) * 4];
        const auto& c = colours[quadrant];
        EXPECT_NEAR(texel[0], c[2], 8) << "quadrant " << quadrant;
        EXPECT_NEAR(texel[1], c[1], 8) << "quadrant " << quadrant;
        EXPECT_NEAR(texel[2], c[0], 8) << "quadrant " << quadrant;
        EXPECT_EQ(texel[3], 255) << "quadrant " << quadrant;
    }
}

TEST(Image, DdsIsRecognisedByContent) {
    Bytes dds = R32FDdsHeader(2, 1);
    dds.resize(dds.size() + 8, 0x3F);

    TempDir dir;
    const std::string path = dir.write("texture.png", std::string(dds.begin(), dds.end()));
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(path, &image, &error)) << error;
    EXPECT_EQ(image.format, Format::R32F);
    EXPECT_EQ(image.width, 2u);

    // Errors from the DDS reader come back naming the file too.
    dds.resize(130);
    dir.write("short.dds", std::string(dds.begin(), dds.end()));
    EXPECT_FALSE(LoadImageFile(dir.file("short.dds"), &image, &error));
    EXPECT_NE(error.find(dir.file("short.dds")), std::string::npos) << error;
    EXPECT_NE(error.find("truncated"), std::string::npos) << error;
}

// A PNG signature and IHDR claiming the given size; no image data follows.
Bytes PngHeader(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // RGBA 8-bit, then a CRC
    return out;
}

TEST(Image, BadFilesFailCleanlyNamingTheFileAndTheReason) {
    TempDir dir;
    const Bytes png =
        WriteWithStb([](stbi_write_func* f, void* c, int w, int h, int n,
                        const void* d) { return stbi_write_png_to_func(f, c, w, h, n, d, 0); },
                     kWidth, kHeight, 4, Pattern(4));
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    auto write = [&](const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    };
    const Case cases[] = {
        {"missing file", dir.file("missing.png"), "No such file"},
        {"folder", dir.path(), "not a regular file"},
        {"empty file", dir.write("empty.png", ""), "empty"},
        {"text file", dir.write("notes.png", "these are not pixels\n"), "not a recognised image"},
        {"truncated PNG", write("half.png", Bytes(png.begin(), png.begin() + png.size() / 2)),
         "PNG"},
        {"PNG wider than the limit", write("wide.png", PngHeader(20000, 10)), "out of range"},
        {"PNG of absurd size", write("huge.png", PngHeader(100000, 100000)), "PNG"},
        {"BMP signature only", write("bm.bmp", Bytes{'B', 'M', 1, 2, 3}), "BMP"},
    };
    for (const Case& c : cases) {
        Image image;
        image.width = 5;  // must be cleared on failure
        image.faces.resize(1);
        std::string error;
        EXPECT_FALSE(LoadImageFile(c.path, &image, &error)) << c.name;
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(image.width, 0u) << c.name;
        EXPECT_TRUE(image.faces.empty()) << c.name;

        // From memory the same content fails the same way, without a path.
        const std::string content = TempDir::read(c.path);
        std::string memoryError;
        EXPECT_FALSE(LoadImageFromMemory(content.data(), content.size(), &image, &memoryError));
        EXPECT_FALSE(memoryError.empty()) << c.name;
    }
}

// A small picture written by each writer the tests have, with the number of
// bytes at its end that a file can lose without losing pixel data (chunks,
// checksums and markers that close it).
struct WholeFile {
    const char* name;
    Bytes bytes;
    std::size_t trailer;
};

std::vector<WholeFile> WholeFiles() {
    constexpr int w = 16, h = 8;
    Bytes rgba;
    for (int i = 0; i < w * h; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i * 13), static_cast<std::uint8_t>(i),
                                 static_cast<std::uint8_t>(255 - i), 200});
    }
    Bytes rgb, grey;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
        grey.push_back(rgba[i]);
    }
    auto png = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_png_to_func(f, c, w, h, n, d, 0);
    };
    auto jpeg = [](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
        return stbi_write_jpg_to_func(f, c, w, h, n, d, 90);
    };
    auto tga = [](bool rle) {
        return [rle](stbi_write_func* f, void* c, int w, int h, int n, const void* d) {
            stbi_write_tga_with_rle = rle ? 1 : 0;
            const int ok = stbi_write_tga_to_func(f, c, w, h, n, d);
            stbi_write_tga_with_rle = 1;
            return ok;
        };
    };
    // A DDS of R32F texels: the 128-byte header, then 4 bytes a texel.
    Bytes dds = R32FDdsHeader(w, h);
    dds.resize(128 + w * h * 4, 0x3F);
    return {
        {"PNG", WriteWithStb(png, w, h, 4, rgba), 20},  // Adler-32, CRC, IEND
        {"JPEG", WriteWithStb(jpeg, w, h, 3, rgb), 2},  // EOI
        // Rows of 15 bytes padded to 16; the last row may do without its padding.
        {"BMP 24-bit", WriteWithStb(stbi_write_bmp_to_func, 5, h, 3, rgb), 1},
        {"BMP 32-bit", WriteWithStb(stbi_write_bmp_to_func, w, h, 4, rgba), 0},
        {"TGA 24-bit", WriteWithStb(tga(false), w, h, 3, rgb), 0},
        {"TGA grey", WriteWithStb(tga(false), w, h, 1, grey), 0},
        {"TGA 32-bit RLE", WriteWithStb(tga(true), w, h, 4, rgba), 0},
        {"DDS", dds, 0},
    };
}

TEST(Image, FilesCutShortFailInsteadOfMakingUpPixels) {
    TempDir dir;
    for (const WholeFile& file : WholeFiles()) {
        SCOPED_TRACE(file.name);
        Image image;
        std::string error;
        ASSERT_TRUE(LoadImageFromMemory(file.bytes.data(), file.bytes.size(), &image, &error))
            << error;
        // One byte of pixel data missing, half the file, and the header alone.
        const std::size_t header = std::string(file.name) == "DDS" ? 128 : 18;
        for (std::size_t keep :
             {file.bytes.size() - file.trailer - 1, file.bytes.size() / 2, header}) {
            SCOPED_TRACE(keep);
            image.width = 5;
            EXPECT_FALSE(LoadImageFromMemory(file.bytes.data(), keep, &image, &error));
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(image.width, 0u);
            EXPECT_TRUE(image.faces.empty());
        }
        // The same from a file names the file.
        const std::string path = dir.write(
            "cut", std::string(file.bytes.begin(), file.bytes.begin() + file.bytes.size() / 2));
        EXPECT_FALSE(LoadImageFile(path, &image, &error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
}

// Peak resident memory of the process so far, in bytes.
std::size_t PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

TEST(Image, AHeaderAloneCostsNoMoreThanTheFileCouldFill) {
    constexpr std::uint16_t kSide = 16384;
    // TGA: no colour map, a 16384 x 16384 picture of 24-bit pixels (type 2)
    // or of run-length packets of them (type 10), and not a pixel after it.
    auto tga = [](std::uint8_t type) {
        Bytes out(18, 0);
        out[2] = type;
        out[12] = out[14] = kSide & 0xFF;
        out[13] = out[15] = kSide >> 8;
        out[16] = 24;
        return out;
    };
    auto put = [](Bytes& out, std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    // BMP: the file header and a 40-byte info header, 24 bits a pixel.
    Bytes bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(bmp, 2, 54);
    put(bmp, 10, 54);
    put(bmp, 14, 40);
    put(bmp, 18, kSide);
    put(bmp, 22, kSide);
    bmp[26] = 1;
    bmp[28] = 24;
    // DDS: the 128-byte header of an R32F picture.
    Bytes dds(128, 0);
    put(dds, 0, MakeFourCC('D', 'D', 'S', ' '));
    put(dds, 4, 124);
    put(dds, 8, 0x1007);
    put(dds, 12, kSide);
    put(dds, 16, kSide);
    put(dds, 76, 32);
    put(dds, 80, 0x4);
    put(dds, 84, static_cast<std::uint32_t>(Format::R32F));
    // JPEG: a whole 16 x 16 file whose frame header is changed to declare
    // 16384 x 16384.
    Bytes jpeg =
        WriteWithStb([](stbi_write_func* f, void* c, int w, int h, int n,
                        const void* d) { return stbi_write_jpg_to_func(f, c, w, h, n, d, 90); },
                     16, 16, 3, Bytes(16 * 16 * 3, 100));
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = jpeg[i + 7] = kSide >> 8;
            jpeg[i + 6] = jpeg[i + 8] = kSide & 0xFF;
            break;
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"TGA", tga(2)}, {"TGA RLE", tga(10)}, {"BMP", bmp}, {"DDS", dds}, {"JPEG", jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = PeakMemory();
        Image image;
        std::string error;
        EXPECT_FALSE(LoadImageFromMemory(c.bytes.data(), c.bytes.size(), &image, &error));
        EXPECT_NE(error.find(c.name == std::string("JPEG") ? "more pixels" : "truncated"),
                  std::string::npos)
            << error;
        // A picture of that size takes 1 GiB as BGRA; nothing near it may be
        // allocated for a file of a few hundred bytes.
        EXPECT_LT(PeakMemory() - before, std::size_t{64} << 20);
    }
}

TEST(Image, PngWritingRefusesBadArguments) {
    TempDir dir;
    const Bytes bgra = PaddedBgra(12);
    std::string error;
    EXPECT_FALSE(
        WritePng(dir.file("no/such/folder/out.png"), kWidth, kHeight, bgra.data(), 12, &error));
    EXPECT_NE(error.find("no/such/folder/out.png"), std::string::npos) << error;
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

    EXPECT_FALSE(WritePng(dir.file("empty.png"), 0, kHeight, bgra.data(), 12, &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    EXPECT_FALSE(WritePng(dir.file("short.png"), kWidth, kHeight, bgra.data(), 11, &error));
    EXPECT_NE(error.find("pitch"), std::string::npos) << error;

    Bytes png = {1, 2, 3};
    EXPECT_FALSE(EncodePng(kWidth, 0, bgra.data(), 12, &png));
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(EncodePng(kWidth, kHeight, nullptr, 12, &png));
}

}  // namespace
}  // namespace quor::render
