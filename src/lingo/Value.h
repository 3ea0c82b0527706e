// Lingo values: a small tagged record passed by value everywhere Lingo data goes. Strings and lists
// live in reference-counted blocks; a LingoValue owns one reference to its block (copying retains,
// destruction releases). Instance and XObject blocks are counted but never freed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

struct ScriptRecord;     // a compiled script (script chunks)
struct XObjectInstance;  // an emulated external code object
struct MovieWindow;      // a movie window of the engine

enum class ValueKind : uint8_t {
    Void = 0,
    Integer = 1,
    Float = 2,
    String = 3,
    Symbol = 4,
    List = 5,
    PropList = 6,
    Point = 7,
    Rect = 8,
    Instance = 9,
    Script = 10,
    Member = 11,
    XObject = 12,
    VarRef = 13,
    CastLib = 14,
    Window = 15,
    Picture = 16,
    ArgList = 200,  // call arguments on the interpreter's stack only
};

class LingoValue;

// The interpreter's inner loop copies, moves and overwrites values on every step; in a function that
// large the compiler would otherwise call these few instructions out of line.
#if defined(__GNUC__)
#define TOVRANK_VALUE_INLINE [[gnu::always_inline]] inline
#else
#define TOVRANK_VALUE_INLINE inline
#endif

struct StringBlock {
    int32_t refCount = 1;
    std::string bytes;  // single-byte character set, no terminator needed
};

// Linear lists, property lists (key, value, key, value ... stored flat), points (h, v), rects
// (left, top, right, bottom) and argument lists.
struct ListBlock {
    int32_t refCount = 1;
    std::vector<LingoValue> items;
    bool noResult = false;  // argument lists of calls whose result is dropped
};

// A child object of a parent script.
struct InstanceBlock {
    int32_t refCount = 1;
    ScriptRecord* script = nullptr;
    std::vector<int32_t> propertyNames;  // symbols
    std::vector<LingoValue> propertyValues;
    // An old-style factory object's numbered slots (mPut/mGet), position 1 at index 0.
    std::vector<LingoValue> storage;
    bool disposed = false;  // an old-style factory object after mDispose
};

class LingoValue {
  public:
    LingoValue() = default;  // void
    TOVRANK_VALUE_INLINE LingoValue(const LingoValue& other) : kind_(other.kind_), payload_(other.payload_) {
        if (holdsBlock()) retain();
    }
    TOVRANK_VALUE_INLINE LingoValue(LingoValue&& other) noexcept
        : kind_(other.kind_), payload_(other.payload_) {
        other.kind_ = ValueKind::Void;
        other.payload_.pointer = nullptr;  // the whole word: a later 8-byte read must not stall
    }
    // Inline: the interpreter copies and overwrites values on every step, mostly integers.
    TOVRANK_VALUE_INLINE LingoValue& operator=(const LingoValue& other) {
        if (this != &other) {
            if (holdsBlock()) {
                LingoValue copy(other);
                *this = std::move(copy);
            } else {
                kind_ = other.kind_;
                payload_ = other.payload_;
                if (holdsBlock()) retain();
            }
        }
        return *this;
    }
    TOVRANK_VALUE_INLINE LingoValue& operator=(LingoValue&& other) noexcept {
        if (this != &other) {
            if (holdsBlock()) release();
            kind_ = other.kind_;
            payload_ = other.payload_;
            other.kind_ = ValueKind::Void;
            other.payload_.pointer = nullptr;
        }
        return *this;
    }
    TOVRANK_VALUE_INLINE ~LingoValue() {
        if (holdsBlock()) release();
    }
    // Becomes the integer, releasing the block held before: no temporary value made and destroyed.
    TOVRANK_VALUE_INLINE void setInteger(int32_t value) {
        if (holdsBlock()) release();
        kind_ = ValueKind::Integer;
        payload_.pointer = nullptr;  // the whole word, as the move does
        payload_.integer = value;
    }

