#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/math/vector.h"

namespace oxel::vision {

// One tracked light point (a blob), copied by value between the trackers and
// the node graph's blob modules.
struct light_tracker {
  std::string name;
  math::vector<3, double> pos;
  // Velocity in units per second, as the blob smoothing writes it.
  math::vector<3, double> dir;
  math::vector<3, double> rot;
  // Milliseconds of the clock at the last smoothing update.
  std::int64_t time_stamp = 0;
  // Confidence, 0 to 1.
  float val = 0.0f;
  float mat = 0.0f;
  // The blob's identity; negative when it has none.
  std::int32_t id = -1;

  // The record's "<LT>" element: id, pos, dir, rot, val and mat (name and
  // time stamp are not part of it); a component that is not finite is written as 0.
  void write_xml(std::ostream& out) const;
  // Reads one "<LT>" element; when the next token is not "<LT>" the stream is
  // put back and nothing is read. Fields without an element keep their value.
  void read_xml(std::istream& in);
};

}  // namespace oxel::vision
