#pragma once

#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// A pair of real values (x, y) inside a rectangle of ranges. Only the value
// model lives here so far.
class slider_2d : public item {
 public:
  slider_2d(const std::string& label, int id, const vector2d& value, const vector2d& min_value,
            const vector2d& max_value);

  int get_type() const override;
  // A `value_changed` event of the slider's id sets the value to (a_data, b_data) without clamping.
  void apply_event(const event& e) override;

  vector2d get_value() const { return value_; }

 protected:
  vector2d value_;
  vector2d default_value_;
  vector2d min_value_;
  vector2d max_value_;
};

}  // namespace oxel::oglui
