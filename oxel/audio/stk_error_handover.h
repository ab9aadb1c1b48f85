#pragma once

#include <mutex>
#include <string>

namespace oxel::audio {

// The error text the audio library's error callback leaves for the stream
// callback of the RtAudio device; empty when there is none. Guarded by
// `stk_pending_error_mutex`.
extern std::string stk_pending_error;
extern std::recursive_mutex stk_pending_error_mutex;

// The error callback: stores the text, replacing one not yet taken.
void stk_report_error(const std::string& text);

// The stream callback's first step: with no pending error it answers 0 and
// the samples are processed. Otherwise it takes the text (leaving it empty),
// writes it as one WARNING line on "io.audio.stk" and answers 2, which makes
// the audio library abort the stream.
int stk_take_pending_error();

}  // namespace oxel::audio
