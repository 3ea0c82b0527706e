// Helpers shared by the member commands of tovrank-inspect: loading a movie, naming a member on
// the command line ("12", "2:12" or a member name), printing a report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonWriter.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank::inspect {

struct MemberChoice {
    CastLib* castLib = nullptr;
    CastMember* member = nullptr;
    int32_t castLibNumber = 0;
    int32_t memberNumber = 0;
};

// A whole decimal number (optional sign), or nothing.
std::optional<int32_t> parseNumber(std::string_view text);
// The member named by `text`: "NUMBER" (library 1), "LIB:NUMBER", or a name (any library).
std::optional<MemberChoice> chooseMember(Movie& movie, std::string_view text);
// Writes the member's reference fields ("castLib", "member", "reference", "name", "type").
void writeMemberIdentity(JsonWriter& json, const MemberChoice& choice);
// Prints the report on standard output.
void printReport(const JsonWriter& json);
bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tovrank::inspect
