// The list built-ins: linear lists, property lists, points and rects read as lists, sorting and the
// extremes. Positions count from 1; wrong kinds of arguments give void, 0 or no effect; whatever a
// list stores is a retained copy.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "lingo/Builtins.h"
#include "lingo/BuiltinsInternal.h"
#include "lingo/Objects.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// setAt and addAt pad a list with zeros up to the position written; beyond this many items the write
// is ignored instead of exhausting memory on a wild index.
constexpr int32_t kMaxPaddedListSize = 1 << 20;

// Nested one-item lists that max() and min() look into before giving up (a list can hold itself).
constexpr int kMaxExtremeNesting = 200;

using Items = std::vector<LingoValue>;

Items* linearItems(const LingoValue& value) {
    return isLinearListKind(value.kind()) ? &value.listBlock()->items : nullptr;
}

Items* propertyItems(const LingoValue& value) {
    return value.kind() == ValueKind::PropList ? &value.listBlock()->items : nullptr;
}

size_t pairCount(const Items& items) {
    return items.size() / 2;
}

// The 0-based index of 1-based position `position` among `count`, or nullopt when out of range.
std::optional<size_t> positionIndex(int32_t position, size_t count) {
    if (position < 1 || size_t(position) > count) return std::nullopt;
    return size_t(position - 1);
}

