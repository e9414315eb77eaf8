// The mouse pointer follows the GUI input state's mouse position.
#include "gui/GUIPointer.h"

#include "gui/GUIInputState.h"

namespace quor {

GUIPointer::GUIPointer(EngineDevice* engine) : GUIMovement(engine, GUI_POINTER) {}

// Fails on a null record or a second initialisation. Otherwise the pointer is set up as a frame
// from the record's texture and rectangle.
bool GUIPointer::Initialise(const std::string& controlName, const GUIPointerFlags* flags) {
    if (flags == nullptr || initialised) {
        return false;
    }
    return InitialiseFrame(controlName, flags->textureFile, flags->x, flags->y, flags->width,
                           flags->height);
}

bool GUIPointer::Draw(render::Sprite* sprite) {
    // Mouse pixels become screen fractions: mouse 400, 300 on 800 by 600 gives 0.5, 0.5. With no
    // screen size, the pointer keeps its last position.
    const int w = ScreenWidth();
    const int h = ScreenHeight();
    if (w > 0 && h > 0) {
        const GUIInputState& input = GetGUIInputState();
        SetPosition(static_cast<float>(input.mouseX) / static_cast<float>(w),
                    static_cast<float>(input.mouseY) / static_cast<float>(h));
    }
    return DrawImage(sprite);
}

}  // namespace quor
