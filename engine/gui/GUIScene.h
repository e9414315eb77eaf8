// A GUI scene: a named group of controls drawn while the scene is visible,
// with one timed effect at a time (fade in, fade out, show for a time).
#pragma once

#include <vector>

namespace quor {

class GUIControl;

struct GUIScene {
    // Seconds since the current effect started.
    float elapsed = 0.0f;
    float showDuration = 0.0f;
    bool showing = false;
    float fadeInDuration = 0.0f;
    bool fadingIn = false;
    float fadeOutDuration = 0.0f;
    bool fadingOut = false;
    bool visible = true;
    // Not owned; a control may be listed several times and in several
    // scenes, and is then drawn as often.
    std::vector<GUIControl*> controls;
};

}  // namespace quor
