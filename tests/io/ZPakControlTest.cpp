// Zip packs: round trips, the zip and unzip commands, state rules, hostile
// and damaged archives.
#include "io/ZPakControl.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace quor::io {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// ---- helpers

std::string RandomBytes(std::size_t size, unsigned seed) {
    // With a fixed seed, the same size and seed always give the same bytes, so a test can rebuild
    // the content it expects instead of storing it. Each 32-bit draw keeps only its low byte.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// Repeats one sentence and cuts the result to exactly `size` bytes. This gives highly compressible
// content, the counterpart of RandomBytes.
std::string Text(std::size_t size) {
    std::string text;
    while (text.size() < size) {
        text += "The quick brown fox jumps over the lazy dog. ";
    }
    text.resize(size);
    return text;
}

// The item's content, or "<missing>" when it cannot be read.
std::string Read(ZPakControl& pak, const std::string& name) {
    // The unique_ptr takes ownership of the returned FileData, so it is freed whichever way the
    // function returns.
    std::unique_ptr<FileData> data(pak.UnzipToMemory(name));
    if (data == nullptr) {
        return "<missing>";
    }
    return std::string(data->data, data->size);
}

int ExitCode(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    // std::system returns a wait status. A command ended by a signal yields -1, which can never
    // match a real exit code from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard output of a command (its exit status is not needed by the callers).
std::string Output(const std::string& command) {
    std::string out;
    // Standard error is dropped, and a failed popen gives an empty string.
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, count);
    }
    pclose(pipe);
    return out;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::size_t start = 0;
    // Splits at '\n'. A trailing newline adds no empty entry because the loop stops once `start`
    // reaches the end: "a\nb\n" gives {"a", "b"}. An empty line in the middle does give "", and
    // repeated lines merge, since the result is a set.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.insert(text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Every path below `root`, relative to it; links are listed, not followed.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> paths;
    // recursive_directory_iterator does not descend into folder links by default, and each link
    // gets an "@" suffix so that a test can tell it apart from a real file or folder.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(fs::relative(entry.path(), root).string() + (entry.is_symlink() ? "@" : ""));
    }
    return paths;
}

std::uint32_t Crc32(const std::string& bytes) {
    // The bitwise CRC-32 that zip stores for each item: the register starts with all bits set,
    // each bit is shifted through the reversed polynomial, and the result is complemented.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

// Little-endian, the byte order of every zip field; bits above the low 16 are dropped.
void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Overwrites 4 bytes at `at` in place, little-endian; `at` must leave at least 4 bytes before the
// end.
void Set32(std::string& bytes, std::size_t at, std::uint32_t value) {
    std::string field;
    Put32(field, value);
    bytes.replace(at, 4, field);
}

// An archive of stored (uncompressed) items, written byte by byte so that
// names and attributes can be anything a hostile tool would write.
struct RawItem {
    std::string name;
    std::string data;
    bool unixLink = false;  // marked as a Unix symbolic link to `data`
};

// Writes one local header, name and raw data for each item, and builds the matching central
// directory record at the same time. The end record follows the directory. Method 0 (stored) means
// the compressed and uncompressed sizes are both the data length. The names go in unchanged, which
// is what lets the tests feed in dot-dot, absolute and backslash names.
std::string BuildStoredZip(const std::vector<RawItem>& items) {
    std::string local;
    std::string central;
    for (const RawItem& item : items) {
        // The offset of this item's local header, which its central record points back to.
        const std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        const std::uint32_t crc = Crc32(item.data);
        const auto size = static_cast<std::uint32_t>(item.data.size());
        Put32(local, 0x04034b50);
        Put16(local, 10);  // version needed
        Put16(local, 0);   // flags
        Put16(local, 0);   // stored
        Put32(local, 0);   // time and date
        Put32(local, crc);
        Put32(local, size);
        Put32(local, size);
        Put16(local, static_cast<std::uint32_t>(item.name.size()));
        Put16(local, 0);
        local += item.name + item.data;

        Put32(central, 0x02014b50);
        // An upper byte of 3 in "version made by" marks a Unix host. Readers need that mark to
        // treat the high half of the external attributes as a Unix file mode.
        Put16(central, item.unixLink ? (3 << 8) | 20 : 20);  // made by
        Put16(central, 10);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, size);
        Put16(central, static_cast<std::uint32_t>(item.name.size()));
        Put16(central, 0);  // extra
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        // Octal 0120777 is the symbolic-link file type with all permissions, shifted into the high
        // 16 bits; the item's data is then the link target.
        Put32(central, item.unixLink ? 0120777u << 16 : 0);
        Put32(central, offset);
        central += item.name;
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<std::uint32_t>(items.size()));
    Put16(end, static_cast<std::uint32_t>(items.size()));
    Put32(end, static_cast<std::uint32_t>(central.size()));
    // The directory starts right after the last local entry, so its offset is local.size(). With a
    // zero-length comment the end record is the final 22 bytes.
    Put32(end, static_cast<std::uint32_t>(local.size()));
    Put16(end, 0);
    return local + central + end;
}

