// The built-in functions of Lingo that work on values alone. Each takes its arguments without their
// references; whatever it stores is a retained copy. Wrong kinds of arguments give void, 0 or no
// effect; positions count from 1.
#include "lingo/Builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "base/Session.h"
#include "base/Text.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Literal.h"
#include "lingo/Objects.h"

namespace tovrank {

namespace {

// setAt and addAt pad a list with zeros up to the position written; beyond this many items the write
// is ignored instead of exhausting memory on a wild index.
constexpr int32_t kMaxPaddedListSize = 1 << 20;

// Nested one-item lists that max() and min() look into before giving up (a list can hold itself).
constexpr int kMaxExtremeNesting = 200;

using Items = std::vector<LingoValue>;

const LingoValue& arg(const LingoValue* arguments, int count, int index) {
    return argumentAt(arguments, count, index);
}

// A const value still hands out writable items: the functions that change a list work in place
// through this pointer, so the caller sees the change through the block it already holds. A null
// result doubles as the kind test.
Items* linearItems(const LingoValue& value) {
    return isLinearListKind(value.kind()) ? &value.listBlock()->items : nullptr;
}

// The items of a property list lie flat as key, value, key, value: pair p, counted from 0, has its
// key at 2 * p and its value at 2 * p + 1.
Items* propertyItems(const LingoValue& value) {
    return value.kind() == ValueKind::PropList ? &value.listBlock()->items : nullptr;
}

// The division drops a trailing key that has no value, so five items count as two pairs and index
// 2 * pair + 1 stays inside the vector.
size_t pairCount(const Items& items) {
    return items.size() / 2;
}

// The 0-based index of 1-based position `position` among `count`, or nullopt when out of range.
std::optional<size_t> positionIndex(int32_t position, size_t count) {
    // Position 0 must be refused here: it would pass the size test, and the subtraction below
    // would then turn it into a huge index. With three items, 1 gives 0, 3 gives 2, and 0 or 4
    // gives nullopt.
    if (position < 1 || size_t(position) > count) return std::nullopt;
    return size_t(position - 1);
}

// The first pair whose key matches `property`; a string key never matches a symbol.
std::optional<size_t> findPropertyPair(const Items& items, const LingoValue& property) {
    // The exclusion works one way only: a string looked up against a symbol key is left to
    // valuesEqual.
    const bool symbolWanted = property.kind() == ValueKind::Symbol;
    // addProp can store the same key twice, so the scan direction matters: the earlier pair hides
    // the later one until it is deleted.
    for (size_t pair = 0; pair < pairCount(items); ++pair) {
        const LingoValue& key = items[2 * pair];
        if (symbolWanted && key.kind() == ValueKind::String) continue;
        if (valuesEqual(key, property)) return pair;
    }
    return std::nullopt;
}

std::optional<size_t> findItem(const Items& items, const LingoValue& wanted) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (valuesEqual(items[i], wanted)) return i;
    }
    return std::nullopt;
}

// Compares the values, not the keys, and returns a pair number that callers must double before
// indexing the items.
std::optional<size_t> findPairByValue(const Items& items, const LingoValue& wanted) {
    for (size_t pair = 0; pair < pairCount(items); ++pair) {
        if (valuesEqual(items[2 * pair + 1], wanted)) return pair;
    }
    return std::nullopt;
}

// Key and value go together, since removing one item would turn every later value into a key. Pair
// 1 covers items 2 and 3, hence the half-open range from 2 to 4.
void erasePair(Items& items, size_t pair) {
    items.erase(items.begin() + ptrdiff_t(2 * pair), items.begin() + ptrdiff_t(2 * pair + 2));
}

// ---- shared list operations (also reached through getProp, setProp and deleteProp) ----

LingoValue itemAt(const LingoValue& list, int32_t position) {
    // In a property list the position counts pairs and the value is returned: position 2 of [#a:
    // 1, #b: 5] reads item 3 and gives 5. Positions out of range and other kinds of values fall
    // through to void.
    if (const Items* items = linearItems(list)) {
        if (auto index = positionIndex(position, items->size())) return (*items)[*index];
    } else if (const Items* pairs = propertyItems(list)) {
        if (auto pair = positionIndex(position, pairCount(*pairs))) return (*pairs)[2 * *pair + 1];
    }
    return {};
}

