// Lets minizip read an archive that sits in a caller's memory buffer.
#pragma once

#include <cstdint>

#include <minizip/ioapi.h>

namespace quor::io {

// What to pass as the "path" to unzOpen2_64 together with the functions of
// FillMemoryFileFunctions. It is copied at open time; the bytes it points to
// are not, and must outlive the archive handle.
struct MemoryArchive {
    const unsigned char* data = nullptr;
    std::uint64_t size = 0;
};

// Read-only functions over a MemoryArchive: reads and seeks stay inside the
// buffer, writes fail.
void FillMemoryFileFunctions(zlib_filefunc64_def* functions);

}  // namespace quor::io
