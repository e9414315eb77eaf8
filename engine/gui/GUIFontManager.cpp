// GUI fonts by name, sized in fractions of the screen.
#include "gui/GUIFontManager.h"

#include <cmath>
#include <utility>

#include "device/EngineDevice.h"
#include "render/Font.h"

namespace quor {

GUIFont::GUIFont(std::unique_ptr<render::Font> font, std::int32_t width, std::int32_t height,
                 float weight)
    : font(std::move(font)), width(width), height(height), weight(weight) {
    // A width of 0 means the face's own, so the font's average character width stands in; the
    // floor of 1 keeps the result positive even when that average is 0.
    characterWidth = width > 0 ? width : this->font->getAverageCharWidth();
    if (characterWidth < 1) {
        characterWidth = 1;
    }
}

GUIFont::~GUIFont() = default;

std::int32_t GUIFont::DrawText(render::Sprite* sprite, const std::string& text, render::Rect* rect,
                               std::uint32_t format, render::Color color) {
    return font->DrawText(sprite, text, -1, rect, format, color);
}

GUIFontManager::GUIFontManager(EngineDevice* engine) : engine(engine) {}

GUIFontManager::~GUIFontManager() {
    // Destroying the manager frees every font it made.
    Release();
}

bool GUIFontManager::CreateFontA(const std::string& name, const std::string& face, float width,
                                 float height, float weight) {
    // A duplicate name is refused rather than replacing the font already stored under it.
    if (name.empty() || fontIndex.count(name) != 0 || engine == nullptr ||
        engine->getRenderDevice() == nullptr) {
        return false;
    }
    // Sizes are fractions of the screen: 0.05 of a 720-pixel height rounds to 36 pixels, and a
    // width of 0 stays 0.
    const double pixelHeight = std::lround(static_cast<double>(engine->getHeight()) * height);
    const double pixelWidth = std::lround(static_cast<double>(engine->getWidth()) * width);
    // A size the rasteriser cannot make, or one that is not a number at all.
    if (!(pixelHeight >= 1.0 && pixelHeight <= 4096.0) ||
        !(pixelWidth >= 0.0 && pixelWidth <= 4096.0) || !(weight >= 0.0f && weight <= 1000.0f)) {
        // The checks are written as negated comparisons so that a NaN weight fails them too; the
        // height needs at least one pixel, while the width may be 0.
        return false;
    }
    render::FontDescription description;
    description.height = static_cast<std::int32_t>(pixelHeight);
    description.width = static_cast<std::int32_t>(pixelWidth);
    // The cast drops any fraction of the weight, so 400.7 asks for 400, while the GUIFont keeps
    // the float as given.
    description.weight = static_cast<std::uint32_t>(weight);
    description.face = face;
    std::unique_ptr<render::Font> font =
        render::Font::Create(engine->getRenderDevice(), description, nullptr);
    if (font == nullptr) {
        return false;
    }
    auto guiFont =
        std::make_unique<GUIFont>(std::move(font), description.width, description.height, weight);
    // The first empty slot is reused, otherwise the font is appended; fontIndex stores the slot's
    // index, not a pointer.
    std::size_t slot = 0;
    while (slot < fonts.size() && fonts[slot] != nullptr) {
        ++slot;
    }
    if (slot == fonts.size()) {
        fonts.push_back(std::move(guiFont));
    } else {
        fonts[slot] = std::move(guiFont);
    }
    fontIndex[name] = slot;
    return true;
}

GUIFont* GUIFontManager::GetFontByName(const std::string* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    const auto found = fontIndex.find(*name);
    // The bounds check keeps a stale index from reading past the vector.
    return found != fontIndex.end() && found->second < fonts.size() ? fonts[found->second].get()
                                                                    : nullptr;
}

bool GUIFontManager::Release() {
    // The unique pointers free each font; clearing the index too stops any name from pointing at a
    // slot that is gone.
    fonts.clear();
    fontIndex.clear();
    return true;
}

}  // namespace quor
