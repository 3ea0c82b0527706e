#include "shell/SaveLoadWindow.h"

#include <memory>

#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/SaveLoadDialog.h"
#include "platform/Fonts.h"
#include "platform/Platform.h"
#include "platform/SaveDialog.h"
#include "platform/Window.h"
#include "shell/DrawnDialog.h"
#include "shell/GameData.h"
#include "shell/Messages.h"
#include "shell/SaveLoadView.h"

namespace tovrank {

namespace {

// The dialog's model as the system dialog sees it.
class ModelDriver final : public platform::SaveDialogDriver {
  public:
    explicit ModelDriver(SaveLoadDialog& dialog) : dialog_(dialog) {}

    bool loading() const override { return dialog_.loading(); }
    std::string title() const override { return dialog_.texts().title; }
    std::string nameLabel() const override { return dialog_.texts().nameLabel; }
    std::string acceptButton() const override { return dialog_.texts().acceptButton; }
    std::string cancelButton() const override { return dialog_.texts().cancelButton; }
    std::string slotLine(int index) const override { return dialog_.slotLine(index); }
    int selectedIndex() const override { return dialog_.selectedIndex(); }
    void select(int index) override { dialog_.select(index); }
    std::string editText() const override { return dialog_.editText(); }
    void setEditText(const std::string& text) override { dialog_.setEditText(text); }
    void refuseName() override { dialog_.refuseName(); }
    void accept() override { dialog_.accept(); }
    void cancel() override { dialog_.cancel(); }
    bool finished() const override { return dialog_.finished(); }
    bool takeBeep() override { return dialog_.takeBeep(); }

  private:
    SaveLoadDialog& dialog_;
};

using DrawnSaveLoad = DrawnView<SaveLoadView, SaveLoadDialog>;

}  // namespace

void handleSaveLoadEvent(SaveLoadView& view, SaveLoadDialog& dialog, const platform::WindowEvent& event,
                         uint32_t time) {
    DrawnSaveLoad drawn(view, dialog);
    handleDrawnDialogEvent(drawn, event, time);
}

void runSaveLoadWindow(SaveLoadDialog& dialog) {
    if (!platform::windowExists()) {
        dialog.cancel();
        return;
    }
    ModelDriver driver(dialog);
    if (platform::runSystemSaveDialog(driver)) {
        if (!dialog.finished()) dialog.cancel();
        stage().stageContext.dirty = true;
        return;
    }
    const std::unique_ptr<platform::Font> font =
        platform::openFont(platform::FontRequest{"MS Sans Serif", dialogFontSize});
    SaveLoadView view(dialog, font.get());
    DrawnSaveLoad drawn(view, dialog);
    runDrawnDialog(drawn);
}

void installSaveLoadHooks() {
    ExtensionHooks& hooks = extensionHooks();
    hooks.runSaveLoadWindow = runSaveLoadWindow;
    hooks.isDutchUi = isDutchUi;
    hooks.warnUser = [](const std::string& text) { showMessage(text, true); };
}

}  // namespace tovrank
