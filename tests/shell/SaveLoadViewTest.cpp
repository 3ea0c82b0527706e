// The save/load dialog drawn by the engine: its layout on the stage, clicks, keys, scrolling, the
// pixels it draws, and the pointer mapped through the window's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "extensions/SaveLoadDialog.h"
#include "platform/Window.h"
#include "shell/SaveLoadView.h"
#include "shell/SaveLoadWindow.h"
#include "shell/WindowShell.h"
#include "support/BlockFont.h"

namespace tovrank {
namespace {

using platform::KeyId;
using testing::BlockFont;

SlotNames someNames() {
    SlotNames names;
    names[1] = "Bij de molen";
    names[4] = "Vijf";
    return names;
}

struct Centre {
    int32_t x, y;
};
Centre centreOf(const Rect& r) {
    return {r.left + r.width() / 2, r.top + r.height() / 2};
}

class SaveLoadViewTest : public ::testing::Test {
  protected:
    SaveLoadDialog makeDialog(bool loading) {
        return SaveLoadDialog(loading, true, someNames(), [this](int32_t slot, const std::string& name) {
            written_.push_back(std::to_string(slot) + "=" + name);
            return true;
        });
    }
    // The centre of a list line on screen.
    static Centre lineCentre(const SaveLoadView& view, int32_t line) {
        const SaveLoadLayout& l = view.layout();
        return {l.list.left + 60, l.list.top + 1 + (line - view.topLine()) * l.itemHeight + l.itemHeight / 2};
    }
    static void click(SaveLoadView& view, Centre at, uint32_t time) {
        view.mouseDown(at.x, at.y, time);
        view.mouseUp(at.x, at.y);
    }