// Offsets of the size fields of the first item of an archive, in its local
// header and in its central directory record.
struct SizeFields {
    std::size_t localCompressed;
    std::size_t localUncompressed;
    std::size_t centralCompressed;
    std::size_t centralUncompressed;
};

// Following the header layout written above: signature 4, version 2, flags 2, method 2, time and
// date 4, then CRC 4 puts the compressed size at 18 and the uncompressed size at 22. The central
// record has an extra 2-byte "made by" field, which moves them to 20 and 24. This holds only when
// the first item's header is at offset 0 and the first "PK\1\2" starts the directory.
SizeFields FirstItemSizeFields(const std::string& zip) {
    const std::size_t central = zip.find(std::string("PK\1\2", 4));
    return {18, 22, central + 20, central + 24};
}

// Uses EXPECT rather than ASSERT because ASSERT can only be used in functions returning void. The
// path is returned even when a step failed.
std::string MakePack(const TempDir& dir, const std::string& name, const std::string& password,
                     const std::vector<std::pair<std::string, std::string>>& items) {
    ZPakControl pak;
    const std::string path = dir.file(name);
    EXPECT_TRUE(pak.CreateZipFile(path, password));
    for (const auto& [itemName, bytes] : items) {
        EXPECT_TRUE(
            pak.AddFileFromMemory(itemName, bytes.data(), static_cast<unsigned int>(bytes.size())));
    }
    EXPECT_TRUE(pak.CloseZipFile());
    return path;
}

const std::vector<std::pair<std::string, std::string>>& SampleItems() {
    // Static, so the random and text contents are built only once for all the tests.
    static const std::vector<std::pair<std::string, std::string>> items = {
        {"readme.txt", Text(5000)},
        {"data/noise.bin", RandomBytes(70000, 1)},  // more than one read chunk
        {"data/empty.bin", ""},
        {"Models/Ship.X", "xof 0303txt 0032\n"},
    };
    return items;
}

// ---- round trips

TEST(ZPakControl, RoundTripsThroughFileAndMemoryWithAndWithoutPassword) {
    for (const std::string password : {"", "secret"}) {
        SCOPED_TRACE("password '" + password + "'");
        TempDir dir;
        const std::string onDisk = dir.write("disk.txt", Text(300));
        ZPakControl writer;
        ASSERT_TRUE(writer.CreateZipFile(dir.file("pack.zip"), password));
        for (const auto& [name, bytes] : SampleItems()) {
            ASSERT_TRUE(writer.AddFileFromMemory(name, bytes.data(),
                                                 static_cast<unsigned int>(bytes.size())));
        }
        ASSERT_TRUE(writer.AddFile("from/disk.txt", onDisk));
        ASSERT_TRUE(writer.CloseZipFile());

        const std::string pack = TempDir::read(dir.file("pack.zip"));
        ZPakControl fromFile;
        ZPakControl fromMemory;
        ASSERT_TRUE(fromFile.OpenZipFile(dir.file("pack.zip"), password));
        ASSERT_TRUE(fromMemory.OpenZipFileFromMemory(
            pack.data(), static_cast<unsigned int>(pack.size()), password));
        // The same checks run through the file-backed reader and the memory-backed one.
        for (ZPakControl* reader : {&fromFile, &fromMemory}) {
            for (const auto& [name, bytes] : SampleItems()) {
                EXPECT_EQ(Read(*reader, name), bytes) << name;
            }
            EXPECT_EQ(Read(*reader, "from/disk.txt"), Text(300));
            // Letter case is ignored, separators are not.
            EXPECT_EQ(Read(*reader, "models/SHIP.x"), "xof 0303txt 0032\n");
            EXPECT_EQ(Read(*reader, "Models\\Ship.X"), "<missing>");
            EXPECT_EQ(Read(*reader, "nothing.txt"), "<missing>");
        }
        std::unique_ptr<FileData> named(fromFile.UnzipToMemory("README.TXT"));
        ASSERT_NE(named, nullptr);
        // The FileData carries the name as it was asked for, not the spelling stored in the
        // archive.
        EXPECT_EQ(named->name, "README.TXT");
    }
}

