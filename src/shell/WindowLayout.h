// Where the 640x480 stage sits in the window's client area, how client points map to stage points,
// how large the window starts, and which Lingo key code a key gives. Pure arithmetic and tables.
#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace tovrank {

constexpr int32_t minimumClientWidth = 320, minimumClientHeight = 240;

// The stage rectangle in client coordinates: the largest 4:3 area of the client, snapped down to a
// whole multiple of 640x480 when that loses no more than 5 % of the width; centred.
Rect fitStageRect(int32_t clientWidth, int32_t clientHeight);

// A client point as a stage point; not clamped, so points on the black bars lie outside the stage.
Point clientToStage(const Rect& rect, int32_t clientX, int32_t clientY);
// The client point at the centre of a stage pixel (where a moved pointer is put).
Point stageToClient(const Rect& rect, int32_t stageX, int32_t stageY);

// The window's starting scale n (client n·640 × n·480): the requested scale when positive, else
// the largest n ≥ 1 whose window, frame included, fits the usable display area.
int32_t initialWindowScale(int32_t requestedScale, const platform::DisplayArea& display);

// The Lingo key code of a key; 0 for keys outside the table.
int32_t lingoKeyCode(platform::KeyId key);
// Modifier and lock keys, which post no key events of their own.
bool isModifierKey(platform::KeyId key);

}  // namespace tovrank
