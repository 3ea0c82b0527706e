/*
 * Turns the text a user types for a member into the member itself, and writes the parts of a
 * report that several commands share. chooseMember tries a number first, then a library and number
 * pair, then a name, and gives a choice only when the member exists. writeMemberIdentity relies on
 * that and reads the member without a test.
 */
#include "inspect/InspectMovie.h"

#include <charconv>
#include <cstdio>

#include "base/Files.h"
#include "lingo/ValueOps.h"

namespace tovrank::inspect {

std::optional<int32_t> parseNumber(std::string_view text) {
    // from_chars accepts a minus sign but not a plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops early and is refused, as are empty text and a
    // number too large for 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<MemberChoice> chooseMember(Movie& movie, std::string_view text) {
    MemberChoice choice;
    choice.castLibNumber = 1;
    if (auto number = parseNumber(text)) {
        // A plain number wins over a name, so a member named "12" cannot be chosen by that name.
        // Text such as "intro:2" is still tried as a name, because its left part is no number.
        choice.memberNumber = *number;
    } else if (size_t colon = text.find(':'); colon != std::string_view::npos &&
                                              parseNumber(text.substr(0, colon)) &&
                                              parseNumber(text.substr(colon + 1))) {
        choice.castLibNumber = *parseNumber(text.substr(0, colon));
        choice.memberNumber = *parseNumber(text.substr(colon + 1));
    } else {
        const int32_t reference = findMemberByName(movie, text, 0);
        if (reference == 0) return std::nullopt;
        // The reference packs the library in the upper 16 bits and the member in the lower: 131084
        // is library 2, member 12.
        choice.castLibNumber = reference >> 16;
        choice.memberNumber = reference & 0xFFFF;
    }
    // The library number may come straight from the user, so its range is tested before the
    // lookup.
    if (choice.castLibNumber < 1 || choice.castLibNumber > movie.castLibCount()) return std::nullopt;
    choice.member = findMember(movie, choice.castLibNumber, choice.memberNumber, &choice.castLib);
    if (!choice.member) return std::nullopt;
    return choice;
}

void writeMemberIdentity(JsonWriter& json, const MemberChoice& choice) {
    json.key("castLib").value(choice.castLibNumber);
    json.key("member").value(choice.memberNumber);
    json.key("name").value(choice.member->name);
    json.key("type").value(memberTypeName(choice.member->type));
}

void printReport(const JsonWriter& json) {
    std::fputs(json.text().c_str(), stdout);
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeWholeFile(hostPathForWriting(path), bytes.data(), bytes.size());
}

}  // namespace tovrank::inspect
