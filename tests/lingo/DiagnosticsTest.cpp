/*
 * Checks how lingoLog formats, shortens and limits its messages, with LogCapture collecting what
 * is written. Repeats are counted per text in a table of limited size. Tracing turns the limit
 * off, and resetting the Lingo layer starts the counts afresh.
 */
#include "lingo/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "RuntimeFixture.h"
#include "lingo/Runtime.h"
#include "support/LogCapture.h"

namespace tovrank {
namespace {

class DiagnosticsTest : public lingotest::RuntimeTest {};

size_t lineCount(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(DiagnosticsTest, RepeatedMessagesStopAfterTwenty) {
    LogCapture log;
    for (int i = 0; i < 25; ++i)
        lingoLog("handler niet gevonden: %s", "x");
    std::string expected;
    // Nineteen plain lines come first, the twentieth carries the notice, and the last five calls
    // write nothing.
    for (int i = 0; i < 19; ++i)
        expected += "[lingo] handler niet gevonden: x\n";
    expected += "[lingo] handler niet gevonden: x (20 keer, verder niet meer gemeld)\n";
    EXPECT_EQ(log.text(), expected);
}

TEST_F(DiagnosticsTest, DifferentTextsAreCountedApart) {
    LogCapture log;
    // The count belongs to the finished text and not to the format string, so "a" and "b" each get
    // their own twenty lines, 40 together.
    for (int i = 0; i < 25; ++i) {
        lingoLog("handler niet gevonden: %s", "a");
        lingoLog("handler niet gevonden: %s", "b");
    }
    EXPECT_EQ(lineCount(log.text()), 40u);
}

TEST_F(DiagnosticsTest, TracingWritesEveryRepeatWithoutSuffix) {
    traceCalls() = true;
    LogCapture log;
    for (int i = 0; i < 25; ++i)
        lingoLog("stack overflow");
    EXPECT_EQ(lineCount(log.text()), 25u);
    EXPECT_EQ(log.text().find("keer"), std::string::npos);
}

TEST_F(DiagnosticsTest, LongMessagesAreCutAndPlaceholdersFilled) {
    LogCapture log;
    lingoLog("%s", std::string(600, 'x').c_str());
    // The limit of 511 characters applies to the message alone; the prefix and the newline come on
    // top of it.
    EXPECT_EQ(log.text(), "[lingo] " + std::string(511, 'x') + "\n");

    LogCapture second;
    lingoLog("onbekende opcode %02x in %s @%d", 0x5e, "foo", 12);
    EXPECT_EQ(second.text(), "[lingo] onbekende opcode 5e in foo @12\n");
}

TEST_F(DiagnosticsTest, ACrowdedTableStillWritesWithoutCounting) {
    LogCapture log;
    // Each text differs, so no repeat limit applies and all 1100 are written even after the table
    // has filled up.
    for (int i = 0; i < 1100; ++i)
        lingoLog("message %d", i);
    EXPECT_EQ(lineCount(log.text()), 1100u);
    // Every slot is taken: a further text is written each time, never silenced.
    LogCapture after;
    for (int i = 0; i < 25; ++i)
        lingoLog("late message");
    EXPECT_EQ(lineCount(after.text()), 25u);
    EXPECT_EQ(after.text().find("keer"), std::string::npos);
}

TEST_F(DiagnosticsTest, ResetClearsTheCounts) {
    LogCapture log;
    for (int i = 0; i < 30; ++i)
        lingoLog("again");
    resetLingoLayer();
    lingoLog("again");
    // Of the 30 calls before the reset 20 are written, and the one after it is written again as a
    // first occurrence.
    EXPECT_EQ(lineCount(log.text()), 21u);
}

}  // namespace
}  // namespace tovrank
