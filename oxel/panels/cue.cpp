/*
 * Gives a new cue step its starting event and transition, counted in microseconds.
 */
#include "oxel/panels/cue.h"

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel {

namespace {

constexpr double usec_per_second = 1e6;

}  // namespace

cue_event_info::cue_event_info()
    : event(oglui::type_button, 0, 0), execution_time(2.0 * usec_per_second) {}

}  // namespace oxel
