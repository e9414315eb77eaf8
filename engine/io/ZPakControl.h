// Zip resource packs: the engine's single pack handle, which reads items from
// one archive (a file or a memory buffer) or writes a new one, and the record
// an item is read into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Api.h"

namespace quor::io {

// One item read into memory. The record owns its bytes, so it cannot be
// copied (a copy would free them twice); moving hands them over.
class QUOR_API FileData {
public:
    FileData() = default;
    FileData(const FileData&) = delete;
    FileData& operator=(const FileData&) = delete;
    FileData(FileData&& other) noexcept;
    FileData& operator=(FileData&& other) noexcept;
    ~FileData();

    // Frees the bytes and empties the record.
    void Release();

    std::string name;      // the name the item was asked for
    char* data = nullptr;  // size bytes, allocated with new[]
    std::uint32_t size = 0;
};

// Holds at most one archive, opened either for reading or for writing. Every
// create or open closes the previous archive first; if finalising a previous
// writer fails, the create or open fails too, and nothing is open. Nothing
// here shows a message: failures are false or null.
//
// Extraction never writes outside the target folder: item names are cleaned
// ('\' separates too; drive prefixes, leading separators and ".." with all
// before it are dropped), symbolic links already below the target are not
// followed, and a file appears under its name only once it is complete and
// its size and CRC have checked out.
class QUOR_API ZPakControl {
public:
    // Items declaring more bytes than this are not read or extracted:
    // UnzipToMemory allocates the declared size, and no resource is this big.
    static constexpr std::uint64_t kMaxItemSize = std::uint64_t{1} << 30;

    ZPakControl();
    ZPakControl(const ZPakControl&) = delete;
    ZPakControl& operator=(const ZPakControl&) = delete;
    // Closes (and so finalises) an archive that is still open.
    ~ZPakControl();

    // Creates a new archive at `path` for writing; every item added is
    // encrypted with `password` unless it is empty.
    bool CreateZipFile(const std::string& path, const std::string& password);
    // Opens the archive at `path` for reading; `password` is used for the
    // items that are encrypted.
    bool OpenZipFile(const std::string& path, const std::string& password);
    // Opens an archive held in memory. The buffer is not copied: it must stay
    // valid until the archive is closed.
    bool OpenZipFileFromMemory(const char* data, unsigned int size, const std::string& password);

    // True when nothing is open; otherwise closes the archive (finalising a
    // writer) and returns whether that went well. The archive is closed
    // either way.
    bool CloseZipFile();
    bool IsOpen() const;

    // Writer only: adds a file from disk, or `size` bytes from memory, under
    // `nameInArchive` exactly as given.
    bool AddFile(const std::string& nameInArchive, const std::string& sourcePath);
    bool AddFileFromMemory(const std::string& nameInArchive, const char* data, unsigned int size);
    // Writer only: adds the files of `folderPath` and its subfolders under
    // `folderInArchive`, skipping names that start with '.' or '$' and
    // symbolic links to folders. A folder without files gets an empty folder
    // entry. True when everything found was added.
    bool AddFolder(const std::string& folderPath, const std::string& folderInArchive);

    // Reader only: the whole content of the item called `name` (letter case
    // ignored), or null. The caller owns the record and deletes it.
    FileData* UnzipToMemory(const std::string& name);
    // Reader only: writes the item called `name` (letter case ignored) into
    // `targetFolder` ("" is the current folder; created when missing) under
    // its file name alone, without the item's folders. Folder and symbolic
    // link items are refused.
    bool UnzipFile(const std::string& name, const std::string& targetFolder);
    // Reader only: extracts every item in archive order under its cleaned
    // name into `targetFolder` ("" is the current folder; created when
    // missing); stops at the first failure. Symbolic link items are skipped:
    // no link is ever created.
    bool UnzipAll(const std::string& targetFolder);

private:
    struct Reader;

    // Adds an empty folder entry for `folderInArchive`.
    bool AddFolderEntry(const std::string& folderInArchive);

    void* writer = nullptr;  // minizip's zipFile
    std::unique_ptr<Reader> reader;
    std::string password;
};

}  // namespace quor::io
