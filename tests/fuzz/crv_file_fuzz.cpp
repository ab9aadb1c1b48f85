// Fuzz entry point of the curve editor's ".crv" reader: any bytes read without
// a crash; a refused text leaves the curve alone, an accepted one is a sorted,
// finite curve with at least one point.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/splines/editor/curve_file_internal.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(crv_file)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  using namespace oxel::gl::splines;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  detail::crv_curve curve;
  curve.min_x = -7.0;
  if (detail::read_crv(in, curve) != detail::crv_status::ok) {
    if (curve.min_x != -7.0 || !curve.points.empty()) std::abort();
    return 0;
  }
  if (curve.points.empty()) std::abort();
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    const control_point& p = curve.points[i];
    if (!std::isfinite(p.position.x()) || !std::isfinite(p.position.y())) std::abort();
    if (i > 0 && curve.points[i - 1].position.x() > p.position.x()) std::abort();
  }
  return 0;
}
