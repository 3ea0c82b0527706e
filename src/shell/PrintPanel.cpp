/*
 * Holds the state of the print dialog and the rules for changing it, independent of drawing. The
 * constructor settles the printer choice or the reason there is none; clicks and keys then change
 * the fields through the methods, which clamp or refuse bad values and count a beep instead of
 * sounding it. print or cancel ends the panel, after which the owner reads the outcome and choice.
 */
#include "shell/PrintPanel.h"

#include <algorithm>
#include <utility>

namespace tovrank {

PrintPanelTexts printPanelTexts(bool dutch) {
    PrintPanelTexts texts;
    if (dutch) {
        texts.title = "Afdrukken";
        texts.printerLabel = "Printer:";
        texts.orientationLabel = "Afdrukstand:";
        texts.portrait = "Staand";
        texts.landscape = "Liggend";
        texts.copiesLabel = "Aantal:";
        texts.printButton = "Afdrukken";
        texts.cancelButton = "Annuleren";
    } else {
        texts.title = "Print";
        texts.printerLabel = "Printer:";
        texts.orientationLabel = "Orientation:";
        texts.portrait = "Portrait";
        texts.landscape = "Landscape";
        texts.copiesLabel = "Copies:";
        texts.printButton = "Print";
        texts.cancelButton = "Cancel";
    }
    return texts;
}

std::string printerProblemText(platform::PrinterProblem problem, bool dutch) {
    switch (problem) {
        case platform::PrinterProblem::NoService:
            return dutch ? "Er is geen afdrukdienst (CUPS) bereikbaar. Afdrukken kan nu niet."
                         : "No printing service (CUPS) could be reached. Printing is not possible now.";
        case platform::PrinterProblem::NoPrinter:
            return dutch ? "Er is geen printer ingesteld. Afdrukken kan nu niet."
                         : "No printer has been set up. Printing is not possible now.";
        case platform::PrinterProblem::None:
            break;
    }
    return "";
}

PrintPanel::PrintPanel(platform::PrinterList printers, bool landscape, bool dutch)
    : printers_(std::move(printers)), texts_(printPanelTexts(dutch)), landscape_(landscape) {
    const auto& list = printers_.printers;
    if (list.empty()) {
        // An empty list with no reason given still has nothing to print on.
        if (printers_.problem == platform::PrinterProblem::None)
            printers_.problem = platform::PrinterProblem::NoPrinter;
        problemText_ = printerProblemText(printers_.problem, dutch);
        return;
    }
    // Without a printer marked as default the first one is chosen, so a list that isn't empty
    // always has a valid selection.
    const auto chosen = std::find_if(list.begin(), list.end(), [](const auto& p) { return p.isDefault; });
    selected_ = chosen == list.end() ? 0 : int(chosen - list.begin());
}

void PrintPanel::selectPrinter(int index) {
    // An empty list would give clamp an upper bound of -1, below its lower bound.
    if (!canPrint()) return;
    selected_ = std::clamp(index, 0, int(printers_.printers.size()) - 1);
}

void PrintPanel::changeCopies(int32_t delta) {
    typingCopies_ = false;
    // At 99 copies a delta of 1 gives 100, which beeps and is clamped back to 99.
    const int32_t wanted = copies_ + delta;
    if (wanted < 1 || wanted > maximumCopies) beep();
    copies_ = std::clamp(wanted, 1, maximumCopies);
}

void PrintPanel::typeCopiesDigit(int32_t digit) {
    // Typing 1 then 2 gives 12; a further 3 would make 123, so it beeps and 12 stays. A leading 0
    // is refused as well.
    const int32_t wanted = typingCopies_ ? copies_ * 10 + digit : digit;
    if (digit < 0 || digit > 9 || wanted < 1 || wanted > maximumCopies) {
        beep();
        return;
    }
    copies_ = wanted;
    typingCopies_ = true;
}

void PrintPanel::print() {
    if (finished_) return;
    if (!canPrint()) {
        beep();
        return;
    }
    finished_ = true;
    printRequested_ = true;
}

void PrintPanel::cancel() {
    // Unlike print, this also works on a finished panel and withdraws an earlier print request.
    finished_ = true;
    printRequested_ = false;
}

platform::PrintChoice PrintPanel::choice() const {
    platform::PrintChoice choice;
    if (canPrint()) choice.printer = printers_.printers[size_t(selected_)].name;
    choice.copies = copies_;
    choice.landscape = landscape_;
    return choice;
}

bool PrintPanel::takeBeep() {
    // Beeps are counted, so several refusals between two calls are each reported once.
    if (pendingBeeps_ == 0) return false;
    --pendingBeeps_;
    return true;
}

}  // namespace tovrank