void setItemAt(const LingoValue& list, int32_t position, const LingoValue& value) {
    // Must precede the casts to size_t below, where a zero or negative position would become an
    // enormous size.
    if (position < 1) return;
    if (Items* items = linearItems(list)) {
        // Tested before the resize, which would otherwise allocate whatever size the script asked
        // for.
        if (position > kMaxPaddedListSize) return;
        // Grows the list so that the written position is its last item: writing 9 at position 4 of
        // [7] first gives [7, 0, 0, 0] and then [7, 0, 0, 9].
        if (items->size() < size_t(position)) items->resize(size_t(position), LingoValue::integer(0));
        (*items)[size_t(position - 1)] = value;
    } else if (Items* pairs = propertyItems(list)) {
        // A property list is not padded, because there would be no keys for the new pairs; a
        // position past the end is ignored.
        if (auto pair = positionIndex(position, pairCount(*pairs))) (*pairs)[2 * *pair + 1] = value;
    }
}

void deleteItemAt(const LingoValue& list, int32_t position) {
    if (Items* items = linearItems(list)) {
        if (auto index = positionIndex(position, items->size()))
            items->erase(items->begin() + ptrdiff_t(*index));
    } else if (Items* pairs = propertyItems(list)) {
        if (auto pair = positionIndex(position, pairCount(*pairs))) erasePair(*pairs, *pair);
    }
}

// ---- lists and property lists ----

void builtinCount(LingoValue& result, const LingoValue* args, int count) {
    // A value that is no list of either sort counts 0, and so does an empty list, so the result
    // does not tell them apart.
    const LingoValue& x = arg(args, count, 0);
    size_t size = 0;
    if (const Items* items = linearItems(x)) size = items->size();
    if (const Items* items = propertyItems(x)) size = pairCount(*items);
    result = LingoValue::integer(int32_t(size));
}

void builtinGetAt(LingoValue& result, const LingoValue* args, int count) {
    result = itemAt(arg(args, count, 0), toInteger(arg(args, count, 1)));
}

void builtinSetAt(LingoValue& result, const LingoValue* args, int count) {
    setItemAt(arg(args, count, 0), toInteger(arg(args, count, 1)), arg(args, count, 2));
    result = LingoValue();
}

void builtinGetLast(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    result = LingoValue();
    // The size test keeps the index from falling before the first item; an empty list gives void.
    if (isLingoListKind(x.kind()) && x.listSize() > 0) result = x.item(x.listSize() - 1);
}

void builtinAdd(LingoValue& result, const LingoValue* args, int count) {
    // Only linear lists take the item, always at the end and without regard to any sorted order. A
    // property list is left alone, as the item has no key.
    if (Items* items = linearItems(arg(args, count, 0))) items->push_back(arg(args, count, 1));
    result = LingoValue();
}

void builtinAddAt(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue();
    Items* items = linearItems(arg(args, count, 0));
    if (!items) return;
    // Positions below 1 insert at the front, whereas setAt ignores them.
    const int32_t position = std::max(toInteger(arg(args, count, 1)), 1);
    if (position > kMaxPaddedListSize) return;
    const size_t index = size_t(position - 1);
    // Pads to one item less than the position, because the insert adds the last one itself:
    // addAt([7], 4, 9) pads to [7, 0, 0] and ends as [7, 0, 0, 9]. When the position lies inside
    // the list, nothing is padded and the later items move up by one.
    if (items->size() < index) items->resize(index, LingoValue::integer(0));
    items->insert(items->begin() + ptrdiff_t(index), arg(args, count, 2));
}

void builtinAppend(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue();
    const LingoValue& x = arg(args, count, 0);
    // The hook is asked first and only for XObjects. When it declines, the value goes on to the
    // ordinary list test, which ignores it unless it has linear items.
    if (x.kind() == ValueKind::XObject && builtinHooks().appendToObject(x, arg(args, count, 1))) return;
    if (Items* items = linearItems(x)) items->push_back(arg(args, count, 1));
}

void builtinDeleteAt(LingoValue& result, const LingoValue* args, int count) {
    deleteItemAt(arg(args, count, 0), toInteger(arg(args, count, 1)));
    result = LingoValue();
}

// Removes a single occurrence: deleteOne([3, 5, 3], 3) leaves [5, 3]. For a property list the
// match is on the value, and its key is removed with it.
void builtinDeleteOne(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue();
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& wanted = arg(args, count, 1);
    if (Items* items = linearItems(x)) {
        if (auto index = findItem(*items, wanted)) items->erase(items->begin() + ptrdiff_t(*index));
    } else if (Items* pairs = propertyItems(x)) {
        if (auto pair = findPairByValue(*pairs, wanted)) erasePair(*pairs, *pair);
    }
}

