/*
 * Builds and copies the toolkit's event values. The value constructors fill the number fields so
 * that a reader of `d_value` gets the number whichever type was posted. Copying is written out by
 * hand because the undo and redo sub-events sit in unique_ptrs, and assignment goes through the
 * copy constructor and then the default move.
 */
#include "oxel/gl/ui/oglui/event.h"

#include <utility>

namespace oxel::oglui {
namespace {

// Runs the copy constructor on the sub-event, which calls this again for its own sub-events, so a
// chain is duplicated to its full depth.
std::unique_ptr<event> deep_copy(const std::unique_ptr<event>& source) {
  return source ? std::make_unique<event>(*source) : nullptr;
}

}  // namespace

event::event(int type_p, int id_p) : type(type_p), id(id_p), value_type(oglui::value_type::real) {}

event::event(int type_p, int id_p, int value)
    : type(type_p), id(id_p), value_type(oglui::value_type::integer), d_value(value), i_value(value) {}

// The integer field is not derived from the real one: 2.5 gives `d_value` 2.5 and leaves `i_value`
// at 0.
event::event(int type_p, int id_p, double value)
    : type(type_p), id(id_p), value_type(oglui::value_type::real), d_value(value) {}

event::event(int type_p, int id_p, bool value)
    : type(type_p),
      id(id_p),
      value_type(oglui::value_type::boolean),
      d_value(value ? 1.0 : 0.0),
      i_value(value ? 1 : 0),
      b_value(value) {}

// A field added to the struct must be added to this list too, or copies and assignments silently
// carry its default.
event::event(const event& other)
    : type(other.type),
      event_type(other.event_type),
      event_name(other.event_name),
      id(other.id),
      string_id(other.string_id),
      caller_id(other.caller_id),
      caller_string_id(other.caller_string_id),
      value_type(other.value_type),
      d_value(other.d_value),
      i_value(other.i_value),
      b_value(other.b_value),
      s_value(other.s_value),
      l_value(other.l_value),
      l_value_ids(other.l_value_ids),
      external_trigger(other.external_trigger),
      cue_trigger(other.cue_trigger),
      remote_event(other.remote_event),
      need_remote_update(other.need_remote_update),
      a_data(other.a_data),
      b_data(other.b_data),
      c_data(other.c_data),
      d_data(other.d_data),
      s_data(other.s_data),
      mouse_state(other.mouse_state),
      key_modifiers_state(other.key_modifiers_state),
      network_event(other.network_event),
      undo_event(deep_copy(other.undo_event)),
      redo_event(deep_copy(other.redo_event)) {}

event& event::operator=(const event& other) {
  if (this == &other) return *this;
  // Copied first: the source may be one of this event's own sub-events.
  event copy(other);
  *this = std::move(copy);
  return *this;
}

// `viewport` and `output_view` are not parameters; they keep their defaults until the caller sets
// them.
mouse_event::mouse_event(int x_p, int y_p, int width_p, int height_p, int button_p, int state_p,
                         int item_id_p, std::string string_id_p, bool ctrl_p, bool alt_p,
                         bool shift_p)
    : string_id(std::move(string_id_p)),
      x(x_p),
      y(y_p),
      width(width_p),
      height(height_p),
      button(button_p),
      state(state_p),
      item_id(item_id_p),
      ctrl_down(ctrl_p),
      alt_down(alt_p),
      shift_down(shift_p) {}

}  // namespace oxel::oglui
