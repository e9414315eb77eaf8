// Text boxes: keyboard editing with a cursor that stays in view, and the
// blinking cursor drawn into the visible part of the text.
#include "gui/GUITextBox.h"

#include <algorithm>
#include <cmath>

#include "device/EngineDevice.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIInputState.h"
#include "gui/GUIManager.h"
#include "platform/Messages.h"
#include "render/Font.h"
#include "render/Sprite.h"

namespace quor {

namespace {

bool IsContinuation(unsigned char byte) {
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a character.
    return (byte & 0xC0) == 0x80;
}

// The byte where character `index` starts (the size past the last).
std::size_t ByteOffset(const std::string& text, std::uint32_t index) {
    // For "aéb" (é is two bytes), index 2 steps past 'a' to byte 1, then past é and its
    // continuation byte to byte 3, where 'b' starts; an index past the end gives the size.
    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < index && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && IsContinuation(static_cast<unsigned char>(text[offset]))) {
            ++offset;
        }
    }
    return offset;
}

std::uint32_t CharacterCount(const std::string& text) {
    // Counts only bytes that start a character, so "aéb" is 3 characters in 4 bytes.
    std::uint32_t count = 0;
    for (const char byte : text) {
        if (!IsContinuation(static_cast<unsigned char>(byte))) {
            ++count;
        }
    }
    return count;
}

// The typed text split into characters, without control characters: a
// one-line box takes no line breaks, tabs or escapes.
std::vector<std::string> PrintableCharacters(const std::string& typed) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < typed.size();) {
        // Each character is its lead byte and the continuation bytes after it; leads below 0x20
        // and 0x7F are dropped, while multibyte leads (0x80 and up) are kept.
        std::size_t end = i + 1;
        while (end < typed.size() && IsContinuation(static_cast<unsigned char>(typed[end]))) {
            ++end;
        }
        const auto first = static_cast<unsigned char>(typed[i]);
        if (first >= 0x20 && first != 0x7F) {
            characters.push_back(typed.substr(i, end - i));
        }
        i = end;
    }
    return characters;
}

}  // namespace

GUITextBox::GUITextBox(EngineDevice* engine) : GUIStaticText(engine, GUI_TEXT_BOX) {}

bool GUITextBox::Initialise(const std::string& controlName, const GUITextBoxFlags* flags) {
    if (!GUIStaticText::Initialise(controlName, flags)) {
        return false;
    }
    // Set after the base initialisation so the font carries the single-line flag; the visible
    // length is taken now in case the font already exists.
    font.format |= render::TEXT_SINGLELINE;
    UpdateVisibleLength();
    return true;
}

void GUITextBox::setText(const std::string& value) {
    text = value;
    const std::uint32_t length = Length();
    // The cursor and scroll start are clamped to the new text first: a cursor at 10 in text of 4
    // characters moves to 4.
    cursor = std::min(cursor, length);
    firstVisible = std::min(firstVisible, cursor);
    UpdateVisibleLength();
    KeepCursorInView();
}

std::uint32_t GUITextBox::Length() const {
    return CharacterCount(text);
}

bool GUITextBox::UpdateVisibleLength() {
    GUIFont* guiFont = FindFont(font.getFontName());
    if (guiFont == nullptr) {
        return false;
    }
    const int pixelWidth = pixelRect.right - pixelRect.left;
    // A box 200 pixels wide with 10-pixel characters fits 20 and keeps 19; a fit of 1 or less
    // gives 0.
    const int fit = pixelWidth / guiFont->getCharacterWidth();
    visibleLength = fit > 1 ? static_cast<std::uint32_t>(fit - 1) : 0;
    return true;
}

std::uint32_t GUITextBox::Capacity() const {
    // One place is the cursor's, after the last character shown.
    return visibleLength > 1 ? visibleLength - 1 : 1;
}

void GUITextBox::KeepCursorInView() {
    // With capacity 18, scroll start 0 and the cursor at 20, the scroll start becomes 2.
    if (cursor < firstVisible) {
        firstVisible = cursor;
    } else if (cursor > firstVisible + Capacity()) {
        firstVisible = cursor - Capacity();
    }
    // Text that got shorter scrolls back into the room it left.
    const std::uint32_t length = Length();
    // With 10 characters, scroll start 5 and capacity 18, only 5 would show, so the scroll start
    // returns to 0.
    if (firstVisible > 0 && length - firstVisible < Capacity()) {
        firstVisible = length > Capacity() ? length - Capacity() : 0;
    }
}

void GUITextBox::Insert(const std::string& character) {
    text.insert(ByteOffset(text, cursor), character);
    // The cursor counts characters, so it moves by one however many bytes the character takes.
    ++cursor;
    KeepCursorInView();
}

void GUITextBox::Erase(std::uint32_t index) {
    // Removes the bytes from the character's start to the next one's; the cursor is left for the
    // caller to move.
    const std::size_t begin = ByteOffset(text, index);
    const std::size_t end = ByteOffset(text, index + 1);
    text.erase(begin, end - begin);
}

