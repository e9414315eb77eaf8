// A small file reader and writer that moves raw byte blocks or lines of text.
// The scene and mesh loaders read their files through it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "Api.h"

namespace quor::io {

enum StreamType : std::int32_t {
    STREAM_READ = 0,
    STREAM_WRITE = 1,  // opening treats any non-zero type as write
};

// Text mode stores "\n" as "\r\n" on disk and reads "\r\n" back as "\n", so
// text files are the same on every platform the engine's data comes from.
enum StreamMode : std::int32_t {
    STREAM_BINARY = 0,
    STREAM_TEXT = 1,  // any non-zero mode is text
};

class QUOR_API Stream {
public:
    Stream(StreamType type, StreamMode mode);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Closes the file if it is still open.
    ~Stream();

    // Opens for reading (type 0) or for writing (any other type; creates the
    // file or empties an existing one). Other processes may open the file at
    // the same time. A stream that is already open is closed first. Returns
    // false, and stays closed, when the file cannot be opened or is a folder.
    bool Open(const std::string& path);

    // Closes the file if open. Returns false when data still buffered for
    // writing could not be written.
    bool Close();

    bool IsOpen() const { return open; }

    // Reads up to `size` bytes. Returns false on a write stream or a closed
    // one. At the end of the file the call still returns true and the rest of
    // the buffer is left as it was; getLastReadCount tells how much arrived.
    bool ReadChunk(void* buffer, unsigned int size);

    // Reads one line without its "\n" (in binary mode a "\r" before it stays).
    // At the end of the file the text is empty. Returns false on a write
    // stream or a closed one.
    bool ReadString(std::string* text);

    // Bytes (characters in text mode) that the latest read delivered.
    unsigned int getLastReadCount() const { return lastReadCount; }

    // True once a read has met the end of the file.
    bool AtEnd() const;

    // Writes `size` bytes. Returns false on a read stream, a closed one, or
    // when the file can take no more data.
    bool WriteChunk(const void* buffer, unsigned int size);

    // Writes exactly the string's characters: no terminator, no length and no
    // newline. Returns false as WriteChunk does.
    bool WriteString(const std::string* text);

    StreamType getType() const { return type; }
    StreamMode getMode() const { return mode; }

private:
    bool CanRead() const { return type == STREAM_READ && open; }
    bool CanWrite() const { return type == STREAM_WRITE && open; }
    bool IsText() const { return mode != STREAM_BINARY; }
    // Reads one character with "\r\n" folded to "\n"; false at the end.
    bool GetTextChar(char* c);

    StreamType type;
    StreamMode mode;
    std::fstream file;
    bool open = false;
    unsigned int lastReadCount = 0;
};

}  // namespace quor::io