void builtinGetPos(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& wanted = arg(args, count, 1);
    std::optional<size_t> found;
    if (const Items* items = linearItems(x)) found = findItem(*items, wanted);
    if (const Items* items = propertyItems(x)) found = findPairByValue(*items, wanted);
    // Positions start at 1, which leaves 0 free to mean that nothing matched.
    result = LingoValue::integer(found ? int32_t(*found + 1) : 0);
}

// Differs from getPos only for property lists, where the answer is the key of the first pair
// holding the value instead of its position. A miss gives 0 in both cases.
void builtinGetOne(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    if (const Items* items = propertyItems(x)) {
        auto pair = findPairByValue(*items, arg(args, count, 1));
        result = pair ? (*items)[2 * *pair] : LingoValue::integer(0);
        return;
    }
    builtinGetPos(result, args, count);
}

// Registered as both getaProp and getProp, so a change here alters both names. A missing property
// gives void, which cannot be told from a property that holds void.
void builtinGetaProp(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& property = arg(args, count, 1);
    result = LingoValue();
    if (const Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) result = (*items)[2 * *pair + 1];
    } else if (InstanceBlock* instance = x.instanceBlock()) {
        // Instance properties are looked up by symbol number, so the raw integer of another kind
        // of value must not reach the lookup.
        if (property.kind() != ValueKind::Symbol) return;
        if (const LingoValue* value = getInstanceProperty(instance, property.rawInteger())) result = *value;
    } else if (linearItems(x)) {
        // The properties of a linear list are its positions, so this behaves as getAt.
        result = itemAt(x, toInteger(property));
    }
}

// findPos(x, p): the number of the first pair whose key is p; void when none. A linear list's
// properties are its positions: p itself when the list has that item.
void builtinFindPos(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& property = arg(args, count, 1);
    result = LingoValue();
    if (const Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) result = LingoValue::integer(int32_t(*pair + 1));
    } else if (const Items* entries = linearItems(x)) {
        // Nothing is searched for in a linear list: the position is checked against the size and
        // handed back, so 2 in a three-item list gives 2 and 4 gives void.
        const int32_t position = toInteger(property);
        if (position >= 1 && size_t(position) <= entries->size()) result = LingoValue::integer(position);
    }
}

// Serves setaProp and setProp alike, and creates a missing key under either name.
void builtinSetaProp(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& property = arg(args, count, 1);
    const LingoValue& value = arg(args, count, 2);
    result = LingoValue();
    if (Items* items = propertyItems(x)) {
        // Replacing the value in place keeps the pair's position; only an unknown key adds a pair
        // at the end.
        if (auto pair = findPropertyPair(*items, property)) {
            (*items)[2 * *pair + 1] = value;
        } else {
            // Both pushes belong together: a key without its value would shift the pairing of
            // everything appended later.
            items->push_back(property);
            items->push_back(value);
        }
    } else if (InstanceBlock* instance = x.instanceBlock()) {
        if (property.kind() == ValueKind::Symbol) setInstanceProperty(instance, property.rawInteger(), value);
    } else if (linearItems(x)) {
        // Follows the rules of setAt, including the padding with zeros and the size limit.
        setItemAt(x, toInteger(property), value);
    }
}

void builtinAddProp(LingoValue& result, const LingoValue* args, int count) {
    // Does not look for an existing key, unlike setaProp, so duplicates can arise; lookups by key
    // then find the earliest pair.
    if (Items* items = propertyItems(arg(args, count, 0))) {
        items->push_back(arg(args, count, 1));
        items->push_back(arg(args, count, 2));
    }
    result = LingoValue();
}

void builtinDeleteProp(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& x = arg(args, count, 0);
    const LingoValue& property = arg(args, count, 1);
    // For a linear list the property is a position, as in deleteAt. Instances match neither branch
    // and keep their properties.
    if (linearItems(x)) {
        deleteItemAt(x, toInteger(property));
    } else if (Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) erasePair(*items, *pair);
    }
    result = LingoValue();
}

void builtinGetPropAt(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue();
    if (const Items* items = propertyItems(arg(args, count, 0))) {
        if (auto pair = positionIndex(toInteger(arg(args, count, 1)), pairCount(*items)))
            result = (*items)[2 * *pair];
    }
}

