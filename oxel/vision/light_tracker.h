#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/math/vector.h"

namespace oxel::vision {

// One identified light (a beacon or a blob) as the light tracker and the node
// graph's blob modules exchange it; a plain value copied in and out of lists.
struct light_tracker {
  // Empty in every record the analyzer produces; not saved.
  std::string name;
  // Where the light was last matched, in the units of the tracked points.
  math::vector<3, double> pos;
  // Direction; the graph's blob smoothing keeps the velocity here.
  math::vector<3, double> dir;
  math::vector<3, double> rot;
  // Milliseconds of the frame the light was last matched in.
  std::int64_t last_seen_ms = 0;
  // Milliseconds of the newest frame when the light was first seen.
  std::int64_t created_ms = 0;
  // Confidence, 0 to 1: share of the most frequent code among the votes.
  float val = 0.0f;
  // Share of the code windows of the last analysis that decoded to a code.
  float window_fraction = 0.0f;
  // Maturity: 0.02 per vote held (1.0 at 50 votes).
  float mat = 0.0f;
  float reserved_value = 0.0f;
  float reserved_score = -1.0f;
  std::int32_t reserved_flags = 0;
  // The beacon id (1 to 8191); negative when the light has none.
  std::int32_t id = -1;

  // The record's "<LT>" element: id, pos, dir, rot, val and mat (the other
  // fields are not part of it); a component that is not finite is written as 0.
  std::ostream& write_xml(std::ostream& out) const;
  // Reads one "<LT>" element; when the next token is not "<LT>" the stream is
  // put back and nothing is read. Fields without an element keep their value.
  std::istream& read_xml(std::istream& in);
};

}  // namespace oxel::vision
