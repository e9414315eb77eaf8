// Zip packs on top of minizip: items are moved raw and inflated, checked and
// (de)crypted here, and extraction to disk is confined to the target folder.
#include "io/ZPakControl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "io/ZipCrypto.h"
#include "io/ZipMemoryIO.h"

namespace quor::io {

// ---------------------------------------------------------------- FileData

FileData::FileData(FileData&& other) noexcept
    : name(std::move(other.name)), data(other.data), size(other.size) {
    other.name.clear();
    other.data = nullptr;
    other.size = 0;
}

FileData& FileData::operator=(FileData&& other) noexcept {
    if (this != &other) {
        Release();
        name = std::move(other.name);
        data = other.data;
        size = other.size;
        other.name.clear();
        other.data = nullptr;
        other.size = 0;
    }
    return *this;
}

FileData::~FileData() {
    Release();
}

void FileData::Release() {
    delete[] data;
    data = nullptr;
    size = 0;
    name.clear();
}

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Output is produced and checksummed in slices this big, so the CRC runs over
// bytes that are still in the cache.
constexpr std::size_t kOutputSlice = 256 * 1024;

// Entries this big are written with zip64 headers: deflate may grow random
// data a little, and the 32-bit size fields must hold the result.
constexpr std::uint64_t kZip64Threshold = 0xF0000000u;

constexpr std::uint16_t kFlagEncrypted = 1;
constexpr std::uint16_t kFlagDataDescriptor = 8;
constexpr std::uint16_t kFlagStrongEncryption = 0x40;
constexpr std::uint32_t kDosDirectory = 0x10;
constexpr unsigned kHostUnix = 3;

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// `base` and `name` joined with '/' unless `base` already ends in a separator.
std::string Join(const std::string& base, const std::string& name) {
    if (!base.empty() && IsSeparator(base.back())) {
        return base + name;
    }
    return base + "/" + name;
}

// Splits an item name into path parts that stay inside the folder it is
// extracted into: '\' separates too, a drive prefix ("C:") and empty or "."
// parts are dropped, and a ".." part drops itself and everything before it.
std::vector<std::string> CleanName(const std::string& name) {
    std::size_t start = 0;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
        start = 2;
    }
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = start; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) {
            part.push_back(name[i]);
            continue;
        }
        if (part == "..") {
            parts.clear();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    return parts;
}

zip_fileinfo MakeZipInfo(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    zip_fileinfo info{};
    // DOS dates start in 1980; minizip would wrap anything earlier.
    const bool tooEarly = local.tm_year + 1900 < 1980;
    info.tmz_date.tm_sec = tooEarly ? 0 : static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = tooEarly ? 0 : static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = tooEarly ? 0 : static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = tooEarly ? 1 : static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = tooEarly ? 0 : static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = tooEarly ? 1980 : static_cast<uInt>(local.tm_year + 1900);
    return info;
}

// ------------------------------------------------------------------ writing

// The bytes of one entry to write, read from the start one or more times.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual std::time_t Time() const = 0;
    // Goes back to the first byte.
    virtual bool Rewind() = 0;
    // Up to `capacity` bytes; 0 at the end, -1 on a read error.
    virtual long long Read(unsigned char* buffer, std::size_t capacity) = 0;
};

class MemorySource : public EntrySource {
public:
    MemorySource(const char* data, unsigned int size)
        : bytes(reinterpret_cast<const unsigned char*>(data)), size(size) {}
    std::uint64_t Size() const override { return size; }
    std::time_t Time() const override { return std::time(nullptr); }
    bool Rewind() override {
        position = 0;
        return true;
    }
    long long Read(unsigned char* buffer, std::size_t capacity) override {
        const std::size_t count = std::min<std::size_t>(capacity, size - position);
        if (count > 0) {
            std::memcpy(buffer, bytes + position, count);
        }
        position += count;
        return static_cast<long long>(count);
    }

private:
    const unsigned char* bytes;
    std::size_t size;
    std::size_t position = 0;
};

