/*
 * Checks the Stream file wrapper, which is built with a type (read or write) and a mode (binary or
 * text) and then opened on a path. A failed open leaves it closed but reusable, and a stream of
 * the wrong type or a closed one refuses every read and write without touching its output. Short
 * reads report how much was read through getLastReadCount, while strings are written bare and read
 * back one line at a time. Text mode writes each newline as CR LF and reads it back as LF. Write
 * failures show up either in the write itself or in Close.
 */
#include "io/Stream.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TempDir.h"

namespace quor::io {
namespace {

using test::TempDir;

TEST(Stream, OpeningAMissingFileOrAFolderFailsAndStaysClosed) {
    TempDir dir;
    Stream missing(STREAM_READ, STREAM_BINARY);
    EXPECT_FALSE(missing.Open(dir.file("missing.bin")));
    EXPECT_FALSE(missing.IsOpen());

    Stream folder(STREAM_READ, STREAM_BINARY);
    // A folder path is refused like a missing file.
    EXPECT_FALSE(folder.Open(dir.path()));
    EXPECT_FALSE(folder.IsOpen());

    // A failed open may be retried once the file exists.
    dir.write("missing.bin", "x");
    EXPECT_TRUE(missing.Open(dir.file("missing.bin")));
}

TEST(Stream, WrongTypeOrClosedStreamRefusesEveryOperation) {
    TempDir dir;
    const std::string path = dir.write("data.bin", "hello");
    char buffer[4] = {'?', '?', '?', '?'};
    std::string text = "unchanged";

    Stream reader(STREAM_READ, STREAM_BINARY);
    ASSERT_TRUE(reader.Open(path));
    EXPECT_FALSE(reader.WriteChunk(buffer, 4));
    EXPECT_FALSE(reader.WriteString(&text));

    Stream writer(STREAM_WRITE, STREAM_BINARY);
    ASSERT_TRUE(writer.Open(dir.file("out.bin")));
    EXPECT_FALSE(writer.ReadChunk(buffer, 4));
    EXPECT_FALSE(writer.ReadString(&text));
    // The sentinel text and the '?' bytes show that refused reads wrote nothing into their
    // outputs.
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(std::memcmp(buffer, "????", 4), 0);

    Stream closed(STREAM_READ, STREAM_BINARY);
    // A stream that was never opened refuses reads as well.
    EXPECT_FALSE(closed.ReadChunk(buffer, 4));
    EXPECT_FALSE(closed.ReadString(&text));

    // Writing needs a type of exactly 1, although opening takes any non-zero
    // type as write.
    Stream odd(static_cast<StreamType>(2), STREAM_BINARY);
    ASSERT_TRUE(odd.Open(dir.file("odd.bin")));
    // With a type of 2 the stream is open yet accepts neither writes nor reads.
    EXPECT_FALSE(odd.WriteChunk(buffer, 4));
    EXPECT_FALSE(odd.ReadChunk(buffer, 4));
}

TEST(Stream, ShortReadFillsWhatThereIsAndLeavesTheRestOfTheBuffer) {
    TempDir dir;
    Stream stream(STREAM_READ, STREAM_BINARY);
    ASSERT_TRUE(stream.Open(dir.write("five.bin", "abcde")));

    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // Eight bytes are asked for and five exist: the call still succeeds, the count is 5, and the
    // last three '#' bytes are left alone.
    EXPECT_TRUE(stream.ReadChunk(buffer, 8));
    EXPECT_EQ(std::string(buffer, 8), "abcde###");
    EXPECT_EQ(stream.getLastReadCount(), 5u);
    EXPECT_TRUE(stream.AtEnd());

    // Reads past the end keep succeeding without touching the buffer.
    EXPECT_TRUE(stream.ReadChunk(buffer, 8));
    EXPECT_EQ(stream.getLastReadCount(), 0u);
    EXPECT_EQ(std::string(buffer, 8), "abcde###");
}

TEST(Stream, StringsAreWrittenBareAndRunTogether) {
    TempDir dir;
    const std::string path = dir.file("strings.txt");
    {
        Stream stream(STREAM_WRITE, STREAM_BINARY);
        ASSERT_TRUE(stream.Open(path));
        const std::string abc = "abc", de = "de";
        // No length, terminator or newline is added, so "abc" then "de" gives exactly "abcde" on
        // disk.
        EXPECT_TRUE(stream.WriteString(&abc));
        EXPECT_TRUE(stream.WriteString(&de));
    }  // destruction closes
    EXPECT_EQ(TempDir::read(path), "abcde");
}

TEST(Stream, OpeningForWriteEmptiesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.write("old.bin", "old content");
    Stream stream(STREAM_WRITE, STREAM_BINARY);
    // Nothing is written, yet the eleven bytes of old content are gone once the file has been
    // opened for write.
    ASSERT_TRUE(stream.Open(path));
    stream.Close();
    EXPECT_EQ(TempDir::read(path), "");
}

TEST(Stream, LinesInBinaryAndTextMode) {
    TempDir dir;
    const std::string path = dir.write("lines.txt", "ab\r\ncd");
    struct Case {
        StreamMode mode;
        std::string first;
    };
    // Lines are split at '\n' only: binary mode keeps the '\r' of "ab\r\n", text mode turns "\r\n"
    // into "\n" first, so the line is "ab". The last line "cd" has no newline and is still
    // returned.
    for (const Case& c : {Case{STREAM_BINARY, "ab\r"}, Case{STREAM_TEXT, "ab"}}) {
        SCOPED_TRACE(c.mode);
        Stream stream(STREAM_READ, c.mode);
        ASSERT_TRUE(stream.Open(path));
        std::string line;
        EXPECT_TRUE(stream.ReadString(&line));
        EXPECT_EQ(line, c.first);
        EXPECT_TRUE(stream.ReadString(&line));
        EXPECT_EQ(line, "cd");
        // At the end a read still succeeds, with an empty line.
        EXPECT_TRUE(stream.ReadString(&line));
        EXPECT_EQ(line, "");
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(Stream, TextModeReadsBackWhatItWroteWithCrLfOnDisk) {
    TempDir dir;
    const std::string path = dir.file("text.txt");
    const std::string written = "first\nsecond\r\nlone\rcarriage\n";
    {
        Stream stream(STREAM_WRITE, STREAM_TEXT);
        ASSERT_TRUE(stream.Open(path));
        EXPECT_TRUE(stream.WriteString(&written));
    }
    // Each '\n' gains a '\r' in front, including the one already after a '\r', which gives
    // "\r\r\n". The lone '\r' before "carriage" is left as it is.
    EXPECT_EQ(TempDir::read(path), "first\r\nsecond\r\r\nlone\rcarriage\r\n");

    Stream stream(STREAM_READ, STREAM_TEXT);
    ASSERT_TRUE(stream.Open(path));
    // The file on disk is 3 bytes longer than `written` (one extra '\r' for each of its three
    // newlines), and the buffer is 4 bytes longer. A single read therefore covers the whole file,
    // and the count it reports is the size after translation.
    std::string back(written.size() + 4, '#');
    EXPECT_TRUE(stream.ReadChunk(back.data(), static_cast<unsigned int>(back.size())));
    EXPECT_EQ(stream.getLastReadCount(), written.size());
    EXPECT_EQ(back.substr(0, written.size()), written);
}

TEST(Stream, CloseTwiceIsHarmless) {
    TempDir dir;
    Stream stream(STREAM_READ, STREAM_BINARY);
    ASSERT_TRUE(stream.Open(dir.write("a.bin", "a")));
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
    // A second Close on a closed stream still reports success.
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
}

TEST(Stream, WriteErrorsAreReported) {
    // /dev/full accepts the open and refuses every byte.
    Stream stream(STREAM_WRITE, STREAM_BINARY);
    // The test is skipped rather than failed where the device cannot be opened.
    if (!stream.Open("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    // A megabyte in one write makes that write reach the device and fail, whereas the single byte
    // below may wait in a buffer.
    const std::string big(1 << 20, 'x');
    EXPECT_FALSE(stream.WriteString(&big));

    Stream small(STREAM_WRITE, STREAM_BINARY);
    ASSERT_TRUE(small.Open("/dev/full"));
    const std::string one = "x";
    small.WriteString(&one);  // may sit in the buffer
    // The buffered byte fails only when it is flushed: Close reports that failure and still leaves
    // the stream closed.
    EXPECT_FALSE(small.Close());
    EXPECT_FALSE(small.IsOpen());
}

}  // namespace
}  // namespace quor::io
