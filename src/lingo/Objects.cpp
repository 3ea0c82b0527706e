#include "lingo/Objects.h"

#include <vector>

#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Interpreter.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Runtime.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

KnownSymbol ancestorSymbol("ancestor");
KnownSymbol birthSymbol("birth");
KnownSymbol newSymbol("new");

// Child objects live until the program ends. They stay reachable from here, so leak checkers do not
// count them, and are never destroyed, so no value anywhere can outlive its block.
std::vector<InstanceBlock*>& everyInstance() {
    static auto* instances = new std::vector<InstanceBlock*>();
    return *instances;
}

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

bool isBirthOrNew(int32_t name) {
    return name == birthSymbol() || name == newSymbol();
}

}  // namespace

const HandlerRecord* findHandler(const ScriptRecord* script, int32_t name) {
    if (!script) return nullptr;
    for (const HandlerRecord& handler : script->handlers) {
        if (handler.name == name) return &handler;
    }
    for (const ScriptRecord::EventBinding& binding : script->eventHandlers) {
        if (binding.event == name) return &script->handlers[size_t(binding.handlerIndex)];
    }
    return nullptr;
}

HandlerMatch findInstanceHandler(InstanceBlock* instance, int32_t name) {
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
            if (!script || script->scriptType != ScriptRecord::movieScriptType) continue;
            if (const HandlerRecord* handler = findHandler(script.get(), name))
                return {handler, script.get()};
        }
    }
    return {};
}

bool anyLiveInstance(const std::function<bool(const InstanceBlock&)>& visit) {
    for (const InstanceBlock* instance : everyInstance())
        if (instance->refCount > 0 && visit(*instance)) return true;
    return false;
}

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
    if (LingoValue* slot = findInstanceProperty(instance, name)) {
        *slot = std::move(value);
        return true;
    }
    instance->propertyNames.push_back(name);
    instance->propertyValues.push_back(std::move(value));
    return false;
}

LingoValue newInstance(ScriptRecord* script, const LingoValue* arguments, int count) {
    InstanceBlock* block = allocateInstance();
    block->script = script;
    const int32_t ancestor = ancestorSymbol();
    if (script) block->propertyNames = script->properties;
    if (ownPropertyIndex(*block, ancestor) < 0) block->propertyNames.push_back(ancestor);
    block->propertyValues.resize(block->propertyNames.size());
    LingoValue instance = LingoValue::instance(block);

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

LingoValue callByName(int32_t name, const LingoValue* arguments, int count) {
    const LingoValue& first = argumentAt(arguments, count, 0);
    if (InstanceBlock* instance = first.instanceBlock()) {
        if (HandlerMatch match = findInstanceHandler(instance, name))
            return callHandler(match.script, match.handler, arguments, count);
    }
    if (ScriptRecord* script = first.scriptRecord()) {
        if (isBirthOrNew(name)) return newInstance(script, arguments + 1, count - 1);
        if (const HandlerRecord* handler = findHandler(script, name))
            return callHandler(script, handler, arguments, count);
    }
    if (HandlerMatch match = findMovieScriptHandler(engineHooks().currentMovie(), name))
        return callHandler(match.script, match.handler, arguments, count);
    if (NativeFunction function = findBuiltin(name)) {
        LingoValue result;
        function(result, arguments, count);
        return result;
    }
    if (const LingoValue* global = findGlobal(name); global && global->kind() == ValueKind::XObject) {
        // Keep the object alive even if the method rewrites the global.
        LingoValue object = *global;
        return engineHooks().callXObjectMethod(object, arguments, count);
    }
    LingoRuntime& rt = lingoRuntime();
    if (name >= 0 && name < LingoRuntime::reportableSymbols && !rt.reportedMissingHandlers[size_t(name)]) {
        rt.reportedMissingHandlers[size_t(name)] = true;
        lingoLog("handler niet gevonden: %s", std::string(symbolName(name)).c_str());
    }
    return LingoValue();
}

}  // namespace tovrank
