// `the` expressions by number (opGetThe/opSetThe): the property groups and the numbers in them that
// the engine answers, named once for the interpreter (which operands a group takes) and the engine
// (what each number reads and writes). Numbers read from real compiled scripts are marked so.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrank {

enum class PropertyGroup : int32_t {
    Movie = 0,          // movie-wide values, the time and date, the last chunk of a text
    ChunkCount = 1,     // the number of chars/words/items/lines of a text (one operand)
    Menu = 2,           // a menu (its number)
    MenuItem = 3,       // a menu item (item number, menu number)
    SoundChannel = 4,   // a sound channel (its number)
    Sprite = 6,         // a sprite (its channel)
    System = 7,         // system values
    CastCount = 8,      // numbers of members, menus and cast libraries
    Cast = 9,           // a member as `cast n` (member, and castLib in the newer layout)
    Member = 10,        // a member, read and written like the other member groups
    Field = 11,         // a member as `field n`
    DigitalVideo = 13,  // a digital video member
};

constexpr int32_t groupNumber(PropertyGroup group) {
    return int32_t(group);
}

// Group 0.
enum class MovieGroupProperty : int32_t {
    FloatPrecision = 0,
    MouseDownScript = 1,
    MouseUpScript = 2,
    KeyDownScript = 3,
    KeyUpScript = 4,
    TimeoutScript = 5,
    ShortTime = 6,  // 6 … 11 measured in real scripts
    AbbreviatedTime = 7,
    LongTime = 8,
    ShortDate = 9,
    AbbreviatedDate = 10,
    LongDate = 11,
    LastChar = 12,  // 12 … 15: the last char, word, item or line of the operand
    LastWord = 13,
    LastItem = 14,
    LastLine = 15,
};

// Group 7. The numbers the engine answers and those real compiled scripts show.
#define TOVRANK_SYSTEM_PROPERTIES(X)            \
    X(1, BeepOn, "beepOn")                      \
    X(2, ButtonStyle, "buttonStyle")            \
    X(3, CenterStage, "centerStage")            \
    X(4, CheckBoxAccess, "checkBoxAccess")      \
    X(5, CheckBoxType, "checkBoxType")          \
    X(6, ColorDepth, "colorDepth")              \
    X(8, ExitLock, "exitLock")                  \
    X(9, FixStageSize, "fixStageSize")          \
    X(13, Key, "key")                           \
    X(14, LastClick, "lastClick")               \
    X(16, KeyCode, "keyCode")                   \
    X(19, TimeoutLapsed, "timeoutLapsed")       \
    X(23, SelEnd, "selEnd")                     \
    X(24, SelStart, "selStart")                 \
    X(25, SoundEnabled, "soundEnabled")         \
    X(26, SoundLevel, "soundLevel")             \
    X(27, StageColor, "stageColor")             \
    X(29, SwitchColorDepth, "switchColorDepth") \
    X(30, TimeoutKeyDown, "timeoutKeyDown")     \
    X(31, TimeoutLength, "timeoutLength")       \
    X(32, TimeoutMouse, "timeoutMouse")         \
    X(33, TimeoutPlay, "timeoutPlay")           \
    X(34, Timer, "timer")

enum class SystemProperty : int32_t {
#define TOVRANK_SYSTEM_PROPERTY_ENUM(number, name, text) name = (number),
    TOVRANK_SYSTEM_PROPERTIES(TOVRANK_SYSTEM_PROPERTY_ENUM)
#undef TOVRANK_SYSTEM_PROPERTY_ENUM
};

// Group 8.
enum class CastCountProperty : int32_t {
    NumberOfCastMembers = 2,  // operand: the castLib (newer layout only)
    NumberOfMenus = 3,
    NumberOfCastLibs = 4,
};

// Groups 2 and 3.
enum class MenuProperty : int32_t { Name = 1, NumberOfItems = 2 };
enum class MenuItemProperty : int32_t { Name = 1, CheckMark = 2, Enabled = 3, Script = 4 };

// "movie", "system", … for a group; empty for a number no group has.
std::string_view propertyGroupName(int32_t group);
// "beepOn", … for a group 7 number; empty for a number without a name.
std::string_view systemPropertyName(int32_t number);

}  // namespace tovrank
