#include "oxel/gl/ui/oglui/toggle.h"

#include <memory>

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::oglui {
namespace {

event make_value_event(const toggle& t, bool value) {
  event e;
  e.type = t.get_type();
  e.id = t.get_id();
  e.string_id = t.get_string_id();
  e.event_type = event_type::value_changed;
  e.b_value = value;
  return e;
}

}  // namespace

toggle::toggle(const std::string& label, int id, bool value) : item(label, id), value_(value) {
  style_ = 15;
  auto_size_ = false;
}

int toggle::get_type() const { return type_toggle; }

void toggle::apply_event(const event& e) {
  if (e.id != id_) return;
  if (e.event_type == event_type::value_changed) value_ = e.b_value;
  if (e.event_type == event_type::rename) set_label(e.s_value);
}

bool toggle::toggle_value() {
  value_ = !value_;
  return value_;
}

void toggle::post_value_changed() {
  event e = make_value_event(*this, value_);
  if (undo_options_.get_bit_value(undo_value_bit)) {
    e.undo_event = std::make_unique<event>(make_value_event(*this, !value_));
    e.redo_event = std::make_unique<event>(make_value_event(*this, value_));
  }
  post_event(std::move(e));
}

}  // namespace oxel::oglui