class FileSource : public EntrySource {
public:
    ~FileSource() override {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    // Only regular files: a pipe or a device could block or never end.
    bool Open(const std::string& path) {
        file = std::fopen(path.c_str(), "rb");
        struct stat status {};
        if (file == nullptr || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
            return false;
        }
        size = static_cast<std::uint64_t>(status.st_size);
        modified = status.st_mtime;
        return true;
    }
    std::uint64_t Size() const override { return size; }
    std::time_t Time() const override { return modified; }
    bool Rewind() override { return std::fseek(file, 0, SEEK_SET) == 0; }
    long long Read(unsigned char* buffer, std::size_t capacity) override {
        const std::size_t count = std::fread(buffer, 1, capacity, file);
        if (count == 0 && std::ferror(file)) {
            return -1;
        }
        return static_cast<long long>(count);
    }

private:
    std::FILE* file = nullptr;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

bool SourceCrc(EntrySource& source, std::uint32_t* crc) {
    std::vector<unsigned char> buffer(kChunk);
    uLong value = crc32(0, nullptr, 0);
    for (;;) {
        const long long count = source.Read(buffer.data(), buffer.size());
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            break;
        }
        value = crc32(value, buffer.data(), static_cast<uInt>(count));
    }
    *crc = static_cast<std::uint32_t>(value);
    return source.Rewind();
}

// Deflates the source and hands the result to minizip in raw mode, encrypted
// when there is a password: minizip's own encryption is unusable in Debian's
// build, and raw mode lets both paths share one writer.
bool WriteEntry(zipFile archive, const std::string& name, const std::string& password,
                EntrySource& source) {
    const bool encrypt = !password.empty();
    std::uint32_t expectedCrc = 0;
    // The encryption header carries the CRC, so an encrypted entry reads its
    // source twice.
    if (encrypt && !SourceCrc(source, &expectedCrc)) {
        return false;
    }
    const zip_fileinfo info = MakeZipInfo(source.Time());
    const int zip64 = source.Size() >= kZip64Threshold ? 1 : 0;
    if (zipOpenNewFileInZip4_64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, 8,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, encrypt ? kFlagEncrypted : 0,
                                zip64) != ZIP_OK) {
        return false;
    }

    std::optional<ZipCrypto> crypto;
    bool ok = true;
    if (encrypt) {
        crypto.emplace(password);
        unsigned char header[ZipCrypto::kHeaderSize];
        crypto->MakeHeader(header, expectedCrc);
        ok = zipWriteInFileInZip(archive, header, sizeof header) == ZIP_OK;
    }

    z_stream stream{};
    ok = ok && deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                            Z_DEFAULT_STRATEGY) == Z_OK;
    const bool deflating = ok;
    std::vector<unsigned char> input(kChunk);
    std::vector<unsigned char> output(kChunk);
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t total = 0;
    bool finished = !ok;
    while (!finished) {
        const long long count = source.Read(input.data(), input.size());
        if (count < 0) {
            ok = false;
            break;
        }
        crc = crc32(crc, input.data(), static_cast<uInt>(count));
        total += static_cast<std::uint64_t>(count);
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(count);
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            result = deflate(&stream, flush);
            const std::size_t produced = output.size() - stream.avail_out;
            if (crypto) {
                crypto->Encrypt(output.data(), produced);
            }
            if (produced > 0 && zipWriteInFileInZip(archive, output.data(),
                                                    static_cast<unsigned>(produced)) != ZIP_OK) {
                ok = false;
            }
        } while (ok && stream.avail_out == 0 && result != Z_STREAM_END);
        finished = !ok || result == Z_STREAM_END;
    }
    if (deflating) {
        deflateEnd(&stream);
    }
    // The entry is closed even after a failure, so that later entries and the
    // directory can still be written; its unfinished deflate stream makes
    // readers reject it.
    ok = zipCloseFileInZipRaw64(archive, total, crc) == ZIP_OK && ok;
    // A source that changed between the two passes left a header readers
    // would take for a wrong password.
    return ok && (!encrypt || crc == expectedCrc);
}

