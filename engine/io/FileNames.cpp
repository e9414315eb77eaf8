/*
 * Resolves a path to an existing regular file when the spelling on disk differs only in letter
 * case. An exact match is returned unchanged; otherwise each path component is looked up in turn.
 * For example, "Data/Mesh.BIN" on a disk holding "data/mesh.bin" finds "data" by scanning ".",
 * then "mesh.bin" by scanning "data".
 */
#include "io/FileNames.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace quor::io {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Comparison is byte by byte through std::tolower, so only single-byte letters fold.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string FindFileIgnoringCase(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (path.empty()) {
        return "";
    }
    if (fs::is_regular_file(path, error)) {
        return path;
    }
    // Walk the components, taking the first directory entry that matches
    // each one without regard to case.
    fs::path wanted(path);
    fs::path found = wanted.is_absolute() ? wanted.root_path() : fs::path();
    // Components that exist as spelled, and "..", are taken without scanning the folder.
    for (const fs::path& part : wanted.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        const fs::path exact = found / part;
        if (name == ".." || fs::exists(exact, error)) {
            found = exact;
            continue;
        }
        const fs::path folder = found.empty() ? fs::path(".") : found;
        bool matched = false;
        // The first matching entry in iteration order wins, and that order is unspecified; a
        // listing error ends the scan as no match.
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (SameIgnoringCase(it->path().filename().string(), name)) {
                found /= it->path().filename();
                matched = true;
                break;
            }
        }
        if (!matched) {
            return "";
        }
    }
    // A path that resolves to a folder still yields an empty string.
    return fs::is_regular_file(found, error) ? found.string() : "";
}

}  // namespace quor::io
