#include "oxel/gl/ui/oglui/slider_2d.h"

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {

slider_2d::slider_2d(const std::string& label, int id, const vector2d& value,
                     const vector2d& min_value, const vector2d& max_value)
    : item(label, id),
      value_(value),
      default_value_(value),
      min_value_(min_value),
      max_value_(max_value) {
  style_ = 15;
  set_size(120, 40);
}

int slider_2d::get_type() const { return type_slider_2d; }

void slider_2d::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == event_type::value_changed) value_ = vector2d(e.a_data, e.b_data);
}

}  // namespace oxel::oglui
