// minizip file functions over a read-only, bounds-checked memory buffer.
#include "io/ZipMemoryIO.h"

#include <cstring>
#include <new>

namespace quor::io {
namespace {

// Per-open state: a copy of the caller's descriptor plus the read cursor, which the callbacks keep
// between 0 and archive.size inclusive.
struct MemoryStream {
    MemoryArchive archive;
    std::uint64_t position = 0;
};

// The path minizip passes through is really a MemoryArchive. A missing descriptor, a null pointer
// with a nonzero size, or any mode other than plain read is refused. A failed allocation also
// yields nullptr.
voidpf ZCALLBACK OpenMemory(voidpf, const void* path, int mode) {
    const auto* archive = static_cast<const MemoryArchive*>(path);
    if (archive == nullptr || (archive->data == nullptr && archive->size > 0) ||
        (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    return new (std::nothrow) MemoryStream{*archive, 0};
}

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* memory = static_cast<MemoryStream*>(stream);
    // This cannot underflow, because seeks never move position past size. For example, with size
    // 100 and position 95, a request for 16 gives count 5 and position 100, and a further read
    // returns 0.
    const std::uint64_t left = memory->archive.size - memory->position;
    const std::uint64_t count = size < left ? size : left;
    if (count > 0) {
        std::memcpy(buffer, memory->archive.data + memory->position, count);
        memory->position += count;
    }
    return static_cast<uLong>(count);
}

// Reports zero bytes written, so every write attempt fails.
uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
    return static_cast<MemoryStream*>(stream)->position;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* memory = static_cast<MemoryStream*>(stream);
    const std::uint64_t size = memory->archive.size;
    std::uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = memory->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = size;
            break;
        default:
            return -1;
    }
    // Offsets come from the archive itself, so a corrupt one may point
    // anywhere: only positions inside the buffer (or just at its end) exist.
    if (offset > size - base) {
        return -1;
    }
    memory->position = base + offset;
    return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf stream) {
    // Frees only the stream state; the caller's bytes are not touched.
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

// No error state is kept, so this always reports none.
int ZCALLBACK ErrorMemory(voidpf, voidpf) {
    return 0;
}

}  // namespace

void FillMemoryFileFunctions(zlib_filefunc64_def* functions) {
    functions->zopen64_file = OpenMemory;
    functions->zread_file = ReadMemory;
    functions->zwrite_file = WriteMemory;
    functions->ztell64_file = TellMemory;
    functions->zseek64_file = SeekMemory;
    functions->zclose_file = CloseMemory;
    functions->zerror_file = ErrorMemory;
    // The callbacks get all their state from the stream handle, so no opaque pointer is needed.
    functions->opaque = nullptr;
}

}  // namespace quor::io
