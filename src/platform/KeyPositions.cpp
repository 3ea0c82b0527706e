#include "platform/KeyPositions.h"

#include <array>

#include "platform/win32/VirtualKeys.h"

namespace tovrank::platform {

namespace {

// The punctuation keys, in this order: TLDE AE11 AE12 AD11 AD12 AC10 AC11 BKSL AB08 AB09 AB10 LSGT.
constexpr std::array<std::string_view, 12> punctuationPlaces{"TLDE", "AE11", "AE12", "AD11", "AD12", "AC10",
                                                             "AC11", "BKSL", "AB08", "AB09", "AB10", "LSGT"};
using PunctuationCodes = std::array<int32_t, 12>;

// The US layout's codes, also for languages without a table of their own.
constexpr PunctuationCodes usPunctuation{0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xBA,
                                         0xDE, 0xDC, 0xBC, 0xBE, 0xBF, 0xE2};
// Danish, Norwegian, Swedish and Finnish share the places of their codes (å, æ/ö, ø/ä, + ´ ¨ ' -).
constexpr PunctuationCodes nordicPunctuation{0xDC, 0xBB, 0xDB, 0xDD, 0xBA, 0xC0,
                                             0xDE, 0xBF, 0xBC, 0xBE, 0xBD, 0xE2};
constexpr PunctuationCodes dutchPunctuation{0xDE, 0xDB, 0xBF, 0xDD, 0xBA, 0xBB,
                                            0xC0, 0xDC, 0xBC, 0xBE, 0xBD, 0xE2};

struct LanguagePunctuation {
    std::string_view language;
    const PunctuationCodes* codes;
};
constexpr std::array<LanguagePunctuation, 5> languagePunctuation{{
    {"dk", &nordicPunctuation},
    {"no", &nordicPunctuation},
    {"se", &nordicPunctuation},
    {"fi", &nordicPunctuation},
    {"nl", &dutchPunctuation},
}};

// The letters of the US layout's letter places, row by row.
struct LetterRow {
    std::string_view prefix;
    std::string_view letters;
};
constexpr std::array<LetterRow, 3> letterRows{{{"AD", "QWERTYUIOP"}, {"AC", "ASDFGHJKL"}, {"AB", "ZXCVBNM"}}};

// The 1-based column of a key name in a row ("AD03" → 3), 0 when it is not in the row.
int columnIn(std::string_view keyName, std::string_view rowPrefix) {
    if (keyName.size() != 4 || keyName.substr(0, 2) != rowPrefix) return 0;
    const char tens = keyName[2], ones = keyName[3];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
    return (tens - '0') * 10 + (ones - '0');
}

}  // namespace

int32_t windowsVirtualKeyAt(std::string_view keyName, uint32_t baseCharacter, std::string_view language) {
    if (keyName == "SPCE") return 0x20;
    const int digitColumn = columnIn(keyName, "AE");
    if (digitColumn >= 1 && digitColumn <= 10) return digitColumn == 10 ? '0' : '0' + digitColumn;
    const bool letterPlace = columnIn(keyName, "AD") || columnIn(keyName, "AC") || columnIn(keyName, "AB");
    // A key that types a letter has that letter's code wherever it sits (AZERTY's M, QWERTZ's Y).
    if (letterPlace && baseCharacter >= 'a' && baseCharacter <= 'z')
        return int32_t(baseCharacter - 'a' + 'A');
    const PunctuationCodes* codes = &usPunctuation;
    for (const LanguagePunctuation& entry : languagePunctuation)
        if (entry.language == language) codes = entry.codes;
    for (size_t index = 0; index < punctuationPlaces.size(); ++index)
        if (punctuationPlaces[index] == keyName) return (*codes)[index];
    for (const LetterRow& row : letterRows) {
        const int column = columnIn(keyName, row.prefix);
        if (column >= 1 && column <= int(row.letters.size())) return row.letters[size_t(column - 1)];
    }
    return 0;
}

uint32_t unicodeOfWindows1252(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return virtualkeys::windows1252High[byte - 0x80];
    return byte;
}

}  // namespace tovrank::platform
