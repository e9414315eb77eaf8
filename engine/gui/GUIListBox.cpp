// List boxes: rows drawn with one static text, selected by a click,
// scrolled by a linked bar.
#include "gui/GUIListBox.h"

#include <algorithm>
#include <cmath>

#include "device/EngineDevice.h"
#include "gui/GUIFontManager.h"
#include "gui/GUIManager.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIStaticText.h"

namespace quor {

GUIListBox::GUIListBox(EngineDevice* engine) : GUIMovement(engine, GUI_LIST_BOX) {}

bool GUIListBox::Initialise(const std::string& controlName, const GUIListBoxFlags* flags) {
    // Without a manager the row text could not be registered, so initialisation fails up front.
    GUIManager* manager = engine != nullptr ? engine->getGUIControl() : nullptr;
    if (flags == nullptr || initialised || manager == nullptr) {
        return false;
    }
    // A list named "Scores" draws with "Scores::STATICTEXT"; the name is checked before the
    // texture loads, so a clash leaves nothing half built.
    const std::string rowName = controlName + "::STATICTEXT";
    if (manager->GetControl(rowName) != nullptr) {
        return false;
    }
    if (!InitialiseFrame(controlName, flags->textureFile, flags->x, flags->y, flags->width,
                         flags->height)) {
        return false;
    }
    // The row text starts with the list's rectangle and text colour; Draw moves, resizes and
    // recolours it for every row.
    GUIStaticTextFlags rowFlags;
    rowFlags.x = flags->x;
    rowFlags.y = flags->y;
    rowFlags.width = flags->width;
    rowFlags.height = flags->height;
    rowFlags.fontName = flags->fontName;
    rowFlags.red = flags->textRed;
    rowFlags.green = flags->textGreen;
    rowFlags.blue = flags->textBlue;
    auto* row = new GUIStaticText(engine);
    if (!row->Initialise(rowName, &rowFlags)) {
        // On failure the row is freed here and the frame loaded above is released, since nothing
        // else holds either.
        delete row;
        GUIMovement::Release();
        return false;
    }
    // From here the manager owns the row; rowText is only a pointer to it.
    manager->AddControl(row);
    rowText = row;
    fontName = flags->fontName;
    // textColor keeps the base colour that each row is drawn with, set absolutely.
    textColor.SetColor(static_cast<std::uint8_t>(flags->textRed),
                       static_cast<std::uint8_t>(flags->textGreen),
                       static_cast<std::uint8_t>(flags->textBlue), true);
    selectedRed = static_cast<std::uint8_t>(flags->selectedRed);
    selectedGreen = static_cast<std::uint8_t>(flags->selectedGreen);
    selectedBlue = static_cast<std::uint8_t>(flags->selectedBlue);
    return true;
}

bool GUIListBox::Release() {
    // The row text is the manager's: it releases and frees it.
    rowText = nullptr;
    items.clear();
    selected = -1;
    if (scrollBar != nullptr) {
        scrollBar->setPosition(0);
    }
    return GUIMovement::Release();
}

void GUIListBox::LinkScrollBar(GUIScrollBar* bar) {
    GUIScrollBarControl::LinkScrollBar(bar);
    UpdateBarRange();
}

void GUIListBox::UpdateBarRange() {
    if (scrollBar != nullptr) {
        // The maximum follows the item count while the minimum is kept: ten items give the bar a
        // range from its minimum to 10.
        scrollBar->setRange(scrollBar->getMinimum(), static_cast<std::int32_t>(items.size()));
    }
}

void GUIListBox::AddItem(const std::string& text) {
    items.push_back(text);
    UpdateBarRange();
}

bool GUIListBox::RemoveItem(std::size_t index) {
    if (index >= items.size()) {
        return false;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing the selected row clears the selection; removing one above it shifts the index down,
    // so selection 5 becomes 4 when row 2 goes.
    if (selected == static_cast<int>(index)) {
        selected = -1;
    } else if (selected > static_cast<int>(index)) {
        --selected;
    }
    UpdateBarRange();
    return true;
}

void GUIListBox::ClearItems() {
    items.clear();
    selected = -1;
    UpdateBarRange();
}

const std::string* GUIListBox::getSelectedItem() const {
    return selected >= 0 && static_cast<std::size_t>(selected) < items.size() ? &items[selected]
                                                                              : nullptr;
}

void GUIListBox::setSelectedIndex(int index) {
    selected = index >= 0 && static_cast<std::size_t>(index) < items.size() ? index : -1;
}

int GUIListBox::getScrollPosition() const {
    // A negative bar position is treated as the top of the list.
    return scrollBar != nullptr ? std::max(scrollBar->getPosition(), 0) : 0;
}

float GUIListBox::RowHeight() const {
    GUIFont* font = FindFont(fontName);
    if (font == nullptr || ScreenHeight() <= 0) {
        return 0.0f;
    }
    // A 36-pixel font on a 720-pixel screen gives rows 0.05 of the screen high.
    return static_cast<float>(font->getHeight()) / static_cast<float>(ScreenHeight());
}

std::uint16_t GUIListBox::OnLMouseClick(float x, float y) {
    // A child under the point takes the click before any row is considered.
    if (GUIControl* child = ChildAt(x, y); child != nullptr) {
        return child->OnLMouseClick(x, y);
    }
    const float rowHeight = RowHeight();
    // Without a font, or above the list's top, the click returns its code but selects nothing and
    // runs no script.
    if (rowHeight <= 0.0f || y < absoluteY) {
        return scripting::GUI_LMOUSE_CLICK;
    }
    // A click 0.12 below the top with rows 0.05 high lands in visible row floor(2.4) = 2; with the
    // bar at 3 that is item 5.
    const double row = std::floor((y - absoluteY) / rowHeight) + getScrollPosition();
    if (row >= static_cast<double>(items.size())) {
        return scripting::GUI_LMOUSE_CLICK;
    }
    selected = static_cast<int>(row);
    return RaiseScript(scripting::GUI_LMOUSE_CLICK, x, y);
}

bool GUIListBox::Draw(render::Sprite* sprite) {
    if (!initialised) {
        return true;
    }
    if (!DrawImage(sprite)) {
        return false;
    }
    const float rowHeight = RowHeight();
    if (rowText == nullptr || rowHeight <= 0.0f) {
        return true;
    }
    // One static text draws every row, so it copies the list's alpha, rotation and pivot on each
    // draw.
    rowText->image.alpha = image.alpha;
    rowText->image.Pack();
    rowText->rotation = rotation;
    rowText->pivotX = pivotX;
    rowText->pivotY = pivotY;
    rowText->pivotMode = GUI_PIVOT_FIXED;
    // The row text is placed in screen fractions, whatever its parent.
    for (std::size_t item = static_cast<std::size_t>(getScrollPosition()), k = 0;
         item < items.size(); ++item, ++k) {
        const float rowTop = absoluteY + static_cast<float>(k) * rowHeight;
        // A row crossing the list's bottom stops the loop; the small epsilon lets a last row that
        // fits exactly through, so a 0.2-high list shows four 0.05 rows.
        if (rowTop + rowHeight > absoluteY + absoluteHeight + 1e-6f) {
            break;
        }
        rowText->SetPosition(absoluteX, rowTop);
        rowText->SetSize(absoluteWidth, rowHeight);
        rowText->setText(items[item]);
        if (static_cast<int>(item) == selected) {
            // The selected row's colour is the text colour less the selected amounts, floored at
            // 0: red 200 less 128 gives 72, and red 100 gives 0.
            rowText->font.SetColor(
                static_cast<std::uint8_t>(std::max(textColor.red - selectedRed, 0)),
                static_cast<std::uint8_t>(std::max(textColor.green - selectedGreen, 0)),
                static_cast<std::uint8_t>(std::max(textColor.blue - selectedBlue, 0)), true);
        } else {
            rowText->font.SetColor(textColor.red, textColor.green, textColor.blue, true);
        }
        // A failed row draw stops the remaining rows and fails the whole draw.
        if (!rowText->Draw(sprite)) {
            return false;
        }
    }
    return true;
}

}  // namespace quor
