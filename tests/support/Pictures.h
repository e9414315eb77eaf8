// Pictures the tests leave in the build folder (build/<config>/tests/pictures)
// for a person to look at: a frame that is upside down, black or washed out
// is a fault however the asserts read.
#pragma once

#include <string>

namespace quor::render {
class Device;
class Surface;
}  // namespace quor::render

namespace quor::test {

// Saves `surface` as <pictures>/<name>.png, creating the folder; returns the
// path, or an empty string (and a test failure) when it cannot be written.
std::string SavePicture(render::Device* device, render::Surface* surface, const std::string& name);

}  // namespace quor::test