TEST(ZPakControl, FileDataOwnsItsBytesAndHandsThemOverOnMove) {
    FileData data;
    data.name = "a";
    data.data = new char[3]{'x', 'y', 'z'};
    data.size = 3;
    FileData moved(std::move(data));
    // The moved-from object is left with null data and zero size, so only `moved` frees the bytes.
    // Release then frees them and clears the name as well.
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(data.size, 0u);
    EXPECT_EQ(std::string(moved.data, moved.size), "xyz");
    moved.Release();
    EXPECT_EQ(moved.data, nullptr);
    EXPECT_EQ(moved.size, 0u);
    EXPECT_EQ(moved.name, "");
}

// ---- the zip and unzip commands

TEST(ZPakControl, ReadsPacksMadeByTheZipCommand) {
    struct Case {
        const char* options;
        const char* password;
    };
    // For the zip command, -0 stores items without compression and -P sets the password; the four
    // cases cover both storage methods with and without one.
    for (const Case& c : {Case{"", ""}, Case{"-0", ""}, Case{"-P secret", "secret"},
                          Case{"-0 -P secret", "secret"}}) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        fs::create_directories(dir.file("in/sub"));
        dir.write("in/text.txt", Text(20000));
        dir.write("in/sub/noise.bin", RandomBytes(40000, 2));
        dir.write("in/sub/empty.txt", "");
        ASSERT_EQ(ExitCode("cd " + dir.path() + " && zip -r -q " + c.options + " pack.zip in"), 0);

        ZPakControl pak;
        ASSERT_TRUE(pak.OpenZipFile(dir.file("pack.zip"), c.password));
        EXPECT_EQ(Read(pak, "in/text.txt"), Text(20000));
        EXPECT_EQ(Read(pak, "in/sub/noise.bin"), RandomBytes(40000, 2));
        EXPECT_EQ(Read(pak, "in/sub/empty.txt"), "");
        // UnzipAll recreates each item's folders under the target, so the file lands at
        // out/in/sub/noise.bin.
        ASSERT_TRUE(pak.UnzipAll(dir.file("out")));
        EXPECT_EQ(TempDir::read(dir.file("out/in/sub/noise.bin")), RandomBytes(40000, 2));
    }
}

TEST(ZPakControl, WrongOrMissingPasswordFailsCleanly) {
    TempDir dir;
    dir.write("secret.txt", Text(10000));
    const std::string zip = "cd " + dir.path() + " && zip -q -P secret ";
    ASSERT_EQ(ExitCode(zip + "deflated.zip secret.txt"), 0);
    ASSERT_EQ(ExitCode(zip + "-0 stored.zip secret.txt"), 0);
    const std::string ours = MakePack(dir, "ours.zip", "secret", {{"secret.txt", Text(10000)}});

    fs::create_directory(dir.file("out"));
    for (const std::string& pack : {dir.file("deflated.zip"), dir.file("stored.zip"), ours}) {
        SCOPED_TRACE(pack);
        ZPakControl pak;
        ASSERT_TRUE(pak.OpenZipFile(pack, ""));
        EXPECT_EQ(pak.UnzipToMemory("secret.txt"), nullptr);
        // The check byte lets about one wrong password in 256 through; in a
        // stored item only the CRC stops those, so try enough to meet some.
        for (int i = 0; i < 1000; ++i) {
            const std::string wrong = "wrong" + std::to_string(i);
            ASSERT_TRUE(pak.OpenZipFile(pack, wrong));
            ASSERT_EQ(pak.UnzipToMemory("secret.txt"), nullptr) << wrong;
        }
        ASSERT_TRUE(pak.OpenZipFile(pack, "wrong"));
        EXPECT_FALSE(pak.UnzipFile("secret.txt", dir.file("out")));
        EXPECT_FALSE(pak.UnzipAll(dir.file("out")));
        // None of the failed extractions left a file or folder behind in `out`.
        EXPECT_TRUE(fs::is_empty(dir.file("out")));
        ASSERT_TRUE(pak.OpenZipFile(pack, "secret"));
        EXPECT_EQ(Read(pak, "secret.txt"), Text(10000));
    }
}

TEST(ZPakControl, PacksWeWriteOpenInTheUnzipCommand) {
    for (const std::string password : {"", "secret"}) {
        SCOPED_TRACE("password '" + password + "'");
        TempDir dir;
        const std::string pack = MakePack(dir, "pack.zip", password, SampleItems());
        const std::string p = password.empty() ? "" : " -P " + password;
        // unzip -t tests every item, and unzip -p writes one item's bytes to standard output, so
        // both the archive structure and the exact contents are checked by an independent reader.
        EXPECT_EQ(ExitCode("unzip -t" + p + " " + pack), 0);
        EXPECT_EQ(Output("unzip -p" + p + " " + pack + " data/noise.bin"), RandomBytes(70000, 1));
        EXPECT_EQ(Output("unzip -p" + p + " " + pack + " Models/Ship.X"), "xof 0303txt 0032\n");
        if (!password.empty()) {
            // With a password set, a wrong one must make the test run of unzip exit non-zero.
            EXPECT_NE(ExitCode("unzip -t -P wrong " + pack), 0);
        }
    }
}

