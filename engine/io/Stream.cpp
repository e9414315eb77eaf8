/*
 * Wraps an std::fstream that is always opened in binary, and does its own newline translation in
 * text mode. Open must succeed before any read or write. Reads are refused on write streams and
 * writes on read streams. Each read records in lastReadCount how much it delivered. Close flushes
 * pending writes and reports a failed flush or close.
 */
#include "io/Stream.h"

#include <filesystem>
#include <system_error>

namespace quor::io {

Stream::Stream(StreamType type, StreamMode mode) : type(type), mode(mode) {}

Stream::~Stream() {
    Close();
}

bool Stream::Open(const std::string& path) {
    // Reopening an open stream first flushes and closes the old file.
    Close();
    // Reading a folder "opens" on Linux and then fails on every read: refuse
    // it here, the way a missing file is refused.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return false;
    }
    // Newlines are translated by this class, not by the library, so the file
    // is always opened in binary.
    std::ios::openmode openMode = std::ios::binary;
    openMode |= type == STREAM_READ ? std::ios::in : std::ios::out | std::ios::trunc;
    file.clear();
    file.open(path, openMode);
    open = file.is_open();
    lastReadCount = 0;
    return open;
}

bool Stream::Close() {
    if (!open) {
        return true;
    }
    bool written = true;
    if (type != STREAM_READ) {
        written = static_cast<bool>(file.flush());
    }
    file.close();
    // close sets failbit when the file could not be closed.
    written = written && !file.fail();
    file.clear();
    open = false;
    return written;
}

bool Stream::AtEnd() const {
    // eof is only set once a read has run past the last byte, not on reaching it.
    return open && file.eof();
}

// A lone '\r' is kept as it is, so "\r\r\n" yields '\r' and then '\n'.
bool Stream::GetTextChar(char* c) {
    const int first = file.get();
    if (first == std::char_traits<char>::eof()) {
        return false;
    }
    if (first == '\r' && file.peek() == '\n') {
        file.get();
        *c = '\n';
        return true;
    }
    *c = static_cast<char>(first);
    return true;
}

bool Stream::ReadChunk(void* buffer, unsigned int size) {
    if (!CanRead() || (buffer == nullptr && size > 0)) {
        return false;
    }
    char* bytes = static_cast<char*>(buffer);
    lastReadCount = 0;
    if (!IsText()) {
        file.read(bytes, size);
        // At the end of the file gcount is short, and the bytes of the buffer past it keep their
        // old values.
        lastReadCount = static_cast<unsigned int>(file.gcount());
        return true;
    }
    char c;
    // The count is of folded characters, not bytes: "a\r\nb" read with size 3 delivers "a\nb",
    // count 3, after consuming 4 bytes.
    while (lastReadCount < size && GetTextChar(&c)) {
        bytes[lastReadCount++] = c;
    }
    return true;
}

bool Stream::ReadString(std::string* text) {
    if (!CanRead() || text == nullptr) {
        return false;
    }
    text->clear();
    lastReadCount = 0;
    if (!IsText()) {
        std::getline(file, *text);
        // gcount includes the '\n' that getline extracted and dropped.
        lastReadCount = static_cast<unsigned int>(file.gcount());
        return true;
    }
    char c;
    while (GetTextChar(&c)) {
        // The newline is counted but not stored: "ab\r\n" gives "ab" with a count of 3.
        ++lastReadCount;
        if (c == '\n') {
            break;
        }
        text->push_back(c);
    }
    return true;
}

bool Stream::WriteChunk(const void* buffer, unsigned int size) {
    if (!CanWrite() || (buffer == nullptr && size > 0)) {
        return false;
    }
    const char* bytes = static_cast<const char*>(buffer);
    if (!IsText()) {
        file.write(bytes, size);
        return !file.fail();
    }
    // Write runs between newlines in one piece, each "\n" as "\r\n".
    unsigned int runStart = 0;
    // For "a\nb" this writes "a", then "\r\n", then "b" from the run starting at 2.
    for (unsigned int i = 0; i < size; ++i) {
        if (bytes[i] == '\n') {
            file.write(bytes + runStart, i - runStart);
            file.write("\r\n", 2);
            runStart = i + 1;
        }
    }
    // The final run may be empty when the data ends with '\n'.
    file.write(bytes + runStart, size - runStart);
    return !file.fail();
}

bool Stream::WriteString(const std::string* text) {
    if (!CanWrite() || text == nullptr) {
        return false;
    }
    return WriteChunk(text->data(), static_cast<unsigned int>(text->size()));
}

}  // namespace quor::io