// ------------------------------------------------------------------ reading

bool IsSymbolicLink(const unz_file_info64& info) {
    constexpr uLong kTypeMask = 0170000;
    constexpr uLong kTypeLink = 0120000;
    return (info.version >> 8) == kHostUnix && ((info.external_fa >> 16) & kTypeMask) == kTypeLink;
}

bool IsFolderName(const std::string& name) {
    return !name.empty() && IsSeparator(name.back());
}

// Reads minizip's current item raw, decrypts and inflates it, and checks the
// result against the declared size and CRC, so a damaged, hostile or
// wrongly decrypted item never passes for a good one.
class ItemReader {
public:
    explicit ItemReader(unzFile archive) : archive(archive) {}
    ItemReader(const ItemReader&) = delete;
    ItemReader& operator=(const ItemReader&) = delete;
    ~ItemReader() {
        if (inflating) {
            inflateEnd(&stream);
        }
        if (opened) {
            unzCloseCurrentFile(archive);
        }
    }

    bool Open(const unz_file_info64& item, const std::string& password) {
        info = item;
        const bool encrypted = (info.flag & kFlagEncrypted) != 0;
        if (info.uncompressed_size > ZPakControl::kMaxItemSize ||
            (info.flag & kFlagStrongEncryption) != 0 || (encrypted && password.empty()) ||
            (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
            return false;
        }
        int method = 0;
        int level = 0;
        if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) {
            return false;
        }
        opened = true;
        compressedLeft = info.compressed_size;
        if (encrypted) {
            unsigned char header[ZipCrypto::kHeaderSize];
            if (compressedLeft < sizeof header || !ReadRaw(header, sizeof header)) {
                return false;
            }
            // With a data descriptor the CRC was not known when the header
            // was made, and the check byte comes from the modification time.
            const unsigned char check = (info.flag & kFlagDataDescriptor) != 0
                                            ? static_cast<unsigned char>(info.dosDate >> 8)
                                            : static_cast<unsigned char>(info.crc >> 24);
            crypto.emplace(password);
            if (!crypto->ReadHeader(header, check)) {
                return false;
            }
        }
        if (info.compression_method == 0) {
            return compressedLeft == info.uncompressed_size;
        }
        inflating = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        return inflating;
    }

    // Fills up to `capacity` bytes of `out`. Returns the count, 0 once the
    // item has ended and checked out, -1 on any fault.
    long long Read(unsigned char* out, std::size_t capacity) {
        if (failed) {
            return -1;
        }
        std::size_t produced = 0;
        while (produced < capacity && !ended) {
            if (available == 0 && compressedLeft > 0 && !Refill()) {
                return Fail();
            }
            const std::size_t room =
                std::min<std::size_t>(capacity - produced, std::numeric_limits<uInt>::max());
            if (!inflating) {
                if (available == 0) {
                    ended = true;
                    break;
                }
                const std::size_t count = std::min(room, available);
                std::memcpy(out + produced, next, count);
                next += count;
                available -= count;
                produced += count;
                continue;
            }
            stream.next_in = next;
            stream.avail_in = static_cast<uInt>(available);
            stream.next_out = out + produced;
            stream.avail_out = static_cast<uInt>(room);
            const int result = inflate(&stream, Z_NO_FLUSH);
            produced += room - stream.avail_out;
            next = stream.next_in;
            available = stream.avail_in;
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                return Fail();
            } else if (stream.avail_out > 0 && available == 0 && compressedLeft == 0) {
                return Fail();  // the deflate stream stops short
            }
        }
        total += produced;
        if (total > info.uncompressed_size) {
            return Fail();
        }
        crc = crc32(crc, out, static_cast<uInt>(produced));
        if (ended && !checked) {
            checked = true;
            if (total != info.uncompressed_size || crc != info.crc) {
                return Fail();
            }
        }
        return static_cast<long long>(produced);
    }

