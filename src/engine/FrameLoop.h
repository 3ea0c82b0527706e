// The heartbeat of playback: one tick moves the stage and every open window a frame on and says
// how long to wait for the next; idle passes in between. Also the message path every event takes:
// sprite script, member script, frame script, movie scripts.
#pragma once

#include <cstdint>

#include "engine/EngineState.h"

namespace tovrank {

// Advances the stage and the open windows one frame; returns the milliseconds until the next tick.
int32_t playerTick();
// Sends idle to the stage and every open window.
void sendIdle();
// Moves the current context one step: exitFrame, then a pending change of movie, a requested
// frame or the next frame.
void advanceFrame();
// Loads the current frame of the current context from the score and sends enterFrame.
void enterCurrentFrame(bool firstFrame);
// A movie starts in the context: every channel is cleared, then loaded from the score at `frame`.
void loadChannelsAtMovieStart(MovieContext& context);

// Each returns true when a handler took the event without passing it.
bool sendFrameEvent(int32_t event);
bool sendMovieEvent(int32_t event);
bool sendSpriteEvent(int32_t channel, int32_t event);

// Moves a dragged sprite to the pointer; true when it moved.
bool followDrag();

// The score no longer owns sound channel 1 or 2 (puppetSound took it over).
void releaseScoreSound(int32_t channel);

// Event names, interned once.
namespace events {
int32_t enterFrame();
int32_t exitFrame();
int32_t idle();
int32_t startMovie();
int32_t stopMovie();
int32_t stepFrame();
int32_t mouseDown();
int32_t mouseUp();
int32_t rightMouseDown();
int32_t rightMouseUp();
int32_t keyDown();
int32_t keyUp();
}  // namespace events

}  // namespace tovrank
