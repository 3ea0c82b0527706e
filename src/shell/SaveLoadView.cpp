/*
 * Lays out, draws and steers the save/load dialog, while the names, the selection, the edit text
 * and the caret stay in the SaveLoadDialog model. The layout is computed once in the constructor,
 * and both hit testing and drawing read it, so what is drawn and what can be clicked agree. Input
 * changes the model first and then adjusts the two scroll positions, the top line of the list and
 * the pixel offset of the name, to keep the selection and the caret in view. Drawing changes
 * nothing and can be repeated for each frame.
 */
#include "shell/SaveLoadView.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/EngineState.h"

namespace tovrank {

using platform::KeyId;

namespace {

constexpr int32_t dialogWidth = 360;
constexpr int32_t loadingHeight = 400, savingHeight = 440;
// Keeps list lines from getting too low with a small font, and keeps the division by the item
// height in the layout away from zero.
constexpr int32_t minimumItemHeight = 13;
constexpr int32_t scrollBarWidth = 16;
constexpr int32_t nameColumn = 24;  // where the text after the tab starts in a list line
constexpr int32_t editMargin = 3;

// The bar takes part in clicks and drawing only when some slots do not fit; its rectangle is
// filled in either way.
bool scrollBarShown(const SaveLoadLayout& layout) {
    return layout.visibleLines < savedGameSlotCount;
}

}  // namespace

// All places are offsets from the inside of the centred frame. Loading has no name row, so its
// buttons sit 34 pixels higher, and the label and edit box keep their default rectangles; code
// that uses those must check for loading first.
SaveLoadLayout saveLoadLayout(bool loading, const platform::Font* font) {
    SaveLoadLayout layout;
    const DialogFrame frame = centredDialogFrame(dialogWidth, loading ? loadingHeight : savingHeight);
    layout.window = frame.window;
    layout.caption = frame.caption;
    layout.closeBox = frame.closeBox;
    const int32_t left = frame.inside.left;
    const int32_t top = frame.inside.top;
    layout.list = Rect::fromSize(left + 10, top + 10, 334, 300);
    layout.itemHeight = std::max(dialogLineHeight(font), minimumItemHeight);
    // The border takes one pixel above and below, so 298 of the 300 are left for lines. A 16 pixel
    // line gives 18 whole lines, the minimum of 13 gives 22. At least one line is kept even for a
    // huge font.
    layout.visibleLines = std::max((layout.list.height() - 2) / layout.itemHeight, 1);
    layout.scrollBar = Rect::fromSize(layout.list.right - 1 - scrollBarWidth, layout.list.top + 1,
                                      scrollBarWidth, layout.list.height() - 2);
    if (!loading) {
        layout.nameLabel = Rect::fromSize(left + 10, top + 320, 50, 20);
        layout.editBox = Rect::fromSize(left + 60, top + 316, 284, 24);
    }
    const int32_t buttonTop = top + (loading ? 316 : 350);
    layout.acceptButton = Rect::fromSize(left + 164, buttonTop, 85, 28);
    layout.cancelButton = Rect::fromSize(left + 256, buttonTop, 85, 28);
    return layout;
}

// The layout must be ready before the body runs, since scrolling to the initial selection needs
// the number of visible lines. The keyboard starts in the edit box when saving and in the list
// when loading.
SaveLoadView::SaveLoadView(SaveLoadDialog& dialog, const platform::Font* font)
    : dialog_(dialog),
      font_(font),
      layout_(saveLoadLayout(dialog.loading(), font)),
      editFocus_(!dialog.loading()) {
    keepSelectionVisible();
}

int32_t SaveLoadView::textWidth(std::string_view text) const {
    return dialogTextWidth(font_, text);
}

// The scroll position follows the selection the model reports afterwards, not the index passed in.
// The caret is checked too, since a new selection may bring another edit text.
void SaveLoadView::selectLine(int32_t index) {
    dialog_.select(index);
    keepSelectionVisible();
    keepCaretVisible();
}

void SaveLoadView::wheel(int32_t notches) {
    constexpr int32_t linesPerNotch = 3;
    // Clamped before multiplying, so an extreme wheel value cannot overflow. Two notches up give
    // scrollBy(-6), as a lower top line means scrolling up.
    scrollBy(-std::clamp(notches, -savedGameSlotCount, savedGameSlotCount) * linesPerNotch);
}

void SaveLoadView::scrollBy(int32_t lines) {
    // The last allowed top line shows the final slot on the bottom row; when everything fits, the
    // limit is 0 and the list stays put.
    topLine_ = std::clamp(topLine_ + lines, 0, std::max(savedGameSlotCount - layout_.visibleLines, 0));
}

void SaveLoadView::keepSelectionVisible() {
    const int32_t selected = dialog_.selectedIndex();
    if (selected < topLine_) topLine_ = selected;
    if (selected >= topLine_ + layout_.visibleLines) topLine_ = selected - layout_.visibleLines + 1;
}

void SaveLoadView::keepCaretVisible() {
    if (dialog_.loading()) return;
    // Of the 284 pixel box, 278 remain between the margins. A caret at 300 sets the scroll to 23,
    // which puts it at 277, the last column inside. A caret left of the visible part moves the
    // scroll back to the caret itself.
    const int32_t inner = layout_.editBox.width() - 2 * editMargin;
    const int32_t caretX = textWidth(std::string_view(dialog_.editText()).substr(0, dialog_.caret()));
    if (caretX - editScroll_ >= inner) editScroll_ = caretX - inner + 1;
    if (caretX < editScroll_) editScroll_ = caretX;
    editScroll_ = std::max(editScroll_, 0);
}

// Measures the text up to each position and takes the one nearest to the click, so a click on the
// right half of a letter lands behind it. At equal distance the earlier position wins. The cost
// grows with the length of the name, as each prefix is measured anew.
void SaveLoadView::placeCaretAt(int32_t x) {
    const std::string& text = dialog_.editText();
    // Turns the stage coordinate into a distance from the start of the text, including the part
    // scrolled out on the left.
    const int32_t wanted = x - (layout_.editBox.left + editMargin) + editScroll_;
    size_t best = 0;
    int32_t bestDistance = std::abs(wanted);
    for (size_t i = 1; i <= text.size(); ++i) {
        const int32_t distance = std::abs(textWidth(std::string_view(text).substr(0, i)) - wanted);
        if (distance < bestDistance) best = i, bestDistance = distance;
    }
    // The caret is set by going to the start and then moving `best` steps, so one step of
    // moveCaret must match one char of the text.
    dialog_.caretToStart();
    dialog_.moveCaret(int(best));
    keepCaretVisible();
}

void SaveLoadView::listClick(int32_t x, int32_t y, uint32_t time) {
    const SaveLoadLayout& l = layout_;
    // The bar lies inside the list rectangle, so it must be tested before the lines.
    if (scrollBarShown(l) && l.scrollBar.contains(x, y)) {
        // The top and bottom 16 pixels act as arrows. Between them a click pages up or down
        // depending on the half of the bar it falls in, not on where the thumb is.
        if (y < l.scrollBar.top + scrollBarWidth)
            scrollBy(-1);
        else if (y >= l.scrollBar.bottom - scrollBarWidth)
            scrollBy(1);
        else
            scrollBy(y < l.scrollBar.top + l.scrollBar.height() / 2 ? -l.visibleLines : l.visibleLines);
        return;
    }
    // With 16 pixel lines, a click 40 pixels below the first line's top falls on the third visible
    // line, topLine_ + 2.
    const int32_t line = topLine_ + (y - l.list.top - 1) / l.itemHeight;
    if (y < l.list.top + 1 || line >= savedGameSlotCount || line >= topLine_ + l.visibleLines) return;
    // The unsigned subtraction stays right when the millisecond counter wraps around to 0.
    const bool doubleClick = line == lastClickLine_ && time - lastClickTime_ <= doubleClickMilliseconds;
    // After a double click the line is forgotten, so a quick third click starts a new pair instead
    // of counting as another double click.
    lastClickLine_ = doubleClick ? -1 : line;
    lastClickTime_ = time;
    if (line != dialog_.selectedIndex()) selectLine(line);
    if (doubleClick) dialog_.accept();
}

void SaveLoadView::mouseDown(int32_t x, int32_t y, uint32_t time) {
    const SaveLoadLayout& l = layout_;
    // Forgets a press whose release never arrived, so it cannot act later.
    pressed_ = Pressed::None;
    if (l.acceptButton.contains(x, y))
        pressed_ = Pressed::Accept;
    else if (l.cancelButton.contains(x, y))
        pressed_ = Pressed::Cancel;
    else if (l.closeBox.contains(x, y))
        pressed_ = Pressed::CloseBox;
    else if (l.list.contains(x, y))
        listClick(x, y, time);
    else if (!dialog_.loading() && l.editBox.contains(x, y)) {
        editFocus_ = true;
        placeCaretAt(x);
    }
}

// A button acts when the button is let go over it, as system buttons do.
void SaveLoadView::mouseUp(int32_t x, int32_t y) {
    // The press is cleared whatever happens next, so letting go outside the button cancels the
    // click.
    const Pressed pressed = std::exchange(pressed_, Pressed::None);
    if (pressed == Pressed::Accept && layout_.acceptButton.contains(x, y)) dialog_.accept();
    if (pressed == Pressed::Cancel && layout_.cancelButton.contains(x, y)) dialog_.cancel();
    if (pressed == Pressed::CloseBox && layout_.closeBox.contains(x, y)) dialog_.cancel();
}

// Keys that work the same wherever the focus is come first and return. The rest goes to the list
// or to the edit box, depending on the focus.
void SaveLoadView::keyDown(KeyId key, int32_t character) {
    switch (key) {
        case KeyId::Enter:
            dialog_.accept();
            return;
        case KeyId::Escape:
            dialog_.cancel();
            return;
        case KeyId::Up:
            selectLine(dialog_.selectedIndex() - 1);
            return;
        case KeyId::Down:
            selectLine(dialog_.selectedIndex() + 1);
            return;
        case KeyId::PageUp:
            selectLine(dialog_.selectedIndex() - layout_.visibleLines);
            return;
        case KeyId::PageDown:
            selectLine(dialog_.selectedIndex() + layout_.visibleLines);
            return;
        case KeyId::Tab:
            // Loading has no edit box to switch to. The focus then stays on the list, which also
            // keeps typed characters from reaching the model.
            if (!dialog_.loading()) editFocus_ = !editFocus_;
            return;
        default:
            break;
    }
    if (!editFocus_) {
        if (key == KeyId::Home) selectLine(0);
        if (key == KeyId::End) selectLine(savedGameSlotCount - 1);
        return;
    }
    switch (key) {
        case KeyId::Backspace:
            dialog_.backspace();
            break;
        case KeyId::Delete:
            dialog_.deleteForward();
            break;
        case KeyId::Left:
            dialog_.moveCaret(-1);
            break;
        case KeyId::Right:
            dialog_.moveCaret(1);
            break;
        case KeyId::Home:
            dialog_.caretToStart();
            break;
        case KeyId::End:
            dialog_.caretToEnd();
            break;
        default:
            // A character of 0 means the key produces no text.
            if (character != 0) dialog_.typeCharacter(character);
            break;
    }
    // Each editing key above breaks out of the switch instead of returning, so this runs after
    // every change to the text or caret.
    keepCaretVisible();
}

void SaveLoadView::draw(const ImageView& picture) const {
    const Canvas canvas{picture};
    const SaveLoadLayout& l = layout_;
    const SaveLoadTexts& texts = dialog_.texts();
    const int32_t lineHeight = dialogLineHeight(font_);

    drawDialogFrame(canvas, DialogFrame{l.window, l.caption, l.closeBox, {}}, font_, texts.title);

    // The slot list.
    canvas.fill(l.list, dialogColors::window);
    canvas.frame(l.list, dialogColors::dark, dialogColors::dark);
    const bool scroll = scrollBarShown(l);
    // Lines stop at the scroll bar when it is shown, otherwise at the border, so the selection bar
    // and clipped names do not run under it.
    const int32_t linesRight = scroll ? l.scrollBar.left : l.list.right - 1;
    for (int32_t row = 0; row < l.visibleLines && topLine_ + row < savedGameSlotCount; ++row) {
        const int32_t index = topLine_ + row;
        const Rect line = Rect::fromSize(l.list.left + 1, l.list.top + 1 + row * l.itemHeight,
                                         linesRight - l.list.left - 1, l.itemHeight);
        const bool selected = index == dialog_.selectedIndex();
        if (selected) canvas.fill(line, dialogColors::selection);
        const uint32_t color = selected ? dialogColors::light : dialogColors::text;
        const std::string number = std::to_string(index + 1) + ".";
        const std::string& name = dialog_.slotName(index);
        // The number and the name are drawn apart so that names line up in a column whatever the
        // number's width. Both are clipped to the line.
        canvas.text(font_, number, line.left + 2, line.top, color, line);
        canvas.text(font_, name.empty() ? texts.emptySlot : name, line.left + 2 + nameColumn, line.top, color,
                    line);
    }
    if (scroll) {
        canvas.fill(l.scrollBar, dialogColors::scrollTrack);
        const Rect upArrow =
            Rect::fromSize(l.scrollBar.left, l.scrollBar.top, scrollBarWidth, scrollBarWidth);
        const Rect downArrow = Rect::fromSize(l.scrollBar.left, l.scrollBar.bottom - scrollBarWidth,
                                              scrollBarWidth, scrollBarWidth);
        const int32_t track = l.scrollBar.height() - 2 * scrollBarWidth;
        const int32_t thumbHeight = std::max(track * l.visibleLines / savedGameSlotCount, 8);
        const int32_t thumbTop =
            upArrow.top + scrollBarWidth +
            (track - thumbHeight) * topLine_ / std::max(savedGameSlotCount - l.visibleLines, 1);
        for (const Rect& part :
             {upArrow, downArrow, Rect::fromSize(l.scrollBar.left, thumbTop, scrollBarWidth, thumbHeight)}) {
            canvas.fill(part, dialogColors::face);
            canvas.raised(part);
        }
    }

    // The name and the edit box.
    if (!dialog_.loading()) {
        canvas.text(font_, texts.nameLabel, l.nameLabel.left, l.nameLabel.top, dialogColors::text,
                    l.nameLabel);
        canvas.fill(l.editBox, dialogColors::window);
        canvas.frame(l.editBox, dialogColors::dark, dialogColors::dark);
        const Rect inside = Rect::fromSize(l.editBox.left + 1, l.editBox.top + 1, l.editBox.width() - 2,
                                           l.editBox.height() - 2);
        const int32_t textTop = l.editBox.top + (l.editBox.height() - lineHeight) / 2;
        // The scroll offset shifts the text left, possibly beyond the box; clipping to `inside`
        // keeps it off the border.
        const int32_t textLeft = l.editBox.left + editMargin - editScroll_;
        canvas.text(font_, dialog_.editText(), textLeft, textTop, dialogColors::text, inside);
        if (editFocus_) {
            const int32_t caretX =
                textLeft + textWidth(std::string_view(dialog_.editText()).substr(0, dialog_.caret()));
            // The fill is not given a clip rectangle, so a caret outside the box has to be skipped
            // here.
            if (caretX >= inside.left && caretX < inside.right)
                canvas.fill(Rect::fromSize(caretX, textTop, 1, lineHeight), dialogColors::text);
        }
    }

    // Follows the remembered press, not the pointer: a button stays drawn down until the release,
    // even when the mouse has moved off it.
    auto state = [&](Pressed button) { return pressed_ == button ? ButtonState::Pressed : ButtonState::Up; };
    drawPushButton(canvas, l.acceptButton, font_, texts.acceptButton, true, state(Pressed::Accept));
    drawPushButton(canvas, l.cancelButton, font_, texts.cancelButton, false, state(Pressed::Cancel));
}

}  // namespace tovrank
