// The demo's scene files: an empty world for the scenes that bring their own
// nodes, and the beat scene's floor, a quadtree of four leaves.
#include <exception>
#include <filesystem>

#include "DataSet.h"
#include "MeshBuilder.h"

namespace quor::datagen {

namespace {

// The floor at y = 0 from -60 to 60 in x and z: wide enough for the cubes at
// x = ±19, the camera backing off to z = -48 and the light's shadow.
constexpr float kFloorHalf = 60.0f;

formats::TreeNode FloorLeaf(float x0, float z0, float size) {
    MeshBuilder mesh;
    mesh.AddPatch({x0, 0, z0}, {size, 0, 0}, {0, 0, size}, {0, 1, 0}, 12, 12);
    // The floor's texture repeats every 10 units across the whole floor.
    for (formats::Vertex& v : mesh.vertices) {
        v.texcoord[0][0] = v.position[0] / 10.0f;
        v.texcoord[0][1] = v.position[2] / 10.0f;
    }
    formats::TreeNode leaf;
    leaf.geometry.vertices = mesh.vertices;
    std::vector<std::uint16_t> indices(mesh.indices.begin(), mesh.indices.end());
    leaf.geometry.subsets = {formats::TriangleList(0, std::move(indices))};
    leaf.box = formats::BoundsOf(mesh.vertices);
    return leaf;
}

}  // namespace

bool GenerateScenes(const std::string& root, std::string* error) {
    try {
        std::filesystem::create_directories(root + "/scenes");
        formats::WriteScene(root + "/scenes/empty.lvl", formats::SceneFile{});

        formats::SceneFile floor;
        floor.materials = {"PLIXFLOOR"};
        const float h = kFloorHalf;
        for (const auto& [x, z] :
             {std::pair{-h, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{-h, -h}, std::pair{0.0f, -h}}) {
            floor.world.children.push_back(FloorLeaf(x, z, h));
        }
        floor.world.box = {h, 0, h, -h, 0, -h};
        formats::WriteScene(root + "/scenes/plixfloor.lvl", floor);
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
    return true;
}

}  // namespace quor::datagen
