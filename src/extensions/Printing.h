// The printing Xtra's document: a bitmap member, an orientation and a name, printed as one page.
// Its operations reach Lingo as engine commands (print, setDocumentName, setLandscapeMode,
// setMargins) and through append; the picture itself is printed by extensionHooks().printBitmapMember.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lingo/Value.h"

namespace tovrank {

inline constexpr const char* defaultPrintDocumentName = "Tovrank & Plimbo";

struct PrintDocument {
    // castLib << 16 | member number; 0 once append was called without a member.
    std::optional<int32_t> member;
    bool landscape = false;
    std::optional<std::string> documentName;
};

// A document command by name; the first argument must be a printing-Xtra object, else nothing happens.
void printDocumentCommand(const std::string& command, const LingoValue* arguments, int count);
// append(object, item) when object is a printing-Xtra object: true after taking the call.
bool appendToPrintDocument(const LingoValue& object, const LingoValue& item);
// Prints the document's bitmap member, or logs that there is none.
void printDocument(const PrintDocument& document);

}  // namespace tovrank
