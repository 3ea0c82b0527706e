/*
 * Keeps the child objects and finds the handler that a call or message should run. An object is a
 * script plus two parallel vectors of property names and values; its `ancestor` property links it
 * to the next object, and both handler and property lookups walk that chain. newInstance and
 * callFactory make objects through allocateInstance, which records each block in one shared list
 * used later to visit or destroy them. Calls by name enter at callByName, messages to an object at
 * sendToObject, and script handlers that are found run through callHandler.
 */
#include "lingo/Objects.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Interpreter.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

KnownSymbol ancestorSymbol("ancestor");
KnownSymbol birthSymbol("birth");
KnownSymbol newSymbol("new");
KnownSymbol meSymbol("me");
KnownSymbol mNewSymbol("mNew");

// Positions of a factory object's mPut/mGet slots run from 1 to this.
constexpr int32_t maxFactoryStorage = 1 << 16;

// Child objects live until the program ends. They stay reachable from here, so leak checkers do not
// count them, and are never destroyed, so no value anywhere can outlive its block.
std::vector<InstanceBlock*>& everyInstance() {
    static auto* instances = new std::vector<InstanceBlock*>();
    return *instances;
}

// The block starts without a reference, so the caller has to wrap it in a LingoValue before any
// code runs that could take and drop one.
InstanceBlock* allocateInstance() {
    std::vector<InstanceBlock*>& instances = everyInstance();
    instances.push_back(new InstanceBlock{});
    instances.back()->refCount = 0;  // the first LingoValue takes the first reference
    return instances.back();
}

// Index of the property on this very object, or -1.
int ownPropertyIndex(const InstanceBlock& instance, int32_t name) {
    for (size_t i = 0; i < instance.propertyNames.size(); ++i) {
        if (instance.propertyNames[i] == name) return int(i);
    }
    return -1;
}

// The object its `ancestor` property points to, or nullptr where the chain ends.
InstanceBlock* ancestorOf(const InstanceBlock& instance) {
    int index = ownPropertyIndex(instance, ancestorSymbol());
    return index < 0 ? nullptr : instance.propertyValues[size_t(index)].instanceBlock();
}

// Drops every value the object holds (properties and slots); they are released after the object is
// already empty, so a value that leads back to it finds it consistent.
void releaseHeldValues(InstanceBlock& instance) {
    // Moving the vectors into locals postpones the release to the end of this function, after the
    // clears below. Names are cleared along with the values, because the two vectors must keep the
    // same length.
    std::vector<LingoValue> properties = std::move(instance.propertyValues);
    std::vector<LingoValue> storage = std::move(instance.storage);
    instance.propertyNames.clear();
    instance.propertyValues.clear();
    instance.storage.clear();
}

bool isBirthOrNew(int32_t name) {
    return name == birthSymbol() || name == newSymbol();
}

// ---- the methods every factory object has ----

using FactoryMethod = LingoValue (*)(InstanceBlock& object, std::span<const LingoValue> arguments);

// The slot of a storage position, grown on demand; nullptr outside 1 … maxFactoryStorage.
LingoValue* storageSlot(InstanceBlock& object, const LingoValue& position, bool grow) {
    if (position.kind() != ValueKind::Integer) return nullptr;
    const int32_t index = position.rawInteger();
    if (index < 1 || index > maxFactoryStorage) {
        lingoLog("mPut/mGet: positie %d buiten bereik", index);
        return nullptr;
    }
    // Positions count from 1: a put at position 5 in an object with 2 slots grows it to 5, and the
    // value lands at index 4. The pointer returned holds only until the storage grows again.
    if (size_t(index) > object.storage.size()) {
        if (!grow) return nullptr;
        object.storage.resize(size_t(index));
    }
    return &object.storage[size_t(index) - 1];
}

// Slot 0 of the arguments holds the message's own symbol, so the position is argument 1 and the
// value argument 2.
LingoValue factoryPut(InstanceBlock& object, std::span<const LingoValue> arguments) {
    if (LingoValue* slot = storageSlot(object, argumentAt(arguments, 1), true))
        *slot = argumentAt(arguments, 2);
    return LingoValue();
}

// A position never put reads as void.
LingoValue factoryGet(InstanceBlock& object, std::span<const LingoValue> arguments) {
    const LingoValue* slot = storageSlot(object, argumentAt(arguments, 1), false);
    return slot ? *slot : LingoValue();
}

