// The scene manager: loads scenes in order, keeps one of them active and
// forwards the frame's update and draw calls to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"
#include "graph/SceneUpdateType.h"

namespace quor {
class EngineDevice;
class Frustum;
namespace render {
class Surface;
}
namespace graphic {
class Material;
class RenderToTexture;
}  // namespace graphic
}  // namespace quor

namespace quor::graph {

class HashTable;
class Scene;

class QUOR_API SceneControl : public IControl {
public:
    explicit SceneControl(EngineDevice* device);
    ~SceneControl() override;

    // Loads a scene file. Returns the new scene's index and makes scene 0
    // active (every load does); returns -1 with the reason in *error (when
    // given) and changes nothing on failure.
    int LoadScene(const std::string& path, std::string* error);

    // Null when there is no such scene.
    Scene* getSceneById(unsigned int index) const;
    Scene* getActiveScene() const;
    // False, changing nothing, for an index past the scenes.
    bool setActiveScene(unsigned int index);
    unsigned int getSceneCount() const { return static_cast<unsigned int>(scenes.size()); }
    std::int32_t getActiveIndex() const { return activeIndex; }

    // The same calls on the active scene; nothing without one, except that a
    // caller's queue handed to a draw is emptied in any case.
    void Update();
    void Update(HashTable* queue, Frustum* frustum, SceneUpdateType type = SCENE_UPDATE_FULL);
    void Draw();
    void Draw(HashTable* queue, graphic::Material* material, graphic::RenderToTexture* target);
    void Draw(HashTable* queue, graphic::Material* material, render::Surface* surface);

private:
    // Releases and frees every scene; none active afterwards.
    void ReleaseData() override;

    EngineDevice* device;
    std::vector<Scene*> scenes;
    std::int32_t activeIndex = -1;
};

}  // namespace quor::graph
