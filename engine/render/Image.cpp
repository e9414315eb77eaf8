// Image loading and PNG writing. PNG, JPEG, BMP and TGA go through stb_image,
// DDS through our own reader; the format is told from the first bytes.
#include "render/Image.h"

#include <fcntl.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "render/DdsFile.h"

namespace quor::render {
namespace {

// Larger files are refused before reading: nothing the engine ships comes
// close, and a mistaken path should not pull gigabytes into memory.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 30;

enum class Kind { Unknown, Png, Jpeg, Bmp, Tga, Dds };

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Png:
            return "PNG";
        case Kind::Jpeg:
            return "JPEG";
        case Kind::Bmp:
            return "BMP";
        case Kind::Tga:
            return "TGA";
        case Kind::Dds:
            return "DDS";
        default:
            return "unknown";
    }
}

// TGA has no magic; accept only headers whose fixed fields hold legal values,
// so that stray binary data is not decoded as an image.
bool LooksLikeTga(const std::uint8_t* d, std::size_t size) {
    if (size < 18) {
        return false;
    }
    const std::uint8_t colorMapType = d[1];
    const std::uint8_t imageType = d[2];
    const unsigned width = d[12] | d[13] << 8;
    const unsigned height = d[14] | d[15] << 8;
    const std::uint8_t bits = d[16];
    const bool mapped = imageType == 1 || imageType == 9;
    const bool direct = imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    if (colorMapType > 1 || (!mapped && !direct) || (mapped && colorMapType != 1)) {
        return false;
    }
    if (width == 0 || height == 0) {
        return false;
    }
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

Kind Classify(const std::uint8_t* d, std::size_t size) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::equal(kPng, kPng + 8, d)) {
        return Kind::Png;
    }
    if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        return Kind::Jpeg;
    }
    if (IsDds(d, size)) {
        return Kind::Dds;
    }
    if (size >= 2 && d[0] == 'B' && d[1] == 'M') {
        return Kind::Bmp;
    }
    if (LooksLikeTga(d, size)) {
        return Kind::Tga;
    }
    return Kind::Unknown;
}

std::string StbReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr ? reason : "unknown error";
}

// Little-endian fields of a header; bytes past the end of the data read as 0,
// which the length checks below then refuse.
std::uint32_t ReadLe(const std::uint8_t* d, std::size_t size, std::size_t offset, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        if (offset + i < size) {
            value |= static_cast<std::uint32_t>(d[offset + i]) << (8 * i);
        }
    }
    return value;
}

std::string Truncated(const std::string& name, std::uint64_t needed, std::size_t size) {
    return name + " pixel data is truncated: the header declares " + std::to_string(needed) +
           " bytes, the file holds " + std::to_string(size);
}

// stb_image reads zeros past the end of a BMP or TGA and returns them as
// pixels, and allocates the whole picture before reading any of it. So the
// pixel data the header declares is measured against the data at hand
// first, following the layout stb reads: a file cut short is refused, and
// a header alone never costs more than its file could fill.
bool CheckPixelDataLength(const std::uint8_t* d, std::size_t size, Kind kind, int width, int height,
                          std::string* reason) {
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height);
    if (kind == Kind::Bmp) {
        const std::uint64_t offset = ReadLe(d, size, 10, 4);
        const std::uint64_t headerSize = ReadLe(d, size, 14, 4);
        const std::uint64_t bits = ReadLe(d, size, headerSize == 12 ? 24 : 28, 2);
        // Rows are padded to 4 bytes; the padding of the last one may be
        // missing.
        const std::uint64_t rowBytes = (w * bits + 7) / 8;
        const std::uint64_t stride = (w * bits + 31) / 32 * 4;
        const std::uint64_t start = std::max(offset, 14 + headerSize);
        const std::uint64_t needed = start + stride * (h - 1) + rowBytes;
        if (needed > size) {
            *reason = Truncated("BMP", needed, size);
            return false;
        }
        return true;
    }
    if (kind == Kind::Tga) {
        const std::uint64_t idLength = d[0];
        const bool mapped = d[1] == 1;
        const std::uint64_t paletteSkip = ReadLe(d, size, 3, 2);
        const std::uint64_t paletteLength = ReadLe(d, size, 5, 2);
        const std::uint64_t paletteEntry = (d[7] + 7u) / 8;
        const std::uint64_t pixelBytes = (d[16] + 7u) / 8;
        std::uint64_t at =
            18 + idLength + (mapped ? paletteSkip + paletteLength * paletteEntry : 0);
        std::uint64_t pixels = w * h;
        if (d[2] < 8) {
            const std::uint64_t needed = at + pixels * pixelBytes;
            if (needed > size) {
                *reason = Truncated("TGA", needed, size);
                return false;
            }
            return true;
        }
        // Run-length packets: a count byte, then one pixel for a run or
        // `count` pixels for a raw packet. Every packet takes at least two
        // bytes, so this walk is bounded by the file's length.
        while (pixels > 0) {
            if (at >= size) {
                *reason = "TGA pixel data is truncated: the file ends with " +
                          std::to_string(pixels) + " of " + std::to_string(w * h) +
                          " pixels missing";
                return false;
            }
            const std::uint8_t packet = d[at++];
            const std::uint64_t count = std::min<std::uint64_t>(1 + (packet & 0x7F), pixels);
            at += (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
            pixels -= count;
        }
        if (at > size) {
            *reason = Truncated("TGA", at, size);
            return false;
        }
        return true;
    }
    if (kind == Kind::Jpeg) {
        // Whatever its tables, a JPEG codes every 8 x 8 block of a full-size
        // component with at least one bit; stb refuses the arithmetic-coded
        // kinds that could do with less.
        const std::uint64_t blocks = ((w + 7) / 8) * ((h + 7) / 8);
        if (blocks > std::uint64_t{size} * 8) {
            *reason = "JPEG declares " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, more pixels than its " + std::to_string(size) + " bytes could hold";
            return false;
        }
    }
    return true;
}

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