LingoValue factoryName(InstanceBlock& object, std::span<const LingoValue>) {
    return LingoValue::string(std::string(symbolName(object.script ? object.script->factoryName : -1)));
}

// The object's properties and slots are released; it answers nothing from then on.
LingoValue factoryDispose(InstanceBlock& object, std::span<const LingoValue>) {
    // sendToObject tests this flag before it looks for a handler, so the methods of the factory's
    // own script stop answering too.
    object.disposed = true;
    releaseHeldValues(object);
    return LingoValue();
}

bool respondsTo(const InstanceBlock& object, int32_t method);

LingoValue factoryRespondsTo(InstanceBlock& object, std::span<const LingoValue> arguments) {
    const LingoValue& method = argumentAt(arguments, 1);
    return LingoValue::integer(method.kind() == ValueKind::Symbol && respondsTo(object, method.rawInteger()));
}

LingoValue factoryPerform(InstanceBlock& object, std::span<const LingoValue> arguments) {
    if (arguments.size() < 2) return LingoValue();
    // Leaves off the mPerform symbol so that the wanted method's symbol comes first: #mPerform,
    // #mPut, 3, "a" is sent on as #mPut, 3, "a". A copy is needed because sendToObject writes to
    // slot 0 of its array.
    std::vector<LingoValue> message(arguments.begin() + 1, arguments.end());
    return sendToObject(LingoValue::instance(&object), message.data(), int(message.size()));
}

struct NamedFactoryMethod {
    KnownSymbol name;
    FactoryMethod method;
};

std::array<NamedFactoryMethod, 6>& factoryMethods() {
    static std::array<NamedFactoryMethod, 6> methods = {{
        {KnownSymbol("mDispose"), factoryDispose},
        {KnownSymbol("mGet"), factoryGet},
        {KnownSymbol("mName"), factoryName},
        {KnownSymbol("mPerform"), factoryPerform},
        {KnownSymbol("mPut"), factoryPut},
        {KnownSymbol("mRespondsTo"), factoryRespondsTo},
    }};
    return methods;
}

FactoryMethod findFactoryMethod(int32_t name) {
    for (NamedFactoryMethod& entry : factoryMethods())
        if (entry.name() == name) return entry.method;
    return nullptr;
}

// Looks at the object's own script and the predefined methods; the ancestor chain is not walked.
bool respondsTo(const InstanceBlock& object, int32_t method) {
    return findHandler(object.script, method) || findFactoryMethod(method);
}

// A new factory object: the factory's instance variables, all void. The compiler lists the
// unnamed object argument and `me` among them; those are not variables.
InstanceBlock* newFactoryObject(ScriptRecord* factory) {
    InstanceBlock* block = allocateInstance();
    block->script = factory;
    for (int32_t name : factory->properties) {
        if (name == unknownNameSymbol() || name == meSymbol()) continue;
        // A repeated name is skipped, since ownPropertyIndex stops at the first match and a second
        // slot would never be reached.
        if (ownPropertyIndex(*block, name) < 0) block->propertyNames.push_back(name);
    }
    // Gives every name its void value at the same index, which the property lookups depend on.
    block->propertyValues.resize(block->propertyNames.size());
    return block;
}

}  // namespace

const HandlerRecord* findHandler(const ScriptRecord* script, int32_t name) {
    if (!script) return nullptr;
    for (const HandlerRecord& handler : script->handlers) {
        if (handler.name == name) return &handler;
    }
    // Tried only after all handler names, so a handler actually named like the event wins over a
    // binding. handlerIndex has to be a valid index into this same script's handlers.
    for (const ScriptRecord::EventBinding& binding : script->eventHandlers) {
        if (binding.event == name) return &script->handlers[size_t(binding.handlerIndex)];
    }
    return nullptr;
}

HandlerMatch findInstanceHandler(InstanceBlock* instance, int32_t name) {
    // The visit count also ends a chain that loops, such as two objects that are each other's
    // ancestor.
    for (int visited = 0; instance && visited < maxAncestorChain; ++visited) {
        if (const HandlerRecord* handler = findHandler(instance->script, name))
            return {handler, instance->script};
        instance = ancestorOf(*instance);
    }
    return {};
}