// ---- folders and extraction

TEST(ZPakControl, AddFolderAddsFilesRecursivelyAndEmptyFolderEntries) {
    TempDir dir;
    fs::create_directories(dir.file("src/onlysub/deeper"));
    fs::create_directories(dir.file("src/.git"));
    dir.write("src/a.txt", "A");
    dir.write("src/.hidden", "h");
    dir.write("src/$recycle", "r");
    dir.write("src/.git/config", "g");
    dir.write("src/onlysub/deeper/b.txt", "B");
    fs::create_directory_symlink(dir.file("src"), dir.file("src/loop"));

    ZPakControl pak;
    ASSERT_TRUE(pak.CreateZipFile(dir.file("pack.zip"), ""));
    ASSERT_TRUE(pak.AddFolder(dir.file("src"), "res"));
    // The separator rule: nothing is inserted after a trailing separator.
    ASSERT_TRUE(pak.AddFolder(dir.file("src/onlysub/"), "again/"));
    ASSERT_TRUE(pak.CloseZipFile());

    // Files and folders whose names start with '.' or '$' are left out, and so is the `loop` link.
    // A folder gets its own entry only when it holds no files directly: onlysub (which holds only
    // `deeper`) gets one, while src and deeper do not.
    EXPECT_EQ(Lines(Output("unzip -Z1 " + dir.file("pack.zip"))),
              (std::set<std::string>{"res/a.txt", "res/onlysub/", "res/onlysub/deeper/b.txt",
                                     "again/", "again/deeper/b.txt"}));
    ASSERT_TRUE(pak.OpenZipFile(dir.file("pack.zip"), ""));
    EXPECT_EQ(Read(pak, "res/onlysub/deeper/b.txt"), "B");
}

TEST(ZPakControl, AddFolderFailsOnAMissingFolderOrEmptyNames) {
    TempDir dir;
    fs::create_directories(dir.file("src"));
    ZPakControl pak;
    ASSERT_TRUE(pak.CreateZipFile(dir.file("pack.zip"), ""));
    // A missing source, an empty source path and an empty name in the archive each make AddFolder
    // fail.
    EXPECT_FALSE(pak.AddFolder(dir.file("missing"), "res"));
    EXPECT_FALSE(pak.AddFolder("", "res"));
    EXPECT_FALSE(pak.AddFolder(dir.file("src"), ""));
    ASSERT_TRUE(pak.CloseZipFile());
    // In particular, no empty folder entry stands in for the missing folder.
    ASSERT_TRUE(pak.OpenZipFile(dir.file("pack.zip"), ""));
    EXPECT_EQ(pak.UnzipToMemory("res/"), nullptr);
    ASSERT_TRUE(pak.UnzipAll(dir.file("out")));
    EXPECT_TRUE(fs::is_empty(dir.file("out")));
}

TEST(ZPakControl, UnzipFileWritesTheFileNameAloneIntoTheTarget) {
    TempDir dir;
    const std::string pack = MakePack(dir, "pack.zip", "", SampleItems());
    ZPakControl pak;
    ASSERT_TRUE(pak.OpenZipFile(pack, ""));
    // Lookup ignores case ("DATA/"), and only the last part of the name is written, so no `data`
    // folder is created under `out`.
    ASSERT_TRUE(pak.UnzipFile("DATA/noise.bin", dir.file("out")));
    EXPECT_EQ(TempDir::read(dir.file("out/noise.bin")), RandomBytes(70000, 1));
    EXPECT_EQ(Tree(dir.file("out")), std::set<std::string>{"noise.bin"});
    // An existing file is replaced.
    dir.write("out/readme.txt", "old");
    ASSERT_TRUE(pak.UnzipFile("readme.txt", dir.file("out")));
    EXPECT_EQ(TempDir::read(dir.file("out/readme.txt")), Text(5000));
    // A name that is not in the archive makes UnzipFile fail.
    EXPECT_FALSE(pak.UnzipFile("missing.txt", dir.file("out")));
}

