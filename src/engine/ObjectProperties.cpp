/*
 * Reads and writes a named property of a script value by picking a reader and writer pair from one
 * table, keyed by the value's kind. Names arrive as symbol numbers: property lists and child
 * objects use the number itself, while the other kinds go by its text. The object is passed as
 * const, yet writers change what it refers to, such as a list block or a window, so other values
 * sharing it see the change.
 */
#include "engine/ObjectProperties.h"

#include <string>
#include <string_view>

#include "base/Text.h"
#include "engine/EngineState.h"
#include "engine/MemberProperties.h"
#include "engine/MemberRefs.h"
#include "engine/Navigation.h"
#include "lingo/Diagnostics.h"
#include "lingo/Objects.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t maxWindowFileName = 259;

using ObjectReader = LingoValue (*)(const LingoValue& object, int32_t name);
using ObjectWriter = void (*)(const LingoValue& object, int32_t name, LingoValue value);

// ---- members: numbers and names name them as a member value without a cast library would --------

LingoValue readMember(const LingoValue& object, int32_t name) {
    return getMemberProperty(memberRefOf(object, voidValue()), symbolName(name));
}
void writeMember(const LingoValue& object, int32_t name, LingoValue value) {
    setMemberProperty(memberRefOf(object, voidValue()), symbolName(name), value);
}

// ---- linear lists, points and rects: their first four items are left, top, right and bottom -----

// Index of the item a corner name stands for; -1 for other names.
int itemOfCorner(std::string_view name) {
    // The names are shared by all three kinds, so locH, x and left reach the same first item
    // whether the object is a point, a rect or a list.
    static constexpr std::pair<std::string_view, int> corners[] = {
        {"left", 0}, {"locH", 0}, {"x", 0}, {"top", 1}, {"locV", 1}, {"y", 1}, {"right", 2}, {"bottom", 3}};
    for (const auto& [corner, index] : corners)
        if (equalsIgnoreCase(name, corner)) return index;
    return -1;
}

LingoValue readCorner(const LingoValue& object, int32_t name) {
    const std::string_view text = symbolName(name);
    // Width and height are not stored but derived: a rect of 10, 20, 110, 70 has width 100 and
    // height 50. Anything shorter than four items falls through to the corner names, which include
    // neither, and gives void.
    if (object.listSize() >= 4) {
        if (equalsIgnoreCase(text, "width"))
            return arithmetic(ArithmeticOp::Subtract, object.item(2), object.item(0));
        if (equalsIgnoreCase(text, "height"))
            return arithmetic(ArithmeticOp::Subtract, object.item(3), object.item(1));
    }
    const int index = itemOfCorner(text);
    return index >= 0 ? object.item(size_t(index)) : LingoValue();
}

// Never makes a list longer: setting bottom on a list of two items does nothing. Width and height
// have no slot of their own, so writing them is ignored too.
void writeCorner(const LingoValue& object, int32_t name, LingoValue value) {
    const int index = itemOfCorner(symbolName(name));
    ListBlock* block = object.listBlock();
    if (index < 0 || !block || size_t(index) >= block->items.size()) return;
    block->items[size_t(index)] = std::move(value);
}

// ---- property lists: pairs whose key is the symbol of the name -----------------------------------

LingoValue* pairValue(const LingoValue& object, int32_t name) {
    // Keys sit at even positions with their values right behind them, and the loop bound skips a
    // last key without a value. The first matching pair wins, and a string key with the same text
    // does not match. The returned pointer must be used before the list changes.
    ListBlock* block = object.listBlock();
    if (!block) return nullptr;
    for (size_t i = 0; i + 1 < block->items.size(); i += 2) {
        const LingoValue& key = block->items[i];
        if (key.kind() == ValueKind::Symbol && key.rawInteger() == name) return &block->items[i + 1];
    }
    return nullptr;
}

// Returns a copy; a missing key and a stored void look alike to the caller.
LingoValue readPair(const LingoValue& object, int32_t name) {
    const LingoValue* value = pairValue(object, name);
    return value ? *value : LingoValue();
}

void writePair(const LingoValue& object, int32_t name, LingoValue value) {
    if (LingoValue* slot = pairValue(object, name)) {
        *slot = std::move(value);
        return;
    }
    // A new pair goes at the end, key first, to keep keys on even positions: adding b = 2 to the
    // items #a, 1 gives #a, 1, #b, 2. An existing value was replaced in place above, so the order
    // of the pairs stays as it was.
    if (ListBlock* block = object.listBlock()) {
        block->items.push_back(LingoValue::symbol(name));
        block->items.push_back(std::move(value));
    }
}

// ---- child objects --------------------------------------------------------------------------------

