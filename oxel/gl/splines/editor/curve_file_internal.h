#pragma once

#include <istream>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"

namespace oxel::gl::splines::detail {

// A ".crv" file's curve as the editor takes it: positions moved into the unit
// square (the handles with them), sorted by x, and the value range they spanned.
struct crv_curve {
  std::vector<control_point> points;
  double min_x = 0.0;
  double max_x = 1.0;
  double min_y = 0.0;
  double max_y = 1.0;
};

enum class crv_status { ok, not_a_curve, malformed, empty };

// Reads a whole ".crv" text, xml or basic form. Anything short of a complete
// curve is `malformed`, and `curve` is then left as it was.
crv_status read_crv(std::istream& in, crv_curve& curve);

}  // namespace oxel::gl::splines::detail