private:
    long long Fail() {
        failed = true;
        return -1;
    }

    // Exactly `count` raw bytes of the item, or false.
    bool ReadRaw(unsigned char* buffer, std::size_t count) {
        while (count > 0) {
            const int got = unzReadCurrentFile(archive, buffer, static_cast<unsigned>(count));
            if (got <= 0) {
                return false;
            }
            buffer += got;
            count -= static_cast<std::size_t>(got);
            compressedLeft -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

    bool Refill() {
        const std::size_t count = std::min<std::uint64_t>(compressedLeft, input.size());
        if (!ReadRaw(input.data(), count)) {
            return false;
        }
        if (crypto) {
            crypto->Decrypt(input.data(), count);
        }
        next = input.data();
        available = count;
        return true;
    }

    unzFile archive;
    unz_file_info64 info{};
    std::optional<ZipCrypto> crypto;
    z_stream stream{};
    std::vector<unsigned char> input = std::vector<unsigned char>(kChunk);
    unsigned char* next = nullptr;
    std::size_t available = 0;
    std::uint64_t compressedLeft = 0;
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    bool opened = false;
    bool inflating = false;
    bool ended = false;
    bool checked = false;
    bool failed = false;
};

// ------------------------------------------------------------- extraction

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~FileDescriptor() { Close(); }
    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    bool Close() {
        const int old = std::exchange(fd, -1);
        return old < 0 || ::close(old) == 0;
    }

private:
    int fd;
};

// Opens `target` (created when missing; "" is the current folder) and then,
// creating them as needed, the first `count` of `parts` below it. A symbolic
// link met below the target is refused, wherever it points.
FileDescriptor OpenFolderBelow(const std::string& target, const std::vector<std::string>& parts,
                               std::size_t count) {
    const std::string base = target.empty() ? "." : target;
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    FileDescriptor folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < count && folder.valid(); ++i) {
        ::mkdirat(folder.get(), parts[i].c_str(), 0777);
        folder = FileDescriptor(::openat(folder.get(), parts[i].c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes the item into `fileName` inside `folder`. The bytes go to a fresh
// temporary file that replaces `fileName` only once the whole item has
// checked out, so a failure leaves no partial file behind, and an existing
// link under that name is replaced rather than followed.
bool WriteItemFile(ItemReader& item, int folder, const std::string& fileName) {
    std::random_device random;
    std::string temporary;
    FileDescriptor file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".quor-unzip-%08x", static_cast<unsigned>(random()));
        temporary = suffix;
        file = FileDescriptor(::openat(folder, temporary.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file.valid() && errno != EEXIST) {
            return false;
        }
    }
    if (!file.valid()) {
        return false;
    }
    std::vector<unsigned char> buffer(kOutputSlice);
    bool ok = true;
    for (;;) {
        const long long count = item.Read(buffer.data(), buffer.size());
        if (count <= 0) {
            ok = count == 0;
            break;
        }
        if (!WriteAll(file.get(), buffer.data(), static_cast<std::size_t>(count))) {
            ok = false;
            break;
        }
    }
    ok = file.Close() && ok;
    ok = ok && ::renameat(folder, temporary.c_str(), folder, fileName.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    return ok;
}

constexpr std::size_t kEndRecordSize = 22;
// The end record sits in this many bytes at the end: its own size plus the
// longest comment.
constexpr std::size_t kTailSize = kEndRecordSize + 0xFFFF;

enum class EndRecord { kBad, kEmpty, kItems };

// Checks the end record before minizip opens the archive. `tail` holds the
// last bytes of an archive of `archiveSize` bytes. Like minizip, the
// signature nearest the end is taken; unlike minizip, the record must be
// whole: minizip reads missing bytes as zeros, so an archive cut inside its
// end record would pass for an empty one. An archive that is nothing but its
// end record is told apart, as minizip cannot open one (it writes one when a
// writer is closed empty, but never looks for the record at the first byte).
EndRecord CheckEndRecord(const unsigned char* tail, std::size_t size, std::uint64_t archiveSize) {
    for (std::size_t at = size < 4 ? 0 : size - 3; at-- > 0;) {
        if (std::memcmp(tail + at, "PK\5\6", 4) != 0) {
            continue;
        }
        if (at + kEndRecordSize > size) {
            return EndRecord::kBad;
        }
        const bool noItems =
            std::all_of(tail + at + 4, tail + at + 20, [](unsigned char b) { return b == 0; });
        return noItems && archiveSize - size + at == 0 ? EndRecord::kEmpty : EndRecord::kItems;
    }
    return EndRecord::kBad;
}

EndRecord CheckEndRecordOfFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return EndRecord::kBad;
    }
    std::vector<unsigned char> tail;
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0 && (size = ftello(file)) >= 0) {
        tail.resize(std::min<std::uint64_t>(static_cast<std::uint64_t>(size), kTailSize));
        const off_t start = size - static_cast<off_t>(tail.size());
        if (fseeko(file, start, SEEK_SET) != 0 ||
            std::fread(tail.data(), 1, tail.size(), file) != tail.size()) {
            size = -1;
        }
    }
    std::fclose(file);
    return size < 0 ? EndRecord::kBad
                    : CheckEndRecord(tail.data(), tail.size(), static_cast<std::uint64_t>(size));
}

}  // namespace

