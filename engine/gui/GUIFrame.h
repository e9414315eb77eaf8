// A frame: a textured rectangle, and the parent most GUIs hang their other
// controls on.
#pragma once

#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIMovement.h"

namespace quor {

class QUOR_API GUIFrame : public GUIMovement {
public:
    explicit GUIFrame(EngineDevice* engine);
    // Once, from a record: false for a null record, a control already
    // initialised or a texture that cannot be loaded.
    bool Initialise(const std::string& controlName, const GUIFrameFlags* flags);
};

}  // namespace quor