// The first pair whose key matches `property`; a string key never matches a symbol.
std::optional<size_t> findPropertyPair(const Items& items, const LingoValue& property) {
    const bool symbolWanted = property.kind() == ValueKind::Symbol;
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

std::optional<size_t> findPairByValue(const Items& items, const LingoValue& wanted) {
    for (size_t pair = 0; pair < pairCount(items); ++pair) {
        if (valuesEqual(items[2 * pair + 1], wanted)) return pair;
    }
    return std::nullopt;
}

void erasePair(Items& items, size_t pair) {
    items.erase(items.begin() + ptrdiff_t(2 * pair), items.begin() + ptrdiff_t(2 * pair + 2));
}

// ---- shared list operations (also reached through getProp, setProp and deleteProp) ----

LingoValue itemAt(const LingoValue& list, int32_t position) {
    if (const Items* items = linearItems(list)) {
        if (auto index = positionIndex(position, items->size())) return (*items)[*index];
    } else if (const Items* pairs = propertyItems(list)) {
        if (auto pair = positionIndex(position, pairCount(*pairs))) return (*pairs)[2 * *pair + 1];
    }
    return {};
}

void setItemAt(const LingoValue& list, int32_t position, const LingoValue& value) {
    if (position < 1) return;
    if (Items* items = linearItems(list)) {
        if (position > kMaxPaddedListSize) return;
        if (items->size() < size_t(position)) items->resize(size_t(position), LingoValue::integer(0));
        (*items)[size_t(position - 1)] = value;
    } else if (Items* pairs = propertyItems(list)) {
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

void builtinCount(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    size_t size = 0;
    if (const Items* items = linearItems(x)) size = items->size();
    if (const Items* items = propertyItems(x)) size = pairCount(*items);
    result = LingoValue::integer(int32_t(size));
}

void builtinGetAt(LingoValue& result, std::span<const LingoValue> args) {
    result = itemAt(argumentAt(args, 0), toInteger(argumentAt(args, 1)));
}

void builtinSetAt(LingoValue& result, std::span<const LingoValue> args) {
    setItemAt(argumentAt(args, 0), toInteger(argumentAt(args, 1)), argumentAt(args, 2));
    result = LingoValue();
}

void builtinGetLast(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    result = LingoValue();
    if (isLingoListKind(x.kind()) && x.listSize() > 0) result = x.item(x.listSize() - 1);
}

void builtinAdd(LingoValue& result, std::span<const LingoValue> args) {
    if (Items* items = linearItems(argumentAt(args, 0))) items->push_back(argumentAt(args, 1));
    result = LingoValue();
}

void builtinAddAt(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue();
    Items* items = linearItems(argumentAt(args, 0));
    if (!items) return;
    const int32_t position = std::max(toInteger(argumentAt(args, 1)), 1);
    if (position > kMaxPaddedListSize) return;
    const size_t index = size_t(position - 1);
    if (items->size() < index) items->resize(index, LingoValue::integer(0));
    items->insert(items->begin() + ptrdiff_t(index), argumentAt(args, 2));
}

void builtinAppend(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue();
    const LingoValue& x = argumentAt(args, 0);
    if (x.kind() == ValueKind::XObject && builtinHooks().appendToObject(x, argumentAt(args, 1))) return;
    if (Items* items = linearItems(x)) items->push_back(argumentAt(args, 1));
}

void builtinDeleteAt(LingoValue& result, std::span<const LingoValue> args) {
    deleteItemAt(argumentAt(args, 0), toInteger(argumentAt(args, 1)));
    result = LingoValue();
}

void builtinDeleteOne(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue();
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& wanted = argumentAt(args, 1);
    if (Items* items = linearItems(x)) {
        if (auto index = findItem(*items, wanted)) items->erase(items->begin() + ptrdiff_t(*index));
    } else if (Items* pairs = propertyItems(x)) {
        if (auto pair = findPairByValue(*pairs, wanted)) erasePair(*pairs, *pair);
    }
}

void builtinGetPos(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& wanted = argumentAt(args, 1);
    std::optional<size_t> found;
    if (const Items* items = linearItems(x)) found = findItem(*items, wanted);
    if (const Items* items = propertyItems(x)) found = findPairByValue(*items, wanted);
    result = LingoValue::integer(found ? int32_t(*found + 1) : 0);
}

void builtinGetOne(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    if (const Items* items = propertyItems(x)) {
        auto pair = findPairByValue(*items, argumentAt(args, 1));
        result = pair ? (*items)[2 * *pair] : LingoValue::integer(0);
        return;
    }
    builtinGetPos(result, args);
}

void builtinGetaProp(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& property = argumentAt(args, 1);
    result = LingoValue();
    if (const Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) result = (*items)[2 * *pair + 1];
    } else if (InstanceBlock* instance = x.instanceBlock()) {
        if (property.kind() != ValueKind::Symbol) return;
        if (const LingoValue* value = getInstanceProperty(instance, property.rawInteger())) result = *value;
    } else if (linearItems(x)) {
        result = itemAt(x, toInteger(property));
    }
}

// findPos(x, p): the number of the first pair whose key is p; void when none. A linear list's
// properties are its positions: p itself when the list has that item.
void builtinFindPos(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& property = argumentAt(args, 1);
    result = LingoValue();
    if (const Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) result = LingoValue::integer(int32_t(*pair + 1));
    } else if (const Items* list = linearItems(x)) {
        const int32_t position = toInteger(property);
        if (position >= 1 && size_t(position) <= list->size()) result = LingoValue::integer(position);
    }
}

void builtinSetaProp(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& property = argumentAt(args, 1);
    const LingoValue& value = argumentAt(args, 2);
    result = LingoValue();
    if (Items* items = propertyItems(x)) {
        if (auto pair = findPropertyPair(*items, property)) {
            (*items)[2 * *pair + 1] = value;
        } else {
            items->push_back(property);
            items->push_back(value);
        }
    } else if (InstanceBlock* instance = x.instanceBlock()) {
        if (property.kind() == ValueKind::Symbol) setInstanceProperty(instance, property.rawInteger(), value);
    } else if (linearItems(x)) {
        setItemAt(x, toInteger(property), value);
    }
}

void builtinAddProp(LingoValue& result, std::span<const LingoValue> args) {
    if (Items* items = propertyItems(argumentAt(args, 0))) {
        items->push_back(argumentAt(args, 1));
        items->push_back(argumentAt(args, 2));
    }
    result = LingoValue();
}

void builtinDeleteProp(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& x = argumentAt(args, 0);
    const LingoValue& property = argumentAt(args, 1);
    if (linearItems(x)) {
        deleteItemAt(x, toInteger(property));
    } else if (Items* pairs = propertyItems(x)) {
        if (auto pair = findPropertyPair(*pairs, property)) erasePair(*pairs, *pair);
    }
    result = LingoValue();
}

void builtinGetPropAt(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue();
    if (const Items* items = propertyItems(argumentAt(args, 0))) {
        if (auto pair = positionIndex(toInteger(argumentAt(args, 1)), pairCount(*items)))
            result = (*items)[2 * *pair];
    }
}

void builtinDuplicate(LingoValue& result, std::span<const LingoValue> args) {
    result = deepCopy(argumentAt(args, 0));
}

void builtinList(LingoValue& result, std::span<const LingoValue> args) {
    LingoValue list = LingoValue::newList(ValueKind::List, args.size());
    for (const LingoValue& item : args)
        list.append(item);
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
        const LingoValue& key = items[e * stride];
        anyNumber = anyNumber || key.isNumber();
        const bool numeric = key.isVoid() || key.kind() == ValueKind::Integer ||
                             (key.kind() == ValueKind::Float && !std::isnan(key.rawFloat()));
        allNumeric = allNumeric && numeric;
    }
    return !anyNumber || allNumeric;
}

