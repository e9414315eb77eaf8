// An engine running in a folder of its own that holds a material catalogue
// of flat colours ("matRed", "matGreen", "matBlue", "matYellow", "matCyan",
// "matMagenta"), drawn by an effect of the engine vertex, with helpers for
// scene and mesh files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/GeometryFiles.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"
#include "support/WorkingDirectory.h"

namespace quor {
namespace graph {
class SceneControl;
}
namespace graphic {
class Material;
class ModelControl;
}  // namespace graphic
namespace render {
class Surface;
}
}  // namespace quor

namespace quor::test {

// Colours of the catalogue's materials as the render target holds them.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kCyan = 0xFF00FFFF;
constexpr std::uint32_t kMagenta = 0xFFFF00FF;
constexpr std::uint32_t kBlack = 0x00000000;

class SceneFilesTest : public EngineTest {
protected:
    SceneFilesTest();
    ~SceneFilesTest() override;

    // The catalogue is written before the engine starts, so the engine's own
    // material manager reads it.
    void SetUp() override;
    void TearDown() override;

    // The engine's managers, or ones of the test's own while the engine
    // does not make them.
    graph::SceneControl* Scenes();
    graphic::ModelControl* Models();
    graphic::Material* MaterialNamed(const std::string& name);

    // Writes bytes into the test folder and returns the relative name.
    std::string Write(const std::string& name, const std::string& bytes);
    // The 0xAARRGGBB value at (x, y) of an A8R8G8B8 surface, y from the top.
    std::uint32_t PixelAt(render::Surface* surface, int x, int y);

    TempDir dir;
    std::unique_ptr<ScopedWorkingDirectory> folder;

private:
    std::unique_ptr<graph::SceneControl> ownScenes;
    std::unique_ptr<graphic::ModelControl> ownModels;
};

// A rectangle facing a camera that looks along +z, at depth z, front face
// towards the camera: four vertices and one subset of two triangles.
formats::GeometryBlock Quad(float left, float top, float right, float bottom, float z,
                            std::uint16_t material);

}  // namespace quor::test