void builtinDuplicate(LingoValue& result, const LingoValue* args, int count) {
    result = deepCopy(arg(args, count, 0));
}

void builtinList(LingoValue& result, const LingoValue* args, int count) {
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // capacity.
    LingoValue list = LingoValue::newList(ValueKind::List, size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        list.append(args[i]);
    result = std::move(list);
}

// Whether compareValues orders these sort keys consistently (a strict weak order), so that every
// stable sort gives the one order an insertion sort gives. It does when no key is a number (all are
// compared by their texts) and when every key is a number other than NaN or void (compared as
// numbers, void as 0). Numbers among other keys need not: 10 > "9" as numbers, "9" > "10" as texts,
// and "10" = 10.
bool keysCompareConsistently(const Items& items, size_t stride, size_t elements) {
    bool anyNumber = false;
    bool allNumeric = true;
    for (size_t e = 0; e < elements; ++e) {
        // With stride 2 this picks the keys of a property list, with stride 1 the items
        // themselves; the values of pairs play no part in the order.
        const LingoValue& key = items[e * stride];
        anyNumber = anyNumber || key.isNumber();
        // NaN is kept out because it is neither less than, equal to nor greater than any number,
        // so it has no place in a numeric order.
        const bool numeric = key.isVoid() || key.kind() == ValueKind::Integer ||
                             (key.kind() == ValueKind::Float && !std::isnan(key.rawFloat()));
        allNumeric = allNumeric && numeric;
    }
    // [3, void, 1.5] passes as all numeric and ["b", "a"] passes for having no number, while [10,
    // "9"] fails both tests. An empty list passes too.
    return !anyNumber || allNumeric;
}

// Stable and O(n log n): the elements' new positions are sorted first, then the items moved once.
void mergeSortElements(Items& items, size_t stride, size_t elements) {
    // Sorting element numbers rather than items lets one comparison serve both strides, since
    // std::stable_sort cannot move two neighbouring items as one element. Keys 3, 1, 2 give the
    // order 1, 2, 0.
    std::vector<size_t> order(elements);
    for (size_t e = 0; e < elements; ++e)
        order[e] = e;
    // The comparison reads the items through their old positions, so no item may move until this
    // sort has finished. std::stable_sort also demands a strict weak order, which is why
    // builtinSort calls keysCompareConsistently first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compareValues(items[a * stride], items[b * stride]) < 0;
    });
    Items sorted;
    sorted.reserve(elements * stride);
    for (size_t e : order)
        for (size_t k = 0; k < stride; ++k)
            sorted.push_back(std::move(items[e * stride + k]));
    std::move(sorted.begin(), sorted.end(), items.begin());  // a key left without value stays last
}

// The order of keys that compare inconsistently depends on the algorithm; mixed lists keep the
// insertion sort's. Such lists are short in practice.
void insertionSortElements(Items& items, size_t stride, size_t elements) {
    // The elements before j are already placed; element j moves left by swaps with its neighbour.
    // The work grows with the square of the length.
    for (size_t j = 1; j < elements; ++j) {
        // Stopping at the first neighbour that is not greater keeps equal elements in their order,
        // and k > 0 is tested before element k - 1 is read.
        for (size_t k = j; k > 0 && compareValues(items[(k - 1) * stride], items[k * stride]) > 0; --k) {
            std::swap_ranges(items.begin() + ptrdiff_t((k - 1) * stride),
                             items.begin() + ptrdiff_t(k * stride), items.begin() + ptrdiff_t(k * stride));
        }
    }
}

// Ascending by compareValues, equal elements keeping their order (the insertion sort's result); a
// property list moves its pairs by their keys.
void builtinSort(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue();
    const LingoValue& x = arg(args, count, 0);
    if (!isLingoListKind(x.kind())) return;
    Items& items = x.listBlock()->items;
    const size_t stride = x.kind() == ValueKind::PropList ? 2 : 1;
    // Five items in a property list make two elements, so a last key without a value takes no part
    // in the sort.
    const size_t elements = items.size() / stride;
    if (keysCompareConsistently(items, stride, elements))
        mergeSortElements(items, stride, elements);
    else
        insertionSortElements(items, stride, elements);
}