// Stable and O(n log n): the elements' new positions are sorted first, then the items moved once.
void mergeSortElements(Items& items, size_t stride, size_t elements) {
    std::vector<size_t> order(elements);
    for (size_t e = 0; e < elements; ++e)
        order[e] = e;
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
    for (size_t j = 1; j < elements; ++j) {
        for (size_t k = j; k > 0 && compareValues(items[(k - 1) * stride], items[k * stride]) > 0; --k) {
            std::swap_ranges(items.begin() + ptrdiff_t((k - 1) * stride),
                             items.begin() + ptrdiff_t(k * stride), items.begin() + ptrdiff_t(k * stride));
        }
    }
}

// Ascending by compareValues, equal elements keeping their order (the insertion sort's result); a
// property list moves its pairs by their keys.
void builtinSort(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue();
    const LingoValue& x = argumentAt(args, 0);
    if (!isLingoListKind(x.kind())) return;
    Items& items = x.listBlock()->items;
    const size_t stride = x.kind() == ValueKind::PropList ? 2 : 1;
    const size_t elements = items.size() / stride;
    if (keysCompareConsistently(items, stride, elements))
        mergeSortElements(items, stride, elements);
    else
        insertionSortElements(items, stride, elements);
}

// max (sign 1) and min (sign -1).
void findExtreme(LingoValue& result, std::span<const LingoValue> args, int sign) {
    std::span<const LingoValue> values = args;
    for (int depth = 0; depth < kMaxExtremeNesting; ++depth) {
        if (values.size() != 1 || !isLinearListKind(values[0].kind())) break;
        values = values[0].listBlock()->items;
    }
    if (values.empty()) {
        result = LingoValue();
        return;
    }
    const LingoValue* best = &values[0];
    for (const LingoValue& value : values.subspan(1)) {
        if (sign * compareValues(value, *best) > 0) best = &value;
    }
    result = *best;
}

void builtinMax(LingoValue& result, std::span<const LingoValue> args) {
    findExtreme(result, args, 1);
}
void builtinMin(LingoValue& result, std::span<const LingoValue> args) {
    findExtreme(result, args, -1);
}

// In registration order.
constexpr NamedBuiltin kListBuiltins[] = {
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
    {"max", builtinMax},
    {"min", builtinMin},
    {"list", builtinList},
    {"sort", builtinSort},
};

}  // namespace

void registerListBuiltins() {
    registerBuiltinTable(kListBuiltins);
}

}  // namespace tovrank
