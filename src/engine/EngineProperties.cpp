/*
 * Answers the interpreter's property requests by sending each one to the code that owns the
 * subject. A numbered request carries a group number; the table turns it into a reader and a
 * writer, which receive the property number and the operands untouched. Properties asked for by
 * name skip the table and reach their functions through the engine hooks. Nothing is kept here
 * between calls: the functions work on the shared engine state and the current context.
 */
#include "engine/EngineProperties.h"

#include "engine/EngineState.h"
#include "engine/MemberProperties.h"
#include "engine/Menus.h"
#include "engine/ObjectProperties.h"
#include "engine/SpriteProperties.h"
#include "engine/TheProperties.h"
#include "lingo/PropertyIds.h"
#include "lingo/Runtime.h"

namespace tovrank {

namespace {

using GroupReader = LingoValue (*)(int32_t property, const LingoValue* operands, int count);
using GroupWriter = void (*)(int32_t property, const LingoValue* operands, int count, LingoValue value);

struct GroupAccess {
    PropertyGroup group;
    GroupReader read;
    GroupWriter write;  // nullptr: writes are ignored
};

// A group needs one row here to be reachable. The scan stops at the first match, so a second row
// for the same group would have no effect. The two count groups have no writer because their
// values are computed.
constexpr GroupAccess propertyGroups[] = {
    {PropertyGroup::Movie, getScriptOrLastChunkProperty, setScriptOrLastChunkProperty},
    {PropertyGroup::ChunkCount, getChunkCountProperty, nullptr},
    {PropertyGroup::Menu, getMenuProperty, setMenuProperty},
    {PropertyGroup::MenuItem, getMenuItemProperty, setMenuItemProperty},
    {PropertyGroup::SoundChannel, getSoundChannelProperty, setSoundChannelProperty},
    {PropertyGroup::Sprite, getSpriteProperty, setSpriteProperty},
    {PropertyGroup::System, getSystemProperty, setSystemProperty},
    {PropertyGroup::CastCount, getCastCountProperty, nullptr},
    // The member groups differ only in the operands the interpreter pops.
    {PropertyGroup::Cast, getMemberGroupProperty, setMemberGroupProperty},
    {PropertyGroup::Member, getMemberGroupProperty, setMemberGroupProperty},
    {PropertyGroup::Field, getMemberGroupProperty, setMemberGroupProperty},
    {PropertyGroup::DigitalVideo, getMemberGroupProperty, setMemberGroupProperty},
};

const GroupAccess* findGroup(int32_t group) {
    for (const GroupAccess& entry : propertyGroups)
        if (groupNumber(entry.group) == group) return &entry;
    return nullptr;
}

}  // namespace

// An unknown group number gives a void value and no script error.
LingoValue getPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count) {
    const GroupAccess* entry = findGroup(group);
    return entry ? entry->read(property, operands, count) : LingoValue();
}

void setPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count,
                     LingoValue value) {
    const GroupAccess* entry = findGroup(group);
    // With no row or no writer the value is simply dropped, so assigning to a count from a script
    // does nothing.
    if (entry && entry->write) entry->write(property, operands, count, std::move(value));
}

void markContextChanged() {
    currentContext().dirty = true;
    stage().stageContext.dirty = true;
}

// Must run before scripts use properties or tell; initEngine calls it ahead of registering the
// commands.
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
    // Reads the context at each call, so inside a tell it names the window's movie. The result is
    // null while the current context has no movie.
    hooks.currentMovie = []() -> const Movie* { return currentContext().movie; };
}

}  // namespace tovrank