// max (sign 1) and min (sign -1).
void findExtreme(LingoValue& result, const LingoValue* args, int count, int sign) {
    const LingoValue* values = args;
    size_t size = size_t(std::max(count, 0));
    // A lone list argument is replaced by its items, so max([4, 9]) works as max(4, 9), and so
    // does max([[4, 9]]). The size is tested before values[0] is read, because an empty list has
    // no first item.
    for (int depth = 0; size == 1 && isLinearListKind(values[0].kind()) && depth < kMaxExtremeNesting;
         ++depth) {
        const Items& items = values[0].listBlock()->items;
        values = items.data();
        size = items.size();
    }
    // Reached by a call without arguments and by an empty list, however deeply it was nested.
    if (size == 0) {
        result = LingoValue();
        return;
    }
    const LingoValue* best = &values[0];
    for (size_t i = 1; i < size; ++i) {
        // Multiplying by the sign reverses the comparison for min. The strict test keeps the
        // earliest of equal values, so the result has the kind of that one.
        if (sign * compareValues(values[i], *best) > 0) best = &values[i];
    }
    result = *best;
}

void builtinMax(LingoValue& result, const LingoValue* args, int count) {
    findExtreme(result, args, count, 1);
}
void builtinMin(LingoValue& result, const LingoValue* args, int count) {
    findExtreme(result, args, count, -1);
}

// ---- points and rects ----

// Elements of a point or rect argument read with toInteger; all 0 when the argument is no list.
template <size_t N>
std::array<int32_t, N> elementsOf(const LingoValue& value) {
    std::array<int32_t, N> elements{};
    if (isLinearListKind(value.kind())) {
        for (size_t i = 0; i < N; ++i)
            elements[i] = toInteger(value.item(i));
    }
    return elements;
}

// Adds as unsigned because signed overflow is undefined in C++; the sum wraps instead, so
// 2147483647 + 1 gives -2147483648.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

// The elements run left, top, right, bottom; the functions below rely on indexes 0 and 2 being
// horizontal and 1 and 3 vertical.
LingoValue rectOf(const std::array<int32_t, 4>& r) {
    return LingoValue::rect(r[0], r[1], r[2], r[3]);
}

void builtinPoint(LingoValue& result, const LingoValue* args, int count) {
    LingoValue point = LingoValue::newList(ValueKind::Point, 2);
    for (int i = 0; i < 2; ++i)
        point.append(arg(args, count, i));
    // The coordinates are stored as given, without conversion to integers; elementsOf converts
    // them when another function reads the point.
    result = std::move(point);
}

void builtinRect(LingoValue& result, const LingoValue* args, int count) {
    // The count is tested first, so both arguments exist when they are read directly. This form
    // converts the coordinates to integers, while the four-value form below keeps them as passed.
    if (count == 2 && args[0].kind() == ValueKind::Point && args[1].kind() == ValueKind::Point) {
        const auto topLeft = elementsOf<2>(args[0]);
        const auto bottomRight = elementsOf<2>(args[1]);
        result = LingoValue::rect(topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]);
        return;
    }
    LingoValue rect = LingoValue::newList(ValueKind::Rect, 4);
    for (int i = 0; i < 4; ++i)
        rect.append(arg(args, count, i));
    result = std::move(rect);
}

void builtinIntersect(LingoValue& result, const LingoValue* args, int count) {
    const auto a = elementsOf<4>(arg(args, count, 0));
    const auto b = elementsOf<4>(arg(args, count, 1));
    // The larger of the starting edges and the smaller of the ending ones: (0, 0, 10, 10) and (5,
    // 5, 20, 20) give (5, 5, 10, 10).
    const std::array<int32_t, 4> r = {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]),
                                      std::min(a[3], b[3])};
    // Rects that are apart or merely touch would give an inverted or empty result, which is
    // replaced by the zero rect so that callers have one value to test for.
    result = r[0] < r[2] && r[1] < r[3] ? rectOf(r) : LingoValue::rect(0, 0, 0, 0);
}

void builtinUnion(LingoValue& result, const LingoValue* args, int count) {
    const auto a = elementsOf<4>(arg(args, count, 0));
    const auto b = elementsOf<4>(arg(args, count, 1));
    // Empty rects get no special treatment: joining (5, 5, 10, 10) with (0, 0, 0, 0) gives (0, 0,
    // 10, 10).
    result = rectOf({std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])});
}