// --------------------------------------------------------------- ZPakControl

struct ZPakControl::Reader {
    struct Item {
        std::string name;
        unz64_file_pos position;
    };

    ~Reader() {
        if (archive != nullptr) {
            unzClose(archive);
        }
    }

    // Lists the items once, so lookups need not walk the central directory.
    bool Index() {
        unz_global_info64 global{};
        if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
            return false;
        }
        if (global.number_entry == 0) {
            return true;  // the first item would be the end record itself
        }
        int result = unzGoToFirstFile(archive);
        while (result == UNZ_OK) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
                UNZ_OK) {
                return false;
            }
            std::vector<char> name(info.size_filename + 1);
            Item item{};
            if (unzGetCurrentFileInfo64(archive, nullptr, name.data(), name.size(), nullptr, 0,
                                        nullptr, 0) != UNZ_OK ||
                unzGetFilePos64(archive, &item.position) != UNZ_OK) {
                return false;
            }
            // Names are C strings to the library: whatever follows a zero
            // byte is not part of the name.
            item.name.assign(name.data());
            lookup.emplace(LowerAscii(item.name), items.size());
            items.push_back(std::move(item));
            result = unzGoToNextFile(archive);
        }
        return result == UNZ_END_OF_LIST_OF_FILE;
    }

    // Makes item `index` minizip's current item and reads its record.
    bool Select(std::size_t index, unz_file_info64* info) {
        return unzGoToFilePos64(archive, &items[index].position) == UNZ_OK &&
               unzGetCurrentFileInfo64(archive, info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    }

    // The first item whose name matches, letter case ignored, or -1.
    long long Find(const std::string& name) const {
        const auto found = lookup.find(LowerAscii(name));
        return found == lookup.end() ? -1 : static_cast<long long>(found->second);
    }

    unzFile archive = nullptr;  // null for an archive without items
    std::vector<Item> items;
    std::unordered_map<std::string, std::size_t> lookup;
};

ZPakControl::ZPakControl() = default;

ZPakControl::~ZPakControl() {
    CloseZipFile();
}

bool ZPakControl::IsOpen() const {
    return writer != nullptr || reader != nullptr;
}

bool ZPakControl::CloseZipFile() {
    bool ok = true;
    if (writer != nullptr) {
        // minizip frees the handle whether or not finalising worked, so it is
        // forgotten either way.
        ok = zipClose(writer, nullptr) == ZIP_OK;
        writer = nullptr;
    }
    if (reader != nullptr) {
        // An empty archive has no minizip handle.
        if (reader->archive != nullptr) {
            ok = unzClose(std::exchange(reader->archive, nullptr)) == UNZ_OK;
        }
        reader.reset();
    }
    password.clear();
    return ok;
}

