// The save/load dialog without a window: sixteen named slots, the selection, the name being typed
// and the outcome. The windowed front-ends (drawn by the engine, or the system's own dialog) feed it
// clicks and keys and draw what it holds; it writes the chosen slot's name when a save is accepted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

inline constexpr int savedGameSlotCount = 16;
// Longest name typed into the edit box, and longest name kept from TRALUM.INI.
inline constexpr size_t typedSlotNameLimit = 40;
inline constexpr size_t storedSlotNameLimit = 63;

using SlotNames = std::array<std::string, savedGameSlotCount>;

// The names in [Saved games] of TRALUM.INI, and whether the file could be read.
struct SavedGameSlots {
    SlotNames names;
    bool readable = true;
};

// Writes a slot's name (slot 1 ... 16); false when it did not reach the file.
using SlotNameWriter = std::function<bool(int32_t slot, const std::string& name)>;

// The label texts of the dialog in the interface language.
struct SaveLoadTexts {
    std::string title;
    std::string nameLabel;  // saving only
    std::string acceptButton;
    std::string cancelButton;
    std::string emptySlot;
};
SaveLoadTexts saveLoadTexts(bool loading, bool dutch);

class SaveLoadDialog {
  public:
    SaveLoadDialog(bool loading, bool dutch, SlotNames names, SlotNameWriter writer);

    bool loading() const { return loading_; }
    bool dutch() const { return dutch_; }
    const SaveLoadTexts& texts() const { return texts_; }
    // "%d.\t%s": the slot number and its name, or the empty-slot text.
    std::string slotLine(int index) const;
    const std::string& slotName(int index) const { return names_[size_t(index)]; }

    int selectedIndex() const { return selected_; }
    // Selects a line (kept within the list); while saving the line's name goes into the edit box.
    void select(int index);
    void moveSelection(int delta);

    const std::string& editText() const { return editText_; }
    size_t caret() const { return caret_; }
    // Types one Windows-1252 character at the caret. Control characters, bytes the code page does
    // not use, and characters beyond the 40-character limit are refused with a beep.
    bool typeCharacter(int32_t character);
    // The whole name at once, as a system edit box reports it: kept up to 63 characters, the caret
    // at its end.
    void setEditText(std::string_view text);
    // A name that the INI's code page cannot hold (from a system edit box): logged, a beep, and the
    // dialog stays open for the player to mend it; nothing is written.
    void refuseName();
    void backspace();
    void deleteForward();
    void moveCaret(int delta);
    void caretToStart() { caret_ = 0; }
    void caretToEnd() { caret_ = editText_.size(); }

    // OK, Enter or a double click. Loading an empty slot beeps and the dialog stays open. Saving
    // writes the slot's name at once; when that fails the dialog closes with 0 and a warning.
    void accept();
    // Cancel, Escape or the close box: 0, nothing written.
    void cancel();
    // Ends the dialog with 0 and a warning, as when its slot names could not be read.
    void abandon(std::string warning);

    bool finished() const { return finished_; }
    // The slot chosen, 1 ... 16, or 0.
    int32_t result() const { return result_; }
    // A beep the front-end still has to sound; true once per beep asked for.
    bool takeBeep();
    // A message for the user the front-end still has to show.
    std::optional<std::string> takeWarning();

  private:
    void beep() { ++pendingBeeps_; }

    bool loading_;
    bool dutch_;
    SaveLoadTexts texts_;
    SlotNames names_;
    SlotNameWriter writer_;
    int selected_ = 0;
    std::string editText_;
    size_t caret_ = 0;
    bool finished_ = false;
    int32_t result_ = 0;
    int pendingBeeps_ = 0;
    std::optional<std::string> warning_;
};

// ---- TRALUM.INI ----------------------------------------------------------------------------------

// TRALUM.INI in the save folder.
std::string savedGamesIniPath();
// The slot names, each cut to 63 characters (a longer one is logged). A file that exists but
// cannot be read is logged and reported as unreadable.
SavedGameSlots readSavedGameSlots(const std::string& iniPath);
// Writes GAME<slot>. Refuses, without touching the file, when the file exists but cannot be read
// (a rewrite would drop its other lines) or when the name holds a line break.
bool writeSavedGameSlot(const std::string& iniPath, int32_t slot, const std::string& name);

// The warning shown when TRALUM.INI cannot be read.
std::string unreadableSlotsWarning(bool dutch);

// What "LoadSaveGame" does outside headless runs: nothing to load answers 0 without a dialog;
// otherwise the dialog runs through the window hook until it is finished.
int32_t runSaveLoadDialog(bool loading);

}  // namespace tovrank
