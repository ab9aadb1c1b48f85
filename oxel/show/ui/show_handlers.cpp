// The show's handlers for the events and mouse messages the application
// hands it.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/show/ui/show_interface.h"

namespace oxel::show {

bool show_interface::oglui_callback(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  if (offset == play_command_offset || offset == pause_command_offset) {
    // As the timeline's own play and pause toggles: a speed report, so the
    // clock, the timeline (saved with the project) and the layers agree.
    type::show_update_event speed;
    speed.kind = 3;
    speed.value = offset == play_command_offset ? 1.0 : 0.0;
    on_update_event(speed);
    return true;
  }
  // The sequence list and its buttons.
  if (get_time_line().on_sequence_event(e) != 0) return true;
  // The timeline's controls, when its items are numbered from the show's base.
  time_line& line = show_controller_.time_line;
  if (line.get_show_data() != nullptr && line.ui_id_base == ui_id_base) return line.oglui_callback(e);
  return false;
}

void show_interface::on_mouse_event(const oglui::mouse_event& e) {
  if (mouse_handler) mouse_handler(e);
}

bool show_interface::on_value_query(oglui::event& e) {
  // Frame-rate and play-state fields read the master clock.
  const int offset = e.id - ui_id_base;
  if (offset == play_command_offset || offset == pause_command_offset) {
    e.b_value = show_data_.master_clock.get_play_speed() != 0.0;
    return true;
  }
  return false;
}

int show_interface::get_view_kind(int index) const {
  if (index < 0 || index >= static_cast<int>(view_kinds.size())) return -1;
  return view_kinds[static_cast<std::size_t>(index)];
}

}  // namespace oxel::show
