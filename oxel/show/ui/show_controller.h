#pragma once

#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"

namespace oxel::show {

// The show's panels, built in this order and destroyed in reverse.
class show_controller {
 public:
  show_controller() = default;
  ~show_controller();
  show_controller(const show_controller&) = delete;
  show_controller& operator=(const show_controller&) = delete;

  // Gives every panel a copy of the callback, in the wiring order.
  void set_update_callback(const show_controller_module::update_callback& callback);
  // Gives every panel the show's data, in the same order.
  void set_show_data(show_data* data);
  // The eight panels in member order.
  std::vector<show_controller_module*> get_modules();
  // The order in which the show wires its panels: clip editor, rendering,
  // media file panel, timeline, time code, keyframe editor, preview
  // windows, effect graph.
  std::vector<show_controller_module*> get_wiring_order();

  show::layer_interface layer_interface;
  show::time_line time_line;
  show::time_code_interface time_code_interface;
  show::media_file_interface media_file_interface;
  show::rendering_interface rendering_interface;
  show::keyframe_editor keyframe_editor;
  show::preview_window_manager preview_window_manager;
  show::fx_graph_interface fx_graph_interface;
};

}  // namespace oxel::show
