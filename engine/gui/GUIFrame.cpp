// Frames: a record's image and rectangle.
#include "gui/GUIFrame.h"

namespace quor {

GUIFrame::GUIFrame(EngineDevice* engine) : GUIMovement(engine, GUI_FRAME) {}

bool GUIFrame::Initialise(const std::string& controlName, const GUIFrameFlags* flags) {
    // A null record or a second call is refused before anything loads; the record's texture and
    // rectangle go straight to InitialiseFrame.
    if (flags == nullptr || initialised) {
        return false;
    }
    return InitialiseFrame(controlName, flags->textureFile, flags->x, flags->y, flags->width,
                           flags->height);
}

}  // namespace quor
