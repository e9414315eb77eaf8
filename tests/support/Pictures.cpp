/*
 * Writes a surface as a PNG into the folder named by QUOR_TEST_PICTURES_DIR, and adds a test
 * failure rather than aborting when it cannot.
 */
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "render/Device.h"

namespace quor::test {

std::string SavePicture(render::Device* device, render::Surface* surface, const std::string& name) {
    const std::filesystem::path folder(QUOR_TEST_PICTURES_DIR);
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made shows up as a failed save below.
    std::filesystem::create_directories(folder, ignored);
    const std::string path = (folder / (name + ".png")).string();
    std::string error;
    if (device == nullptr || surface == nullptr ||
        !device->SaveSurfaceToPng(surface, path, &error)) {
        ADD_FAILURE() << "cannot save " << path << ": " << error;
        return std::string();
    }
    return path;
}

}  // namespace quor::test
