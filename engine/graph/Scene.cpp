/*
 * Loads a scene file into a world node, runs the per-frame tree update into a render queue, and
 * draws the queue into one of three places: a camera surface, a caller's surface or a
 * render-to-texture target. LoadFromFile reads the header and material table first and replaces
 * the root only after they succeed. It then reads the world geometry and the node records, and
 * discards the new root on any later failure. Update links nodes into a queue, and every draw
 * given a non-null queue clears it, so updates and draws alternate. Discard and Release both clear
 * the scene's queue before the tree is released.
 */
#include "graph/Scene.h"

#include <cstdint>

#include "device/EngineDevice.h"
#include "graph/Camera.h"
#include "graphic/GeometryReader.h"
#include "graphic/MaterialControl.h"
#include "graphic/RenderToTexture.h"
#include "graphic/World.h"
#include "io/Stream.h"
#include "platform/MessageBox.h"
#include "render/Device.h"

namespace quor::graph {

namespace {

// Passed as the first argument of every LoadErrorMessage call in this file, together with a Site
// value and the path.
const char* const kWhere = "Scene->LoadFromFile";
// Record kind that brings up the one-time sound-node box in LoadNextNode.
constexpr std::int32_t kSoundNode = 6;

// Sites of the load errors. 39, 52 and 68 are the engine's own; the others
// cover what a damaged file can hold.
enum Site {
    SITE_OPEN = 39,
    SITE_HEADER_END = 47,
    SITE_VERSION = 52,
    SITE_MATERIAL = 68,
    SITE_TREE_END = 84,
    SITE_INDEX_PAST_VERTICES = 86,
    SITE_TOO_FEW_INDICES = 88,
    SITE_VERTEX_BUFFER = 90,
    SITE_TREE_DEPTH = 92,
    SITE_NODES_END = 97,
};

const char* const kEndOfFile = "Unexpected end of file";

// The message of a failure while reading the world geometry.
std::string TreeError(graphic::GeometryError error, const std::string& path) {
    using graphic::GeometryError;
    // Each listed geometry error gets its own site and text; any other value falls to
    // SITE_TREE_END with the end-of-file text.
    switch (error) {
        case GeometryError::IndexPastVertices:
            return graphic::LoadErrorMessage(kWhere, SITE_INDEX_PAST_VERTICES, path,
                                             "Subset index past the vertices of its block");
        case GeometryError::TooFewIndices:
            return graphic::LoadErrorMessage(kWhere, SITE_TOO_FEW_INDICES, path,
                                             "Subset has fewer indices than its triangles need");
        case GeometryError::VertexBuffer:
            return graphic::LoadErrorMessage(kWhere, SITE_VERTEX_BUFFER, path,
                                             "Could not create the vertex buffer");
        case GeometryError::TooDeep:
            return graphic::LoadErrorMessage(kWhere, SITE_TREE_DEPTH, path,
                                             "Quadtree deeper than " +
                                                 std::to_string(graphic::World::kMaxTreeDepth) +
                                                 " levels");
        default:
            return graphic::LoadErrorMessage(kWhere, SITE_TREE_END, path, kEndOfFile);
    }
}

// A null engine device gives a null render device, and the draw paths return before using it.
render::Device* RenderDeviceOf(EngineDevice* device) {
    return device != nullptr ? device->getRenderDevice() : nullptr;
}

}  // namespace

// device may be null; every use below goes through a null check or RenderDeviceOf.
Scene::Scene(EngineDevice* device) : device(device) {}

Scene::~Scene() {
    Discard();
}

ISceneNode* Scene::getRoot() const {
    return root;
}

std::string Scene::LoadFromFile(const std::string& path) {
    io::Stream stream(io::STREAM_READ, io::STREAM_BINARY);
    if (!stream.Open(path)) {
        return graphic::LoadErrorMessage(kWhere, SITE_OPEN, path, "Could not open the file");
    }
    graphic::GeometryReader reader(&stream);
    graphic::MaterialTable materials;
    std::string missing;
    // The header is read before the current root is discarded, so a wrong version, an unknown
    // material or a short header leaves the previously loaded tree untouched.
    switch (reader.ReadHeader(device != nullptr ? device->getMaterialControl() : nullptr,
                              &materials, &missing)) {
        case graphic::GeometryError::None:
            break;
        case graphic::GeometryError::WrongVersion:
            return graphic::LoadErrorMessage(kWhere, SITE_VERSION, path, "Wrong file version");
        case graphic::GeometryError::MissingMaterial:
            return graphic::LoadErrorMessage(
                kWhere, SITE_MATERIAL, path,
                "Material, '" + missing + "', not found in material index file");
        default:
            return graphic::LoadErrorMessage(kWhere, SITE_HEADER_END, path, kEndOfFile);
    }

    // A scene loaded again starts over.
    Discard();
    // From here on any failure must Discard, because the old root is already gone; a failed load
    // leaves the scene empty rather than holding the earlier file.
    root = new graphic::World(device);
    const graphic::GeometryError error = root->LoadTree(&reader, materials);
    if (error != graphic::GeometryError::None) {
        Discard();
        return TreeError(error, path);
    }

    // Every scene hangs the same default camera under its world, so the
    // camera's parent is the latest world. A failed load gives back the
    // parent it had.
    Camera* camera = device != nullptr ? device->getCamera(kDefaultCameraName) : nullptr;
    ISceneNode* previousParent = camera != nullptr ? camera->getParent() : nullptr;
    if (camera != nullptr) {
        root->AddChild(camera);
    }
    std::uint32_t nodeCount = 0;
    // Reset for each load so a load shows the sound-node box at most once.
    soundNodeReported = false;
    bool complete = reader.ReadU32(&nodeCount);
    // complete stops the loop at the first short read; when ReadU32 fails the loop never runs.
    // Example: with nodeCount 3 and the second record cut short, records 0 and 1 are read,
    // complete turns false and SITE_NODES_END is reported.
    for (std::uint32_t i = 0; complete && i < nodeCount; ++i) {
        complete = LoadNextNode(root, &stream);
    }
    if (!complete) {
        Discard();
        // Discard released the new world, which detaches the camera and frees it only when its
        // autoDelete is set; SetParent then restores only the parent pointer.
        if (camera != nullptr) {
            camera->SetParent(previousParent);
        }
        return graphic::LoadErrorMessage(kWhere, SITE_NODES_END, path, kEndOfFile);
    }
    stream.Close();
    return std::string();
}

bool Scene::LoadNextNode(ISceneNode* parent, io::Stream* stream) {
    // A null parent reads nothing from the stream and counts as success.
    if (parent == nullptr) {
        return true;
    }
    std::int32_t record[2] = {0, 0};
    // A failed read and a partial one (fewer than the 8 bytes of two int32 values) both end the
    // load.
    if (!stream->ReadChunk(record, sizeof record) || stream->getLastReadCount() != sizeof record) {
        return false;
    }
    // No node kind is built yet; the records are read and skipped. The box
    // blocks until answered, so a file full of sound nodes shows it once.
    if (record[0] == kSoundNode && !soundNodeReported) {
        soundNodeReported = true;
        platform::ShowMessageBox("", "SoundNode found!", platform::MessageBoxButtons::Ok);
    }
    return true;
}

void Scene::Update() {
    Camera* camera = device != nullptr ? device->getCurrentCamera() : nullptr;
    // Without a current camera the update runs with a null frustum; the type is the default
    // SCENE_UPDATE_FULL.
    Update(&queue, camera != nullptr ? camera->getFrustum() : nullptr);
}

void Scene::Update(HashTable* target, Frustum* frustum, SceneUpdateType type) {
    if (root == nullptr || target == nullptr) {
        return;
    }
    // The queue is given the root before the tree links its nodes into it.
    target->setRoot(root);
    // renderNodes is the scene's own vector, handed down for a caller's queue as well as the
    // scene's.
    root->Update(target, frustum, &renderNodes, type);
}

// renderDevice is not checked here; both callers return before reaching this when the render
// device is null.
void Scene::DrawQueue(HashTable* target, graphic::Material* material, bool overrideMaterial) {
    render::Device* renderDevice = RenderDeviceOf(device);
    renderDevice->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0x00000000, 1.0f,
                        0);
    renderDevice->BeginScene();
    // The flag, not the pointer, picks the queue's draw overload; Draw() passes false with a null
    // material.
    if (overrideMaterial) {
        target->Draw(nullptr, material);
    } else {
        target->Draw(nullptr);
    }
    // Cleared before EndScene so the drawn nodes are unlinked and can be queued on the next
    // update.
    target->Clear();
    renderDevice->EndScene();
}