HandlerMatch findMovieScriptHandler(const Movie* movie, int32_t name) {
    if (!movie) return {};
    for (const std::unique_ptr<CastLib>& castLib : movie->castLibs) {
        if (!castLib) continue;
        for (const std::shared_ptr<ScriptRecord>& script : castLib->scripts) {
            // Handlers of other script types stay out of reach of a plain call by name; they need
            // their object or script as the first argument.
            if (!script || script->scriptType != ScriptRecord::movieScriptType) continue;
            if (const HandlerRecord* handler = findHandler(script.get(), name))
                return {handler, script.get()};
        }
    }
    return {};
}

// The list also holds objects whose count has dropped to zero, hence the test. `visit` must not
// create an object: that appends to the list being walked and may move its storage.
bool anyLiveInstance(const std::function<bool(const InstanceBlock&)>& visit) {
    for (const InstanceBlock* instance : everyInstance())
        if (instance->refCount > 0 && visit(*instance)) return true;
    return false;
}

void destroyAllInstances() {
    // Two passes are needed for objects that refer to each other: both are emptied before either
    // is deleted.
    std::vector<InstanceBlock*>& instances = everyInstance();
    // Values held by objects go first, so that no object is freed while another still refers to it.
    for (InstanceBlock* instance : instances)
        releaseHeldValues(*instance);
    for (InstanceBlock* instance : instances)
        delete instance;
    instances.clear();
}

// The nearest object wins, so a child's property hides an ancestor's of the same name. The pointer
// is good only until a property is added to the object that owns the slot, since its vector may
// then move.
LingoValue* findInstanceProperty(InstanceBlock* instance, int32_t name) {
    for (int visited = 0; instance && visited < maxAncestorChain; ++visited) {
        int index = ownPropertyIndex(*instance, name);
        if (index >= 0) return &instance->propertyValues[size_t(index)];
        instance = ancestorOf(*instance);
    }
    return nullptr;
}

const LingoValue* getInstanceProperty(InstanceBlock* instance, int32_t name) {
    return findInstanceProperty(instance, name);
}

bool setInstanceProperty(InstanceBlock* instance, int32_t name, LingoValue value) {
    if (!instance) return false;
    // When the slot belongs to an ancestor, the change is seen by every object that shares that
    // ancestor.
    if (LingoValue* slot = findInstanceProperty(instance, name)) {
        *slot = std::move(value);
        return true;
    }
    // The new property goes on the object itself, never on an ancestor, and both vectors grow
    // together.
    instance->propertyNames.push_back(name);
    instance->propertyValues.push_back(std::move(value));
    return false;
}

LingoValue newInstance(ScriptRecord* script, const LingoValue* arguments, int count) {
    InstanceBlock* block = allocateInstance();
    block->script = script;
    const int32_t ancestor = ancestorSymbol();
    if (script) block->propertyNames = script->properties;
    // The slot exists from the start, added only if the script does not declare it, so setting
    // `ancestor` later always finds this object's own slot.
    if (ownPropertyIndex(*block, ancestor) < 0) block->propertyNames.push_back(ancestor);
    block->propertyValues.resize(block->propertyNames.size());
    // Takes the first reference before the handler runs, so the object survives whatever the
    // handler drops.
    LingoValue instance = LingoValue::instance(block);

    // `birth` takes precedence over `new`. With neither, the arguments are ignored and the object
    // is returned with its properties void.
    const HandlerRecord* birth = findHandler(script, birthSymbol());
    if (!birth) birth = findHandler(script, newSymbol());
    if (!birth) return instance;

    std::vector<LingoValue> callArguments;
    callArguments.reserve(size_t(count) + 1);
    callArguments.push_back(instance);
    for (int i = 0; i < count; ++i)
        callArguments.push_back(arguments[i]);
    LingoValue result = callHandler(script, birth, callArguments.data(), int(callArguments.size()));
    return result.kind() == ValueKind::Instance ? result : instance;
}

ScriptRecord* findFactory(const Movie* movie, int32_t name) {
    // Scripts that are no factory carry a negative factoryName, so a negative name must not be
    // compared: it could match one of them.
    if (!movie || name < 0) return nullptr;
    for (const std::unique_ptr<CastLib>& castLib : movie->castLibs) {
        if (!castLib) continue;
        for (const std::shared_ptr<ScriptRecord>& script : castLib->scripts)
            if (script && script->factoryName == name) return script.get();
    }
    return nullptr;
}

bool isFactoryObject(const InstanceBlock& instance) {
    return instance.script && instance.script->factoryName >= 0;
}

