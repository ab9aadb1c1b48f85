#pragma once

#include <array>
#include <optional>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/picture/picture.h"

namespace oxel {

// The four tone curves of a colour correction, each a list of control points
// (x, y) in 0..1 in increasing x; curve k drives channel k of the 256 x 1
// RGBA lookup picture the correction's shader reads.
struct color_curves {
  using point = math::vector<2, double>;
  using curve = std::vector<point>;
  enum channel : int { red = 0, green = 1, blue = 2, master = 3 };
  static constexpr int count = 4;
  // Points per curve a saved correction may announce; a larger count is refused.
  static constexpr long long max_points = 4096;

  // Four straight curves from (0, 0) to (1, 1), with their lookup picture.
  color_curves();
  static color_curves identity() { return color_curves(); }

  // Repairs curves of fewer than two points into (0, 0)-(1, 1), sets
  // `is_identity` when every curve is exactly that line, and rebuilds the
  // lookup picture.
  void update_identity_flag();
  // The lookup picture of the curves: pixel i starts as (i, i, i, i); channel
  // k is curve k at i / 255 (the first segment that covers it, a cubic spline
  // through the points), clamped to 0..1, x 255, truncated. Segments of no
  // width are skipped and a value that is not finite leaves i.
  static picture<4> build_lookup_picture(const std::array<curve, count>& curves);
  // The y of a curve of at least two points at x, as the lookup picture
  // takes it (not clamped); nothing when no segment covers x.
  static std::optional<double> evaluate(const curve& c, double x);

  std::array<curve, count> curves;
  picture<4> lookup_picture;
  bool is_identity = true;
};

}  // namespace oxel