void Scene::Draw() {
    Camera* camera = device != nullptr ? device->getCurrentCamera() : nullptr;
    render::Device* renderDevice = RenderDeviceOf(device);
    if (root == nullptr || camera == nullptr || camera->getSurface() == nullptr ||
        renderDevice == nullptr) {
        // Nothing to draw into, but the queued nodes must not stay linked.
        queue.Clear();
        return;
    }
    // The camera surface becomes target 0 and is not restored afterwards, unlike in the surface
    // overload.
    renderDevice->SetRenderTarget(0, camera->getSurface());
    DrawQueue(&queue, nullptr, false);
}

void Scene::Draw(HashTable* target, graphic::Material* material, render::Surface* surface) {
    render::Device* renderDevice = RenderDeviceOf(device);
    if (target == nullptr) {
        return;
    }
    if (material == nullptr || surface == nullptr || root == nullptr || renderDevice == nullptr) {
        // Draws nothing, yet empties the queue: a node left linked to it
        // would be refused by every other queue, the frame's own included.
        target->Clear();
        return;
    }
    // The previous target is restored only when the device had one; otherwise the given surface
    // stays bound after the draw.
    render::Surface* previous = renderDevice->GetRenderTarget(0);
    renderDevice->SetRenderTarget(0, surface);
    DrawQueue(target, material, true);
    if (previous != nullptr) {
        renderDevice->SetRenderTarget(0, previous);
        previous->Release();
    }
}

