/*
 * Both hooks start non-empty, so calling either before installation does nothing instead of
 * throwing.
 */
#include "oxel/show/show_callbacks.h"

namespace oxel::show {

void no_timecode_action() {}

std::function<void()> timecode_play_callback = no_timecode_action;
std::function<void()> timecode_pause_callback = no_timecode_action;

}  // namespace oxel::show
