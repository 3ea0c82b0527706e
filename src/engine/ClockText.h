// The date and the time as `the date`, `the long time` ... give them: the forms of the era's Windows
// player with the system's default (United States English) settings.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace tovrank {

enum class ClockForm { ShortForm, Abbreviated, LongForm };

// short "1/5/96"; abbreviated "Fri, Jan 05, 1996"; long "Friday, January 05, 1996".
std::string dateText(const platform::LocalTime& time, ClockForm form);
// short and abbreviated "9:05 AM"; long "9:05:07 AM".
std::string timeText(const platform::LocalTime& time, ClockForm form);

}  // namespace tovrank