    BlockFont font_{6, 12};
    std::vector<std::string> written_;
};

TEST_F(SaveLoadViewTest, TheBoxHasTheSizesOfTheSystemDialog) {
    for (bool loading : {true, false}) {
        const SaveLoadLayout l = saveLoadLayout(loading, &font_);
        const int32_t height = loading ? 400 : 440;
        EXPECT_EQ(l.window.width(), 360);
        EXPECT_EQ(l.window.height(), height);
        EXPECT_EQ(l.window.left, (640 - 360) / 2);
        EXPECT_EQ(l.window.top, (480 - height) / 2);
        EXPECT_EQ(l.list.width(), 334);
        EXPECT_EQ(l.list.height(), 300);
        EXPECT_EQ(l.acceptButton.left - l.list.left, 154);
        EXPECT_EQ(l.cancelButton.left - l.list.left, 246);
        EXPECT_EQ(l.acceptButton.top - l.list.top, loading ? 306 : 340);
        EXPECT_EQ(l.acceptButton.width(), 85);
        EXPECT_EQ(l.acceptButton.height(), 28);
        if (!loading) {
            EXPECT_EQ(l.editBox.left - l.list.left, 50);
            EXPECT_EQ(l.editBox.top - l.list.top, 306);
            EXPECT_EQ(l.editBox.width(), 284);
            EXPECT_EQ(l.editBox.height(), 24);
        }
        EXPECT_LE(l.acceptButton.bottom, l.window.bottom - 3);
        EXPECT_EQ(l.itemHeight, 13) << "never smaller than the system list's lines";
        EXPECT_GE(l.visibleLines, 16);
    }
}

TEST_F(SaveLoadViewTest, ClickingALineSelectsItAndADoubleClickAccepts) {
    SaveLoadDialog dialog = makeDialog(false);
    SaveLoadView view(dialog, &font_);
    click(view, lineCentre(view, 1), 1000);
    EXPECT_EQ(dialog.selectedIndex(), 1);
    EXPECT_EQ(dialog.editText(), "Bij de molen");
    click(view, lineCentre(view, 1), 1000 + SaveLoadView::doubleClickMilliseconds + 1);
    EXPECT_FALSE(dialog.finished()) << "too slow for a double click";
    click(view, lineCentre(view, 3), 3000);
    EXPECT_EQ(dialog.editText(), "");
    click(view, lineCentre(view, 3), 3200);
    EXPECT_TRUE(dialog.finished());
    EXPECT_EQ(dialog.result(), 4);
    EXPECT_EQ(written_, std::vector<std::string>{"4=Spel 4"});
}

TEST_F(SaveLoadViewTest, ADoubleClickOnAnEmptySlotWhileLoadingBeepsAndStaysOpen) {
    SaveLoadDialog dialog = makeDialog(true);
    SaveLoadView view(dialog, &font_);
    click(view, lineCentre(view, 2), 100);
    click(view, lineCentre(view, 2), 200);
    EXPECT_FALSE(dialog.finished());
    EXPECT_TRUE(dialog.takeBeep());
    click(view, lineCentre(view, 4), 300);
    click(view, lineCentre(view, 4), 400);
    EXPECT_EQ(dialog.result(), 5);
}

TEST_F(SaveLoadViewTest, ButtonsActWhenLetGoOverThem) {
    const struct {
        bool overAccept;
        bool releaseInside;
        bool finished;
        int32_t result;
    } cases[] = {
        {true, true, true, 1},
        {true, false, false, 0},
        {false, true, true, 0},
        {false, false, false, 0},
    };
    for (const auto& c : cases) {
        written_.clear();
        SaveLoadDialog dialog = makeDialog(false);
        SaveLoadView view(dialog, &font_);
        const Rect& button = c.overAccept ? view.layout().acceptButton : view.layout().cancelButton;
        const Centre at = centreOf(button);
        view.mouseDown(at.x, at.y, 0);
        if (c.releaseInside)
            view.mouseUp(at.x, at.y);
        else
            view.mouseUp(at.x, button.top - 40);
        EXPECT_EQ(dialog.finished(), c.finished);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(written_.size(), c.finished && c.overAccept ? 1u : 0u);
    }
    SaveLoadDialog dialog = makeDialog(true);
    SaveLoadView view(dialog, &font_);
    click(view, centreOf(view.layout().closeBox), 0);
    EXPECT_TRUE(dialog.finished());
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(SaveLoadViewTest, KeysTypeMoveTheSelectionAcceptAndCancel) {
    SaveLoadDialog dialog = makeDialog(false);
    SaveLoadView view(dialog, &font_);
    EXPECT_TRUE(view.editHasFocus());
    view.keyDown(KeyId::Down, 0);
    EXPECT_EQ(dialog.editText(), "Bij de molen");
    view.keyDown(KeyId::End, 0);
    view.keyDown(KeyId::Backspace, 8);
    for (char c : std::string("tje"))
        view.keyDown(KeyId::Unknown, c);
    view.keyDown(KeyId::Home, 0);
    view.keyDown(KeyId::Delete, 0);
    view.keyDown(KeyId::Left, 0);
    view.keyDown(KeyId::Right, 0);
    view.keyDown(KeyId::Unknown, 'P');
    EXPECT_EQ(dialog.editText(), "iPj de moletje");
    view.keyDown(KeyId::Enter, 13);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(written_, std::vector<std::string>{"2=iPj de moletje"});

    SaveLoadDialog loading = makeDialog(true);
    SaveLoadView loadingView(loading, &font_);
    loadingView.keyDown(KeyId::End, 0);
    EXPECT_EQ(loading.selectedIndex(), 15);
    loadingView.keyDown(KeyId::Unknown, 'a');  // nothing to type into
    loadingView.keyDown(KeyId::Escape, 27);
    EXPECT_TRUE(loading.finished());
    EXPECT_EQ(loading.result(), 0);
}

TEST_F(SaveLoadViewTest, TallLinesScrollToKeepTheSelectionInView) {
    BlockFont tall(6, 40);
    SaveLoadDialog dialog = makeDialog(true);
    SaveLoadView view(dialog, &tall);
    const SaveLoadLayout& l = view.layout();
    ASSERT_EQ(l.visibleLines, 7);
    for (int i = 0; i < 9; ++i)
        view.keyDown(KeyId::Down, 0);
    EXPECT_EQ(dialog.selectedIndex(), 9);
    EXPECT_EQ(view.topLine(), 3);
    click(view, {l.scrollBar.left + 4, l.scrollBar.top + 4}, 0);  // the up arrow
    EXPECT_EQ(view.topLine(), 2);
    click(view, {l.scrollBar.left + 4, l.scrollBar.bottom - 4}, 10000);   // the down arrow
    click(view, {l.scrollBar.left + 4, l.scrollBar.bottom - 30}, 20000);  // page down
    EXPECT_EQ(view.topLine(), 9);
    click(view, lineCentre(view, 12), 30000);
    EXPECT_EQ(dialog.selectedIndex(), 12);
    view.keyDown(KeyId::PageUp, 0);
    EXPECT_EQ(dialog.selectedIndex(), 5);
    EXPECT_EQ(view.topLine(), 5);
    // The wheel: three lines a notch, the selection stays, within the list's ends.
    view.wheel(-1);
    EXPECT_EQ(view.topLine(), 8);
    view.wheel(-5);
    EXPECT_EQ(view.topLine(), 9);
    view.wheel(2);
    EXPECT_EQ(view.topLine(), 3);
    view.wheel(1000);
    EXPECT_EQ(view.topLine(), 0);
    EXPECT_EQ(dialog.selectedIndex(), 5);
}

TEST_F(SaveLoadViewTest, DrawsTheBoxListSelectionNameAndCaret) {
    SaveLoadDialog dialog = makeDialog(false);
    SaveLoadView view(dialog, &font_);
    for (char c : std::string("Hoi"))
        view.keyDown(KeyId::Unknown, c);
    std::vector<uint32_t> pixels(size_t(stageWidth) * stageHeight, 0xFF00FF00);
    view.draw(ImageView(pixels.data(), stageWidth, stageHeight));
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * stageWidth + size_t(x)]; };
    const SaveLoadLayout& l = view.layout();
    EXPECT_EQ(at(l.window.left - 1, l.window.top + 50), 0xFF00FF00u) << "the stage around the box stays";
    EXPECT_EQ(at(l.window.left + 5, l.window.bottom - 5), 0xFFC0C0C0u);
    EXPECT_EQ(at(l.caption.left + 1, l.caption.top + 1), 0xFF000080u);
    // The first line is selected: its background is the selection colour, its text white.
    const int32_t firstLine = l.list.top + 1;
    EXPECT_EQ(at(l.list.left + 200, firstLine + 1), 0xFF000080u);
    EXPECT_EQ(at(l.list.left + 3, firstLine + 4), 0xFFFFFFFFu);
    // The second line is not selected: white with black text.
    EXPECT_EQ(at(l.list.left + 300, firstLine + l.itemHeight + 1), 0xFFFFFFFFu);
    EXPECT_EQ(at(l.list.left + 3, firstLine + l.itemHeight + 4), 0xFF000000u);
    // The typed name and the caret behind its third character.
    const int32_t textTop = l.editBox.top + (l.editBox.height() - 12) / 2;
    EXPECT_EQ(at(l.editBox.left + 4, textTop + 4), 0xFF000000u);
    EXPECT_EQ(at(l.editBox.left + 3 + 3 * 6 + 3, textTop + 4), 0xFFFFFFFFu);
    EXPECT_EQ(at(l.editBox.left + 3 + 3 * 6, textTop + 1), 0xFF000000u) << "the caret";
}

TEST_F(SaveLoadViewTest, ALongNameScrollsTheEditBoxToKeepTheCaretInside) {
    BlockFont wide(12, 12);
    SaveLoadDialog dialog = makeDialog(false);
    SaveLoadView view(dialog, &wide);
    for (int i = 0; i < 40; ++i)
        view.keyDown(KeyId::Unknown, 'W');
    EXPECT_EQ(dialog.editText().size(), 40u);
    std::vector<uint32_t> pixels(size_t(stageWidth) * stageHeight, 0);
    view.draw(ImageView(pixels.data(), stageWidth, stageHeight));
    const SaveLoadLayout& l = view.layout();
    const int32_t textTop = l.editBox.top + (l.editBox.height() - 12) / 2;
    // The caret sits inside the box near its right edge, and nothing is drawn past the border.
    int32_t caretColumn = -1;
    for (int32_t x = l.editBox.left + 1; x < l.editBox.right - 1; ++x)
        if (pixels[size_t(textTop + 1) * stageWidth + size_t(x)] == 0xFF000000u) caretColumn = x;
    EXPECT_GT(caretColumn, l.editBox.right - 20);
    EXPECT_EQ(pixels[size_t(textTop + 4) * stageWidth + size_t(l.editBox.right + 1)], 0xFFC0C0C0u);
    // A click at the box's left edge puts the caret on the first character shown, not the first typed.
    view.mouseDown(l.editBox.left + 4, l.editBox.top + 5, 0);
    EXPECT_GT(dialog.caret(), 10u);
}

TEST_F(SaveLoadViewTest, ThePointerIsMappedThroughTheWindowLayout) {
    // A window at twice the stage size with bars (as in full screen): client points map to the stage.
    windowShellState() = WindowShellState{};
    windowShellState().stageRect = Rect{160, 30, 160 + 1280, 30 + 960};
    SaveLoadDialog dialog = makeDialog(false);
    SaveLoadView view(dialog, &font_);
    const Centre line = lineCentre(view, 4);
    platform::WindowEvent event;
    event.kind = platform::WindowEventKind::MouseDown;
    event.x = 160 + line.x * 2;
    event.y = 30 + line.y * 2;
    handleSaveLoadEvent(view, dialog, event, 0);
    EXPECT_EQ(dialog.selectedIndex(), 4);
    EXPECT_EQ(dialog.editText(), "Vijf");
    event = platform::WindowEvent{};
    event.kind = platform::WindowEventKind::KeyDown;
    event.key = KeyId::Unknown;
    event.character = '!';
    handleSaveLoadEvent(view, dialog, event, 0);
    EXPECT_EQ(dialog.editText(), "Vijf!");
    event = platform::WindowEvent{};
    event.kind = platform::WindowEventKind::CloseRequested;
    handleSaveLoadEvent(view, dialog, event, 0);
    EXPECT_TRUE(dialog.finished());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(written_.empty());
    windowShellState() = WindowShellState{};
}

}  // namespace
}  // namespace tovrank
