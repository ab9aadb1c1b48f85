#pragma once

#include <functional>

namespace oxel::show {

// What a layer that follows an incoming time code calls to start or pause the
// show. Each does nothing until the show interface installs its handler, which
// posts the show's "Play" or "Pause" event; the show interface puts the
// do-nothing callable back when it is destroyed. Main thread only.
extern std::function<void()> timecode_play_callback;
extern std::function<void()> timecode_pause_callback;

// The do-nothing callable both start with.
void no_timecode_action();

}  // namespace oxel::show