bool ZPakControl::CreateZipFile(const std::string& path, const std::string& newPassword) {
    if (!CloseZipFile() || path.empty()) {
        return false;
    }
    writer = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (writer == nullptr) {
        return false;
    }
    password = newPassword;
    return true;
}

bool ZPakControl::OpenZipFile(const std::string& path, const std::string& newPassword) {
    if (!CloseZipFile() || path.empty()) {
        return false;
    }
    const EndRecord end = CheckEndRecordOfFile(path);
    auto opened = std::make_unique<Reader>();
    if (end == EndRecord::kItems) {
        opened->archive = unzOpen64(path.c_str());
    }
    if (end == EndRecord::kBad ||
        (end == EndRecord::kItems && (opened->archive == nullptr || !opened->Index()))) {
        return false;
    }
    reader = std::move(opened);
    password = newPassword;
    return true;
}

bool ZPakControl::OpenZipFileFromMemory(const char* data, unsigned int size,
                                        const std::string& newPassword) {
    if (!CloseZipFile() || data == nullptr) {
        return false;
    }
    const MemoryArchive memory{reinterpret_cast<const unsigned char*>(data), size};
    const std::size_t tailSize = std::min<std::size_t>(size, kTailSize);
    const EndRecord end = CheckEndRecord(memory.data + size - tailSize, tailSize, size);
    auto opened = std::make_unique<Reader>();
    if (end == EndRecord::kItems) {
        zlib_filefunc64_def functions{};
        FillMemoryFileFunctions(&functions);
        opened->archive = unzOpen2_64(&memory, &functions);
    }
    if (end == EndRecord::kBad ||
        (end == EndRecord::kItems && (opened->archive == nullptr || !opened->Index()))) {
        return false;
    }
    reader = std::move(opened);
    password = newPassword;
    return true;
}

bool ZPakControl::AddFile(const std::string& nameInArchive, const std::string& sourcePath) {
    if (writer == nullptr || nameInArchive.empty()) {
        return false;
    }
    FileSource source;
    return source.Open(sourcePath) && WriteEntry(writer, nameInArchive, password, source);
}

bool ZPakControl::AddFileFromMemory(const std::string& nameInArchive, const char* data,
                                    unsigned int size) {
    if (writer == nullptr || nameInArchive.empty() || (data == nullptr && size > 0)) {
        return false;
    }
    MemorySource source(data, size);
    return WriteEntry(writer, nameInArchive, password, source);
}

bool ZPakControl::AddFolderEntry(const std::string& folderInArchive) {
    std::string name = folderInArchive;
    while (!name.empty() && IsSeparator(name.back())) {
        name.pop_back();
    }
    if (writer == nullptr || name.empty()) {
        return false;
    }
    name += '/';
    zip_fileinfo info = MakeZipInfo(std::time(nullptr));
    info.external_fa = kDosDirectory;
    return zipOpenNewFileInZip64(writer, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                                 0) == ZIP_OK &&
           zipCloseFileInZip(writer) == ZIP_OK;
}

bool ZPakControl::AddFolder(const std::string& folderPath, const std::string& folderInArchive) {
    if (writer == nullptr || folderPath.empty() || folderInArchive.empty()) {
        return false;
    }
    struct Found {
        std::string name;
        bool folder;
    };
    std::vector<Found> found;
    std::error_code error;
    std::filesystem::directory_iterator entry(folderPath, error);
    if (error) {
        return false;
    }
    bool ok = true;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) {
            ok = false;
            break;
        }
        const std::string name = entry->path().filename().string();
        if (name.empty() || name[0] == '.' || name[0] == '$') {
            continue;
        }
        // A linked folder is not followed: a link to a parent would never end.
        // Pipes and devices are not files to pack.
        std::error_code ignored;
        const bool folder = entry->is_directory(ignored);
        if (folder && entry->is_symlink(ignored)) {
            continue;
        }
        if (folder || entry->is_regular_file(ignored)) {
            found.push_back({name, folder});
        }
    }
    // A stable order makes the same folder give the same archive.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });

    int files = 0;
    for (const Found& item : found) {
        const std::string source = Join(folderPath, item.name);
        const std::string inArchive = Join(folderInArchive, item.name);
        if (item.folder) {
            ok = AddFolder(source, inArchive) && ok;
        } else {
            ok = AddFile(inArchive, source) && ok;
            ++files;
        }
    }
    if (files == 0) {
        ok = AddFolderEntry(folderInArchive) && ok;
    }
    return ok;
}

