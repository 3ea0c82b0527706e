// Menus made by installMenu from the text of a field, and the properties Lingo reads and writes of
// them: `the number of menus` (cast-count group 8, number 3), `the name of menu m` and `the number of
// menuItems of menu m` (group 2), and the name, check mark, enabled state and script of menuItem i of
// menu m (group 3). The model lives in the engine state; no platform menu bar is built from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/EngineState.h"
#include "lingo/Value.h"

namespace tovrank {

// The menus of a definition text: a line "menu: Name" starts a menu, every further non-empty line
// is an item "Item text | script". In an item's text "(" disables the item, "!" and the character
// after it set the check mark, and "/" or "<" with the character after it (a key equivalent, a
// style) are left out of the name. Lines before the first menu line are ignored.
std::vector<Menu> parseMenuText(std::string_view text);

// installMenu field: the menus of the field's text replace the installed ones; 0 removes them.
void installMenuCommand(LingoValue& result, std::span<const LingoValue> arguments);

int32_t installedMenuCount();
// Group 2, operand the menu number: 1 the name, 2 the number of menuItems. Writing 1 renames.
LingoValue getMenuProperty(int32_t property, const LingoValue* operands, int count);
void setMenuProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);
// Group 3, operands the item and the menu number: 1 name, 2 checkMark, 3 enabled, 4 script.
LingoValue getMenuItemProperty(int32_t property, const LingoValue* operands, int count);
void setMenuItemProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);

// The player chose item `item` of menu `menu`: its script runs when the item is enabled. False when
// there is no such item or it is disabled.
bool chooseMenuItem(int32_t menu, int32_t item);

}  // namespace tovrank
