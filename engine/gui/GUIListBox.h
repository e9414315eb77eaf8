// A list box: rows of text, one of which can be selected with a click,
// scrolled by a linked scroll bar.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Api.h"
#include "gui/GUIFlags.h"
#include "gui/GUIFontControl.h"
#include "gui/GUIMovement.h"
#include "gui/GUIScrollBarControl.h"

namespace quor {

class GUIStaticText;

class QUOR_API GUIListBox : public GUIMovement, public GUIScrollBarControl {
public:
    explicit GUIListBox(EngineDevice* engine);
    // Makes the static text every row is drawn with (name +
    // "::STATICTEXT") and registers it; false when that name is taken or
    // the texture cannot be loaded.
    bool Initialise(const std::string& controlName, const GUIListBoxFlags* flags);
    bool Release() override;

    // Selects the row under the point and raises the click script; a click
    // below the last row selects nothing and raises nothing.
    std::uint16_t OnLMouseClick(float x, float y) override;
    // The image, then the rows from the linked bar's position down to the
    // list's bottom.
    bool Draw(render::Sprite* sprite) override;

    // The bar's range becomes 0 to the item count.
    void LinkScrollBar(GUIScrollBar* bar) override;

    void AddItem(const std::string& text);
    // False for an index out of range.
    bool RemoveItem(std::size_t index);
    void ClearItems();
    std::size_t getItemCount() const { return items.size(); }
    const std::string& getItem(std::size_t index) const { return items.at(index); }
    // -1 when nothing is selected.
    int getSelectedIndex() const { return selected; }
    // Null when nothing is selected.
    const std::string* getSelectedItem() const;
    // -1 (or any index out of range) selects nothing.
    void setSelectedIndex(int index);
    // The first row shown: the linked bar's position, 0 without a bar.
    int getScrollPosition() const;
    GUIStaticText* getRowText() const { return rowText; }

    // Text colour and what the selected row takes off it.
    GUIFontControl textColor;
    std::uint8_t selectedRed = 128;
    std::uint8_t selectedGreen = 128;
    std::uint8_t selectedBlue = 128;

private:
    // The height of a row in screen fractions; 0 while the font is missing.
    float RowHeight() const;
    void UpdateBarRange();

    std::vector<std::string> items;
    int selected = -1;
    // Owned by the GUI manager once registered.
    GUIStaticText* rowText = nullptr;
    std::string fontName;
};

}  // namespace quor
