/*
 * Checks that FindFileIgnoringCase turns a path whose letter case differs from the files on disk
 * into the spelling actually stored. It prefers an exact match when two spellings exist and drops
 * a leading "./". It returns an empty string for a missing file, a folder or an empty name, and it
 * also resolves paths that begin with an absolute folder.
 */
#include "io/FileNames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor::io {
namespace {

TEST(FileNames, FindsFilesWhateverTheLetterCase) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("Shaders/Post"));
    dir.write("Shaders/Post/Fade.xml", "a");
    dir.write("Shaders/exact.XML", "b");
    dir.write("Shaders/EXACT.xml", "c");
    // The cases use relative names, so this makes the temporary folder the working directory for
    // the rest of the test.
    test::ScopedWorkingDirectory folder(dir.path());
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case cases[] = {
        {"SHADERS/POST/FADE.XML", "Shaders/Post/Fade.xml"},
        {"./shaders/post/fade.xml", "Shaders/Post/Fade.xml"},
        {"Shaders/EXACT.xml", "Shaders/EXACT.xml"},  // the exact spelling wins
        {"shaders/missing.xml", ""},
        {"shaders/post", ""},  // a folder is not a file
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindFileIgnoringCase(c.asked), c.found) << c.asked;
    }
    EXPECT_EQ(FindFileIgnoringCase(dir.path() + "/shaders/POST/fade.XML"),
              dir.path() + "/Shaders/Post/Fade.xml");
}

}  // namespace
}  // namespace quor::io
