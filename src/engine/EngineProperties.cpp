#include "engine/EngineProperties.h"

#include "engine/EngineState.h"
#include "engine/MemberProperties.h"
#include "engine/Menus.h"
#include "engine/ObjectProperties.h"
#include "engine/SpriteProperties.h"
#include "engine/TheProperties.h"
#include "lingo/Runtime.h"

namespace tovrank {

namespace {

using GroupReader = LingoValue (*)(int32_t property, const LingoValue* operands, int count);
using GroupWriter = void (*)(int32_t property, const LingoValue* operands, int count, LingoValue value);

struct PropertyGroup {
    int32_t group;
    GroupReader read;
    GroupWriter write;  // nullptr: writes are ignored
};

constexpr PropertyGroup propertyGroups[] = {
    {0, getScriptOrLastChunkProperty, setScriptOrLastChunkProperty},
    {1, getChunkCountProperty, nullptr},
    {2, getMenuProperty, setMenuProperty},
    {3, getMenuItemProperty, setMenuItemProperty},
    {4, getSoundChannelProperty, setSoundChannelProperty},
    {6, getSpriteProperty, setSpriteProperty},
    {7, getSystemProperty, setSystemProperty},
    {8, getCastCountProperty, nullptr},
    // The member groups differ only in the operands the interpreter pops.
    {9, getMemberGroupProperty, setMemberGroupProperty},
    {10, getMemberGroupProperty, setMemberGroupProperty},
    {11, getMemberGroupProperty, setMemberGroupProperty},
    {13, getMemberGroupProperty, setMemberGroupProperty},
};

const PropertyGroup* findGroup(int32_t group) {
    for (const PropertyGroup& entry : propertyGroups)
        if (entry.group == group) return &entry;
    return nullptr;
}

}  // namespace

LingoValue getPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count) {
    const PropertyGroup* entry = findGroup(group);
    return entry ? entry->read(property, operands, count) : LingoValue();
}

void setPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count,
                     LingoValue value) {
    const PropertyGroup* entry = findGroup(group);
    if (entry && entry->write) entry->write(property, operands, count, std::move(value));
}

void markContextChanged() {
    currentContext().dirty = true;
    stage().stageContext.dirty = true;
}

void installEngineHooks() {
    EngineHooks& hooks = engineHooks();
    hooks.getTheProperty = getTheProperty;
    hooks.getPropertyById = getPropertyById;
    hooks.setPropertyById = setPropertyById;
    hooks.getMovieProperty = getMovieProperty;
    hooks.setMovieProperty = setMovieProperty;
    hooks.getObjectProperty = getObjectProperty;
    hooks.setObjectProperty = setObjectProperty;
    hooks.getFieldText = getFieldText;
    hooks.setFieldText = setFieldText;
    hooks.spriteIntersects = spriteIntersects;
    hooks.pushContext = pushContext;
    hooks.popContext = popContext;
    hooks.currentMovie = []() -> const Movie* { return currentContext().movie; };
}

}  // namespace tovrank
