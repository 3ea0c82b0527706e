/*
 * Builds LingoValue records and manages the shared blocks behind strings, lists and instances. The
 * string and list factories allocate a block whose count starts at 1, and that one reference
 * belongs to the value returned; the header's copy operations go through retain, its overwriting
 * and destruction through release. When a list's count reaches zero, release hands it to
 * freeListBlock, which frees nested lists in a loop. Counts are plain integers without locking, so
 * values that share a block must stay on one thread. The accessors at the end answer a value of
 * the wrong kind with empty text, size 0 or void.
 */
#include "lingo/Value.h"

#include "lingo/Script.h"

#include <utility>

namespace tovrank {

// A single static instance, so item() can return a reference that stays valid however the list
// changes.
const LingoValue& voidValue() {
    static const LingoValue value;
    return value;
}

bool LingoValue::isListKind() const {
    switch (kind_) {
        case ValueKind::List:
        case ValueKind::PropList:
        case ValueKind::Point:
        case ValueKind::Rect:
        case ValueKind::ArgList:
            return true;
        default:
            return false;
    }
}

void LingoValue::retain() {
    switch (kind_) {
        case ValueKind::String:
            ++payload_.string->refCount;
            break;
        case ValueKind::Instance:
            ++payload_.instance->refCount;
            break;
        default:
            if (isListKind()) ++payload_.list->refCount;
    }
}

// Precondition: holdsBlock() is true, as the inline callers check, so the payload pointer is set.
void LingoValue::release() {
    switch (kind_) {
        case ValueKind::String:
            if (--payload_.string->refCount == 0) delete payload_.string;
            break;
        case ValueKind::Instance:
            // Child objects live until the program ends.
            if (payload_.instance->refCount > 0) --payload_.instance->refCount;
            break;
        default:
            if (isListKind() && --payload_.list->refCount == 0) freeListBlock(payload_.list);
    }
    // Left void so that a later destructor or assignment does not drop the same reference again.
    kind_ = ValueKind::Void;
    payload_.pointer = nullptr;
}

// Lists can nest a million deep (l = [l] in a loop), too deep for one native frame per level: the
// lists that lose their last reference wait on a work list instead. Nothing is allocated unless an
// item is such a list.
void LingoValue::freeListBlock(ListBlock* block) {
    std::vector<ListBlock*> unreferenced;
    while (true) {
        for (LingoValue& item : block->items) {
            if (!item.isListKind()) continue;
            ListBlock* child = item.payload_.list;
            // Emptying the slot first keeps `delete block` from releasing the child a second time
            // and recursing into it.
            item.kind_ = ValueKind::Void;
            item.payload_.pointer = nullptr;
            if (--child->refCount == 0) unreferenced.push_back(child);
        }
        delete block;  // what it still holds are strings and plain values
        if (unreferenced.empty()) return;
        block = unreferenced.back();
        unreferenced.pop_back();
    }
}

int32_t LingoValue::referenceCount() const {
    if (kind_ == ValueKind::String) return payload_.string->refCount;
    if (kind_ == ValueKind::Instance) return payload_.instance->refCount;
    if (isListKind()) return payload_.list->refCount;
    return 0;
}

// Stores the payload as given and counts nothing: the caller hands over a reference or must retain
// afterwards.
LingoValue LingoValue::tagged(ValueKind kind, Payload payload) {
    LingoValue v;
    v.kind_ = kind;
    v.payload_ = payload;
    return v;
}

LingoValue LingoValue::taggedInteger(ValueKind kind, int32_t value) {
    Payload payload{.pointer = nullptr};  // the upper half of the word stays zero
    payload.integer = value;
    return tagged(kind, payload);
}

LingoValue LingoValue::fromFloat(double value) {
    return tagged(ValueKind::Float, {.real = value});
}

LingoValue LingoValue::string(std::string_view bytes) {
    return tagged(ValueKind::String, {.string = new StringBlock{1, std::string(bytes)}});
}

LingoValue LingoValue::symbol(int32_t symbolNumber) {
    return taggedInteger(ValueKind::Symbol, symbolNumber);
}

LingoValue LingoValue::varRef(int32_t symbolNumber) {
    return taggedInteger(ValueKind::VarRef, symbolNumber);
}

// Cast library 2, member 5 gives 0x00020005. The shift is done unsigned so that large library
// numbers cannot overflow a signed integer.
LingoValue LingoValue::memberRef(int32_t castLib, int32_t member) {
    return taggedInteger(ValueKind::Member, int32_t((uint32_t(castLib) << 16) | (uint32_t(member) & 0xFFFF)));
}

LingoValue LingoValue::castLib(int32_t number) {
    return taggedInteger(ValueKind::CastLib, number);
}

// The capacity is only reserved, with room for at least 4 items; the list starts with size 0.
LingoValue LingoValue::newList(ValueKind kind, size_t capacity) {
    LingoValue v = tagged(kind, {.pointer = nullptr});
    if (!v.isListKind()) return LingoValue();
    v.payload_.list = new ListBlock{};
    v.payload_.list->items.reserve(capacity < 5 ? 4 : capacity);
    return v;
}

LingoValue LingoValue::point(int32_t h, int32_t v) {
    LingoValue value = newList(ValueKind::Point, 2);
    value.append(integer(h));
    value.append(integer(v));
    return value;
}

LingoValue LingoValue::rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    LingoValue value = newList(ValueKind::Rect, 4);
    for (int32_t n : {left, top, right, bottom})
        value.append(integer(n));
    return value;
}

// Object values of a null pointer are void.
LingoValue LingoValue::script(ScriptRecord* script) {
    if (!script) return LingoValue();
    script->heldByValue = true;
    return tagged(ValueKind::Script, {.script = script});
}

// The caller keeps its own reference, so the new value needs one more; tagged alone would not
// count it.
LingoValue LingoValue::instance(InstanceBlock* block) {
    if (!block) return LingoValue();
    LingoValue v = tagged(ValueKind::Instance, {.instance = block});
    v.retain();
    return v;
}

LingoValue LingoValue::xobject(XObjectInstance* object) {
    return object ? tagged(ValueKind::XObject, {.xobject = object}) : LingoValue();
}

LingoValue LingoValue::window(MovieWindow* window) {
    return window ? tagged(ValueKind::Window, {.window = window}) : LingoValue();
}

// movieWindow() returns null both for the stage and for values of other kinds, so test kind()
// first to recognise the stage.
LingoValue LingoValue::stageWindow() {
    return tagged(ValueKind::Window, {.window = nullptr});
}

// The view points into the block and is valid only while some value still holds that string.
std::string_view LingoValue::stringBytes() const {
    return kind_ == ValueKind::String ? std::string_view(payload_.string->bytes) : std::string_view();
}

// Taking the item by value matters when it comes from this same list: the copy is made before
// push_back can move the storage.
void LingoValue::append(LingoValue item) {
    if (ListBlock* block = listBlock()) block->items.push_back(std::move(item));
}

size_t LingoValue::listSize() const {
    const ListBlock* block = listBlock();
    return block ? block->items.size() : 0;
}

// The reference into the list becomes invalid when an append reallocates the items.
const LingoValue& LingoValue::item(size_t index) const {
    const ListBlock* block = listBlock();
    return block && index < block->items.size() ? block->items[index] : voidValue();
}

}  // namespace tovrank
