// Turns a cast library's compiled scripts (script context, name table, script chunks) into
// ScriptRecords and attaches each to its cast member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/ByteReader.h"

namespace tovrank {

struct CastLib;
struct ScriptRecord;

// Loads every script context of the library's file that belongs to its cast table.
void loadScripts(CastLib& castLib);
// One script chunk with its context's name table, belonging to no member (for tools and tests).
std::shared_ptr<ScriptRecord> readScriptChunk(Bytes payload, Bytes nameTable, bool olderLayout);
// Makes createCastLib load scripts (called once at start-up, before the first movie is loaded).
void installScriptLoader();

// A text literal as the engine stores it: trailing zero bytes dropped, Mac OS Roman bytes from 0x80
// up converted to Windows-1252 ('?' where Windows-1252 has no such character).
std::string literalTextFromMac(Bytes bytes);
// An 80-bit big-endian extended-precision number.
double extendedToDouble(Bytes tenBytes);

}  // namespace tovrank
