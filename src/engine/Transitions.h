// Frame transitions: the picture shown while the stage changes from the previous frame to the new one,
// at a given progress, for every transition code of the score and of puppetTransition. The presentation
// step chooses the area, paces the steps and calls renderTransitionStep once per step; the helpers it
// needs for that (changed area, progress) live here too, free of any platform code.
//
// Buffers are composed pictures of (640 s) x (480 s) pixels, 0xAARRGGBB, rows back to back, where s is
// the composition's scale (values below 1 count as 1). Positions and areas are in stage pixels.
#pragma once

#include <cstdint>
#include <optional>

#include "base/Image.h"

namespace tovrank {

// Whatever the request asks, an animation lasts at most this long.
inline constexpr int32_t maxTransitionDuration = 2000;
// Milliseconds the presentation waits between two steps.
inline constexpr int32_t transitionStepInterval = 10;

// Writes into `out` the picture at progress `t` (0 ... 1) of transition `code` from `previous` to
// `next`, over `area` (stage pixels) clipped to the stage; outside the area `out` shows `next`. `chunk`
// is the request's chunk size. The three pictures have the layout of `out`; `out` must not overlap the
// other two. Allocates nothing.
void renderTransitionStep(ImageView out, ConstImageView previous, ConstImageView next, int32_t code,
                          int32_t chunk, double t, int32_t s, const Rect& area);

// The smallest stage rectangle holding every buffer pixel that differs between the two pictures (a
// buffer pixel lies on stage pixel buffer position / s); nothing when they are equal.
std::optional<Rect> changedStageArea(const uint32_t* previous, const uint32_t* next, int32_t s);

// The area a transition animates: the whole stage, or with `changeArea` only the changed area. Nothing
// when `changeArea` is set and no pixel changed: the new picture is then shown at once.
std::optional<Rect> transitionArea(bool changeArea, const uint32_t* previous, const uint32_t* next,
                                   int32_t s);

// Progress after `elapsedMs` of a transition lasting `durationMs` (capped at maxTransitionDuration).
// The animation is over once this reaches 1; a duration of 0 or less is over at once.
double transitionProgress(uint32_t elapsedMs, int32_t durationMs);

}  // namespace tovrank
