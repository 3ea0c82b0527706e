// The print panel without a window: the printers to choose from (the default one chosen first), the
// orientation (the document's, changeable), the number of copies and the outcome. The drawn panel
// feeds it clicks and keys and shows what it holds; where there is no printer it says why and
// refuses to print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Printing.h"

namespace tovrank {

// The panel's words in the interface language.
struct PrintPanelTexts {
    std::string title;
    std::string printerLabel;
    std::string orientationLabel;
    std::string portrait;
    std::string landscape;
    std::string copiesLabel;
    std::string printButton;
    std::string cancelButton;
};
PrintPanelTexts printPanelTexts(bool dutch);
// What the panel shows in place of the printers when there is none to print on; empty when there are.
std::string printerProblemText(platform::PrinterProblem problem, bool dutch);

class PrintPanel {
  public:
    static constexpr int32_t maximumCopies = 99;

    PrintPanel(platform::PrinterList printers, bool landscape, bool dutch);

    const PrintPanelTexts& texts() const { return texts_; }
    const std::vector<platform::PrinterInfo>& printers() const { return printers_.printers; }
    const std::string& problemText() const { return problemText_; }
    bool canPrint() const { return !printers_.printers.empty(); }

    // The chosen printer's index, -1 when there is none.
    int selectedPrinter() const { return selected_; }
    // Kept within the list.
    void selectPrinter(int index);

    bool landscape() const { return landscape_; }
    void setLandscape(bool landscape) { landscape_ = landscape; }

    int32_t copies() const { return copies_; }
    // Beeps (and stays within 1 … 99) when the count would leave that range.
    void changeCopies(int32_t delta);
    // A typed digit: the first of a run replaces the count, the next ones are added behind it while
    // the count stays within 1 … 99; anything else beeps.
    void typeCopiesDigit(int32_t digit);
    // A key other than a digit ends the run of typed digits.
    void endCopiesTyping() { typingCopies_ = false; }

    // Print, Enter: finishes the panel with the choice; beeps when there is nothing to print on.
    void print();
    // Cancel, Escape, the close box.
    void cancel();

    bool finished() const { return finished_; }
    bool printRequested() const { return printRequested_; }
    platform::PrintChoice choice() const;
    const std::string& problemDetail() const { return printers_.detail; }
    // A beep the front-end still has to sound; true once per beep asked for.
    bool takeBeep();

  private:
    void beep() { ++pendingBeeps_; }

    platform::PrinterList printers_;
    PrintPanelTexts texts_;
    std::string problemText_;
    int selected_ = -1;
    bool landscape_;
    int32_t copies_ = 1;
    bool typingCopies_ = false;
    bool finished_ = false;
    bool printRequested_ = false;
    int pendingBeeps_ = 0;
};

}  // namespace tovrank