void builtinInside(LingoValue& result, const LingoValue* args, int count) {
    const auto p = elementsOf<2>(arg(args, count, 0));
    const auto r = elementsOf<4>(arg(args, count, 1));
    // The left and top edges belong to the rect, the right and bottom ones do not: in (0, 0, 10,
    // 10) the point (9, 9) is inside and (10, 10) is outside. Adjacent rects therefore never share
    // a point.
    result = LingoValue::integer(r[0] <= p[0] && p[0] < r[2] && r[1] <= p[1] && p[1] < r[3]);
}

// Both edges of an axis move by the same amount, so the size is kept unless an edge wraps. Shared
// by offsetRect() and offset().
LingoValue offsetRect(const LingoValue& rect, const LingoValue& dhValue, const LingoValue& dvValue) {
    const auto r = elementsOf<4>(rect);
    const int32_t dh = toInteger(dhValue);
    const int32_t dv = toInteger(dvValue);
    return rectOf(
        {wrappingAdd(r[0], dh), wrappingAdd(r[1], dv), wrappingAdd(r[2], dh), wrappingAdd(r[3], dv)});
}

void builtinOffsetRect(LingoValue& result, const LingoValue* args, int count) {
    result = offsetRect(arg(args, count, 0), arg(args, count, 1), arg(args, count, 2));
}

// ---- type tests ----

template <bool (*Test)(ValueKind)>
void typeTest(LingoValue& result, const LingoValue* args, int count) {
    // The test is a template argument, so each instance is a plain function that fits the table's
    // function pointer. The bool becomes 1 or 0.
    result = LingoValue::integer(Test(arg(args, count, 0).kind()));
}

bool isVoidKind(ValueKind kind) {
    return kind == ValueKind::Void;
}
bool isSymbolKind(ValueKind kind) {
    return kind == ValueKind::Symbol;
}
bool isStringKind(ValueKind kind) {
    return kind == ValueKind::String;
}
bool isIntegerKind(ValueKind kind) {
    return kind == ValueKind::Integer;
}
bool isFloatKind(ValueKind kind) {
    return kind == ValueKind::Float;
}
bool isObjectKind(ValueKind kind) {
    // Depends on the numeric order of ValueKind: any kind placed between List and XObject counts
    // as an object. Window lies outside that range and is named separately.
    return (kind >= ValueKind::List && kind <= ValueKind::XObject) || kind == ValueKind::Window;
}

KnownSymbol listSymbol("list");

void builtinIlk(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& value = arg(args, count, 0);
    const int32_t typeSymbol = intern(ilkName(value.kind()));
    // With one argument ilk() names the kind; with two it answers whether the value is of the
    // wanted kind.
    if (count < 2) {
        result = LingoValue::symbol(typeSymbol);
        return;
    }
    const int32_t wanted = toInteger(args[1]);
    // #list also stands for the other list kinds, so a property list answers 1 to both #propList
    // and #list.
    result = LingoValue::integer(wanted == typeSymbol ||
                                 (wanted == listSymbol() && isLingoListKind(value.kind())));
}

// ---- conversions and text ----

// The plain text of a value; a string's own bytes are used without a copy.
std::string_view textOf(const LingoValue& value, std::string& storage) {
    // The view points either into the value or into the caller's storage, so both must stay alive
    // and unchanged while it is used.
    if (value.kind() == ValueKind::String) return value.stringBytes();
    formatValue(value, storage, false);
    return storage;
}

// Reads a literal from the start of the text (value() and integer() of a string).
LingoValue literalOf(std::string_view text) {
    size_t cursor = 0;
    return parseLiteral(text, cursor);
}

void builtinString(LingoValue& result, const LingoValue* args, int count) {
    result = valueToText(arg(args, count, 0));
}

void builtinLength(LingoValue& result, const LingoValue* args, int count) {
    std::string storage;
    // Counts bytes, not characters. Other values are measured by their text, so the integer 120
    // has length 3.
    result = LingoValue::integer(int32_t(textOf(arg(args, count, 0), storage).size()));
}

void builtinInteger(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& value = arg(args, count, 0);
    if (value.kind() != ValueKind::String) {
        result = LingoValue::integer(toInteger(value));
        return;
    }
    // A string is read as a literal, so text that holds no number gives void rather than 0, and a
    // script can tell the two apart.
    LingoValue literal = literalOf(value.stringBytes());
    if (literal.kind() == ValueKind::Float) {
        result = LingoValue::integer(roundedInteger(literal.rawFloat()));
    } else if (literal.kind() == ValueKind::Integer) {
        result = std::move(literal);
    } else {
        result = LingoValue();
    }
}

