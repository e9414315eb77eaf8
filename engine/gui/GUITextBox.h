// A one-line text box: a static text with a cursor, edited from the
// keyboard while it is the GUI's active text box, scrolling so the cursor
// stays in view.
#pragma once

#include <cstdint>
#include <string>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIStaticText.h"

namespace quor {

class GUIInputState;

class QUOR_API GUITextBox : public GUIStaticText {
public:
    explicit GUITextBox(EngineDevice* engine);
    bool Initialise(const std::string& controlName, const GUITextBoxFlags* flags);

    // Places the cursor under the point and makes this the active text box.
    std::uint16_t OnLMouseClick(float x, float y) override;
    // The image, then the visible part of the text with the blinking cursor
    // when active. False when its font does not exist.
    bool Draw(render::Sprite* sprite) override;

    // Replays the frame's typed text and key presses (backspace, delete,
    // left, right, home, end; repeats too) in order. Control characters
    // (line breaks, tabs, escapes) are not typed.
    void Edit(const GUIInputState& input);
    // One editing key (platform/Messages.h VirtualKey).
    void EditKey(std::uint32_t key);

    // Text, cursor and scroll position count characters (UTF-8 code
    // points), not bytes.
    void setText(const std::string& value);
    std::uint32_t getCursor() const { return cursor; }
    std::uint32_t getFirstVisible() const { return firstVisible; }
    // Characters that fit in the box, less one; 0 until its font exists.
    std::uint32_t getVisibleLength() const { return visibleLength; }
    // What the box shows now, without the cursor.
    std::string getShownText() const;

    bool isActive() const { return active; }
    // Only the GUI manager's SetActiveTextBox should change it.
    void setActive(bool value) { active = value; }

    char cursorCharacter = '|';
    float blinkPeriod = 0.5f;

private:
    // Recomputes the visible length from the font's character width.
    bool UpdateVisibleLength();
    // Characters shown at once; the cursor may sit after the last of them.
    std::uint32_t Capacity() const;
    void KeepCursorInView();
    void Insert(const std::string& character);
    void Erase(std::uint32_t index);
    std::uint32_t Length() const;

    bool active = false;
    std::uint32_t firstVisible = 0;
    std::uint32_t visibleLength = 0;
    std::uint32_t cursor = 0;
    float blinkTimer = 0.0f;
    bool blinkOn = false;
};

}  // namespace quor
