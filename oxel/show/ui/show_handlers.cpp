// The show's handlers for the events and mouse messages the application
// hands it.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/show/ui/show_interface.h"

namespace oxel::show {

bool show_interface::oglui_callback(oglui::event& e) {
  bool claimed = false;
  for (const event_module& module : event_modules) {
    if (module.handle && module.handle(e)) {
      claimed = true;
      break;
    }
  }
  // The show's own items, whoever claimed the event.
  const int offset = e.id - ui_id_base;
  const bool local_resize = e.event_type == oglui::event_type::resize && !e.network_event;
  if (offset == timeline_window_offset && local_resize) {
    layout_timeline_window();
  } else if ((offset == timeline_area_offset || offset == keyframe_editor_window_offset) && local_resize) {
    layout_timeline_area();
  } else if (offset == layer_height_offset || offset == master_layer_height_offset) {
    const int height = static_cast<int>(e.d_value);
    (offset == layer_height_offset ? show_data_.si_layer_height : show_data_.si_master_layer_height) = height;
    time_line& line = get_time_line();
    line.toolbar_refresh_requested = true;
    line.update_toolbar_oglui();
  } else if (offset == layer_picture_offset && !e.network_event) {
    save_picture_requested = true;
  }
  if (!claimed && (offset == play_command_offset || offset == pause_command_offset)) {
    // Without the timeline's window its transport is not there to claim the
    // command: the show takes the speed report itself, so the clock, the
    // timeline (saved with the project) and the layers agree.
    const double speed = offset == play_command_offset ? 1.0 : 0.0;
    type::show_update_event report;
    report.kind = type::show_update_event::set_play_speed;
    report.data = &speed;
    on_update_event(report);
    claimed = true;
  }
  return claimed;
}

void show_interface::layout_timeline_window() {
  ++timeline_window_layouts;
  layout_timeline_area();
  // The keyframe editor views below the timeline follow its size.
  for (const keyframe_editor_view& view : get_keyframe_editor().views) layout_keyframe_editor_panel(view);
}

void show_interface::layout_timeline_area() {
  ++timeline_area_layouts;
  get_time_line().update_widget_sizes();
}

void show_interface::layout_preview_area() {
  ++preview_area_layouts;
  preview_window_manager& previews = get_preview_window_manager();
  for (int i = 0; i < static_cast<int>(previews.preview_windows.size()); ++i)
    previews.set_window_size(previews.get_window_size(i), i);
}

void show_interface::set_ui_id_base(int base) {
  ui_id_base = base;
  get_time_line().ui_id_base = base;
  get_layer_interface().ui_id_base = base;
  get_rendering_interface().ui_id_base = base;
  get_time_code_interface().ui_id_base = base;
  get_keyframe_editor().ui_id_base = base;
  get_preview_window_manager().ui_id_base = base;
  get_fx_tree_interface().ui_id_base = base;
}

void show_interface::on_mouse_event(const oglui::mouse_event& e) {
  get_preview_window_manager().on_mouse_event(e);
  if (mouse_handler) mouse_handler(e);
}

int show_interface::get_view_kind(int index) const {
  if (index < 0 || index >= static_cast<int>(view_kinds.size())) return -1;
  return view_kinds[static_cast<std::size_t>(index)];
}

}  // namespace oxel::show
