#pragma once

#include <string>

#include "oxel/timing/time.h"

namespace oxel::show {

// A named stretch of a sub-sequence's timeline.
struct time_region {
  std::string name;
  timing::time start;
  timing::time duration;
  int id = -1;

  // The id is not compared.
  bool operator==(const time_region& other) const {
    return name == other.name && start == other.start && duration == other.duration;
  }
};

}  // namespace oxel::show
