// Finding handlers (in a script, in a child object and its ancestors, along the order of a call by
// name) and the child objects of parent scripts with their properties.
#pragma once

#include <cstdint>
#include <functional>

#include "lingo/Script.h"
#include "lingo/Value.h"

namespace tovrank {

struct Movie;

struct HandlerMatch {
    const HandlerRecord* handler = nullptr;
    ScriptRecord* script = nullptr;

    explicit operator bool() const { return handler != nullptr; }
};

// At most this many objects are visited along an `ancestor` chain (the object and 31 ancestors).
constexpr int maxAncestorChain = 32;

// The first handler of that name in the script, else the handler its event table binds to the event
// of that name; nullptr for a null script.
const HandlerRecord* findHandler(const ScriptRecord* script, int32_t name);
// The handler in the object's script or, failing that, along its ancestors.
HandlerMatch findInstanceHandler(InstanceBlock* instance, int32_t name);
// The first movie script (type 3) of the movie's cast libraries, in order, that has the handler.
HandlerMatch findMovieScriptHandler(const Movie* movie, int32_t name);

// The property's value slot on the object or along its ancestors; nullptr when none has it.
LingoValue* findInstanceProperty(InstanceBlock* instance, int32_t name);
// The property's value (not retained for the caller), or nullptr when no object of the chain has it.
const LingoValue* getInstanceProperty(InstanceBlock* instance, int32_t name);
// Replaces the property where the chain has it (returns true) or adds it to this object (false).
bool setInstanceProperty(InstanceBlock* instance, int32_t name, LingoValue value);

// Frees every child object. Only for a clean start (tests, the fuzzing harness) once no value outside
// the objects themselves refers to one: after the runtime's reset, with no value of the caller left.
void destroyAllInstances();

// Calls `visit` with each child object that a value still holds; stops when it returns true.
// Returns whether it was stopped.
bool anyLiveInstance(const std::function<bool(const InstanceBlock&)>& visit);

// A new child object of the script: its declared properties plus `ancestor`, all void; then its
// `birth` (or `new`) handler runs with the object as `me`. An instance returned by that handler is
// the result instead.
LingoValue newInstance(ScriptRecord* script, const LingoValue* arguments, int count);

// ---- old-style factories: `factory name` with `method` handlers, objects made by name(mNew, ...) ----

// The factory of that name among the movie's cast libraries, or nullptr.
ScriptRecord* findFactory(const Movie* movie, int32_t name);
// A message to a factory, `arguments[0]` being the method's symbol: mNew makes an object, runs the
// factory's mNew method with the object first and the other arguments after it, and answers the
// object. Other messages run the method of that name with a void object.
LingoValue callFactory(ScriptRecord* factory, const LingoValue* arguments, int count);
// True for an object made by a factory.
bool isFactoryObject(const InstanceBlock& instance);

// A message to an object, `arguments[0]` being the method's symbol: the object's handler of that
// name (run with the object in place of the symbol), else, for a factory's object, the methods
// every factory object has (mDispose, mGet, mName, mPerform, mPut, mRespondsTo). Void when neither
// has it, and for a factory object after mDispose.
LingoValue sendToObject(const LingoValue& object, LingoValue* arguments, int count);

// Calls a handler by name: the object or script of the first argument, the movie scripts of the
// current movie, the built-in functions, a factory of that name (the first argument its message),
// then an XObject held by a global of that name.
LingoValue callByName(int32_t name, const LingoValue* arguments, int count);

}  // namespace tovrank
