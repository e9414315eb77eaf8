// Buttons: the up image, the down image while pressed or toggled on.
#include "gui/GUIButton.h"

#include "device/EngineDevice.h"
#include "render/Texture.h"
#include "render/TextureFile.h"

namespace quor {

GUIButton::GUIButton(EngineDevice* engine) : GUIMovement(engine, GUI_BUTTON) {}

GUIButton::~GUIButton() {
    Release();
}

bool GUIButton::Initialise(const std::string& controlName, const GUIButtonFlags* flags) {
    if (flags == nullptr || initialised) {
        return false;
    }
    name = controlName;
    if (!flags->upTextureFile.empty()) {
        if (!LoadImage(flags->upTextureFile)) {
            return false;
        }
        // The up image is the texture the image record just loaded; the extra reference is the
        // button's own, so the image can drop its reference without losing the up texture.
        upTexture = image.texture;
        upTexture->AddRef();
    }
    if (!flags->downTextureFile.empty()) {
        downTexture = engine != nullptr && engine->getRenderDevice() != nullptr
                          ? render::CreateTextureFromFile(engine->getRenderDevice(),
                                                          flags->downTextureFile, nullptr)
                          : nullptr;
        if (downTexture == nullptr) {
            // Release does nothing on an uninitialised button, so the flag is raised first to let
            // it give back the up texture already taken.
            initialised = true;
            Release();
            return false;
        }
    }
    toggleMode = flags->toggle != 0;
    SetPosition(flags->x, flags->y);
    SetSize(flags->width, flags->height);
    initialised = true;
    return true;
}

bool GUIButton::Release() {
    if (!initialised) {
        return false;
    }
    // The image gives up its reference first, then the button gives up its own two.
    image.SetTexture(nullptr);
    if (upTexture != nullptr) {
        upTexture->Release();
        upTexture = nullptr;
    }
    if (downTexture != nullptr) {
        downTexture->Release();
        downTexture = nullptr;
    }
    toggled = false;
    initialised = false;
    return true;
}

bool GUIButton::isShowingDown() const {
    // Without the null check, an image showing nothing would match a missing down texture and
    // report the button as down.
    return downTexture != nullptr && image.texture == downTexture;
}

void GUIButton::ShowUp() {
    image.SetTexture(upTexture);
}

void GUIButton::ShowDown() {
    if (downTexture != nullptr) {
        image.SetTexture(downTexture);
    }
}

std::uint16_t GUIButton::OnMouseOut(float x, float y) {
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnMouseOut(x, y);
    }
    // In toggle mode the image follows only the toggle state, so leaving, pressing or releasing
    // the button does not change it.
    if (!toggleMode) {
        ShowUp();
    }
    return RaiseScript(scripting::GUI_MOUSE_OUT, x, y);
}

std::uint16_t GUIButton::OnLMouseDown(float x, float y) {
    // A child under the point takes the whole event, and the button's own image stays as it is.
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseDown(x, y);
    }
    if (!toggleMode) {
        ShowDown();
    }
    return RaiseScript(scripting::GUI_LMOUSE_DOWN, x, y);
}

std::uint16_t GUIButton::OnLMouseUp(float x, float y) {
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseUp(x, y);
    }
    if (!toggleMode) {
        ShowUp();
    }
    return RaiseScript(scripting::GUI_LMOUSE_UP, x, y);
}

std::uint16_t GUIButton::OnLMouseClick(float x, float y) {
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseClick(x, y);
    }
    // Each click flips the state: when on, the button goes back to the up image; when off, it goes
    // to the down image only if there is one. Without a down texture the button never becomes
    // toggled.
    if (toggleMode) {
        if (toggled) {
            ShowUp();
            toggled = false;
        } else if (downTexture != nullptr) {
            ShowDown();
            toggled = true;
        }
    }
    return RaiseScript(scripting::GUI_LMOUSE_CLICK, x, y);
}

}  // namespace quor
