/*
 * Keeps a map from render nodes to cube textures and, on each Draw, re-renders the dynamic ones.
 * For each such node it binds the cube to the env-map renderer. For each of the six faces it
 * points the current camera's view out from the node's position, then collects the active scene
 * into a private queue without touching transforms, draws that queue and clears it. The camera's
 * projection is replaced by a 90-degree square one for the whole pass, and its view and projection
 * are restored at the end. Static cubes are only assigned to their nodes and are never released
 * here.
 */
#include "graphic/EnvironmentMapControl.h"

#include <vector>

#include "device/EngineDevice.h"
#include "graph/Camera.h"
#include "graph/Scene.h"
#include "graph/SceneControl.h"
#include "graphic/IRenderNode.h"
#include "graphic/ShaderControl.h"
#include "render/Device.h"
#include "render/RenderToSurface.h"

namespace quor::graphic {

using math::Vector3;

EnvironmentMapControl::EnvironmentMapControl(EngineDevice* device) : device(device) {
    InitializeEnvMapTarget();
}

EnvironmentMapControl::~EnvironmentMapControl() {
    ReleaseData();
}

bool EnvironmentMapControl::InitializeEnvMapTarget() {
    render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
    // The old renderer is freed first, so with no render device none is left and Draw returns at
    // once.
    renderer.reset();
    if (renderDevice != nullptr) {
        renderer =
            render::RenderToEnvMap::Create(renderDevice, kFaceSize, 1, render::Format::A8R8G8B8,
                                           true, render::Format::D16, nullptr);
    }
    return renderer != nullptr;
}

math::Matrix EnvironmentMapControl::getCubeViewMatrix(short face, const Vector3& eye) {
    static const Vector3 directions[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                          {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // The up vectors of the ±y faces cannot be +y, which would lie along the look direction; face
    // 2 looks along +y with up (0,0,-1).
    static const Vector3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1},
                                   {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    // A face outside 0 to 5 falls back to face 0, the +x direction.
    const int index = face >= 0 && face < 6 ? face : 0;
    return math::LookAtLH(eye, eye + directions[index], ups[index]);
}

math::Matrix EnvironmentMapControl::getCubeProjection(const math::Matrix& cameraProjection) {
    // A left-handed perspective keeps its near and far planes in the third
    // column and the fourth row; a 90-degree square field of view scales x
    // and y by 1. Six such faces meet edge to edge around the eye.
    math::Matrix projection = cameraProjection;
    // Example: a camera with a 60-degree vertical field and aspect 4/3 has _22 of about 1.73 and
    // _11 of about 1.30; both become 1, the value for a 90-degree field. Zeroing _31 and _32
    // removes any off-centre shift.
    projection._11 = 1.0f;
    projection._22 = 1.0f;
    projection._31 = 0.0f;
    projection._32 = 0.0f;
    return projection;
}

void EnvironmentMapControl::AddNode(IRenderNode* node, render::CubeTexture* cube) {
    // Duplicates are refused, so a node keeps its first cube; changing it takes a RemoveNode
    // first.
    if (node == nullptr || entries.count(node) != 0) {
        return;
    }
    Entry entry;
    entry.node = node;
    entry.cube = cube;
    if (cube == nullptr) {
        render::Device* renderDevice = device != nullptr ? device->getRenderDevice() : nullptr;
        entry.cube = renderDevice != nullptr ? renderDevice->CreateCubeTexture(
                                                   kFaceSize, 1, render::USAGE_RENDER_TARGET,
                                                   render::Format::A8R8G8B8, render::Pool::Default)
                                             : nullptr;
        // When creation fails, the node is not touched and nothing is registered.
        if (entry.cube == nullptr) {
            return;
        }
        // Only textures made here are marked dynamic; Draw re-renders only these, and RemoveNode
        // and ReleaseData release only these.
        entry.dynamic = true;
    }
    node->setCubeTexture(entry.cube);
    entries.emplace(node, entry);
}

void EnvironmentMapControl::RemoveNode(IRenderNode* node) {
    const auto found = entries.find(node);
    if (found == entries.end()) {
        return;
    }
    node->setCubeTexture(nullptr);
    if (found->second.dynamic) {
        found->second.cube->Release();
    }
    entries.erase(found);
}

void EnvironmentMapControl::ClearRenderList() {
    while (!entries.empty()) {
        // RemoveNode erases the entry, so the loop takes begin() again instead of iterating.
        RemoveNode(entries.begin()->first);
    }
}

void EnvironmentMapControl::Draw() {
    if (renderer == nullptr || device == nullptr) {
        return;
    }
    Camera* camera = device->getCurrentCamera();
    ShaderControl* shaders = device->getShaderControl();
    graph::SceneControl* scenes = device->getSceneControl();
    if (camera == nullptr) {
        return;
    }
    // Copied before the pass because the per-face setView and the projection write change the
    // camera itself.
    const math::Matrix savedView = *camera->getView();
    const math::Matrix savedProjection = *camera->getProj();
    *camera->getProj() = getCubeProjection(savedProjection);
    for (auto& [node, entry] : entries) {
        if (!entry.dynamic) {
            continue;
        }
        // The faces look out from where the node is, so what it reflects
        // depends on its place in the scene.
        const Vector3 eye = *node->getPos();
        renderer->BeginCube(entry.cube);
        for (short face = 0; face < 6; ++face) {
            renderer->Face(static_cast<render::CubeFace>(face), 0);
            const math::Matrix view = getCubeViewMatrix(face, eye);
            camera->setView(&view);
            // The shaders update after each view change, and once more after the restore below.
            if (shaders != nullptr) {
                shaders->Update();
            }
            graph::Scene* scene = scenes != nullptr ? scenes->getActiveScene() : nullptr;
            if (scene != nullptr && scene->getRoot() != nullptr) {
                std::vector<IRenderNode*> renderNodes;
                // Collect only: every node keeps the transforms it has.
                scene->getRoot()->Update(&environmentQueue, nullptr, &renderNodes,
                                         graph::SCENE_UPDATE_COLLECT);
                // The reflecting node is passed to the queue's draw, where Scene's draws pass
                // null.
                environmentQueue.Draw(node);
            }
            // Cleared even when no scene was drawn, so no node stays linked to environmentQueue
            // across faces or frames.
            environmentQueue.Clear();
        }
        renderer->End(0);
    }
    camera->setView(&savedView);
    *camera->getProj() = savedProjection;
    if (shaders != nullptr) {
        shaders->Update();
    }
}

void EnvironmentMapControl::ReleaseData() {
    // The engine releases this manager after the scenes and models: their
    // nodes may be gone, so only the textures are let go here.
    for (auto& [node, entry] : entries) {
        if (entry.dynamic) {
            entry.cube->Release();
        }
    }
    entries.clear();
    renderer.reset();
}

}  // namespace quor::graphic