bool DecodeWithStb(const std::uint8_t* data, std::size_t size, Kind kind, Image* image,
                   std::string* reason) {
    const std::string name = KindName(kind);
    if (size > static_cast<std::size_t>(INT_MAX)) {
        *reason = name + " data too large to decode";
        return false;
    }
    const int length = static_cast<int>(size);
    // Read the header first so a corrupt size is refused before stb
    // allocates for it.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        *reason = "cannot read " + name + " header: " + StbReason();
        return false;
    }
    if (width <= 0 || height <= 0 || width > static_cast<int>(kMaxImageSide) ||
        height > static_cast<int>(kMaxImageSide)) {
        *reason = name + " image size " + std::to_string(width) + " x " + std::to_string(height) +
                  " is out of range (1 to " + std::to_string(kMaxImageSide) + " per side)";
        return false;
    }
    if (!CheckPixelDataLength(data, size, kind, width, height, reason)) {
        return false;
    }
    int loadedWidth = 0, loadedHeight = 0;
    std::unique_ptr<unsigned char, StbFree> rgba(
        stbi_load_from_memory(data, length, &loadedWidth, &loadedHeight, &channels, 4));
    if (!rgba) {
        *reason = "cannot decode " + name + " image: " + StbReason();
        return false;
    }
    if (loadedWidth != width || loadedHeight != height) {
        *reason = name + " image decoded to a different size than its header declares";
        return false;
    }

    ImageLevel level;
    level.width = static_cast<std::uint32_t>(width);
    level.height = static_cast<std::uint32_t>(height);
    const std::size_t texels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    level.pixels.resize(texels * 4);
    const unsigned char* in = rgba.get();
    std::uint8_t* out = level.pixels.data();
    for (std::size_t i = 0; i < texels; ++i, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }

    image->format = Format::A8R8G8B8;
    image->width = level.width;
    image->height = level.height;
    image->cube = false;
    image->faces.assign(1, std::vector<ImageLevel>());
    image->faces[0].push_back(std::move(level));
    return true;
}

