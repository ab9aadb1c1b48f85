#pragma once

#include <cstdint>

#include "oxel/timing/time.h"

namespace oxel::show::type {

// A report from a show panel to the show: 1 refresh request (OR `mask`
// into the show's requests), 2 a time with three flags, 3 a play speed,
// 4 refresh the clip editor, 6 rebuild the timeline's clip items.
struct show_update_event {
  int kind = 0;
  // The bits of the panels concerned (a panel's own bit is its module type).
  std::uint32_t mask = 0;
  timing::time time;
  bool flags[3] = {false, false, false};
  double value = 0.0;
};

}  // namespace oxel::show::type
