#pragma once

#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// A real value between a minimum and a maximum, drawn as a bar; the
// containers' scroll bars are sliders. Only the value model lives here so far.
class slider : public item {
 public:
  slider(const std::string& label, int id, double value, double min_value, double max_value);

  int get_type() const override;
  // The stored size with width and height exchanged for a vertical slider.
  vector2i get_size() const override;

  // Stores the value, held within the range unless `no_clamp`.
  void set_value(double value, bool no_clamp);
  double get_value() const { return value_; }
  void set_min_value(double value) { min_value_ = value; }
  void set_max_value(double value) { max_value_ = value; }
  double get_min_value() const { return min_value_; }
  double get_max_value() const { return max_value_; }
  void set_vertical(bool vertical) { vertical_ = vertical; }
  bool is_vertical() const { return vertical_; }
  void set_wheel_enabled(bool enabled) { wheel_enabled_ = enabled; }
  bool is_wheel_enabled() const { return wheel_enabled_; }

 protected:
  double value_;
  double default_value_;
  double min_value_;
  double max_value_;
  bool vertical_ = false;
};

}  // namespace oxel::oglui