bool Decode(const void* data, std::size_t size, Image* image, std::string* reason) {
    if (data == nullptr || size == 0) {
        *reason = "no image data (empty)";
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const Kind kind = Classify(bytes, size);
    if (kind == Kind::Unknown) {
        *reason = "not a recognised image (expected PNG, JPEG, BMP, TGA or DDS)";
        return false;
    }
    if (kind == Kind::Dds) {
        return ReadDds(bytes, size, image, reason);
    }
    return DecodeWithStb(bytes, size, kind, image, reason);
}

std::string ErrnoText(int code) {
    return std::error_code(code, std::generic_category()).message();
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* reason) {
    // Non-blocking so that a FIFO path fails below instead of waiting for a
    // writer; regular files read the same either way.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        *reason = "cannot open: " + ErrnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        *reason = "cannot read: " + ErrnoText(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *reason = "not a regular file";
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (fileSize == 0) {
        *reason = "empty file";
        return false;
    }
    if (fileSize > kMaxFileSize) {
        *reason = "file too large (" + std::to_string(fileSize) + " bytes; the limit is " +
                  std::to_string(kMaxFileSize) + ")";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(fileSize));
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got = ::read(file.get(), bytes->data() + done, bytes->size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            *reason = "cannot read: " + ErrnoText(errno);
            return false;
        }
        if (got == 0) {
            break;  // the file shrank since fstat; decode what is there
        }
        done += static_cast<std::size_t>(got);
    }
    bytes->resize(done);
    if (done == 0) {
        *reason = "empty file";
        return false;
    }
    return true;
}

struct PngSink {
    std::vector<std::uint8_t>* out;
    bool failed;
};

// Called from C code: must not let an exception escape.
void AppendPngBytes(void* context, void* data, int size) {
    auto* sink = static_cast<PngSink*>(context);
    if (sink->failed || size <= 0) {
        return;
    }
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        sink->out->insert(sink->out->end(), bytes, bytes + size);
    } catch (...) {
        sink->failed = true;
    }
}

bool Encode(std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra, std::size_t pitch,
            std::vector<std::uint8_t>* png, std::string* reason) {
    if (png == nullptr) {
        *reason = "no output buffer";
        return false;
    }
    png->clear();
    if (width == 0 || height == 0) {
        *reason =
            "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    if (width > kMaxImageSide || height > kMaxImageSide) {
        *reason = "image too large to encode (" + std::to_string(width) + " x " +
                  std::to_string(height) + "; the limit is " + std::to_string(kMaxImageSide) +
                  " per side)";
        return false;
    }
    if (bgra == nullptr) {
        *reason = "no pixel data";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (pitch < rowBytes) {
        *reason = "pitch " + std::to_string(pitch) + " is shorter than a row of " +
                  std::to_string(rowBytes) + " bytes";
        return false;
    }
    // stb wants R, G, B, A.
    std::vector<std::uint8_t> rgba(rowBytes * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = bgra + static_cast<std::size_t>(y) * pitch;
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * rowBytes;
        for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    PngSink sink{png, false};
    const int ok = stbi_write_png_to_func(AppendPngBytes, &sink, static_cast<int>(width),
                                          static_cast<int>(height), 4, rgba.data(),
                                          static_cast<int>(rowBytes));
    if (!ok || sink.failed || png->empty()) {
        png->clear();
        *reason = "PNG encoding failed";
        return false;
    }
    return true;
}

}  // namespace

bool LoadImageFromMemory(const void* data, std::size_t size, Image* image, std::string* error) {
    if (image == nullptr) {
        if (error != nullptr) {
            *error = "no image to load into";
        }
        return false;
    }
    std::string reason;
    Image result;
    if (!Decode(data, size, &result, &reason)) {
        *image = Image();
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    *image = std::move(result);
    return true;
}

bool LoadImageFile(const std::string& path, Image* image, std::string* error) {
    if (image == nullptr) {
        if (error != nullptr) {
            *error = path + ": no image to load into";
        }
        return false;
    }
    *image = Image();
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!ReadWholeFile(path, &bytes, &reason) ||
        !LoadImageFromMemory(bytes.data(), bytes.size(), image, &reason)) {
        if (error != nullptr) {
            *error = path + ": " + reason;
        }
        return false;
    }
    return true;
}

bool EncodePng(std::uint32_t width, std::uint32_t height, const std::uint8_t* bgra,
               std::size_t pitch, std::vector<std::uint8_t>* png) {
    std::string ignored;
    return Encode(width, height, bgra, pitch, png, &ignored);
}

bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::uint8_t* bgra, std::size_t pitch, std::string* error) {
    std::vector<std::uint8_t> png;
    std::string reason;
    if (!Encode(width, height, bgra, pitch, &png, &reason)) {
        if (error != nullptr) {
            *error = path + ": " + reason;
        }
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr) {
            *error = path + ": cannot write: " + ErrnoText(errno);
        }
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A cut-off PNG left behind would look like a result.
        std::remove(path.c_str());
        if (error != nullptr) {
            *error = path + ": cannot write: " + ErrnoText(written ? errno : writeErrno);
        }
        return false;
    }
    return true;
}

}  // namespace quor::render
