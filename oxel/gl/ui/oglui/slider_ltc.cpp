#include "oxel/gl/ui/oglui/slider_ltc.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {

slider_ltc::slider_ltc(const std::string& label, int id, double value, double min_value,
                       double max_value)
    : item(label, id),
      value_(value),
      min_value_(std::max(min_value, 0.0)),
      max_value_(std::max(max_value, min_value_)) {
  style_ = 15;
  size_ = vector2i(120, 20);
}

int slider_ltc::get_type() const { return type_slider_ltc; }

void slider_ltc::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == event_type::value_changed) value_ = e.d_value;
}

}  // namespace oxel::oglui
