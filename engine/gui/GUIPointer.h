// The mouse pointer: a frame that follows the GUI input state's mouse
// position and is drawn over every scene.
#pragma once

#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIMovement.h"

namespace quor {

class QUOR_API GUIPointer : public GUIMovement {
public:
    explicit GUIPointer(EngineDevice* engine);
    bool Initialise(const std::string& controlName, const GUIPointerFlags* flags);
    // Moves to the mouse, then draws as a frame.
    bool Draw(render::Sprite* sprite) override;
};

}  // namespace quor
