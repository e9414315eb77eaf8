// GUI scenes' timed effects: fade in, fade out, show for a time.
#include "gui/GUISceneControl.h"

#include "gui/GUIControl.h"
#include "gui/GUIMovement.h"
#include "gui/GUIScene.h"

namespace quor {

namespace {

// elapsed / duration, with a duration of 0 or less counting as done.
float Progress(float elapsed, float duration) {
    // A duration of 0 or less finishes at once, so a fade of 0 seconds jumps to its end alpha. An
    // elapsed time of 0 or less reads as no progress.
    if (duration <= 0.0f) {
        return 1.0f;
    }
    return elapsed > 0.0f ? elapsed / duration : 0.0f;
}

}  // namespace

// found is cleared first, so every early return leaves it false. A known name whose index is out
// of range, or whose slot is null, reports found with a null scene. The effect calls then return
// true without changing anything.
GUIScene* GUISceneControl::FindScene(const std::string* name, bool* found) const {
    *found = false;
    if (name == nullptr || name->empty()) {
        return nullptr;
    }
    const auto entry = sceneIndex.find(*name);
    if (entry == sceneIndex.end()) {
        return nullptr;
    }
    *found = true;
    return entry->second < scenes.size() ? scenes[entry->second] : nullptr;
}

// found is discarded, so a known name with a freed slot also gives null.
GUIScene* GUISceneControl::getScene(const std::string& name) const {
    bool found = false;
    return FindScene(&name, &found);
}

// The other two flags are cleared because UpdateScenes checks fade-in, fade-out and show in that
// order. Only one effect runs per scene.
bool GUISceneControl::SceneFadeIn(const std::string* name, float seconds) {
    bool found = false;
    GUIScene* scene = FindScene(name, &found);
    if (scene != nullptr) {
        scene->showing = false;
        scene->fadingIn = true;
        scene->fadingOut = false;
        scene->fadeInDuration = seconds;
        scene->elapsed = 0.0f;
        scene->visible = true;
    }
    return found;
}

bool GUISceneControl::SceneFadeOut(const std::string* name, float seconds) {
    bool found = false;
    GUIScene* scene = FindScene(name, &found);
    if (scene != nullptr) {
        scene->showing = false;
        scene->fadingIn = false;
        scene->fadingOut = true;
        scene->fadeOutDuration = seconds;
        scene->elapsed = 0.0f;
        scene->visible = true;
    }
    return found;
}

bool GUISceneControl::SceneShowFor(const std::string* name, float seconds) {
    bool found = false;
    GUIScene* scene = FindScene(name, &found);
    if (scene != nullptr) {
        scene->showing = true;
        scene->fadingIn = false;
        scene->fadingOut = false;
        scene->showDuration = seconds;
        scene->elapsed = 0.0f;
        scene->visible = true;
    }
    return found;
}

// Take a fade-in of 2 seconds with dt 0.5. The first update gives elapsed 0.5, ratio 0.25 and
// alpha 63 (63.75 truncated). The update that reaches elapsed 2 clears the flag and writes 255 in
// the same pass.
void GUISceneControl::UpdateScenes(float dt) {
    for (GUIScene* scene : scenes) {
        if (scene == nullptr) {
            continue;
        }
        if (scene->fadingIn) {
            scene->elapsed += dt;
            if (scene->fadeInDuration <= scene->elapsed) {
                scene->fadingIn = false;
            }
            const float ratio = Progress(scene->elapsed, scene->fadeInDuration);
            unsigned alpha = ratio >= 1.0f ? 255u : static_cast<unsigned>(ratio * 255.0f);
            if (alpha > 254u) {
                alpha = 255u;
            }
            // The fade sets the alpha rather than adding to it, so a control listed twice ends
            // with the same value.
            for (GUIControl* control : scene->controls) {
                SetAlphaOnControl(control, alpha, true);
            }
        } else if (scene->fadingOut) {
            // The alpha mirrors the fade-in: with a duration of 1 and elapsed 0.25, faded is 63
            // and the alpha is 192. The update that finishes also writes 0 and hides the scene.
            scene->elapsed += dt;
            if (scene->fadeOutDuration <= scene->elapsed) {
                scene->fadingOut = false;
                scene->visible = false;
            }
            const float ratio = Progress(scene->elapsed, scene->fadeOutDuration);
            const int faded = ratio >= 1.0f ? 255 : static_cast<int>(ratio * 255.0f);
            const unsigned alpha = faded >= 255 ? 0u : static_cast<unsigned>(255 - faded);
            for (GUIControl* control : scene->controls) {
                SetAlphaOnControl(control, alpha, true);
            }
        } else if (scene->showing) {
            // No alpha is written here. With showDuration 3 and steps of 1, the scene hides on the
            // third update, because the test is <=.
            scene->elapsed += dt;
            if (scene->showDuration <= scene->elapsed) {
                scene->showing = false;
                scene->visible = false;
            }
        }
    }
}

// A relative write adds to the stored value, so 200 plus 100 stores 300. Pack then runs so that
// drawing sees the change.
void GUISceneControl::SetAlphaOnControl(GUIControl* control, unsigned alpha, bool absolute) {
    GUIImage* image = control != nullptr ? control->getImage() : nullptr;
    if (image == nullptr) {
        return;
    }
    image->alpha = absolute ? alpha : image->alpha + alpha;
    image->Pack();
}

}  // namespace quor
