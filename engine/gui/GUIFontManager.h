// The fonts GUI texts draw with, by name: each a face at a size given in
// fractions of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Api.h"
#include "render/Types.h"

namespace quor {

class EngineDevice;
namespace render {
class Font;
class Sprite;
}  // namespace render

class QUOR_API GUIFont {
public:
    GUIFont(std::unique_ptr<render::Font> font, std::int32_t width, std::int32_t height,
            float weight);
    ~GUIFont();
    GUIFont(const GUIFont&) = delete;
    GUIFont& operator=(const GUIFont&) = delete;

    // Draws UTF-8 text into `rect` (pixels of the sprite's space) with
    // render/Font.h format bits through the open batch.
    std::int32_t DrawText(render::Sprite* sprite, const std::string& text, render::Rect* rect,
                          std::uint32_t format, render::Color color);

    render::Font* getFont() const { return font.get(); }
    // Pixels, as asked for (the width may be 0: the face's own).
    std::int32_t getWidth() const { return width; }
    std::int32_t getHeight() const { return height; }
    float getWeight() const { return weight; }
    // The width of one character in pixels, for text boxes: the width asked
    // for, or the face's average when that is 0. Never below 1.
    std::int32_t getCharacterWidth() const { return characterWidth; }

private:
    std::unique_ptr<render::Font> font;
    std::int32_t width;
    std::int32_t height;
    float weight;
    std::int32_t characterWidth = 1;
};

class QUOR_API GUIFontManager {
public:
    explicit GUIFontManager(EngineDevice* engine);
    ~GUIFontManager();
    GUIFontManager(const GUIFontManager&) = delete;
    GUIFontManager& operator=(const GUIFontManager&) = delete;

    // A font of the face (the closest installed one when it is missing)
    // with height = screen height x height and width = screen width x
    // width, each rounded to whole pixels, and the weight (400 normal, 700
    // bold). False for an empty or used name, a height below one pixel, or
    // when no face can be had.
    bool CreateFontA(const std::string& name, const std::string& face, float width, float height,
                     float weight);
    // Null for a null or unknown name.
    GUIFont* GetFontByName(const std::string* name) const;
    GUIFont* GetFontByName(const std::string& name) const { return GetFontByName(&name); }
    // Frees every font.
    bool Release();

private:
    EngineDevice* engine;
    std::vector<std::unique_ptr<GUIFont>> fonts;
    std::map<std::string, std::size_t> fontIndex;
};

}  // namespace quor
