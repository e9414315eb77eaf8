/*
 * Owns the loaded scenes, keeps the index of the active one and forwards the frame's update and
 * draw calls to it. When no scene is active, it clears a caller's queue itself. LoadScene appends
 * only scenes that loaded without error, and ReleaseData frees them all and resets the active
 * index to -1.
 */
#include "graph/SceneControl.h"

#include "graph/Scene.h"
#include "graphic/Geometry.h"

namespace quor::graph {

SceneControl::SceneControl(EngineDevice* device) : device(device) {}

SceneControl::~SceneControl() {
    ReleaseData();
}

int SceneControl::LoadScene(const std::string& path, std::string* error) {
    auto* scene = new Scene(device);
    const std::string message = scene->LoadFromFile(path);
    if (!message.empty()) {
        setErrorBuffer(error, message);
        // A failed scene is released and freed before anything is stored, so scenes and
        // activeIndex stay as they were.
        scene->Release();
        delete scene;
        return -1;
    }
    scenes.push_back(scene);
    // The first scene, not the new one.
    activeIndex = 0;
    // The index of the new scene: after a third successful load the size is 3 and this returns 2.
    return static_cast<int>(scenes.size()) - 1;
}

Scene* SceneControl::getSceneById(unsigned int index) const {
    return index < scenes.size() ? scenes[index] : nullptr;
}

Scene* SceneControl::getActiveScene() const {
    // Both -1 (after construction or ReleaseData) and any index past the end give null.
    if (activeIndex < 0 || static_cast<std::size_t>(activeIndex) >= scenes.size()) {
        return nullptr;
    }
    return scenes[static_cast<std::size_t>(activeIndex)];
}

bool SceneControl::setActiveScene(unsigned int index) {
    if (index >= scenes.size()) {
        return false;
    }
    activeIndex = static_cast<std::int32_t>(index);
    return true;
}

void SceneControl::Update() {
    if (Scene* scene = getActiveScene()) {
        scene->Update();
    }
}

void SceneControl::Update(HashTable* queue, Frustum* frustum, SceneUpdateType type) {
    if (Scene* scene = getActiveScene()) {
        scene->Update(queue, frustum, type);
    }
}

void SceneControl::Draw() {
    if (Scene* scene = getActiveScene()) {
        scene->Draw();
    }
}

void SceneControl::Draw(HashTable* queue, graphic::Material* material,
                        graphic::RenderToTexture* target) {
    if (Scene* scene = getActiveScene()) {
        scene->Draw(queue, material, target);
    } else if (queue != nullptr) {
        // A caller's queue is emptied by every draw, even one that draws
        // nothing, so its nodes can be queued again.
        queue->Clear();
    }
}

void SceneControl::Draw(HashTable* queue, graphic::Material* material, render::Surface* surface) {
    if (Scene* scene = getActiveScene()) {
        scene->Draw(queue, material, surface);
    } else if (queue != nullptr) {
        queue->Clear();
    }
}

void SceneControl::ReleaseData() {
    for (Scene* scene : scenes) {
        scene->Release();
        delete scene;
    }
    scenes.clear();
    // With -1, getActiveScene returns null, so later updates and draws do nothing until a scene is
    // loaded.
    activeIndex = -1;
    // The render device goes after the managers; the declaration must not
    // outlive it.
    graphic::Geometry::ReleaseVertexDeclaration();
}

}  // namespace quor::graph