TEST(ZPakControl, UnzipAllWithAnEmptyTargetExtractsIntoTheCurrentFolder) {
    TempDir dir;
    const std::string pack = MakePack(dir, "pack.zip", "", SampleItems());
    fs::create_directory(dir.file("cwd"));
    const fs::path previous = fs::current_path();
    fs::current_path(dir.file("cwd"));
    ZPakControl pak;
    const bool opened = pak.OpenZipFile(pack, "");
    const bool extracted = pak.UnzipAll("");
    // The working directory is restored before any ASSERT, because a failing ASSERT returns from
    // the test and would otherwise leave the later tests running in `cwd`.
    fs::current_path(previous);

    ASSERT_TRUE(opened);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(Tree(dir.file("cwd")),
              (std::set<std::string>{"readme.txt", "data", "data/noise.bin", "data/empty.bin",
                                     "Models", "Models/Ship.X"}));
    EXPECT_EQ(TempDir::read(dir.file("cwd/data/noise.bin")), RandomBytes(70000, 1));
}

TEST(ZPakControl, AnEmptyArchiveExtractsToNothing) {
    TempDir dir;
    const std::string pack = MakePack(dir, "empty.zip", "", {});
    ZPakControl pak;
    ASSERT_TRUE(pak.OpenZipFile(pack, ""));
    EXPECT_TRUE(pak.UnzipAll(dir.file("out")));
    EXPECT_TRUE(fs::is_empty(dir.file("out")));
}

// ---- state rules

TEST(ZPakControl, WrongKindOfArchiveIsRefusedAndStaysUsable) {
    TempDir dir;
    const std::string source = dir.write("source.txt", "src");
    ZPakControl pak;
    ASSERT_TRUE(pak.CreateZipFile(dir.file("pack.zip"), ""));
    ASSERT_TRUE(pak.AddFileFromMemory("first.txt", "one", 3));
    // While an archive is being written, every read call fails, yet the archive stays open and
    // more items can still be added.
    EXPECT_EQ(pak.UnzipToMemory("first.txt"), nullptr);
    EXPECT_FALSE(pak.UnzipFile("first.txt", dir.file("out")));
    EXPECT_FALSE(pak.UnzipAll(dir.file("out")));
    EXPECT_TRUE(pak.IsOpen());
    ASSERT_TRUE(pak.AddFileFromMemory("second.txt", "two", 3));
    ASSERT_TRUE(pak.CloseZipFile());

    ASSERT_TRUE(pak.OpenZipFile(dir.file("pack.zip"), ""));
    // Once the archive is opened for reading, every add call fails and the stored items are
    // unchanged.
    EXPECT_FALSE(pak.AddFile("x.txt", source));
    EXPECT_FALSE(pak.AddFileFromMemory("x.txt", "x", 1));
    EXPECT_FALSE(pak.AddFolder(dir.path(), "x"));
    EXPECT_EQ(Read(pak, "first.txt"), "one");
    EXPECT_EQ(Read(pak, "second.txt"), "two");
}

TEST(ZPakControl, CloseOpenAndReopenFollowTheLifecycle) {
    TempDir dir;
    const std::string first = MakePack(dir, "first.zip", "", {{"first.txt", "1"}});
    const std::string second = MakePack(dir, "second.zip", "", {{"second.txt", "2"}});
    ZPakControl pak;
    EXPECT_FALSE(pak.IsOpen());
    // Closing when nothing is open counts as success.
    EXPECT_TRUE(pak.CloseZipFile());

    ASSERT_TRUE(pak.OpenZipFile(first, ""));
    ASSERT_TRUE(pak.OpenZipFile(second, ""));
    // Opening a second archive replaces the first, whose items are then no longer found.
    EXPECT_EQ(Read(pak, "first.txt"), "<missing>");
    EXPECT_EQ(Read(pak, "second.txt"), "2");
    EXPECT_TRUE(pak.CloseZipFile());
    EXPECT_FALSE(pak.IsOpen());
    EXPECT_TRUE(pak.CloseZipFile());

    // A failed open leaves nothing open, even when an archive was open before.
    struct Failing {
        const char* what;
        bool (*open)(ZPakControl&, const std::string&);
    };
    const Failing failing[] = {
        {"empty path", [](ZPakControl& p, const std::string&) { return p.OpenZipFile("", ""); }},
        {"empty create path",
         [](ZPakControl& p, const std::string&) { return p.CreateZipFile("", ""); }},
        {"missing file",
         [](ZPakControl& p, const std::string& d) { return p.OpenZipFile(d + "/no.zip", ""); }},
        {"not a zip",
         [](ZPakControl& p, const std::string& d) { return p.OpenZipFile(d + "/text.txt", ""); }},
        {"a folder", [](ZPakControl& p, const std::string& d) { return p.OpenZipFile(d, ""); }},
        {"null memory", [](ZPakControl& p,
                           const std::string&) { return p.OpenZipFileFromMemory(nullptr, 0, ""); }},
        {"create in a missing folder",
         [](ZPakControl& p, const std::string& d) {
             return p.CreateZipFile(d + "/missing/new.zip", "");
         }},
    };
    dir.write("text.txt", "this is not an archive");
    for (const Failing& f : failing) {
        // `first` is opened again before each case, so every case shows that a failed open also
        // closes the archive that was open before it.
        ASSERT_TRUE(pak.OpenZipFile(first, "")) << f.what;
        EXPECT_FALSE(f.open(pak, dir.path())) << f.what;
        EXPECT_FALSE(pak.IsOpen()) << f.what;
        EXPECT_EQ(pak.UnzipToMemory("first.txt"), nullptr) << f.what;
    }
}

