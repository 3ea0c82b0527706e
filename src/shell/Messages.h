// Messages for the user: always in the log; outside headless runs also in a message box.
#pragma once

#include <string>

namespace tovrank {

inline constexpr const char* messageCaption = "Tovrank & Plimbo";

void showMessage(const std::string& text, bool warning);
// Lingo's alert: "[alert] ..." in the log, then the message box outside headless runs.
void alertMessage(const std::string& text);

}  // namespace tovrank
