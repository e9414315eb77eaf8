/*
 * Builds a throwaway project folder of shaders, materials and a material index, switches the
 * working directory into it and starts an engine there, so scene and model tests can load real
 * files by relative path. SceneFilesTest hands out the engine's scene and model controls. When the
 * engine has none it makes its own, and releases them before the engine goes down. PixelAt reads
 * one pixel of a surface with a bounds check, and Quad builds a flat rectangle of geometry.
 */
#include "support/SceneFixture.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "graph/SceneControl.h"
#include "graphic/MaterialControl.h"
#include "graphic/ModelControl.h"
#include "render/Device.h"

namespace quor::test {

namespace {

// Positions go through the world and view-projection matrices and every fragment takes the
// material's diffuse colour, so each material draws as one flat colour; culling is off, so winding
// order does not matter.
const char* const kEffect = R"(uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_diffuse_mtrl;

#vertex engine
layout(location = 0) in vec3 position;
void main() { gl_Position = g_view_projection_matrix * g_world_matrix * vec4(position, 1.0); }

#fragment flat
out vec4 result;
void main() { result = g_diffuse_mtrl; }

#technique normal
pass cull=none
)";

// The shadow pass writes the depth seen from the light.
const char* const kShadowEffect = R"(uniform mat4 g_world_matrix;
uniform mat4 g_light_view_projection_matrix;
#vertex engine
layout(location = 0) in vec3 position;
void main() {
    gl_Position = g_light_view_projection_matrix * g_world_matrix * vec4(position, 1.0);
}
#fragment depth
out vec4 result;
void main() { result = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0); }
#technique normal
pass cull=none
)";

// Each description names its effect file and lists the globals that its uniforms use.
const char* const kShadowDescription = R"(<Shader file="shaders/shadow.fx">
<GlobalVariables>
  <g name="g_world_matrix"/>
  <g name="g_light_view_projection_matrix"/>
</GlobalVariables>
<Techniques><t name="normal"/></Techniques>
</Shader>
)";

const char* const kDescription = R"(<Shader file="shaders/flat.fx">
<GlobalVariables>
  <g name="g_world_matrix"/>
  <g name="g_view_projection_matrix"/>
  <g name="g_diffuse_mtrl"/>
</GlobalVariables>
<Techniques><t name="normal"/></Techniques>
</Shader>
)";

// Eight unused stages, the shader, then ambient and diffuse colours.
std::string MaterialFile(const std::string& diffuse,
                         const std::string& shader = "shaders/flat.xml") {
    std::string text = "0.5 0.25\n";
    for (int stage = 0; stage < 8; ++stage) {
        text += "-1 0 none\n";
    }
    // The shader path defaults to the flat shader; shadow.mtl passes the shadow shader instead.
    return text + "0 unused " + shader + "\n1 1 1 1\n" + diffuse + "\n\n\n\n\n";
}

}  // namespace

SceneFilesTest::SceneFilesTest() = default;
SceneFilesTest::~SceneFilesTest() = default;

void SceneFilesTest::SetUp() {
    std::filesystem::create_directories(dir.file("materials"));
    std::filesystem::create_directories(dir.file("shaders"));
    dir.write("shaders/flat.fx", kEffect);
    dir.write("shaders/flat.xml", kDescription);
    dir.write("materials/red.mtl", MaterialFile("1 0 0 1"));
    dir.write("materials/green.mtl", MaterialFile("0 1 0 1"));
    dir.write("materials/blue.mtl", MaterialFile("0 0 1 1"));
    dir.write("materials/yellow.mtl", MaterialFile("1 1 0 1"));
    dir.write("materials/cyan.mtl", MaterialFile("0 1 1 1"));
    dir.write("materials/magenta.mtl", MaterialFile("1 0 1 1"));
    dir.write("shaders/shadow.fx", kShadowEffect);
    dir.write("shaders/shadow.xml", kShadowDescription);
    dir.write("materials/shadow.mtl", MaterialFile("1 1 1 1", "shaders/shadow.xml"));
    // The index maps each material name to its file, and ENGINE_SHADOWMAP uses the shadow shader.
    dir.write("materials/index.xml", R"(<Index><Materials>
  <m name="matRed" file="materials/red.mtl"/>
  <m name="matGreen" file="materials/green.mtl"/>
  <m name="matBlue" file="materials/blue.mtl"/>
  <m name="matYellow" file="materials/yellow.mtl"/>
  <m name="matCyan" file="materials/cyan.mtl"/>
  <m name="matMagenta" file="materials/magenta.mtl"/>
  <m name="ENGINE_SHADOWMAP" file="materials/shadow.mtl"/>
</Materials></Index>)");
    // All files are written before the working directory changes, and the engine starts only after
    // it has changed, so the relative paths above are relative to where the engine runs.
    folder = std::make_unique<ScopedWorkingDirectory>(dir.path());
    EngineTest::SetUp();
}

void SceneFilesTest::TearDown() {
    // The device's order: models before scenes, both before the device.
    if (ownModels != nullptr) {
        ownModels->Release();
        ownModels.reset();
    }
    if (ownScenes != nullptr) {
        ownScenes->Release();
        ownScenes.reset();
    }
    EngineTest::TearDown();
    // The working directory is restored only after the engine is gone.
    folder.reset();
}

graph::SceneControl* SceneFilesTest::Scenes() {
    // Prefers the engine's own control; otherwise one is made on the first call and the same one
    // is returned afterwards.
    if (engine->getSceneControl() != nullptr) {
        return engine->getSceneControl();
    }
    if (ownScenes == nullptr) {
        ownScenes = std::make_unique<graph::SceneControl>(engine);
    }
    return ownScenes.get();
}

graphic::ModelControl* SceneFilesTest::Models() {
    if (engine->getModelControl() != nullptr) {
        return engine->getModelControl();
    }
    if (ownModels == nullptr) {
        ownModels = std::make_unique<graphic::ModelControl>(engine);
    }
    return ownModels.get();
}

graphic::Material* SceneFilesTest::MaterialNamed(const std::string& name) {
    return engine->getMaterialControl()->getMaterial(name);
}

std::string SceneFilesTest::Write(const std::string& name, const std::string& bytes) {
    dir.write(name, bytes);
    // Returns the relative name, which works because the working directory is dir.
    return name;
}

std::uint32_t SceneFilesTest::PixelAt(render::Surface* surface, int x, int y) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    EXPECT_TRUE(engine->getRenderDevice()->ReadSurface(surface, &pixels, &pitch));
    std::uint32_t value = 0;
    const std::size_t offset = std::size_t(y) * pitch + std::size_t(x) * 4;
    // A pixel that lies outside the data read back gives 0; with a pitch of 256, (3, 2) needs
    // bytes 524 to 527.
    if (offset + 4 <= pixels.size()) {
        std::memcpy(&value, pixels.data() + offset, 4);
    }
    return value;
}

formats::GeometryBlock Quad(float left, float top, float right, float bottom, float z,
                            std::uint16_t material) {
    formats::GeometryBlock block;
    // Corners go top-left, top-right, bottom-left, bottom-right, all at depth z; only the
    // positions are set.
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
                               std::pair{right, bottom}}) {
        formats::Vertex vertex;
        vertex.position[0] = x;
        vertex.position[1] = y;
        vertex.position[2] = z;
        block.vertices.push_back(vertex);
    }
    // Triangles 0-1-2 and 2-1-3 share the edge from the top-right to the bottom-left corner.
    block.subsets.push_back(formats::TriangleList(material, {0, 1, 2, 2, 1, 3}));
    return block;
}

}  // namespace quor::test
