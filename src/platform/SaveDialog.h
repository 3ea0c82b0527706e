// The system's own save/load dialog, where the system has one: a window with the slot list, the
// name box and two buttons, modal to the player window. It only shows and reports; what a choice
// means is decided by the driver (the dialog's model).
#pragma once

#include <string>

namespace tovrank::platform {

class SaveDialogDriver {
  public:
    virtual ~SaveDialogDriver() = default;

    virtual bool loading() const = 0;
    virtual std::string title() const = 0;
    virtual std::string nameLabel() const = 0;
    virtual std::string acceptButton() const = 0;
    virtual std::string cancelButton() const = 0;
    // Texts are single-byte Windows-1252.
    virtual std::string slotLine(int index) const = 0;
    virtual int selectedIndex() const = 0;
    // The list's selection moved; while saving, editText() then holds the name to show.
    virtual void select(int index) = 0;
    virtual std::string editText() const = 0;
    // The name box's text as typed.
    virtual void setEditText(const std::string& text) = 0;
    // The name box holds characters Windows-1252 lacks: the save is refused, the dialog stays.
    virtual void refuseName() = 0;
    virtual void accept() = 0;
    virtual void cancel() = 0;
    virtual bool finished() const = 0;
    virtual bool takeBeep() = 0;
};

// Runs the system's dialog until the driver is finished; false (nothing shown) when this system has
// no dialog of its own or it could not be made, so the caller draws one itself.
bool runSystemSaveDialog(SaveDialogDriver& driver);

}  // namespace tovrank::platform
