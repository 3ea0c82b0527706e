/*
 * Turns a clock reading into the date and time texts that scripts see, in one of three forms.
 * dateText builds the worded forms from the two name tables, while its short form uses numbers
 * only. timeText converts the hour to a twelve-hour clock and adds seconds in the long form alone.
 */
#include "engine/ClockText.h"

#include <algorithm>
#include <array>

#include "base/Text.h"

namespace tovrank {

namespace {

constexpr std::array<const char*, 7> weekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                     "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> monthNames = {"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
constexpr size_t abbreviationLength = 3;

// A clock from outside may hold anything: out-of-range fields are taken to the nearest valid one.
std::string weekdayName(const platform::LocalTime& time, ClockForm form) {
    // Weekdays count from 0 for Sunday, so 5 gives "Friday"; 9 is taken as 6, "Saturday".
    const std::string name = weekdayNames[size_t(std::clamp(time.weekday, 0, 6))];
    return form == ClockForm::Abbreviated ? name.substr(0, abbreviationLength) : name;
}

std::string monthName(const platform::LocalTime& time, ClockForm form) {
    // Months count from 1 while the table counts from 0, so the clamp comes before the
    // subtraction: 0 and 1 both give "January".
    const std::string name = monthNames[size_t(std::clamp(time.month, 1, 12) - 1)];
    return form == ClockForm::Abbreviated ? name.substr(0, abbreviationLength) : name;
}

}  // namespace

std::string dateText(const platform::LocalTime& time, ClockForm form) {
    // The remainder keeps two digits of the year: 1996 gives "96" and 2005 gives "05".
    if (form == ClockForm::ShortForm) return formatText("%d/%d/%02d", time.month, time.day, time.year % 100);
    return formatText("%s, %s %02d, %d", weekdayName(time, form).c_str(), monthName(time, form).c_str(),
                      time.day, time.year);
}

std::string timeText(const platform::LocalTime& time, ClockForm form) {
    const int32_t hour = std::clamp(time.hour, 0, 23);
    // Hours 0 and 12 both show as 12, told apart by the half: 0 is "12 AM", 12 is "12 PM" and 13
    // is "1 PM".
    const int32_t twelveHour = hour % 12 == 0 ? 12 : hour % 12;
    const char* half = hour < 12 ? "AM" : "PM";
    if (form == ClockForm::LongForm)
        return formatText("%d:%02d:%02d %s", twelveHour, time.minute, time.second, half);
    return formatText("%d:%02d %s", twelveHour, time.minute, half);
}

}  // namespace tovrank