void builtinFloat(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue::fromFloat(toFloat(arg(args, count, 0)));
}

void builtinAbs(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& value = arg(args, count, 0);
    // A float keeps its kind; everything else goes through toInteger and gives an integer.
    if (value.kind() == ValueKind::Float) {
        result = LingoValue::fromFloat(std::fabs(value.rawFloat()));
        return;
    }
    const int32_t n = toInteger(value);
    // Two's complement: the most negative integer stays itself.
    result = LingoValue::integer(n < 0 ? int32_t(0u - uint32_t(n)) : n);
}

void builtinSqrt(LingoValue& result, const LingoValue* args, int count) {
    // The result is a float even for a perfect square. A negative argument gives NaN, which is one
    // way such a key can reach sort().
    result = LingoValue::fromFloat(std::sqrt(toFloat(arg(args, count, 0))));
}

void builtinValue(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& value = arg(args, count, 0);
    result = value.kind() == ValueKind::String ? literalOf(value.stringBytes()) : value;
}

void builtinSymbol(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& value = arg(args, count, 0);
    result = value.kind() == ValueKind::Symbol ? value : LingoValue::symbol(intern(plainText(value)));
}

void builtinCharToNum(LingoValue& result, const LingoValue* args, int count) {
    std::string storage;
    const std::string_view text = textOf(arg(args, count, 0), storage);
    // The cast to uint8_t keeps bytes above 127 positive where char is signed: byte 0xE9 gives
    // 233, not -23. Empty text gives 0.
    result = LingoValue::integer(text.empty() ? 0 : uint8_t(text[0]));
}

void builtinNumToChar(LingoValue& result, const LingoValue* args, int count) {
    // Only the low eight bits count: 321 gives the byte 65, and -1 gives 255.
    const char byte = char(uint32_t(toInteger(arg(args, count, 0))) & 0xFF);
    result = LingoValue::string(std::string_view(&byte, 1));
}

void builtinChars(LingoValue& result, const LingoValue* args, int count) {
    std::string storage;
    const std::string_view text = textOf(arg(args, count, 0), storage);
    // Positions are clamped to the text, with both ends included: chars("hello", 2, 4) takes three
    // bytes from index 1 and gives "ell".
    const int64_t first = std::max<int64_t>(toInteger(arg(args, count, 1)), 1);
    const int64_t last = std::min<int64_t>(toInteger(arg(args, count, 2)), int64_t(text.size()));
    // Catches a reversed range and a start past the end. It must come before substr, which throws
    // when its start lies beyond the text.
    if (last < first) {
        result = LingoValue::string("");
        return;
    }
    result = LingoValue::string(text.substr(size_t(first - 1), size_t(last - first + 1)));
}

// The 1-based position of `part` in `text`, comparing bytes after ASCII lower-casing.
int32_t findIgnoringCase(std::string_view text, std::string_view part) {
    // An empty part is found at position 1 of any text that is not itself empty.
    if (part.empty()) return text.empty() ? 0 : 1;
    // Written as a sum because the difference of the sizes would wrap around when the part is
    // longer than the text. Searching "Hello" for "LL" matches at i = 2 and gives 3.
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (equalsIgnoreCase(text.substr(i, part.size()), part)) return int32_t(i + 1);
    }
    return 0;
}

void builtinOffset(LingoValue& result, const LingoValue* args, int count) {
    const LingoValue& needle = arg(args, count, 0);
    // One name covers two operations, and the kind of the first argument selects between shifting
    // coordinates and searching text.
    if (needle.kind() == ValueKind::Point || needle.kind() == ValueKind::Rect) {
        result = offsetRect(needle, arg(args, count, 1), arg(args, count, 2));
        return;
    }
    // Two buffers are needed because both views are in use at once; a shared one would be
    // overwritten by the second conversion.
    std::string textStorage;
    std::string partStorage;
    result = LingoValue::integer(
        findIgnoringCase(textOf(arg(args, count, 1), textStorage), textOf(needle, partStorage)));
}

void builtinNothing(LingoValue& result, const LingoValue*, int) {
    result = LingoValue();
}

void builtinRandom(LingoValue& result, const LingoValue* args, int count) {
    result = LingoValue::integer(nextRandom(toInteger(arg(args, count, 0))));
}

