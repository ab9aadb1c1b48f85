#pragma once

#include <cstdint>

#include "oxel/graph/graph_manager.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"

// Helpers that many show tests use under the same names. The tests bring them
// in with using-declarations rather than defining their own copies, so that
// test files compiled together in one batch do not define a name twice.
namespace oxel::show::page_helpers {

// The first id of the widgets of the pages and windows the tests build.
inline constexpr int base = 20000000;

inline timing::time frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}
inline timing::time at_frame(std::int64_t n) { return frames(n); }
inline timing::time at_seconds(double s) { return timing::time(s * 1e6); }

inline graph::graph_manager& graphs() { return *singleton<graph::graph_manager>::get_instance(); }

}  // namespace oxel::show::page_helpers
