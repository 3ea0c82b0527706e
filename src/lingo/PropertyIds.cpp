/*
 * Turns the group and property numbers of `the` expressions into names by searching two constant
 * tables in order. The returned views point at string literals, so they stay valid for the whole
 * run.
 */
#include "lingo/PropertyIds.h"

#include <array>
#include <utility>

namespace tovrank {

namespace {

// Group numbers have gaps, so an entry's position is not its number: 5 and 12 match nothing and
// give an empty name.
constexpr std::array<std::pair<PropertyGroup, std::string_view>, 12> groupNames = {{
    {PropertyGroup::Movie, "movie"},
    {PropertyGroup::ChunkCount, "chunk count"},
    {PropertyGroup::Menu, "menu"},
    {PropertyGroup::MenuItem, "menu item"},
    {PropertyGroup::SoundChannel, "sound"},
    {PropertyGroup::Sprite, "sprite"},
    {PropertyGroup::System, "system"},
    {PropertyGroup::CastCount, "cast count"},
    {PropertyGroup::Cast, "cast"},
    {PropertyGroup::Member, "member"},
    {PropertyGroup::Field, "field"},
    {PropertyGroup::DigitalVideo, "digital video"},
}};

// Built from the list that also defines SystemProperty, so one new X line extends both.
constexpr std::pair<int32_t, std::string_view> systemNames[] = {
#define TOVRANK_SYSTEM_PROPERTY_NAME(number, name, text) {number, text},
    TOVRANK_SYSTEM_PROPERTIES(TOVRANK_SYSTEM_PROPERTY_NAME)
#undef TOVRANK_SYSTEM_PROPERTY_NAME
};

}  // namespace

std::string_view propertyGroupName(int32_t group) {
    for (const auto& [number, name] : groupNames)
        if (groupNumber(number) == group) return name;
    return {};
}

std::string_view systemPropertyName(int32_t number) {
    for (const auto& [known, name] : systemNames)
        if (known == number) return name;
    return {};
}

}  // namespace tovrank