void GUITextBox::Edit(const GUIInputState& input) {
    // Refreshed first, so scrolling during the edits uses the box's current width and font.
    UpdateVisibleLength();
    // In the order they came, so a key tapped between two characters acts
    // between them.
    for (const platform::KeyEvent& event : input.events) {
        if (!event.text.empty()) {
            for (const std::string& character : PrintableCharacters(event.text)) {
                Insert(character);
            }
        } else if (event.down) {
            EditKey(event.virtualKey);
        }
    }
}

void GUITextBox::EditKey(std::uint32_t key) {
    switch (key) {
        case platform::VirtualKey::Backspace:
            if (cursor > 0) {
                Erase(cursor - 1);
                --cursor;
                KeepCursorInView();
            }
            break;
        case platform::VirtualKey::Delete:
            // The cursor stays; any scroll back for the shorter text happens at the next Draw,
            // which calls KeepCursorInView.
            if (cursor < Length()) {
                Erase(cursor);
            }
            break;
        case platform::VirtualKey::Right:
            if (cursor < Length()) {
                ++cursor;
                KeepCursorInView();
            }
            break;
        case platform::VirtualKey::Left:
            if (cursor > 0) {
                --cursor;
                KeepCursorInView();
            }
            break;
        case platform::VirtualKey::Home:
            cursor = 0;
            firstVisible = 0;
            break;
        case platform::VirtualKey::End:
            cursor = Length();
            // With 30 characters and capacity 18, the cursor goes to 30 and the scroll start to
            // 12, so the last 18 characters show.
            firstVisible = cursor > Capacity() ? cursor - Capacity() : 0;
            break;
        default:
            break;
    }
}

std::string GUITextBox::getShownText() const {
    // ByteOffset stops at the end, so a tail shorter than the capacity just yields fewer
    // characters.
    const std::size_t begin = ByteOffset(text, firstVisible);
    const std::size_t end = ByteOffset(text, firstVisible + Capacity());
    return text.substr(begin, end - begin);
}

std::uint16_t GUITextBox::OnLMouseClick(float x, float y) {
    // A child under the point takes the click instead of the box.
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseClick(x, y);
    }
    GUIFont* guiFont = FindFont(font.getFontName());
    if (guiFont != nullptr && ScreenWidth() > 0) {
        // The character width is divided by the screen width to put it in the same units as x and
        // absoluteX.
        const float characterWidth =
            static_cast<float>(guiFont->getCharacterWidth()) / static_cast<float>(ScreenWidth());
        // The gap between two characters nearest the point.
        const float cell = std::round((x - absoluteX) / characterWidth);
        const float target = static_cast<float>(firstVisible) + std::max(cell, 0.0f);
        // A target past the text's end leaves the cursor where it was, but the box still becomes
        // active and the script still runs.
        if (target <= static_cast<float>(Length())) {
            cursor = static_cast<std::uint32_t>(target);
            UpdateVisibleLength();
            KeepCursorInView();
        }
    }
    if (GUIManager* manager = engine != nullptr ? engine->getGUIControl() : nullptr;
        manager != nullptr) {
        manager->SetActiveTextBox(this);
    }
    return RaiseScript(scripting::GUI_LMOUSE_CLICK, x, y);
}

bool GUITextBox::Draw(render::Sprite* sprite) {
    if (!initialised) {
        return true;
    }
    if (!DrawImage(sprite)) {
        return false;
    }
    GUIFont* guiFont = FindFont(font.getFontName());
    if (guiFont == nullptr || sprite == nullptr) {
        return false;
    }
    const float dt = engine->getTimer()->smoothDeltaTime;
    // The timer climbs to blinkPeriod while the cursor shows and falls back to 0 while it is
    // hidden, so each phase lasts about blinkPeriod of smoothed frame time.
    if (blinkOn) {
        blinkTimer += dt;
        if (blinkTimer >= blinkPeriod) {
            blinkTimer = blinkPeriod;
            blinkOn = false;
        }
    } else {
        blinkTimer -= dt;
        if (blinkTimer <= 0.0f) {
            blinkTimer = 0.0f;
            blinkOn = true;
        }
    }
    UpdateVisibleLength();
    // After KeepCursorInView the cursor lies within the shown characters, so the position below is
    // at most the capacity.
    KeepCursorInView();
    std::string shown = getShownText();
    if (active) {
        const std::uint32_t at = cursor - firstVisible;
        // A space in the hidden phase keeps the text from shifting as the cursor blinks.
        shown.insert(ByteOffset(shown, at), 1, blinkOn ? cursorCharacter : ' ');
    }
    // The image's alpha is used, so the text fades with the control.
    const render::Color color = render::MakeColor(image.alpha, font.red, font.green, font.blue);
    sprite->SetTransform(TextTransform());
    render::Rect rect = font.textRect;
    guiFont->DrawText(sprite, shown, &rect, font.format | font.alignment, color);
    return true;
}

}  // namespace quor