LingoValue callFactory(ScriptRecord* factory, const LingoValue* arguments, int count) {
    const LingoValue& message = argumentAt({arguments, size_t(count)}, 0);
    if (!factory || message.kind() != ValueKind::Symbol) return LingoValue();
    const int32_t method = message.rawInteger();
    // The message was a symbol, so count is at least 1 and slot 0 exists. The copy leaves the
    // caller's arguments untouched when the object replaces the symbol.
    std::vector<LingoValue> callArguments(arguments, arguments + count);
    LingoValue object;
    if (method == mNewSymbol()) object = LingoValue::instance(newFactoryObject(factory));
    callArguments[0] = object;
    const HandlerRecord* handler = findHandler(factory, method);
    LingoValue result;
    // A factory without an mNew method still makes its object; any other message without a method
    // answers void.
    if (handler) result = callHandler(factory, handler, callArguments.data(), int(callArguments.size()));
    if (method != mNewSymbol()) return result;
    return result.kind() == ValueKind::Instance ? result : object;
}

LingoValue sendToObject(const LingoValue& object, LingoValue* arguments, int count) {
    InstanceBlock* instance = object.instanceBlock();
    if (!instance || count < 1 || arguments[0].kind() != ValueKind::Symbol || instance->disposed)
        return LingoValue();
    const int32_t method = arguments[0].rawInteger();
    // The script's and ancestors' handlers come before the predefined methods, so a factory can
    // replace mPut with its own.
    if (HandlerMatch match = findInstanceHandler(instance, method)) {
        // A handler expects its object first, so the symbol is swapped out for the call and put
        // back afterwards for the caller. An ancestor's handler still gets the object that was
        // addressed, not the ancestor.
        LingoValue symbol = std::exchange(arguments[0], object);
        LingoValue result = callHandler(match.script, match.handler, arguments, count);
        arguments[0] = std::move(symbol);
        return result;
    }
    if (!isFactoryObject(*instance)) return LingoValue();
    if (FactoryMethod predefined = findFactoryMethod(method)) {
        // Keeps the object alive while a method may drop the last variable that holds it.
        const LingoValue held = object;  // NOLINT(performance-unnecessary-copy-initialization)
        return predefined(*instance, {arguments, size_t(count)});
    }
    return LingoValue();
}

LingoValue callByName(int32_t name, const LingoValue* arguments, int count) {
    const LingoValue& first = argumentAt({arguments, size_t(count)}, 0);
    // An object without such a handler does not end the search; the steps below still get the
    // call, with the object as first argument.
    if (InstanceBlock* instance = first.instanceBlock()) {
        if (HandlerMatch match = findInstanceHandler(instance, name))
            return callHandler(match.script, match.handler, arguments, count);
    }
    if (ScriptRecord* script = first.scriptRecord()) {
        // The script itself is left off the arguments: new(script, 3, 4) passes 3 and 4 to
        // newInstance.
        if (isBirthOrNew(name)) return newInstance(script, arguments + 1, count - 1);
        if (const HandlerRecord* handler = findHandler(script, name))
            return callHandler(script, handler, arguments, count);
    }
    // Comes before the built-ins, so a movie script can replace a built-in function of the same
    // name.
    if (HandlerMatch match = findMovieScriptHandler(engineHooks().currentMovie(), name))
        return callHandler(match.script, match.handler, arguments, count);
    if (NativeFunction function = findBuiltin(name)) {
        LingoValue result;
        function(result, {arguments, size_t(count)});
        return result;
    }
    // Without a symbol as first argument there is no message to send, and the search goes on to
    // the globals.
    if (ScriptRecord* factory = findFactory(engineHooks().currentMovie(), name);
        factory && first.kind() == ValueKind::Symbol)
        return callFactory(factory, arguments, count);
    if (const LingoValue* global = findGlobal(name); global && global->kind() == ValueKind::XObject) {
        // Keep the object alive even if the method rewrites the global.
        LingoValue object = *global;
        return engineHooks().callXObjectMethod(object, arguments, count);
    }
    LingoRuntime& rt = lingoRuntime();
    // Each missing name is logged once, to keep a call repeated in a loop from flooding the log.
    // Symbols at or above reportableSymbols have no flag and are not logged.
    if (name >= 0 && name < LingoRuntime::reportableSymbols && !rt.reportedMissingHandlers[size_t(name)]) {
        rt.reportedMissingHandlers[size_t(name)] = true;
        lingoLog("handler niet gevonden: %s", std::string(symbolName(name)).c_str());
    }
    return LingoValue();
}

}  // namespace tovrank