struct BuiltinEntry {
    const char* name;
    NativeFunction function;
};

// In registration order.
const BuiltinEntry kBuiltins[] = {
    {"count", builtinCount},
    {"getAt", builtinGetAt},
    {"setAt", builtinSetAt},
    {"getLast", builtinGetLast},
    {"add", builtinAdd},
    {"addAt", builtinAddAt},
    {"append", builtinAppend},
    {"deleteAt", builtinDeleteAt},
    {"deleteOne", builtinDeleteOne},
    {"getPos", builtinGetPos},
    {"getOne", builtinGetOne},
    {"getaProp", builtinGetaProp},
    {"getProp", builtinGetaProp},
    {"setaProp", builtinSetaProp},
    {"setProp", builtinSetaProp},
    {"addProp", builtinAddProp},
    {"deleteProp", builtinDeleteProp},
    {"getPropAt", builtinGetPropAt},
    {"findPos", builtinFindPos},
    {"duplicate", builtinDuplicate},
    {"point", builtinPoint},
    {"rect", builtinRect},
    {"intersect", builtinIntersect},
    {"union", builtinUnion},
    {"inside", builtinInside},
    {"offsetRect", builtinOffsetRect},
    {"string", builtinString},
    {"length", builtinLength},
    {"voidp", typeTest<isVoidKind>},
    {"objectp", typeTest<isObjectKind>},
    {"symbolp", typeTest<isSymbolKind>},
    {"stringp", typeTest<isStringKind>},
    {"integerp", typeTest<isIntegerKind>},
    {"floatp", typeTest<isFloatKind>},
    {"listp", typeTest<isLingoListKind>},
    {"abs", builtinAbs},
    {"integer", builtinInteger},
    {"float", builtinFloat},
    {"random", builtinRandom},
    {"charToNum", builtinCharToNum},
    {"numToChar", builtinNumToChar},
    {"offset", builtinOffset},
    {"value", builtinValue},
    {"ilk", builtinIlk},
    {"nothing", builtinNothing},
    {"max", builtinMax},
    {"min", builtinMin},
    {"list", builtinList},
    {"sort", builtinSort},
    {"symbol", builtinSymbol},
    {"sqrt", builtinSqrt},
    {"chars", builtinChars},
};

// ilk() names, indexed by kind number; an XObject reads as an instance, a varRef as void.
constexpr std::string_view kIlkNames[] = {
    "void",     "integer", "float",  "string",   "symbol", "list",    "propList", "point",   "rect",
    "instance", "script",  "member", "instance", "void",   "castLib", "window",   "picture",
};

}  // namespace

void registerLingoBuiltins() {
    // The first registration of a name wins, so a function registered later under one of these
    // names is not the one that findBuiltin returns.
    for (const BuiltinEntry& entry : kBuiltins)
        registerBuiltin(entry.name, entry.function);
}

std::string_view ilkName(ValueKind kind) {
    // The table follows the numbering of ValueKind, so a kind added to the enum needs its name at
    // the same index; numbers past the end read as void.
    const size_t number = size_t(kind);
    return number < std::size(kIlkNames) ? kIlkNames[number] : "void";
}

// Returns a reference to a single state created on the first call, so each step that nextRandom
// takes carries over to the next.
RandomState& randomState() {
    static RandomState random;
    return random;
}

// A zero state makes the next call of nextRandom seed again, so a headless run starts its sequence
// over.
void resetRandomState() {
    randomState() = RandomState{};
}

int32_t nextRandom(int32_t limit) {
    uint32_t& state = randomState().state;
    // Xorshift never leaves 0, which frees that value to mean unseeded. The | 1u keeps the seed
    // taken from the clock from being 0.
    if (state == 0) state = session().headlessMode ? 0x2545F491u : (engineClock() * 0x9E3779B1u) | 1u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Tested after the step, so a call with a limit of 0 or less still advances the sequence.
    if (limit <= 0) return 1;
    // The remainder runs from 0 to limit - 1, so a limit of 6 gives 1 to 6.
    return int32_t(state % uint32_t(limit) + 1);
}

BuiltinHooks& builtinHooks() {
    static BuiltinHooks hooks;
    return hooks;
}

// Puts back the default hook, which declines each object, so append() again works as the list
// operation alone.
void resetBuiltinHooks() {
    builtinHooks() = BuiltinHooks{};
}

}  // namespace tovrank
