#pragma once

#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// A flat slider whose value is a position in frames, shown as a time code.
// Only the value model lives here so far.
class slider_ltc : public item {
 public:
  // A negative minimum becomes 0 and a maximum below the minimum the minimum;
  // the value is kept as given.
  slider_ltc(const std::string& label, int id, double value, double min_value, double max_value);

  int get_type() const override;
  // A `value_changed` event of the slider's id sets the value without clamping.
  void apply_event(const event& e) override;

  double get_value() const { return value_; }
  double get_min_value() const { return min_value_; }
  double get_max_value() const { return max_value_; }

 protected:
  double value_;
  double min_value_;
  double max_value_;
};

}  // namespace oxel::oglui
