#include "oxel/gl/ui/oglui/slider.h"

namespace oxel::oglui {

slider::slider(const std::string& label, int id, double value, double min_value, double max_value)
    : item(label, id),
      value_(value),
      default_value_(value),
      min_value_(min_value),
      max_value_(max_value) {
  style_ = 4;
}

int slider::get_type() const { return type_slider; }

vector2i slider::get_size() const {
  return vertical_ ? vector2i(size_.y(), size_.x()) : size_;
}

void slider::set_value(double value, bool no_clamp) {
  value_ = value;
  if (no_clamp) return;
  if (value_ >= max_value_)
    value_ = max_value_;
  else if (value_ <= min_value_)
    value_ = min_value_;
}

}  // namespace oxel::oglui
