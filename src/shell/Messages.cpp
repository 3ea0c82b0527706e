/*
 * Each text goes to the log before a box opens, so the log already holds it while the box waits,
 * and passes through "%s" so a percent sign in it prints unchanged.
 */
#include "shell/Messages.h"

#include "base/Log.h"
#include "base/Session.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {
void showBox(const std::string& text, bool warning) {
    if (session().headlessMode) return;
    platform::showMessageBox(messageCaption, text,
                             warning ? platform::MessageIcon::Warning : platform::MessageIcon::Information);
}
}  // namespace

void showMessage(const std::string& text, bool warning) {
    logPrintf("%s\n", text.c_str());
    showBox(text, warning);
}

void alertMessage(const std::string& text) {
    logPrintf("[alert] %s\n", text.c_str());
    if (!session().headlessMode) showMessage(text, false);
}

}  // namespace tovrank