    // ---- construction ----
    static LingoValue integer(int32_t value) {
        LingoValue made;
        made.kind_ = ValueKind::Integer;
        made.payload_.integer = value;
        return made;
    }
    static LingoValue fromFloat(double value);
    static LingoValue string(std::string_view bytes);
    static LingoValue symbol(int32_t symbolNumber);
    static LingoValue varRef(int32_t symbolNumber);
    // castLib << 16 | member, the member number truncated to 16 bits.
    static LingoValue memberRef(int32_t castLib, int32_t member);
    static LingoValue castLib(int32_t number);
    // A new empty list block of kind List, PropList, Point, Rect or ArgList.
    static LingoValue newList(ValueKind kind, size_t capacity = 4);
    static LingoValue point(int32_t h, int32_t v);
    static LingoValue rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    static LingoValue script(ScriptRecord* script);
    // Shares an existing instance block (adds one reference).
    static LingoValue instance(InstanceBlock* block);
    static LingoValue xobject(XObjectInstance* object);
    static LingoValue window(MovieWindow* window);
    // The stage as a window value (`the stage`): kind Window without a window.
    static LingoValue stageWindow();

    // ---- inspection ----
    ValueKind kind() const { return kind_; }
    bool isVoid() const { return kind_ == ValueKind::Void; }
    bool isNumber() const { return kind_ == ValueKind::Integer || kind_ == ValueKind::Float; }
    // Lists, property lists, points, rects and argument lists.
    bool isListKind() const;
    // The raw 32-bit payload of integer, symbol, varRef, member and castLib values.
    int32_t rawInteger() const { return payload_.integer; }
    double rawFloat() const { return payload_.real; }
    // String bytes; empty for other kinds.
    std::string_view stringBytes() const;
    ListBlock* listBlock() const { return isListKind() ? payload_.list : nullptr; }
    InstanceBlock* instanceBlock() const {
        return kind_ == ValueKind::Instance ? payload_.instance : nullptr;
    }
    ScriptRecord* scriptRecord() const { return kind_ == ValueKind::Script ? payload_.script : nullptr; }
    XObjectInstance* xobjectInstance() const {
        return kind_ == ValueKind::XObject ? payload_.xobject : nullptr;
    }
    MovieWindow* movieWindow() const { return kind_ == ValueKind::Window ? payload_.window : nullptr; }
    // Blocks compare by identity (same list, same instance).
    const void* blockIdentity() const { return payload_.pointer; }
    int32_t referenceCount() const;  // for tests

    // ---- lists ----
    // Appends to this value's list block (shared by every value holding it).
    void append(LingoValue item);
    size_t listSize() const;
    // Item i (0-based) or void when out of range.
    const LingoValue& item(size_t index) const;

  private:
    // The kinds whose references retain and release count (strings, lists, instances, XObjects);
    // other kinds are plain data. Checked inline: values are copied and destroyed on every step of
    // the interpreter.
    bool holdsBlock() const {
        // Void, integer and float first: one comparison for the kinds met most.
        constexpr uint32_t counted = 1u << uint8_t(ValueKind::String) | 1u << uint8_t(ValueKind::List) |
                                     1u << uint8_t(ValueKind::PropList) | 1u << uint8_t(ValueKind::Point) |
                                     1u << uint8_t(ValueKind::Rect) | 1u << uint8_t(ValueKind::Instance) |
                                     1u << uint8_t(ValueKind::XObject);
        const auto kind = uint8_t(kind_);
        if (kind <= uint8_t(ValueKind::Float)) return false;
        return kind < 32 ? (counted >> kind & 1u) != 0 : kind_ == ValueKind::ArgList;
    }
    void retain();
    void release();
    static void freeListBlock(ListBlock* block);

    union Payload;
    static LingoValue tagged(ValueKind kind, Payload payload);
    static LingoValue taggedInteger(ValueKind kind, int32_t value);

    ValueKind kind_ = ValueKind::Void;
    union Payload {
        int32_t integer;
        double real;
        StringBlock* string;
        ListBlock* list;
        InstanceBlock* instance;
        ScriptRecord* script;
        XObjectInstance* xobject;
        MovieWindow* window;
        const void* pointer;
    } payload_{.pointer = nullptr};
};

// Values are copied freely: one tag word and one payload word.
static_assert(sizeof(LingoValue) == 16);

const LingoValue& voidValue();

// Kinds that the list built-ins treat as lists: linear lists, points and rects.
inline bool isLinearListKind(ValueKind kind) {
    return kind == ValueKind::List || kind == ValueKind::Point || kind == ValueKind::Rect;
}
// Linear lists, property lists, points and rects (argument lists excluded).
inline bool isLingoListKind(ValueKind kind) {
    return isLinearListKind(kind) || kind == ValueKind::PropList;
}

}  // namespace tovrank
