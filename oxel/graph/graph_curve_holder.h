#pragma once

#include "oxel/gl/splines/color_curves.h"

namespace oxel::graph {

// A module that plays a colour-curve set (the curve generator): what the
// editor's curves editor shows and edits of it.
class graph_curve_holder {
 public:
  virtual ~graph_curve_holder() = default;
  virtual const color_curves& get_curves() const = 0;
  // Curve `index` (0 to 3) takes the points as they are; another index changes nothing.
  virtual void set_curve(int index, color_curves::curve points) = 0;
  // The position reached in the period, 0 to 1.
  virtual float get_position() const = 0;
  // Set by a new or reset curve until the editor has reloaded the curves.
  virtual bool is_curve_changed() const = 0;
  virtual void clear_curve_changed() = 0;
};

}  // namespace oxel::graph