FileData* ZPakControl::UnzipToMemory(const std::string& name) {
    if (reader == nullptr) {
        return nullptr;
    }
    const long long index = reader->Find(name);
    unz_file_info64 info{};
    if (index < 0 || !reader->Select(static_cast<std::size_t>(index), &info)) {
        return nullptr;
    }
    ItemReader item(reader->archive);
    if (!item.Open(info, password)) {
        return nullptr;
    }
    // Open has capped the size, so the allocation is bounded; it may still
    // fail on a small machine, and that is a clean failure too.
    const std::size_t size = static_cast<std::size_t>(info.uncompressed_size);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
    if (bytes == nullptr) {
        return nullptr;
    }
    auto* out = reinterpret_cast<unsigned char*>(bytes.get());
    std::size_t filled = 0;
    while (filled < size) {
        const long long count = item.Read(out + filled, std::min(kOutputSlice, size - filled));
        if (count <= 0) {
            return nullptr;
        }
        filled += static_cast<std::size_t>(count);
    }
    // One more read must find the end: it runs the size and CRC check, and
    // fails if the item holds more than it declared.
    unsigned char extra = 0;
    if (item.Read(&extra, 1) != 0) {
        return nullptr;
    }
    auto* result = new (std::nothrow) FileData;
    if (result == nullptr) {
        return nullptr;
    }
    result->name = name;
    result->data = bytes.release();
    result->size = static_cast<std::uint32_t>(size);
    return result;
}

bool ZPakControl::UnzipFile(const std::string& name, const std::string& targetFolder) {
    if (reader == nullptr) {
        return false;
    }
    const long long index = reader->Find(name);
    unz_file_info64 info{};
    if (index < 0 || !reader->Select(static_cast<std::size_t>(index), &info)) {
        return false;
    }
    const std::string& stored = reader->items[static_cast<std::size_t>(index)].name;
    const std::vector<std::string> parts = CleanName(stored);
    // A folder item has no file to write, and links are never created.
    if (IsFolderName(stored) || parts.empty() || IsSymbolicLink(info)) {
        return false;
    }
    ItemReader item(reader->archive);
    if (!item.Open(info, password)) {
        return false;
    }
    const FileDescriptor folder = OpenFolderBelow(targetFolder, parts, 0);
    return folder.valid() && WriteItemFile(item, folder.get(), parts.back());
}

bool ZPakControl::UnzipAll(const std::string& targetFolder) {
    // The target exists afterwards even for an archive without items.
    if (reader == nullptr || !OpenFolderBelow(targetFolder, {}, 0).valid()) {
        return false;
    }
    for (std::size_t index = 0; index < reader->items.size(); ++index) {
        unz_file_info64 info{};
        if (!reader->Select(index, &info)) {
            return false;
        }
        if (IsSymbolicLink(info)) {
            continue;
        }
        const std::string& stored = reader->items[index].name;
        const std::vector<std::string> parts = CleanName(stored);
        if (IsFolderName(stored)) {
            // A folder that cleans away to nothing is the target itself.
            if (!parts.empty() && !OpenFolderBelow(targetFolder, parts, parts.size()).valid()) {
                return false;
            }
            continue;
        }
        if (parts.empty()) {
            return false;
        }
        ItemReader item(reader->archive);
        if (!item.Open(info, password)) {
            return false;
        }
        const FileDescriptor folder = OpenFolderBelow(targetFolder, parts, parts.size() - 1);
        if (!folder.valid() || !WriteItemFile(item, folder.get(), parts.back())) {
            return false;
        }
    }
    return true;
}

}  // namespace quor::io
