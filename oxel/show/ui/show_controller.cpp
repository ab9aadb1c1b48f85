/*
 * Passes the update callback and the show data to the eight panels the controller holds as
 * members. Both setters walk the wiring order, so a change there affects both.
 */
#include "oxel/show/ui/show_controller.h"

#include "oxel/duration_log.h"

namespace oxel::show {

show_controller::~show_controller() { duration_log report("~show_controller()"); }

// The pointers refer to the controller's own members, so they must not outlive it or be deleted.
std::vector<show_controller_module*> show_controller::get_wiring_order() {
  return {&layer_interface, &rendering_interface, &media_file_interface, &time_line,
          &time_code_interface, &keyframe_editor, &preview_window_manager, &fx_graph_interface};
}

std::vector<show_controller_module*> show_controller::get_modules() {
  return {&layer_interface, &time_line, &time_code_interface, &media_file_interface,
          &rendering_interface, &keyframe_editor, &preview_window_manager, &fx_graph_interface};
}

void show_controller::set_update_callback(const show_controller_module::update_callback& callback) {
  for (auto* module : get_wiring_order()) module->set_update_callback(callback);
}

void show_controller::set_show_data(show_data* data) {
  for (auto* module : get_wiring_order()) module->set_show_data(data);
}

}  // namespace oxel::show
