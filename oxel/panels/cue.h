#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/timing/time.h"

namespace oxel {

// One step of a cue: a recorded toolkit event, when it fires after the cue's
// start and how long a slider glides to its recorded value.
struct cue_event_info {
  // An empty name, a button press on item 0 with the integer value 0, no
  // delay and a 2-second transition.
  cue_event_info();

  // The <cue_event_info> element; the runtime fields are not written.
  void write(std::ostream& out) const;
  // Reads a <cue_event_info> element into this record, which keeps its
  // defaults for what the element lacks; when the next token opens no such
  // element nothing more is read.
  void read(std::istream& in);

  std::string name;
  oglui::event event;
  // The item's value read when the transition starts; never saved.
  oglui::event start_value;
  timing::time execution_time;
  timing::time execution_delay;
  // Milliseconds of the system clock at the start of the run and at the last update.
  std::int64_t start_time = 0;
  std::int64_t current_time = 0;
  double ease_in = 0.0;
  double ease_out = 0.0;
  bool selected = false;
  bool active = false;
  bool start_value_taken = false;
};

// A named, numbered list of recorded events, fired together.
struct cue {
  std::string name;
  std::int32_t id = -1;
  std::int32_t selected_event = -1;
  bool cue_triggered = false;
  bool random_mode = false;
  // Seconds since 1970-01-01 UTC.
  std::int64_t creation_time = 0;
  std::vector<cue_event_info> event_list;
};

// What the recorder holds while it records into a cue.
struct cue_recording {
  std::int32_t event_count = 0;
  cue snapshot;
  bool recording = false;
};

}  // namespace oxel
