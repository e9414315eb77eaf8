// The GUI's tables: controls by name and GUI scenes by name, and the timed
// effects of the scenes, which write their controls' alpha.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Api.h"

namespace quor {

class GUIControl;
struct GUIScene;

class QUOR_API GUISceneControl {
public:
    GUISceneControl() = default;
    // Copies share the scenes and controls; only the owner frees them.
    GUISceneControl(const GUISceneControl&) = default;
    GUISceneControl& operator=(const GUISceneControl&) = default;
    virtual ~GUISceneControl() = default;

    // False for an empty or used name. A freed slot is reused.
    virtual bool CreateScene(const std::string& name) = 0;
    // Appends the control to the scene (no duplicate test). False when
    // either name is empty or unknown.
    virtual bool AddControlToScene(const std::string& control, const std::string& scene) = 0;
    // Empties the scene's list. False for an empty or unknown name.
    virtual bool ClearScene(const std::string& name) = 0;
    // Frees the scene; its name is forgotten and its slot reused.
    virtual bool RemoveScene(const std::string& name) = 0;

    // Start an effect from elapsed 0 with the scene visible; the alpha moves
    // only in the next updates. False for a null, empty or unknown name.
    bool SceneFadeIn(const std::string* name, float seconds);
    bool SceneFadeOut(const std::string* name, float seconds);
    // The scene hides once `seconds` have passed (0: at the next update);
    // the alpha stays as it is.
    bool SceneShowFor(const std::string* name, float seconds);

    // Null for an unknown name.
    GUIScene* getScene(const std::string& name) const;

protected:
    // Advances every effect by dt seconds.
    void UpdateScenes(float dt);
    // Sets (or, not absolute, adds to) the control's image alpha and
    // rewrites its packed colour. Nothing for a null control or one without
    // an image.
    static void SetAlphaOnControl(GUIControl* control, unsigned alpha, bool absolute);
    // The scene of that name, or null; *found tells whether the name is
    // known (its slot may be null).
    GUIScene* FindScene(const std::string* name, bool* found) const;

    std::vector<GUIControl*> controls;
    std::map<std::string, std::size_t> controlIndex;
    std::vector<GUIScene*> scenes;
    std::map<std::string, std::size_t> sceneIndex;
};

}  // namespace quor
