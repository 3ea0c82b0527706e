/*
 * Lets the player pick a saved-game slot, from reading the slot names to returning the slot
 * number. runSaveLoadDialog gives the names to a SaveLoadDialog, with a callback that writes one
 * name, and the window hook drives it. Input changes the selection, text and caret until accept,
 * cancel or abandon sets finished_; after that select, typing and accept do nothing. Beeps and a
 * warning wait in the dialog until they are taken. Only slot names are written here, not the games
 * themselves.
 */
#include "extensions/SaveLoadDialog.h"

#include <algorithm>
#include <utility>

#include "base/Files.h"
#include "base/IniText.h"
#include "base/Log.h"
#include "base/Session.h"
#include "base/Text.h"
#include "extensions/ExtensionHooks.h"

namespace tovrank {

namespace {

constexpr const char* savedGamesFile = "TRALUM.INI";
constexpr const char* savedGamesSection = "Saved games";

std::string slotKey(int32_t slot) {
    return formatText("GAME%d", slot);
}

// Characters a name may hold: printable Windows-1252, without the bytes the code page leaves unused.
bool isNameCharacter(int32_t character) {
    // The range is tested on the full integer, before typeCharacter narrows it to a byte;
    // otherwise 0x141 would pass as "A".
    if (character < 0x20 || character > 0xFF || character == 0x7F) return false;
    return character != 0x81 && character != 0x8D && character != 0x8F && character != 0x90 &&
           character != 0x9D;
}

std::string unwritableSlotWarning(bool dutch, int32_t slot) {
    return dutch ? formatText(
                       "Het spel is niet opgeslagen: de naam van plek %d kon niet in TRALUM.INI "
                       "worden geschreven. Kijk of de map met opgeslagen spellen beschrijfbaar is.",
                       slot)
                 : formatText(
                       "The game was not saved: the name of slot %d could not be written to "
                       "TRALUM.INI. Check that the folder of saved games can be written.",
                       slot);
}

}  // namespace

SaveLoadTexts saveLoadTexts(bool loading, bool dutch) {
    SaveLoadTexts texts;
    if (dutch) {
        texts.title = loading ? "Spel laden" : "Spel opslaan";
        texts.nameLabel = "Naam:";
        texts.acceptButton = loading ? "Laden" : "Opslaan";
        texts.cancelButton = "Annuleren";
        texts.emptySlot = "(leeg)";
    } else {
        texts.title = loading ? "Load game" : "Save game";
        texts.nameLabel = "Name:";
        texts.acceptButton = loading ? "Load" : "Save";
        texts.cancelButton = "Cancel";
        texts.emptySlot = "(empty)";
    }
    return texts;
}

// The first slot starts out selected, but its name enters the edit box only when select(0) is
// called.
SaveLoadDialog::SaveLoadDialog(bool loading, bool dutch, SlotNames names, SlotNameWriter writer)
    : loading_(loading),
      dutch_(dutch),
      texts_(saveLoadTexts(loading, dutch)),
      names_(std::move(names)),
      writer_(std::move(writer)) {}

std::string SaveLoadDialog::slotLine(int index) const {
    const std::string& name = names_[size_t(index)];
    return formatText("%d.\t%s", index + 1, name.empty() ? texts_.emptySlot.c_str() : name.c_str());
}

void SaveLoadDialog::select(int index) {
    if (finished_) return;
    // Moving up from the first line or down from the last stays there, so names_ is never indexed
    // out of range here.
    selected_ = std::clamp(index, 0, savedGameSlotCount - 1);
    if (loading_) return;
    // Text typed so far is replaced, even when the same line is selected again.
    editText_ = names_[size_t(selected_)];
    caret_ = editText_.size();
}

void SaveLoadDialog::moveSelection(int delta) {
    select(selected_ + delta);
}

bool SaveLoadDialog::typeCharacter(int32_t character) {
    if (finished_ || loading_) return false;
    // A stored name may be longer than the typing limit: one of 50 characters is shown whole, but
    // takes no new character until it is down to 39.
    if (!isNameCharacter(character) || editText_.size() >= typedSlotNameLimit) {
        beep();
        return false;
    }
    // The text holds one byte per character, so the caret is both a byte offset and a character
    // position.
    editText_.insert(caret_, 1, char(uint8_t(character)));
    ++caret_;
    return true;
}

void SaveLoadDialog::setEditText(std::string_view text) {
    if (finished_ || loading_) return;
    editText_ = boundedCopy(text, storedSlotNameLimit);
    caret_ = editText_.size();
}

void SaveLoadDialog::refuseName() {
    if (finished_) return;
    logPrintf("[opslaan] naam voor GAME%d heeft tekens buiten Windows-1252; niet opgeslagen\n",
              selected_ + 1);
    beep();
}

void SaveLoadDialog::backspace() {
    if (caret_ == 0) return;
    // The caret steps back first: at 3 it becomes 2, and the character at index 2 goes.
    editText_.erase(--caret_, 1);
}

void SaveLoadDialog::deleteForward() {
    if (caret_ < editText_.size()) editText_.erase(caret_, 1);
}

void SaveLoadDialog::moveCaret(int delta) {
    // Signed arithmetic, so that a step left from 0 gives -1 and is clamped, where size_t would
    // wrap round to the far end.
    const std::ptrdiff_t moved = std::ptrdiff_t(caret_) + delta;
    caret_ = size_t(std::clamp<std::ptrdiff_t>(moved, 0, std::ptrdiff_t(editText_.size())));
}

void SaveLoadDialog::accept() {
    if (finished_) return;
    const int32_t slot = selected_ + 1;
    if (loading_) {
        if (names_[size_t(selected_)].empty()) {
            beep();
            return;
        }
        finished_ = true;
        result_ = slot;
        return;
    }
    std::string name = boundedCopy(editText_, storedSlotNameLimit);
    // A slot counts as empty when its name is empty, so a save without a name gets one, such as
    // "Game 3" for the third slot.
    if (name.empty()) name = formatText(dutch_ ? "Spel %d" : "Game %d", slot);
    // Set before the write because the dialog closes either way; when the write fails, result_
    // keeps its 0 and the warning tells the player why.
    finished_ = true;
    if (!writer_ || !writer_(slot, name)) {
        warning_ = unwritableSlotWarning(dutch_, slot);
        return;
    }
    names_[size_t(selected_)] = name;
    result_ = slot;
}

void SaveLoadDialog::cancel() {
    // result_ is left alone: it is still 0 unless accept has already succeeded.
    finished_ = true;
}

void SaveLoadDialog::abandon(std::string warning) {
    finished_ = true;
    result_ = 0;
    warning_ = std::move(warning);
}

// Beeps are counted, not flagged, so two refused keys answer true twice.
bool SaveLoadDialog::takeBeep() {
    if (pendingBeeps_ == 0) return false;
    --pendingBeeps_;
    return true;
}

std::optional<std::string> SaveLoadDialog::takeWarning() {
    // Moving from an optional would leave it engaged; the exchange empties it, so a warning is
    // handed out once.
    return std::exchange(warning_, std::nullopt);
}

// ---- TRALUM.INI ----------------------------------------------------------------------------------

std::string savedGamesIniPath() {
    return joinPath(session().saveFolder, savedGamesFile);
}

SavedGameSlots readSavedGameSlots(const std::string& iniPath) {
    SavedGameSlots slots;
    const std::optional<std::string> hostPath = resolveHostPath(iniPath);
    if (!hostPath) return slots;  // no file yet: every slot is empty
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(*hostPath);
    // Unlike a missing file, this must not pass for sixteen empty slots.
    if (!bytes) {
        logPrintf("[opslaan] %s is niet te lezen\n", iniPath.c_str());
        slots.readable = false;
        return slots;
    }
    const std::string text(bytes->begin(), bytes->end());
    for (int32_t slot = 1; slot <= savedGameSlotCount; ++slot) {
        std::string name = iniString(text, savedGamesSection, slotKey(slot), "");
        if (name.size() > storedSlotNameLimit) {
            // %llu, not %zu: the Windows build checks formats as the system's printf reads them.
            logPrintf("[opslaan] naam van GAME%d is langer dan %llu tekens; ingekort getoond\n", slot,
                      static_cast<unsigned long long>(storedSlotNameLimit));
            // Only the copy in memory is cut; the file keeps the long name until that slot is
            // saved again.
            name = boundedCopy(name, storedSlotNameLimit);
        }
        slots.names[size_t(slot - 1)] = std::move(name);
    }
    return slots;
}

bool writeSavedGameSlot(const std::string& iniPath, int32_t slot, const std::string& name) {
    // A line break would end the GAME line early and turn the rest of the name into a line of its
    // own.
    if (name.find_first_of("\r\n") != std::string::npos) {
        logPrintf("[opslaan] naam voor GAME%d bevat een regeleinde; niet geschreven\n", slot);
        return false;
    }
    std::string text;
    if (const std::optional<std::string> hostPath = resolveHostPath(iniPath)) {
        const std::optional<std::vector<uint8_t>> bytes = readWholeFile(*hostPath);
        if (!bytes) {
            logPrintf("[opslaan] %s is niet te lezen; GAME%d niet geschreven\n", iniPath.c_str(), slot);
            return false;
        }
        text.assign(bytes->begin(), bytes->end());
    }
    // The edit is made in the full text just read, so the other slots survive the rewrite.
    applyIniWrite(text, savedGamesSection, slotKey(slot), name);
    if (!writeWholeFile(hostPathForWriting(iniPath), text.data(), text.size())) {
        logPrintf("[opslaan] %s is niet te schrijven; GAME%d niet geschreven\n", iniPath.c_str(), slot);
        return false;
    }
    return true;
}

std::string unreadableSlotsWarning(bool dutch) {
    return dutch ? std::string(
                       "De opgeslagen spellen zijn niet te lezen: TRALUM.INI in de map met "
                       "opgeslagen spellen kan niet worden geopend.")
                 : std::string(
                       "The saved games cannot be read: TRALUM.INI in the folder of saved games "
                       "cannot be opened.");
}

int32_t runSaveLoadDialog(bool loading) {
    if (session().headlessMode) return 0;
    ExtensionHooks& hooks = extensionHooks();
    const bool dutch = hooks.isDutchUi();
    const std::string iniPath = savedGamesIniPath();
    SavedGameSlots slots = readSavedGameSlots(iniPath);
    const bool anyUsed = std::any_of(slots.names.begin(), slots.names.end(),
                                     [](const std::string& name) { return !name.empty(); });
    // An unreadable file also yields no names, so readable is tested too; without it the player
    // would get no warning.
    if (loading && slots.readable && !anyUsed) return 0;
    SaveLoadDialog dialog(
        loading, dutch, std::move(slots.names),
        [iniPath](int32_t slot, const std::string& name) { return writeSavedGameSlot(iniPath, slot, name); });
    if (!slots.readable) {
        dialog.abandon(unreadableSlotsWarning(dutch));
    } else {
        hooks.runSaveLoadWindow(dialog);
    }
    // The warning is shown after the window hook has returned, whether it came from a failed save
    // or from abandon.
    if (std::optional<std::string> warning = dialog.takeWarning()) hooks.warnUser(*warning);
    // A window that returns without finishing the dialog counts as a cancel.
    return dialog.finished() ? dialog.result() : 0;
}

}  // namespace tovrank
