// The generated half of the demo's data set: every binary file (meshes,
// scenes, logos, music) made from code, the same bytes on every run. Each
// generator writes its files under `root` (the data tree) and returns false
// with the reason in *error when it cannot.
#pragma once

#include <string>

namespace quor::datagen {

bool GenerateMeshes(const std::string& root, std::string* error);
bool GenerateScenes(const std::string& root, std::string* error);
bool GenerateLogos(const std::string& root, std::string* error);
bool GenerateMusic(const std::string& root, std::string* error);

}  // namespace quor::datagen
