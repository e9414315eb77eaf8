// A fresh folder for a test's files, removed with everything in it when the
// test ends.
#pragma once

#include <string>

namespace quor::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return root; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return root + "/" + name; }

    // Writes `bytes` to `name` inside the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file, or an empty string when it cannot be read.
    static std::string read(const std::string& path);

private:
    std::string root;
};

}  // namespace quor::test