TEST(ZPakControl, CreatingAnotherArchiveFinalisesTheWriter) {
    TempDir dir;
    ZPakControl pak;
    ASSERT_TRUE(pak.CreateZipFile(dir.file("a.zip"), ""));
    ASSERT_TRUE(pak.AddFileFromMemory("a.txt", "a", 1));
    ASSERT_TRUE(pak.CreateZipFile(dir.file("b.zip"), ""));
    // Creating b.zip must have finished a.zip, since unzip accepts it while `pak` is still writing
    // b.zip.
    EXPECT_EQ(ExitCode("unzip -t " + dir.file("a.zip")), 0);
    // So does the destructor.
    {
        ZPakControl scoped;
        ASSERT_TRUE(scoped.CreateZipFile(dir.file("c.zip"), "secret"));
        ASSERT_TRUE(scoped.AddFileFromMemory("c.txt", "c", 1));
    }
    EXPECT_EQ(Output("unzip -p -P secret " + dir.file("c.zip") + " c.txt"), "c");
}

// ---- hostile archives

TEST(ZPakControl, ExtractionNeverLeavesTheTargetFolder) {
    // Names built to escape the target: dot-dot parts, an absolute path, a drive letter, backslash
    // separators, doubled slashes, and links followed by items that would be written through them.
    const std::vector<RawItem> items = {
        {"../evil1.txt", "1"},
        {"/abs.txt", "2"},
        {"C:\\evil2.txt", "3"},
        {"a\\..\\..\\evil3.txt", "4"},
        {"x/../../../evil4.txt", "5"},
        {"ok/..\\../evil5.txt", "6"},
        {"//double//slash.txt", "7"},
        {"../", ""},
        {"link", "/tmp", true},
        {"link/through.txt", "8"},
        {"up", "..", true},
        {"up/escape.txt", "9"},
    };
    const std::string zip = BuildStoredZip(items);
    TempDir dir;
    fs::create_directory(dir.file("target"));
    ZPakControl pak;
    ASSERT_TRUE(pak.OpenZipFileFromMemory(zip.data(), static_cast<unsigned int>(zip.size()), ""));
    ASSERT_TRUE(pak.UnzipAll(dir.file("target")));

    // Every item ends up inside `target`: dot-dot parts, leading slashes, drive prefixes and empty
    // parts are all removed. "link" and "up" appear without "@", so they were created as plain
    // folders rather than links, and the items "through" them stay inside. The "../" entry
    // produces nothing.
    EXPECT_EQ(
        Tree(dir.path()),
        (std::set<std::string>{"target", "target/evil1.txt", "target/abs.txt", "target/evil2.txt",
                               "target/evil3.txt", "target/evil4.txt", "target/evil5.txt",
                               "target/double", "target/double/slash.txt", "target/link",
                               "target/link/through.txt", "target/up", "target/up/escape.txt"}));
    // The backslashes act as separators here, and after cleaning the name is just "evil3.txt".
    EXPECT_EQ(TempDir::read(dir.file("target/evil3.txt")), "4");
    EXPECT_EQ(TempDir::read(dir.file("target/up/escape.txt")), "9");

    // UnzipFile keeps only the last part of the cleaned name, and refuses links.
    fs::create_directory(dir.file("single"));
    for (const char* name : {"../evil1.txt", "C:\\evil2.txt", "a\\..\\..\\evil3.txt"}) {
        EXPECT_TRUE(pak.UnzipFile(name, dir.file("single"))) << name;
    }
    EXPECT_FALSE(pak.UnzipFile("link", dir.file("single")));
    EXPECT_EQ(Tree(dir.file("single")),
              (std::set<std::string>{"evil1.txt", "evil2.txt", "evil3.txt"}));
}

