// The print panel drawn by the engine: its model (printers, orientation, copies, outcome), its
// layout, clicks and keys, and the pixels it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "platform/Window.h"
#include "shell/PrintPanel.h"
#include "shell/PrintPanelView.h"
#include "support/BlockFont.h"
#include "support/GoldenImage.h"

namespace tovrank {
namespace {

using platform::KeyId;
using platform::PrinterInfo;
using platform::PrinterList;
using platform::PrinterProblem;
using testing::BlockFont;

// The default sits at index 1, so tests can move both up and down from the starting choice. The
// first string is the name that choice() returns, and it differs from the second in two entries,
// which shows up any mix-up of the two.
PrinterList threePrinters() {
    PrinterList list;
    list.printers = {{"kantoor", "Kantoor", false}, {"paper", "paper", true}, {"ink/photo", "Inkjet", false}};
    return list;
}

// The detail is a fixed text, so a test can check that the panel passes it on unchanged beside its
// own translated message.
PrinterList noPrinters(PrinterProblem problem) {
    PrinterList list;
    list.problem = problem;
    list.detail = "from the service";
    return list;
}

// Taking a beep removes it, so each call counts only the beeps since the previous call and leaves
// none behind.
int beepsOf(PrintPanel& panel) {
    int beeps = 0;
    while (panel.takeBeep())
        ++beeps;
    return beeps;
}

struct Centre {
    int32_t x, y;
};
Centre centreOf(const Rect& r) {
    return {r.left + r.width() / 2, r.top + r.height() / 2};
}
// Only the press carries a time, because double clicks are judged from one press to the next.
// Tests that click list lines must choose times far enough apart, or close enough, for what they
// mean.
void click(PrintPanelView& view, Centre at, uint32_t time = 0) {
    view.mouseDown(at.x, at.y, time);
    view.mouseUp(at.x, at.y);
}
Centre lineCentre(const PrintPanelView& view, int32_t line) {
    const PrintPanelLayout& l = view.layout();
    return {l.printerList.left + 60,
            l.printerList.top + 1 + (line - view.topLine()) * l.itemHeight + l.itemHeight / 2};
}

TEST(PrintPanelTest, TheDefaultPrinterIsChosenFirstAndTheDocumentsOrientationKept) {
    struct Case {
        const char* name;
        std::vector<PrinterInfo> printers;
        bool landscape;
        int selected;
    };
    // A default printer wins wherever it stands in the list; without one the choice falls on index
    // 0.
    const Case cases[] = {
        {"default second", threePrinters().printers, true, 1},
        {"no default", {{"a", "a", false}, {"b", "b", false}}, false, 0},
        {"default last", {{"a", "a", false}, {"b", "b", true}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintPanel panel({c.printers, PrinterProblem::None, ""}, c.landscape, true);
        EXPECT_TRUE(panel.canPrint());
        EXPECT_EQ(panel.problemText(), "");
        EXPECT_EQ(panel.selectedPrinter(), c.selected);
        EXPECT_EQ(panel.landscape(), c.landscape);
        EXPECT_EQ(panel.copies(), 1);
        const platform::PrintChoice choice = panel.choice();
        EXPECT_EQ(choice.printer, c.printers[size_t(c.selected)].name);
        EXPECT_EQ(choice.landscape, c.landscape);
        EXPECT_EQ(choice.copies, 1);
    }
}

// Each row checks the whole refusal: selecting index 0 leaves the selection at -1, print() beeps
// once without finishing, and cancel() is what ends the panel, with no print requested.
TEST(PrintPanelTest, WithoutPrintersThePanelSaysWhyAndOnlyCancels) {
    struct Case {
        PrinterProblem problem;
        bool dutch;
        const char* text;
    };
    const Case cases[] = {
        {PrinterProblem::NoService, true,
         "Er is geen afdrukdienst (CUPS) bereikbaar. Afdrukken kan nu niet."},
        {PrinterProblem::NoService, false,
         "No printing service (CUPS) could be reached. Printing is not possible now."},
        {PrinterProblem::NoPrinter, true, "Er is geen printer ingesteld. Afdrukken kan nu niet."},
        {PrinterProblem::NoPrinter, false, "No printer has been set up. Printing is not possible now."},
        // An empty list that gives no reason still has no printer.
        {PrinterProblem::None, false, "No printer has been set up. Printing is not possible now."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrintPanel panel(noPrinters(c.problem), false, c.dutch);
        EXPECT_FALSE(panel.canPrint());
        EXPECT_EQ(panel.problemText(), c.text);
        EXPECT_EQ(panel.selectedPrinter(), -1);
        EXPECT_EQ(panel.problemDetail(), "from the service");
        panel.selectPrinter(0);
        EXPECT_EQ(panel.selectedPrinter(), -1);
        panel.print();
        EXPECT_FALSE(panel.finished()) << "Print is disabled";
        EXPECT_EQ(beepsOf(panel), 1);
        panel.cancel();
        EXPECT_TRUE(panel.finished());
        EXPECT_FALSE(panel.printRequested());
    }
}

TEST(PrintPanelTest, CopiesStayBetweenOneAndNinetyNine) {
    struct Step {
        enum { Change, Digit, EndTyping } kind;
        int32_t value;
        int32_t copies;  // after the step
        int beeps;
    };
    // The rows run on one panel, so each starts from the count the row before left. A change past
    // a limit stops at the limit and beeps: 10 with -20 gives 1. A digit that would leave the
    // range is refused instead and the old count stays: 42 followed by 7 would be 427, so it
    // remains 42. The first digit of a run replaces the count, later ones are appended, and
    // EndTyping makes the next digit start a new run, so 7 then replaces 42.
    const Step steps[] = {
        {Step::Change, -1, 1, 1},
        {Step::Change, 1, 2, 0},
        {Step::Change, 96, 98, 0},
        {Step::Change, 1, 99, 0},
        {Step::Change, 1, 99, 1},
        {Step::Digit, 0, 99, 1},
        {Step::Digit, 4, 4, 0},
        {Step::Digit, 2, 42, 0},
        {Step::Digit, 7, 42, 1},
        {Step::EndTyping, 0, 42, 0},
        {Step::Digit, 7, 7, 0},
        {Step::Change, -6, 1, 0},
        // The minus button ended the typed run: a 0 alone is no count.
        {Step::Digit, 0, 1, 1},
        {Step::Digit, 1, 1, 0},
        {Step::Digit, 0, 10, 0},
        {Step::Change, -20, 1, 1},
    };
    PrintPanel panel(threePrinters(), false, false);
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        if (step.kind == Step::Change) panel.changeCopies(step.value);
        if (step.kind == Step::Digit) panel.typeCopiesDigit(step.value);
        if (step.kind == Step::EndTyping) panel.endCopiesTyping();
        EXPECT_EQ(panel.copies(), step.copies);
        // Counting here also empties the beeps, so a row is never charged for those of an earlier
        // one.
        EXPECT_EQ(beepsOf(panel), step.beeps);
    }
    EXPECT_EQ(panel.choice().copies, 1);
}

TEST(PrintPanelTest, TheBoxLiesInsideItsFrameInTheSaveDialogsLook) {
    const BlockFont font(6, 12);
    const PrintPanelLayout l = printPanelLayout(&font);
    EXPECT_EQ(l.frame.window.width(), 360);
    // The window is centred on the stage both ways; its width is fixed, while the height is taken
    // from the layout itself.
    EXPECT_EQ(l.frame.window.left, (stageWidth - 360) / 2);
    EXPECT_EQ(l.frame.window.top, (stageHeight - l.frame.window.height()) / 2);
    EXPECT_EQ(l.printButton.width(), 85);
    EXPECT_EQ(l.printButton.height(), 28);
    // A button 85 wide with the next one starting 92 further on leaves a gap of 7.
    EXPECT_EQ(l.cancelButton.left - l.printButton.left, 92);
    EXPECT_EQ(l.itemHeight, 13);
    EXPECT_GE(l.visibleLines, 6);
    const Rect parts[] = {l.printerList, l.portraitChoice, l.landscapeChoice, l.copiesBox,
                          l.fewerButton, l.moreButton,     l.printButton,     l.cancelButton};
    for (const Rect& part : parts) {
        EXPECT_GE(part.left, l.frame.inside.left);
        EXPECT_GE(part.top, l.frame.inside.top);
        EXPECT_LE(part.right, l.frame.inside.right);
        EXPECT_LE(part.bottom, l.frame.inside.bottom);
    }
}

// Keys, each from a fresh panel over three printers (the second the default), portrait, one copy.
TEST(PrintPanelTest, KeysChooseAndEndThePanel) {
    // The view gets both the key and the character it produced. Digits and signs are judged by the
    // character: the cases below send Digit0 with '1' or '2', and a plus with an Unknown key.
    struct Key {
        KeyId key;
        int32_t character;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int selected;
        bool landscape;
        int32_t copies;
        bool finished, printed;
    };
    // The start is index 1, so a first Down reaches 2 and a second has nowhere to go; Up mirrors
    // this at 0. In the typed case 1 and 2 make 12 and the minus makes 11. The last case combines
    // everything: Down gives printer 2, Space turns portrait into landscape, the digit gives two
    // copies and Enter prints.
    const Case cases[] = {
        {"Enter prints", {{KeyId::Enter, 13}}, 1, false, 1, true, true},
        {"Escape cancels", {{KeyId::Escape, 27}}, 1, false, 1, true, false},
        {"Down, Down stops at the last", {{KeyId::Down, 0}, {KeyId::Down, 0}}, 2, false, 1, false, false},
        {"Up, Up stops at the first", {{KeyId::Up, 0}, {KeyId::Up, 0}}, 0, false, 1, false, false},
        {"Home and End", {{KeyId::End, 0}, {KeyId::Home, 0}}, 0, false, 1, false, false},
        {"Right turns the page", {{KeyId::Right, 0}}, 1, true, 1, false, false},
        {"Right then Left", {{KeyId::Right, 0}, {KeyId::Left, 0}}, 1, false, 1, false, false},
        {"Space toggles", {{KeyId::Space, ' '}}, 1, true, 1, false, false},
        {"plus twice", {{KeyId::Unknown, '+'}, {KeyId::KeypadPlus, '+'}}, 1, false, 3, false, false},
        {"typed 12 then minus",
         {{KeyId::Digit0, '1'}, {KeyId::Digit0, '2'}, {KeyId::KeypadMinus, '-'}},
         1,
         false,
         11,
         false,
         false},
        {"all of it, then Enter",
         {{KeyId::Down, 0}, {KeyId::Space, ' '}, {KeyId::Digit0, '2'}, {KeyId::Enter, 13}},
         2,
         true,
         2,
         true,
         true},
    };
    const BlockFont font(6, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintPanel panel(threePrinters(), false, true);
        PrintPanelView view(panel, &font);
        for (const Key& key : c.keys)
            view.keyDown(key.key, key.character);
        EXPECT_EQ(panel.selectedPrinter(), c.selected);
        EXPECT_EQ(panel.landscape(), c.landscape);
        EXPECT_EQ(panel.copies(), c.copies);
        EXPECT_EQ(panel.finished(), c.finished);
        EXPECT_EQ(panel.printRequested(), c.printed);
    }
}

TEST(PrintPanelTest, ClicksChooseAndEndThePanel) {
    const BlockFont font(6, 12);
    PrintPanel panel(threePrinters(), false, false);
    PrintPanelView view(panel, &font);
    const PrintPanelLayout& l = view.layout();
    click(view, lineCentre(view, 2), 1000);
    EXPECT_EQ(panel.selectedPrinter(), 2);
    // The press comes two seconds after the last one, so it is a click of its own. It falls on an
    // empty line inside the list, and the selection must not jump to an index without a printer.
    click(view, lineCentre(view, 5), 3000);
    EXPECT_EQ(panel.selectedPrinter(), 2) << "below the last printer";
    click(view, centreOf(l.landscapeChoice));
    EXPECT_TRUE(panel.landscape());
    click(view, centreOf(l.portraitChoice));
    EXPECT_FALSE(panel.landscape());
    click(view, centreOf(l.landscapeChoice));
    // From one copy, two clicks up and one down leave 2, the count that choice() must still report
    // after printing.
    click(view, centreOf(l.moreButton));
    click(view, centreOf(l.moreButton));
    click(view, centreOf(l.fewerButton));
    EXPECT_EQ(panel.copies(), 2);
    // A button acts only when let go over it.
    const Centre print = centreOf(l.printButton);
    view.mouseDown(print.x, print.y, 5000);
    // The release lands near the window's corner, away from the button, so the press is forgotten
    // and the panel stays open for the full click that follows.
    view.mouseUp(l.frame.window.left + 5, l.frame.window.top + 5);
    EXPECT_FALSE(panel.finished());
    click(view, print, 6000);
    EXPECT_TRUE(panel.finished());
    EXPECT_TRUE(panel.printRequested());
    const platform::PrintChoice choice = panel.choice();
    EXPECT_EQ(choice.printer, "ink/photo");
    EXPECT_EQ(choice.copies, 2);
    EXPECT_TRUE(choice.landscape);
}

// Cancel (0), the close box (1) and a double click on a printer (2).
TEST(PrintPanelTest, CancelTheCloseBoxAndADoubleClickEndThePanel) {
    const BlockFont font(6, 12);
    for (const int way : {0, 1, 2}) {
        PrintPanel panel(threePrinters(), false, false);
        PrintPanelView view(panel, &font);
        const PrintPanelLayout& l = view.layout();
        if (way == 0) click(view, centreOf(l.cancelButton));
        if (way == 1) click(view, centreOf(l.frame.closeBox));
        if (way == 2) {
            click(view, lineCentre(view, 0), 1000);
            // The second press comes exactly at the limit, which still counts as a double click.
            // It prints on the clicked printer, kantoor, although the panel opened with the
            // default, paper.
            click(view, lineCentre(view, 0), 1000 + PrintPanelView::doubleClickMilliseconds);
        }
        SCOPED_TRACE(way);
        EXPECT_TRUE(panel.finished());
        EXPECT_EQ(panel.printRequested(), way == 2);
        if (way == 2) {
            EXPECT_EQ(panel.choice().printer, "kantoor");
        }
    }
}

// The empty panel is tried with the mouse first and the keyboard after. Clicking Print, double
// clicking an empty line and pressing Down are all ignored, and the whole sequence up to Enter
// gives a single beep. Escape must still work, or the player could not leave the panel.
TEST(PrintPanelTest, WithoutPrintersClicksOnPrintDoNothing) {
    const BlockFont font(6, 12);
    PrintPanel panel(noPrinters(PrinterProblem::NoService), false, false);
    PrintPanelView view(panel, &font);
    click(view, centreOf(view.layout().printButton));
    click(view, lineCentre(view, 0), 100);
    click(view, lineCentre(view, 0), 200);
    view.keyDown(KeyId::Down, 0);
    EXPECT_FALSE(panel.finished());
    view.keyDown(KeyId::Enter, 13);
    EXPECT_FALSE(panel.finished());
    EXPECT_EQ(beepsOf(panel), 1);
    view.keyDown(KeyId::Escape, 27);
    EXPECT_TRUE(panel.finished());
    EXPECT_FALSE(panel.printRequested());
}

TEST(PrintPanelTest, ManyPrintersScrollToKeepTheChosenOneInSight) {
    PrinterList list;
    for (int i = 0; i < 20; ++i)
        list.printers.push_back({"p" + std::to_string(i), "p" + std::to_string(i), i == 15});
    const BlockFont font(6, 12);
    PrintPanel panel(list, false, false);
    PrintPanelView view(panel, &font);
    const int32_t lines = view.layout().visibleLines;
    // The panel opens scrolled just far enough for the default, index 15, to be on the bottom
    // line. With 8 visible lines, for example, the top line is 15 - 8 + 1 = 8.
    EXPECT_EQ(view.topLine(), 15 - lines + 1);
    view.keyDown(KeyId::Home, 0);
    EXPECT_EQ(view.topLine(), 0);
    // One wheel notch moves three lines, and a negative value scrolls towards the end. The large
    // value after it shows that scrolling stops with the last printer on the bottom line: with 8
    // visible lines, at 20 - 8 = 12.
    view.wheel(-1);
    EXPECT_EQ(view.topLine(), 3);
    view.wheel(-100);
    EXPECT_EQ(view.topLine(), 20 - lines);
    // This is the second visible line after scrolling. The click must be turned into an index with
    // the scroll position added, or it would select printer 1.
    click(view, lineCentre(view, 20 - lines + 1), 0);
    EXPECT_EQ(panel.selectedPrinter(), 20 - lines + 1);
}

// The drawn panel, pixel for pixel, with a font whose glyphs are blocks: a chosen printer, the
// landscape choice and two copies; and the no-printer panel with its message and a disabled Print.
TEST(PrintPanelTest, ThePanelMatchesItsGoldenImages) {
    const BlockFont font(6, 12);
    struct Case {
        const char* name;
        PrinterList printers;
    };
    const Case cases[] = {{"print_panel", threePrinters()},
                          {"print_panel_no_printer", noPrinters(PrinterProblem::NoPrinter)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintPanel panel(c.printers, true, false);
        PrintPanelView view(panel, &font);
        // Down moves from the default to printer 2 in the first case and does nothing in the
        // second, where there is no printer to choose.
        view.keyDown(KeyId::Down, 0);
        view.keyDown(KeyId::Digit0, '2');
        // The picture is filled with one known colour beforehand, so a pixel beside the window
        // shows whether drawing stayed within the panel.
        testing::ArgbImage image{stageWidth, stageHeight,
                                 std::vector<uint32_t>(size_t(stageWidth * stageHeight), 0xFF336699)};
        view.draw(ImageView(image.pixels.data(), image.width, image.height));

        // What the golden image shows, checked on its own.
        const PrintPanelLayout& l = view.layout();
        EXPECT_EQ(image.pixel(l.frame.caption.left + 200, l.frame.caption.top + 1), dialogColors::caption);
        EXPECT_EQ(image.pixel(l.frame.window.left - 1, l.frame.window.top), 0xFF336699u)
            << "the stage around it";
        const Centre chosenLine = lineCentre(view, 2);
        // Both marks are sampled at the same offset inside their choice, 6 across and 10 down. The
        // selected one is dark there and the other shows the window colour, so the pair proves
        // which orientation is marked.
        const Centre landscapeMark{l.landscapeChoice.left + 6, l.landscapeChoice.top + 10};
        const Centre portraitMark{l.portraitChoice.left + 6, l.portraitChoice.top + 10};
        EXPECT_EQ(image.pixel(landscapeMark.x, landscapeMark.y), dialogColors::dark);
        EXPECT_EQ(image.pixel(portraitMark.x, portraitMark.y), dialogColors::window);
        // The print button's label: black when it prints, etched grey when it cannot.
        const Centre printLabel = centreOf(l.printButton);
        if (panel.canPrint()) {
            EXPECT_EQ(image.pixel(chosenLine.x, l.printerList.top + 1 + 2 * l.itemHeight),
                      dialogColors::selection);
            EXPECT_EQ(image.pixel(printLabel.x, printLabel.y), dialogColors::text);
        } else {
            // Without printers the message is drawn in the list's own area, so text colour turns
            // up where the first line would be.
            EXPECT_EQ(image.pixel(l.printerList.left + 5, l.printerList.top + 6), dialogColors::text)
                << "message";
            EXPECT_EQ(image.pixel(printLabel.x, printLabel.y), dialogColors::shadow);
        }

        // Encoding comes before the branch because both paths need the bytes: blessing writes them
        // as the new golden image, and a mismatch writes them as the actual image.
        const auto encoded = testing::encodeRle8Bmp(image);
        ASSERT_TRUE(encoded);
        const std::string goldenPath = std::string(TOVRANK_GOLDEN_DIR) + "/" + c.name + ".bmp";
        // Blessing replaces the stored image and skips the comparison. The pixel checks above have
        // already run, but they do not stop the test, so an image that failed them is still
        // written; look at their results before keeping it.
        if (testing::blessingGoldenImages()) {
            ASSERT_TRUE(testing::writeImageFile(goldenPath, *encoded));
            continue;
        }
        const auto goldenBytes = testing::readImageFile(goldenPath);
        ASSERT_TRUE(goldenBytes) << "no golden image " << goldenPath << " (TOVRANK_BLESS=1 writes it)";
        const auto golden = testing::decodeRle8Bmp(*goldenBytes);
        ASSERT_TRUE(golden);
        // The golden file is decoded and compared as pixels, not as file bytes. An empty string
        // means no difference; otherwise it tells where the first one is.
        const std::string difference = testing::firstDifference(*golden, image);
        if (!difference.empty()) {
            const std::string actualPath =
                std::string(TOVRANK_TEST_OUTPUT_DIR) + "/golden/" + c.name + ".bmp";
            // The result of this write is not checked, because the failure is reported either way.
            // ADD_FAILURE does not leave the test, so the second panel is still compared when the
            // first one differs.
            testing::writeImageFile(actualPath, *encoded);
            ADD_FAILURE() << c.name << " differs from " << goldenPath << " at " << difference
                          << "\nactual image: " << actualPath;
        }
    }
}

}  // namespace
}  // namespace tovrank
