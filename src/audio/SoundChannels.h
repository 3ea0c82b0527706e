// The command side of the mixer: starting, stopping and fading sounds on the slots, channel
// volumes and the master sound level, whether a channel still sounds, and a video's sound track on
// slot 9. Operations that take a slot ignore slots outside 1 to 8 unless said otherwise; every change
// is made under the audio lock.
#pragma once

#include <cstdint>
#include <vector>

#include "moviefiles/SoundSample.h"

namespace tovrank {

struct Movie;

// Plays member `memberNumber` of cast library `castLibNumber` (below 2: library 1) of the movie;
// nothing happens when the member has no playable sound.
void playMemberSound(int32_t slot, Movie& movie, int32_t castLibNumber, int32_t memberNumber);
// Plays a ready sample from its start, replacing what the slot played; the slot borrows it.
void playSample(int32_t slot, const SoundSample& sample);
void stopChannel(int32_t slot);
// Ramps the slot's volume down to 0 over `milliseconds` and stops it; 0 or less stops at once.
// An idle slot is left alone.
void fadeOutChannel(int32_t slot, int32_t milliseconds);
// 1 while the slot sounds. Without an output device the answer comes from the engine clock.
int32_t isChannelBusy(int32_t slot);
// Clamped to 0 ... 255.
void setChannelVolume(int32_t slot, int32_t volume);
// 255 for a slot outside 1 to 8.
int32_t getChannelVolume(int32_t slot);
// Lingo's sound level 0 ... 7 (clamped) as the master level 0 ... 256.
void setSoundLevel(int32_t level);

// A video's sound track on slot 9 from `seconds` on; the video keeps the sample.
void startVideoSound(const SoundSample* sample, double seconds);
void stopVideoSound();

// The samples the sounding slots (1 to 9) read now.
std::vector<const SoundSample*> soundingSamples();

}  // namespace tovrank