LingoValue readInstance(const LingoValue& object, int32_t name) {
    if (const LingoValue* value = getInstanceProperty(object.instanceBlock(), name)) return *value;
    // The name is copied to a string because the log format needs terminated text, which a string
    // view does not promise.
    lingoLog("property %s niet gevonden", std::string(symbolName(name)).c_str());
    return LingoValue();
}

void writeInstance(const LingoValue& object, int32_t name, LingoValue value) {
    setInstanceProperty(object.instanceBlock(), name, std::move(value));
}

// ---- windows --------------------------------------------------------------------------------------

// A window not given a rectangle yet has the stage size of the movie it will show.
LingoValue windowRect(const MovieWindow& window) {
    // Asking for the rectangle can load the movie and so push another one out of the cache. The
    // window itself is left unset, so openWindow still centres it later. If the movie is missing,
    // the stored edges are returned as they are.
    if (window.left >= window.right && !window.fileName.empty())
        if (const Movie* movie = loadMovieByName(window.fileName))
            return LingoValue::rect(0, 0, movie->stageWidth, movie->stageHeight);
    return LingoValue::rect(window.left, window.top, window.right, window.bottom);
}

LingoValue readWindow(const LingoValue& object, int32_t name) {
    const std::string_view text = symbolName(name);
    const MovieWindow* window = object.movieWindow();
    if (!window) {
        // The stage: only its rectangle is known.
        return equalsIgnoreCase(text, "rect") ? LingoValue::rect(0, 0, stageWidth, stageHeight)
                                              : LingoValue();
    }
    if (equalsIgnoreCase(text, "rect")) return windowRect(*window);
    if (equalsIgnoreCase(text, "visible")) return LingoValue::integer(window->visible ? 1 : 0);
    if (equalsIgnoreCase(text, "name")) return LingoValue::string(window->name);
    if (equalsIgnoreCase(text, "fileName")) return LingoValue::string(window->fileName);
    return LingoValue();
}

// Writes for the stage are ignored, and so are writes to a window's name, the key by which
// findOrCreateWindow looks windows up.
void writeWindow(const LingoValue& object, int32_t name, LingoValue value) {
    MovieWindow* window = object.movieWindow();
    if (!window) return;
    const std::string_view text = symbolName(name);
    if (equalsIgnoreCase(text, "rect")) {
        // Only a real rect is accepted, not a list of four numbers. Once left is smaller than
        // right, openWindow uses these edges instead of centring the movie.
        if (value.kind() != ValueKind::Rect || value.listSize() < 4) return;
        window->left = toInteger(value.item(0));
        window->top = toInteger(value.item(1));
        window->right = toInteger(value.item(2));
        window->bottom = toInteger(value.item(3));
    } else if (equalsIgnoreCase(text, "fileName")) {
        // Only stores the name. An open window goes on showing its movie, since openWindow reads
        // this just when it opens a closed one.
        window->fileName = boundedCopy(plainText(value), maxWindowFileName);
    } else if (equalsIgnoreCase(text, "visible")) {
        window->visible = isTrue(value);
    } else if (equalsIgnoreCase(text, "modal")) {
        window->modal = isTrue(value);
    } else if (equalsIgnoreCase(text, "windowType")) {
        window->windowType = toInteger(value);
    }
}

// Both functions must be set in every row, because the callers use them without a check.
struct ObjectKind {
    ValueKind kind;
    ObjectReader read;
    ObjectWriter write;
};

// Integers and strings go to the member functions, so property access on 3 means member 3. A new
// kind needs only a row here, and the first row for a kind is the one used.
constexpr ObjectKind objectKinds[] = {
    {ValueKind::Integer, readMember, writeMember}, {ValueKind::String, readMember, writeMember},
    {ValueKind::Member, readMember, writeMember},  {ValueKind::List, readCorner, writeCorner},
    {ValueKind::Point, readCorner, writeCorner},   {ValueKind::Rect, readCorner, writeCorner},
    {ValueKind::PropList, readPair, writePair},    {ValueKind::Instance, readInstance, writeInstance},
    {ValueKind::Window, readWindow, writeWindow},
};

const ObjectKind* findObjectKind(ValueKind kind) {
    for (const ObjectKind& entry : objectKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

}  // namespace

LingoValue getObjectProperty(const LingoValue& object, int32_t name) {
    const ObjectKind* entry = findObjectKind(object.kind());
    return entry ? entry->read(object, name) : LingoValue();
}

void setObjectProperty(const LingoValue& object, int32_t name, LingoValue value) {
    if (const ObjectKind* entry = findObjectKind(object.kind())) entry->write(object, name, std::move(value));
}

}  // namespace tovrank
