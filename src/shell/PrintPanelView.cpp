/*
 * Lays out, draws and operates the print dialog on top of a PrintPanel, which keeps the actual
 * choices. The layout is computed once from the font, and both the mouse handling and the drawing
 * use its rectangles, so what is clicked matches what is seen. The view itself keeps only passing
 * state: the first visible printer, the button being held and the last click in the list. Input
 * changes the panel, and draw then reads the panel afresh. Every change of printer goes through
 * selectPrinter, which also scrolls the list to it.
 */
#include "shell/PrintPanelView.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace tovrank {

using platform::KeyId;

namespace {

constexpr int32_t panelWidth = 360, panelHeight = 274;
// Rows never get lower than this, which also keeps the divisions by the row height away from zero.
constexpr int32_t minimumItemHeight = 13;
constexpr int32_t markSize = 12;  // the square of an orientation choice
constexpr int32_t textMargin = 3;

// The words of `text` in lines that fit `width` pixels (a word longer than a line gets a line of
// its own).
std::vector<std::string> wrapText(const platform::Font* font, std::string_view text, int32_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        // Without another space, find returns npos and min turns it into the end of the text, so
        // the last word is taken too.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word(text.substr(at, end - at));
        at = end + 1;
        // Repeated spaces yield empty words, which are dropped, so a run of spaces becomes one.
        if (word.empty()) continue;
        const std::string joined = line.empty() ? word : line + " " + word;
        // The width is tested only when the line already holds something; a word too wide on its
        // own is therefore placed rather than pushing out an empty line.
        if (!line.empty() && dialogTextWidth(font, joined) > width) {
            lines.push_back(std::exchange(line, word));
        } else {
            line = joined;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

PrintPanelLayout printPanelLayout(const platform::Font* font) {
    PrintPanelLayout layout;
    layout.frame = centredDialogFrame(panelWidth, panelHeight);
    // All positions below count from the inside of the frame, so the contents move along with the
    // centred dialog.
    const int32_t left = layout.frame.inside.left, top = layout.frame.inside.top;
    layout.printerLabel = Rect::fromSize(left + 10, top + 8, 200, 18);
    layout.printerList = Rect::fromSize(left + 10, top + 28, 334, 100);
    layout.itemHeight = std::max(dialogLineHeight(font), minimumItemHeight);
    // The 2 is the border, one pixel above and one below. With rows of 13 pixels, 98 / 13 gives 7
    // full rows; a very tall font still gets one.
    layout.visibleLines = std::max((layout.printerList.height() - 2) / layout.itemHeight, 1);
    layout.orientationLabel = Rect::fromSize(left + 10, top + 140, 100, 20);
    layout.portraitChoice = Rect::fromSize(left + 120, top + 140, 100, 20);
    layout.landscapeChoice = Rect::fromSize(left + 230, top + 140, 110, 20);
    layout.copiesLabel = Rect::fromSize(left + 10, top + 174, 100, 20);
    layout.copiesBox = Rect::fromSize(left + 120, top + 172, 40, 24);
    layout.fewerButton = Rect::fromSize(left + 164, top + 172, 24, 24);
    layout.moreButton = Rect::fromSize(left + 192, top + 172, 24, 24);
    layout.printButton = Rect::fromSize(left + 164, top + 212, 85, 28);
    layout.cancelButton = Rect::fromSize(left + 256, top + 212, 85, 28);
    return layout;
}

PrintPanelView::PrintPanelView(PrintPanel& panel, const platform::Font* font)
    : panel_(panel), font_(font), layout_(printPanelLayout(font)) {
    // The default printer may stand further down than the first rows, so the list has to scroll to
    // it before the first drawing.
    keepSelectionVisible();
}

void PrintPanelView::selectPrinter(int32_t index) {
    // The index may lie outside the list, since the panel clamps it; the scrolling then works from
    // the clamped selection.
    panel_.selectPrinter(index);
    keepSelectionVisible();
}

void PrintPanelView::scrollBy(int32_t lines) {
    // The last page stays full: with 10 printers and 7 rows the first row ranges from 0 to 3. A
    // list shorter than the box stays at 0.
    topLine_ = std::clamp(topLine_ + lines, 0, std::max(printerCount() - layout_.visibleLines, 0));
}

void PrintPanelView::keepSelectionVisible() {
    const int32_t selected = panel_.selectedPrinter();
    // An empty list has selection -1 and nothing to scroll to.
    if (selected < 0) return;
    if (selected < topLine_) topLine_ = selected;
    // Scrolls just far enough to make the selection the bottom row: with 7 rows, choosing index 9
    // from the top gives 9 - 7 + 1 = 3.
    if (selected >= topLine_ + layout_.visibleLines) topLine_ = selected - layout_.visibleLines + 1;
}

void PrintPanelView::wheel(int32_t notches) {
    constexpr int32_t linesPerNotch = 3;
    // A positive turn moves towards the start of the list. Limiting the notches to the number of
    // printers before multiplying prevents overflow and still reaches either end.
    scrollBy(-std::clamp(notches, -printerCount(), printerCount()) * linesPerNotch);
}

void PrintPanelView::mouseDown(int32_t x, int32_t y, uint32_t time) {
    const PrintPanelLayout& l = layout_;
    // Buttons are only remembered here and act in mouseUp, while the orientation choices and
    // printer rows act at once. Any click also ends a run of typed digits.
    pressed_ = Pressed::None;
    panel_.endCopiesTyping();
    if (l.printButton.contains(x, y)) {
        // Without a printer the button is drawn disabled and can't be pressed in.
        if (panel_.canPrint()) pressed_ = Pressed::Print;
    } else if (l.cancelButton.contains(x, y))
        pressed_ = Pressed::Cancel;
    else if (l.frame.closeBox.contains(x, y))
        pressed_ = Pressed::CloseBox;
    else if (l.fewerButton.contains(x, y))
        pressed_ = Pressed::Fewer;
    else if (l.moreButton.contains(x, y))
        pressed_ = Pressed::More;
    else if (l.portraitChoice.contains(x, y))
        panel_.setLandscape(false);
    else if (l.landscapeChoice.contains(x, y))
        panel_.setLandscape(true);
    else if (l.printerList.contains(x, y) && y >= l.printerList.top + 1) {
        // The extra 1 skips the border. With rows of 13 pixels, a click 28 pixels below the top of
        // the list gives 27 / 13 = row 2, which is printer 5 when the first visible one is 3.
        const int32_t line = topLine_ + (y - l.printerList.top - 1) / l.itemHeight;
        // Ignores clicks below the last printer and in the strip left under the last full row,
        // where nothing is drawn.
        if (line >= printerCount() || line >= topLine_ + l.visibleLines) return;
        const bool doubleClick = line == lastClickLine_ && time - lastClickTime_ <= doubleClickMilliseconds;
        // After a double click the line is forgotten, so a third quick click starts a new pair
        // instead of counting as another double click.
        lastClickLine_ = doubleClick ? -1 : line;
        lastClickTime_ = time;
        // The selection comes before print, so the panel finishes with the printer that was
        // clicked.
        selectPrinter(line);
        if (doubleClick) panel_.print();
    }
}

// A button acts when the button is let go over it, as system buttons do.
void PrintPanelView::mouseUp(int32_t x, int32_t y) {
    // The held button is forgotten on every release, so letting go elsewhere drops the click
    // without effect.
    const Pressed pressed = std::exchange(pressed_, Pressed::None);
    const PrintPanelLayout& l = layout_;
    if (pressed == Pressed::Print && l.printButton.contains(x, y)) panel_.print();
    if (pressed == Pressed::Cancel && l.cancelButton.contains(x, y)) panel_.cancel();
    if (pressed == Pressed::CloseBox && l.frame.closeBox.contains(x, y)) panel_.cancel();
    if (pressed == Pressed::Fewer && l.fewerButton.contains(x, y)) panel_.changeCopies(-1);
    if (pressed == Pressed::More && l.moreButton.contains(x, y)) panel_.changeCopies(1);
}

void PrintPanelView::keyDown(KeyId key, int32_t character) {
    // Digits are judged by character before the key is looked at, and return early so that the run
    // of typed digits goes on.
    if (character >= '0' && character <= '9') {
        panel_.typeCopiesDigit(character - '0');
        return;
    }
    panel_.endCopiesTyping();
    switch (key) {
        case KeyId::Enter:
            panel_.print();
            return;
        case KeyId::Escape:
            panel_.cancel();
            return;
        case KeyId::Up:
            // Steps past either end need no check here, because the panel clamps them: Up on the
            // first printer asks for -1 and stays at 0.
            selectPrinter(panel_.selectedPrinter() - 1);
            return;
        case KeyId::Down:
            selectPrinter(panel_.selectedPrinter() + 1);
            return;
        case KeyId::PageUp:
            selectPrinter(panel_.selectedPrinter() - layout_.visibleLines);
            return;
        case KeyId::PageDown:
            selectPrinter(panel_.selectedPrinter() + layout_.visibleLines);
            return;
        case KeyId::Home:
            selectPrinter(0);
            return;
        case KeyId::End:
            selectPrinter(printerCount() - 1);
            return;
        case KeyId::Left:
            panel_.setLandscape(false);
            return;
        case KeyId::Right:
            panel_.setLandscape(true);
            return;
        case KeyId::Space:
            panel_.setLandscape(!panel_.landscape());
            return;
        case KeyId::KeypadPlus:
            // Returning here keeps a keypad plus that also delivers the character '+' from
            // counting twice through the tests after the switch; the same holds for minus.
            panel_.changeCopies(1);
            return;
        case KeyId::KeypadMinus:
            panel_.changeCopies(-1);
            return;
        default:
            break;
    }
    if (character == '+') panel_.changeCopies(1);
    if (character == '-') panel_.changeCopies(-1);
}

void PrintPanelView::drawPrinters(const Canvas& canvas) const {
    const PrintPanelLayout& l = layout_;
    canvas.fill(l.printerList, dialogColors::window);
    canvas.frame(l.printerList, dialogColors::dark, dialogColors::dark);
    // The area within the one-pixel border, matching the offset mouseDown subtracts, so drawn rows
    // and clicked rows coincide.
    const Rect inside = Rect::fromSize(l.printerList.left + 1, l.printerList.top + 1,
                                       l.printerList.width() - 2, l.printerList.height() - 2);
    // With nothing to print on, the list box shows the wrapped reason instead, clipped to the box
    // if it is too long.
    if (!panel_.canPrint()) {
        const int32_t lineHeight = dialogLineHeight(font_);
        int32_t top = inside.top + textMargin;
        for (const std::string& line :
             wrapText(font_, panel_.problemText(), inside.width() - 2 * textMargin)) {
            canvas.text(font_, line, inside.left + textMargin, top, dialogColors::text, inside);
            top += lineHeight;
        }
        return;
    }
    // Stops at whichever comes first, the last full row or the last printer.
    for (int32_t row = 0; row < l.visibleLines && topLine_ + row < printerCount(); ++row) {
        const int32_t index = topLine_ + row;
        const Rect line =
            Rect::fromSize(inside.left, inside.top + row * l.itemHeight, inside.width(), l.itemHeight);
        const bool selected = index == panel_.selectedPrinter();
        if (selected) canvas.fill(line, dialogColors::selection);
        const platform::PrinterInfo& printer = panel_.printers()[size_t(index)];
        // The name is added in brackets only when it differs from the description, so identical
        // texts aren't shown twice.
        const std::string shown = printer.description == printer.name
                                      ? printer.name
                                      : printer.description + " (" + printer.name + ")";
        canvas.text(font_, shown, line.left + 2, line.top,
                    selected ? dialogColors::light : dialogColors::text, line);
    }
}

// A square mark, filled when chosen, and its label beside it.
void PrintPanelView::drawChoice(const Canvas& canvas, const Rect& r, std::string_view label,
                                bool chosen) const {
    // Centred vertically: in a 20-pixel choice the 12-pixel mark starts 4 pixels down. Its filling
    // leaves 3 pixels free on each side.
    const Rect mark = Rect::fromSize(r.left, r.top + (r.height() - markSize) / 2, markSize, markSize);
    canvas.fill(mark, dialogColors::window);
    canvas.sunken(mark);
    if (chosen)
        canvas.fill(Rect::fromSize(mark.left + 3, mark.top + 3, markSize - 6, markSize - 6),
                    dialogColors::dark);
    canvas.text(font_, label, mark.left + markSize + 5, r.top + (r.height() - dialogLineHeight(font_)) / 2,
                dialogColors::text, r);
}

void PrintPanelView::draw(const ImageView& picture) const {
    const Canvas canvas{picture};
    const PrintPanelLayout& l = layout_;
    const PrintPanelTexts& texts = panel_.texts();
    const int32_t lineHeight = dialogLineHeight(font_);
    // Centres a text vertically in its rectangle and passes the rectangle along as the clipping
    // area.
    auto label = [&](const Rect& r, std::string_view text) {
        canvas.text(font_, text, r.left, r.top + (r.height() - lineHeight) / 2, dialogColors::text, r);
    };

    drawDialogFrame(canvas, l.frame, font_, texts.title);
    label(l.printerLabel, texts.printerLabel);
    drawPrinters(canvas);

    label(l.orientationLabel, texts.orientationLabel);
    drawChoice(canvas, l.portraitChoice, texts.portrait, !panel_.landscape());
    drawChoice(canvas, l.landscapeChoice, texts.landscape, panel_.landscape());

    label(l.copiesLabel, texts.copiesLabel);
    canvas.fill(l.copiesBox, dialogColors::window);
    canvas.frame(l.copiesBox, dialogColors::dark, dialogColors::dark);
    const std::string copies = std::to_string(panel_.copies());
    // Aligned right by subtracting the text width, so the last digit stays in place when the count
    // goes from 9 to 10.
    canvas.text(font_, copies, l.copiesBox.right - textMargin - dialogTextWidth(font_, copies),
                l.copiesBox.top + (l.copiesBox.height() - lineHeight) / 2, dialogColors::text, l.copiesBox);

    // Depends only on the button held since mouseDown, so it stays drawn pressed until the release
    // even when the pointer has left it.
    auto state = [&](Pressed button) { return pressed_ == button ? ButtonState::Pressed : ButtonState::Up; };
    drawPushButton(canvas, l.fewerButton, font_, "-", false, state(Pressed::Fewer));
    drawPushButton(canvas, l.moreButton, font_, "+", false, state(Pressed::More));
    // The flag before the state goes to exactly one of these two buttons: Print when there is a
    // printer, otherwise Cancel.
    drawPushButton(canvas, l.printButton, font_, texts.printButton, panel_.canPrint(),
                   panel_.canPrint() ? state(Pressed::Print) : ButtonState::Disabled);
    drawPushButton(canvas, l.cancelButton, font_, texts.cancelButton, !panel_.canPrint(),
                   state(Pressed::Cancel));
}

}  // namespace tovrank