TEST(ZPakControl, AFileNameThatCleansToNothingFails) {
    // Each of these names leaves no file name once it is cleaned, so both calls fail and nothing
    // but the empty target exists.
    for (const char* name : {"..", "./.", "C:", "a/.."}) {
        SCOPED_TRACE(name);
        const std::string zip = BuildStoredZip({{name, "x"}});
        TempDir dir;
        fs::create_directory(dir.file("target"));
        ZPakControl pak;
        ASSERT_TRUE(
            pak.OpenZipFileFromMemory(zip.data(), static_cast<unsigned int>(zip.size()), ""));
        EXPECT_FALSE(pak.UnzipAll(dir.file("target")));
        EXPECT_FALSE(pak.UnzipFile(name, dir.file("target")));
        EXPECT_EQ(Tree(dir.path()), std::set<std::string>{"target"});
    }
}

TEST(ZPakControl, ExtractionDoesNotFollowLinksAlreadyInTheTarget) {
    TempDir dir;
    fs::create_directories(dir.file("target"));
    fs::create_directories(dir.file("outside"));
    // Links that are already in the target point outside it: one at a folder, one at a file that
    // does not exist yet.
    fs::create_directory_symlink(dir.file("outside"), dir.file("target/sub"));
    fs::create_symlink(dir.file("outside/file.txt"), dir.file("target/file.txt"));
    ZPakControl pak;

    const std::string throughFolder = BuildStoredZip({{"sub/evil.txt", "x"}});
    ASSERT_TRUE(pak.OpenZipFileFromMemory(throughFolder.data(),
                                          static_cast<unsigned int>(throughFolder.size()), ""));
    // Extraction fails rather than writing through the folder link into `outside`.
    EXPECT_FALSE(pak.UnzipAll(dir.file("target")));

    // A link in the file's own place is replaced by the file, not written through.
    const std::string overFile = BuildStoredZip({{"file.txt", "inside"}});
    ASSERT_TRUE(
        pak.OpenZipFileFromMemory(overFile.data(), static_cast<unsigned int>(overFile.size()), ""));
    ASSERT_TRUE(pak.UnzipAll(dir.file("target")));
    // The file link was not followed: `outside` gained no file, and the link itself became a
    // regular file.
    EXPECT_TRUE(fs::is_empty(dir.file("outside")));
    EXPECT_FALSE(fs::is_symlink(dir.file("target/file.txt")));
    EXPECT_EQ(TempDir::read(dir.file("target/file.txt")), "inside");
}

// ---- damaged archives

TEST(ZPakControl, DamagedContentFailsAndLeavesNoFileBehind) {
    TempDir dir;
    // Half text and half random bytes, 8000 in all: the size of 100 below is too small and 9000 is
    // too big.
    const std::string content = Text(4000) + RandomBytes(4000, 3);
    struct Case {
        const char* what;
        std::string zip;
    };
    std::vector<Case> cases;
    const std::string stored = BuildStoredZip({{"item.bin", content}});
    for (const std::string password : {"", "pw"}) {
        const std::string deflated = TempDir::read(
            MakePack(dir, "p" + password + ".zip", password, {{"item.bin", content}}));
        const SizeFields f = FirstItemSizeFields(deflated);
        std::string flipped = deflated;
        // Skips the 30-byte fixed local header and the 8-byte name "item.bin", then goes 2000
        // bytes further into the item's bytes.
        flipped[30 + 8 + 2000] ^= 0x10;  // inside the compressed data
        cases.push_back({"flipped data", flipped});
        // Declared smaller than what inflates: the overflow is caught.
        std::string small = deflated;
        Set32(small, f.localUncompressed, 100);
        Set32(small, f.centralUncompressed, 100);
        cases.push_back({"declared too small", small});
        std::string big = deflated;
        Set32(big, f.localUncompressed, 9000);
        Set32(big, f.centralUncompressed, 9000);
        cases.push_back({"declared too big", big});
        // An absurd size is refused before anything is allocated.
        std::string bomb = deflated;
        // A size of almost 4 GiB, far beyond what the archive holds.
        Set32(bomb, f.localUncompressed, 0xFFFFFFF0u);
        Set32(bomb, f.centralUncompressed, 0xFFFFFFF0u);
        cases.push_back({"absurd size", bomb});
    }
    const SizeFields f = FirstItemSizeFields(stored);
    std::string reaching = stored;
    // All four size fields of the stored item say 100000, more than the whole archive, so its data
    // would run past the end of the buffer.
    for (std::size_t at :
         {f.localCompressed, f.localUncompressed, f.centralCompressed, f.centralUncompressed}) {
        Set32(reaching, at, 100000);
    }
    cases.push_back({"stored item reaching past the end", reaching});
    std::string flippedStored = stored;
    // Flips a bit 10 bytes into the stored data; with no compression, only the CRC check can
    // notice it.
    flippedStored[30 + 8 + 10] ^= 0x01;
    cases.push_back({"flipped stored byte", flippedStored});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZPakControl pak;
        // Each damaged archive is tried with both passwords, and a password for which it does not
        // open is skipped.
        for (const std::string pw : {"", "pw"}) {
            if (!pak.OpenZipFileFromMemory(c.zip.data(), static_cast<unsigned int>(c.zip.size()),
                                           pw)) {
                continue;
            }
            EXPECT_EQ(pak.UnzipToMemory("item.bin"), nullptr);
            fs::create_directories(dir.file("out"));
            // A previous file is put in place before each attempt, so the checks below show that a
            // failed extraction neither replaces it nor leaves a temporary file next to it.
            dir.write("out/item.bin", "previous");
            EXPECT_FALSE(pak.UnzipFile("item.bin", dir.file("out")));
            EXPECT_FALSE(pak.UnzipAll(dir.file("out")));
            // The old file is untouched and no temporary file is left.
            EXPECT_EQ(Tree(dir.file("out")), std::set<std::string>{"item.bin"});
            EXPECT_EQ(TempDir::read(dir.file("out/item.bin")), "previous");
        }
    }
}

