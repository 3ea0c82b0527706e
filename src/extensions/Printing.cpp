/*
 * Keeps one print document per printing object and hands its bitmap to the print hook. Script
 * commands and append fill in the name, orientation and member in any order; nothing is printed
 * until the print command. The member travels as one packed integer and is split again only to
 * look it up or print it.
 */
#include "extensions/Printing.h"

#include "base/Text.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/XObjects.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t maxDocumentName = 199;

// The object's document, made on first use; nothing when the value is not a printing-Xtra object.
PrintDocument* documentOf(const LingoValue& value) {
    XObjectInstance* object = value.xobjectInstance();
    if (!object || object->kind != XObjectKind::Printing) return nullptr;
    // Held by a shared pointer in the object, so later commands find the settings made by earlier
    // ones.
    if (!object->print) object->print = std::make_shared<PrintDocument>();
    return object->print.get();
}

bool isBitmapMember(int32_t reference) {
    const Movie* movie = engineHooks().currentMovie();
    if (!movie || reference == 0) return false;
    // The high 16 bits are the cast library and the low 16 the member: 0x00020005 is member 5 of
    // library 2. findMember takes a non-const Movie, hence the cast.
    const CastMember* member =
        findMember(const_cast<Movie&>(*movie), reference >> 16, reference & 0xFFFF, nullptr);
    return member && member->type == MemberType::bitmap;
}

}  // namespace

void printDocumentCommand(const std::string& command, const LingoValue* arguments, int count) {
    const std::span<const LingoValue> given(arguments, size_t(count));
    PrintDocument* document = documentOf(argumentAt(given, 0));
    if (!document) return;
    const LingoValue& value = argumentAt(given, 1);
    // Another command name, such as setMargins, leaves the document unchanged.
    if (equalsIgnoreCase(command, "setDocumentName")) {
        document->documentName = boundedCopy(plainText(value), maxDocumentName);
    } else if (equalsIgnoreCase(command, "setLandscapeMode")) {
        document->landscape = isTrue(value);
    } else if (equalsIgnoreCase(command, "print")) {
        printDocument(*document);
    }
}

bool appendToPrintDocument(const LingoValue& object, const LingoValue& item) {
    PrintDocument* document = documentOf(object);
    if (!document) return false;
    // An item that is not a member leaves an earlier bitmap in place.
    if (!document->member) document->member = 0;
    if (item.kind() == ValueKind::Member) document->member = item.rawInteger();
    return true;
}

void printDocument(const PrintDocument& document) {
    // The member is checked at print time, against the movie that is current then.
    if (!document.member || !isBitmapMember(*document.member)) {
        lingoLog("print: geen bitmap om af te drukken");
        return;
    }
    extensionHooks().printBitmapMember(*document.member >> 16, *document.member & 0xFFFF,
                                       document.documentName.value_or(defaultPrintDocumentName),
                                       document.landscape);
}

}  // namespace tovrank
