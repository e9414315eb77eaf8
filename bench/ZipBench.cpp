// Extraction throughput of ZPakControl::UnzipToMemory against `unzip -p` on
// the same 64 MiB pack, measured in the same run. The pack mixes text and
// random bytes over a range of file sizes, as a resource pack does.
//
// Usage: quor-zip-bench [repetitions]   (default 7; medians are reported)
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "io/ZPakControl.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The generation loop stops once the files add up to this many bytes, and the last file is cut
// short so the uncompressed total is exactly 64 MiB.
constexpr std::size_t kPackBytes = 64u << 20;

// Words drawn at random from a small vocabulary: compresses about as well as
// scripts and scene files do, unlike a repeated sentence.
std::string MakeText(std::size_t size, std::mt19937& random) {
    static const char* const kWords[] = {
        "mesh",   "texture", "vertex", "normal", "shader", "light", "camera", "node",
        "matrix", "float",   "{",      "}",      "0.25",   "1.0",   "-3.5",   "\n",
        "name",   "frame",   "alpha",  "scene",  "model",  "sound", "pipe",   "=",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::string text;
    // The loop can overshoot by one word and its space, at most eight bytes ("texture" plus ' '),
    // so the extra 16 keeps the string from reallocating.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += kWords[pick(random)];
        text += ' ';
    }
    // Trims the overshoot so the text is exactly `size` bytes; the last word may be cut.
    text.resize(size);
    return text;
}

std::string MakeNoise(std::size_t size, std::mt19937& random) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // Each byte is one draw of the generator reduced to a char, so these files hardly compress
        // at all.
        c = static_cast<char>(random());
    }
    return bytes;
}

// Takes a copy so sorting leaves the caller's vector alone; an even count averages the two middle
// values, e.g. {3, 1, 2, 4} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for an argument that is not a number, and max raises that to one repetition.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    std::string root = (fs::temp_directory_path() / "quor-zip-bench-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in root's own buffer, so root then names the folder it created.
    if (mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const std::string source = root + "/files";
    const std::string pack = root + "/pack.zip";
    // Files whose names start with "sub/" are written into this folder, so it must exist first.
    fs::create_directories(source + "/sub");

    // Sizes from 1 KiB to 4 MiB, alternating text and noise, until 64 MiB.
    std::mt19937 random(12345);
    // Sizes are powers of two from 2^10 (1 KiB) to 2^22 (4 MiB).
    std::uniform_int_distribution<int> exponent(10, 22);
    std::vector<std::string> names;
    std::size_t total = 0;
    for (int index = 0; total < kPackBytes; ++index) {
        // With 63 MiB already written and a 4 MiB draw, the file gets only the 1 MiB left.
        const std::size_t size =
            std::min<std::size_t>(std::size_t{1} << exponent(random), kPackBytes - total);
        // Even indices are text and odd ones noise; every third index goes under sub/, so index 0
        // is sub/file0.txt and index 3 is sub/file3.bin.
        const bool text = index % 2 == 0;
        const std::string name = std::string(index % 3 == 0 ? "sub/" : "") + "file" +
                                 std::to_string(index) + (text ? ".txt" : ".bin");
        // The temporary stream is flushed and closed at the end of this statement, before the pack
        // is built from the folder.
        std::ofstream(source + "/" + name, std::ios::binary)
            << (text ? MakeText(size, random) : MakeNoise(size, random));
        // The names looked up later carry the "pack/" prefix that AddFolder is given.
        names.push_back("pack/" + name);
        total += size;
    }

    quor::io::ZPakControl pak;
    // The pack is closed after building so it is complete on disk, then reopened for reading; the
    // chain stops at the first step that fails.
    if (!pak.CreateZipFile(pack, "") || !pak.AddFolder(source, "pack") || !pak.CloseZipFile() ||
        !pak.OpenZipFile(pack, "")) {
        std::fprintf(stderr, "cannot build the pack\n");
        fs::remove_all(root);
        return 1;
    }
    const double mebibytes = static_cast<double>(total) / (1 << 20);
    std::printf("pack: %zu files, %.1f MiB uncompressed, %.1f MiB on disk\n", names.size(),
                mebibytes, static_cast<double>(fs::file_size(pack)) / (1 << 20));

    // Output goes to /dev/null so only the extraction is compared, not a terminal.
    const std::string command = "unzip -p " + pack + " > /dev/null";
    std::vector<double> ours;
    std::vector<double> theirs;
    // Interleaved, so that a change in machine load hits both alike.
    for (int run = 0; run < repetitions; ++run) {
        const auto start = Clock::now();
        for (const std::string& name : names) {
            // unique_ptr deletes each file's data before the next one is read.
            std::unique_ptr<quor::io::FileData> data(pak.UnzipToMemory(name));
            if (data == nullptr) {
                std::fprintf(stderr, "cannot read %s\n", name.c_str());
                fs::remove_all(root);
                return 1;
            }
        }
        // Both rates are in MiB/s of uncompressed data.
        ours.push_back(mebibytes / Seconds(Clock::now() - start));

        const auto commandStart = Clock::now();
        // This timing also covers starting the shell and the unzip process.
        const int status = std::system(command.c_str());
        const double elapsed = Seconds(Clock::now() - commandStart);
        // A shell that cannot run, or unzip ending with a nonzero code, stops the benchmark.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "unzip -p failed\n");
            fs::remove_all(root);
            return 1;
        }
        theirs.push_back(mebibytes / elapsed);
    }
    pak.CloseZipFile();
    fs::remove_all(root);

    const double x = Median(ours);
    const double y = Median(theirs);
    // A ratio above 1 means UnzipToMemory extracted faster than unzip -p.
    std::printf("UnzipToMemory: %.1f MiB/s, unzip -p: %.1f MiB/s, ratio %.2f\n", x, y, x / y);
    return 0;
}