TEST(ZPakControl, EveryTruncationOrFlippedByteFailsOrReadsTheTruth) {
    const std::vector<std::pair<std::string, std::string>> items = {
        {"a.txt", Text(200)}, {"b.bin", RandomBytes(100, 4)}, {"c/", ""}};
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE("password '" + password + "'");
        TempDir dir;
        ZPakControl writer;
        ASSERT_TRUE(writer.CreateZipFile(dir.file("pack.zip"), password));
        for (const auto& [name, bytes] : items) {
            ASSERT_TRUE(writer.AddFileFromMemory(name, bytes.data(),
                                                 static_cast<unsigned int>(bytes.size())));
        }
        ASSERT_TRUE(writer.CloseZipFile());
        const std::string zip = TempDir::read(dir.file("pack.zip"));

        // A damaged archive passes when it fails to open, or when every item either fails to read
        // or reads back exactly its original bytes; wrong content is never accepted.
        auto check = [&](const std::string& damaged, std::size_t at) {
            // An exact-size copy lets the sanitizer see any read past the end.
            std::vector<char> buffer(damaged.begin(), damaged.end());
            ZPakControl pak;
            if (!pak.OpenZipFileFromMemory(buffer.data(), static_cast<unsigned int>(buffer.size()),
                                           password)) {
                return;
            }
            for (const auto& [name, bytes] : items) {
                std::unique_ptr<FileData> data(pak.UnzipToMemory(name));
                if (data != nullptr) {
                    ASSERT_EQ(std::string(data->data, data->size), bytes) << name << " @" << at;
                }
            }
        };
        // A plain cut loses the end record, whole or in part: the archive does
        // not open (rather than passing for an empty one). Cutting the item
        // data and putting the directory back leaves items that reach past it.
        const std::size_t central = zip.find(std::string("PK\1\2", 4));
        const std::size_t end = zip.find(std::string("PK\5\6", 4));
        // Every prefix of the archive must fail to open from memory.
        for (std::size_t length = 0; length < zip.size(); ++length) {
            const std::string cut = zip.substr(0, length);
            const std::vector<char> exact(cut.begin(), cut.end());
            ZPakControl pak;
            EXPECT_FALSE(pak.OpenZipFileFromMemory(exact.data(), static_cast<unsigned int>(length),
                                                   password))
                << length;
            // The file-backed open is tried only at every eighth length, to limit the number of
            // files written to disk.
            if (length % 8 == 0) {
                EXPECT_FALSE(pak.OpenZipFile(dir.write("cut.zip", cut), password)) << length;
            }
            // For cuts that end before the directory, the directory and end record are appended
            // again, so the archive opens but its items point into data that has been cut.
            if (length < central) {
                std::string spliced = cut + zip.substr(central);
                // In the spliced copy the directory starts at `length` and the end record at
                // length + (end - central). Offset 16 of the end record (after signature 4, two
                // disk numbers 2+2, two counts 2+2, and directory size 4) is the directory offset,
                // which is set to `length`.
                Set32(spliced, length + (end - central) + 16, static_cast<std::uint32_t>(length));
                check(spliced, length);
            }
        }
        for (std::size_t at = 0; at < zip.size(); ++at) {
            // Both the lowest and the highest bit of every byte are flipped, one position at a
            // time.
            for (const unsigned char mask : {0x01, 0x80}) {
                std::string damaged = zip;
                damaged[at] = static_cast<char>(damaged[at] ^ mask);
                check(damaged, at);
            }
        }
    }
}

}  // namespace
}  // namespace quor::io
