/*
 * Parses the text of a field into menus kept in the stage's state, lets Lingo read and change them
 * by number, and runs the script of a chosen item. Menus and items are numbered from 1, and item
 * operands come with the item first and the menu second. Installing replaces the whole list, so a
 * pointer from menuAt or menuItemAt must not be used after anything that may install menus.
 */
#include "engine/Menus.h"

#include <string>

#include "base/Text.h"
#include "engine/MemberProperties.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Literal.h"
#include "lingo/PropertyIds.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

constexpr std::string_view menuPrefix = "menu:";
constexpr size_t maxMenuName = 255;

// Returns a view into the given text, which must outlive it. Text of only spaces and tabs gives an
// empty view.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool startsWithMenuPrefix(std::string_view line) {
    return line.size() >= menuPrefix.size() &&
           equalsIgnoreCase(line.substr(0, menuPrefix.size()), menuPrefix);
}

// "!xSound/M | toggleSound" becomes a checked item named "Sound" with the script "toggleSound":
// the "x" and the "M" are skipped along with their marks.
MenuItem parseItem(std::string_view line) {
    MenuItem item;
    const size_t bar = line.find('|');
    // Only the first bar separates; later ones stay part of the script.
    if (bar != std::string_view::npos) item.script = std::string(trimmed(line.substr(bar + 1)));
    const std::string_view text = trimmed(line.substr(0, bar));
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            item.enabled = false;
        } else if (c == '!' || c == '/' || c == '<') {
            if (c == '!') item.checkMark = true;
            ++i;  // the mark's character is no part of the name
        } else {
            name.push_back(c);
        }
    }
    // Trimmed again because removing a mark can leave a blank at the end: "Cut /X" has become "Cut
    // " here.
    item.name = boundedCopy(trimmed(name), maxMenuName);
    return item;
}

Menu* menuAt(int32_t number) {
    std::vector<Menu>& menus = stage().menus;
    // The test for at least 1 comes first, since a negative number would turn into a huge size_t.
    return number >= 1 && size_t(number) <= menus.size() ? &menus[size_t(number - 1)] : nullptr;
}

// Gives nothing for too few operands, an unknown menu or an item out of range, so callers need
// only one test.
MenuItem* menuItemAt(const LingoValue* operands, int count) {
    if (count < 2) return nullptr;
    Menu* menu = menuAt(toInteger(operands[1]));
    const int32_t item = toInteger(operands[0]);
    if (!menu || item < 1 || size_t(item) > menu->items.size()) return nullptr;
    return &menu->items[size_t(item - 1)];
}

LingoValue truth(bool value) {
    return LingoValue::integer(value ? 1 : 0);
}

}  // namespace

std::vector<Menu> parseMenuText(std::string_view text) {
    std::vector<Menu> menus;
    size_t start = 0;
    while (start <= text.size()) {
        // Either character ends a line. A "\r\n" pair therefore yields an extra empty line, which
        // is skipped below.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (startsWithMenuPrefix(line)) {
            menus.push_back(Menu{boundedCopy(trimmed(line.substr(menuPrefix.size())), maxMenuName), {}});
        } else if (!menus.empty()) {
            menus.back().items.push_back(parseItem(line));
        }
    }
    return menus;
}

void installMenuCommand(LingoValue&, std::span<const LingoValue> arguments) {
    const LingoValue& field = argumentAt(arguments, 0);
    // Only the integer 0 removes the menus; other values are taken as naming a field.
    if (field.kind() == ValueKind::Integer && field.rawInteger() == 0) {
        stage().menus.clear();
        return;
    }
    // No library is given, so the field's number or name decides. A field that does not exist
    // reads as "", which leaves no menus installed.
    const LingoValue text = getFieldText(field, LingoValue());
    stage().menus = parseMenuText(plainText(text));
}

int32_t installedMenuCount() {
    return int32_t(stage().menus.size());
}

LingoValue getMenuProperty(int32_t property, const LingoValue* operands, int count) {
    const Menu* menu = count >= 1 ? menuAt(toInteger(operands[0])) : nullptr;
    // Void marks an unknown menu or property, which keeps it apart from an empty name or a count
    // of 0.
    if (!menu) return LingoValue();
    if (property == int32_t(MenuProperty::Name)) return LingoValue::string(menu->name);
    if (property == int32_t(MenuProperty::NumberOfItems))
        return LingoValue::integer(int32_t(menu->items.size()));
    return LingoValue();
}

void setMenuProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    Menu* menu = count >= 1 ? menuAt(toInteger(operands[0])) : nullptr;
    // The name is the only property that can be written; the number of items follows from the
    // list.
    if (menu && property == int32_t(MenuProperty::Name))
        menu->name = boundedCopy(plainText(value), maxMenuName);
}

LingoValue getMenuItemProperty(int32_t property, const LingoValue* operands, int count) {
    const MenuItem* item = menuItemAt(operands, count);
    if (!item) return LingoValue();
    switch (MenuItemProperty(property)) {
        case MenuItemProperty::Name:
            return LingoValue::string(item->name);
        case MenuItemProperty::CheckMark:
            return truth(item->checkMark);
        case MenuItemProperty::Enabled:
            return truth(item->enabled);
        case MenuItemProperty::Script:
            return LingoValue::string(item->script);
        default:
            return LingoValue();
    }
}

void setMenuItemProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    MenuItem* item = menuItemAt(operands, count);
    if (!item) return;
    switch (MenuItemProperty(property)) {
        case MenuItemProperty::Name:
            item->name = boundedCopy(plainText(value), maxMenuName);
            break;
        case MenuItemProperty::CheckMark:
            item->checkMark = isTrue(value);
            break;
        case MenuItemProperty::Enabled:
            item->enabled = isTrue(value);
            break;
        case MenuItemProperty::Script:
            // The script gets no length limit here, unlike the name.
            item->script = plainText(value);
            break;
        default:
            break;
    }
}

bool chooseMenuItem(int32_t menu, int32_t item) {
    // Built in the operand order of group 3, so that menuItemAt does the range checks.
    const LingoValue operands[] = {LingoValue::integer(item), LingoValue::integer(menu)};
    const MenuItem* chosen = menuItemAt(operands, 2);
    if (!chosen || !chosen->enabled) return false;
    // A copy: the script may install other menus.
    const std::string script = chosen->script;
    runCommandText(script);
    // True means that an enabled item was found and its script was started, whatever the script
    // did.
    return true;
}

}  // namespace tovrank
