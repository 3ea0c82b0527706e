// Movie-wide values read and written through `the`: by name (the ticks, the mouseH ...), the
// movie properties (actorList, itemDelimiter ...) and the numbered groups of movie scripts and
// last chunks (0), chunk counts (1), sound channel volumes (4), system values (7) and cast
// counts (8).
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

// `the name`; an unknown name is logged and reads void.
LingoValue getTheProperty(int32_t name);
LingoValue getMovieProperty(int32_t name);
// Takes the value over.
void setMovieProperty(int32_t name, LingoValue value);

// Group 0: the event scripts of the current movie (1 ... 4), the short, abbreviated and long time
// (6 ... 8) and date (9 ... 11), and the last char, word, item or line of the operand (12 ... 15).
LingoValue getScriptOrLastChunkProperty(int32_t property, const LingoValue* operands, int count);
void setScriptOrLastChunkProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);
// Group 1: the number of chars, words, items or lines (1 ... 4) of the operand's text.
LingoValue getChunkCountProperty(int32_t property, const LingoValue* operands, int count);
// Group 4: the volume of the sound channel named by the operand (property 1).
LingoValue getSoundChannelProperty(int32_t property, const LingoValue* operands, int count);
void setSoundChannelProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);
// Group 7: colour depth, key, timer, sound level, stage colour, selEnd (23), selStart (24) ...
LingoValue getSystemProperty(int32_t property, const LingoValue* operands, int count);
void setSystemProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);
// Group 8: the highest member number of a cast library (2), the number of menus (3) and the number
// of cast libraries (4).
LingoValue getCastCountProperty(int32_t property, const LingoValue* operands, int count);

}  // namespace tovrank