void Scene::Draw(HashTable* target, graphic::Material* material,
                 graphic::RenderToTexture* texture) {
    render::Device* renderDevice = RenderDeviceOf(device);
    if (target == nullptr) {
        return;
    }
    if (texture == nullptr || root == nullptr || renderDevice == nullptr) {
        target->Clear();
        return;
    }
    // The target brackets the drawing itself.
    const bool initialized = texture->isInitialized();
    // The flag is read once, so EndScene runs only when BeginScene did; an uninitialized target
    // gets the clear and the draw on whatever render target is current.
    if (initialized) {
        texture->BeginScene();
    }
    renderDevice->Clear(0, nullptr, render::CLEAR_TARGET | render::CLEAR_DEPTH, 0x00000000, 1.0f,
                        0);
    // A null material draws with the nodes' own materials here, whereas the surface overload draws
    // nothing for it.
    if (material != nullptr) {
        target->Draw(nullptr, material);
    } else {
        target->Draw(nullptr);
    }
    target->Clear();
    if (initialized) {
        texture->EndScene();
    }
}

void Scene::Discard() {
    // Release runs first so the queue is unlinked and autoDelete children are freed while the root
    // is still valid; only then is the world itself freed.
    Release();
    delete root;
    root = nullptr;
}

void Scene::Release() {
    // Queued nodes are unlinked before they go.
    queue.Clear();
    // The root stays allocated after Release; only Discard frees it.
    if (root != nullptr) {
        root->Release();
    }
}

}  // namespace quor::graph
