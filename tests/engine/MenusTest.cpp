// Menu definitions as installMenu reads them from a field's text, and the dates and times of the
// clock properties.
#include "engine/Menus.h"

#include <gtest/gtest.h>

#include "engine/ClockText.h"

namespace tovrank {
namespace {

TEST(MenuText, MenusAndTheirItemsWithMarks) {
    // Carriage return, line feed and the pair of them each end a line, blank lines are skipped,
    // and the keyword is matched in upper or lower case. Text before the first menu line belongs
    // to no menu and is dropped. A leading ( disables an item, ! with the character after it sets
    // the check mark, and /S and <B leave the name together with their letters. The literal breaks
    // after \xC3 because the C of Check would otherwise be read as another hex digit.
    const std::vector<Menu> menus = parseMenuText(
        "Before | ignored\r\nmenu: File \rOpen | go to frame 2\r\r  (Print|beep\rSave/S<B | save it\r"
        "MENU:Edit\n!\xC3"
        "Check|\rPlain");
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].name, "File");
    ASSERT_EQ(menus[0].items.size(), 3u);
    const struct {
        const MenuItem& item;
        const char *name, *script;
        bool enabled, checkMark;
    } cases[] = {
        {menus[0].items[0], "Open", "go to frame 2", true, false},
        {menus[0].items[1], "Print", "beep", false, false},
        {menus[0].items[2], "Save", "save it", true, false},
        {menus[1].items[0], "Check", "", true, true},
        {menus[1].items[1], "Plain", "", true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.item.name, c.name);
        EXPECT_EQ(c.item.script, c.script) << c.name;
        EXPECT_EQ(c.item.enabled, c.enabled) << c.name;
        EXPECT_EQ(c.item.checkMark, c.checkMark) << c.name;
    }
    EXPECT_EQ(menus[1].name, "Edit");
    // An item needs a menu line before it, so neither empty text nor a lone item gives a menu.
    EXPECT_TRUE(parseMenuText("").empty());
    EXPECT_TRUE(parseMenuText("Open | beep\r").empty());
    // A mark at the very end of an item has no character after it.
    EXPECT_EQ(parseMenuText("menu: A\rEnd/")[0].items[0].name, "End");
}

TEST(ClockText, DatesAndTimesInEachForm) {
    // The fields run year, month, day, weekday, hour, minute, second, with weekday 0 for Sunday:
    // the 0 of noon gives Sun and the 5 of morning gives Fri.
    const platform::LocalTime morning{1996, 1, 5, 5, 9, 5, 7};
    const platform::LocalTime midnight{2001, 12, 25, 2, 0, 0, 0};
    const platform::LocalTime noon{2010, 7, 4, 0, 12, 30, 59};
    const platform::LocalTime evening{2024, 10, 31, 4, 23, 59, 1};
    const struct {
        platform::LocalTime time;
        const char *shortDate, *abbreviatedDate, *longDate, *shortTime, *longTime;
    } cases[] = {
        {morning, "1/5/96", "Fri, Jan 05, 1996", "Friday, January 05, 1996", "9:05 AM", "9:05:07 AM"},
        {midnight, "12/25/01", "Tue, Dec 25, 2001", "Tuesday, December 25, 2001", "12:00 AM", "12:00:00 AM"},
        {noon, "7/4/10", "Sun, Jul 04, 2010", "Sunday, July 04, 2010", "12:30 PM", "12:30:59 PM"},
        {evening, "10/31/24", "Thu, Oct 31, 2024", "Thursday, October 31, 2024", "11:59 PM", "11:59:01 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateText(c.time, ClockForm::ShortForm), c.shortDate);
        EXPECT_EQ(dateText(c.time, ClockForm::Abbreviated), c.abbreviatedDate);
        EXPECT_EQ(dateText(c.time, ClockForm::LongForm), c.longDate);
        EXPECT_EQ(timeText(c.time, ClockForm::ShortForm), c.shortTime);
        // The abbreviated time is the same as the short one, without seconds.
        EXPECT_EQ(timeText(c.time, ClockForm::Abbreviated), c.shortTime);
        EXPECT_EQ(timeText(c.time, ClockForm::LongForm), c.longTime);
    }
    // Fields out of range name the nearest weekday and month instead of reading outside the tables.
    const platform::LocalTime broken{2000, 13, 1, 9, 25, 0, 0};
    // Month 13 is held to December and weekday 9 to Saturday; below, hour 25 is held to 23, which
    // prints as 11 PM.
    EXPECT_EQ(dateText(broken, ClockForm::LongForm), "Saturday, December 01, 2000");
    EXPECT_EQ(timeText(broken, ClockForm::ShortForm), "11:00 PM");
}

}  // namespace
}  // namespace tovrank
