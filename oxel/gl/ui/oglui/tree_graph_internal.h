#pragma once

#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui::detail {

// The points of the link curve from an output point to an input point, at
// n + 1 evenly spaced parameters, n the whole distance between the ends. The
// curve leaves downwards and arrives from above: control points a quarter of
// the way across and two thirds of the way down from each end.
std::vector<std::pair<double, double>> sample_link_curve(const vector2i& from, const vector2i& to);

}  // namespace oxel::oglui::detail
