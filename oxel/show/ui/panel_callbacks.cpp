// Small callbacks of the preview and effect-graph panels.
#include "oxel/graph/graph_module.h"
#include "oxel/show/graph_module_parameters.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

namespace {

// The particle modules that take a weighted value.
constexpr int weighted_value_type = 104;

}  // namespace

void preview_window_manager::reset_view(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= preview_windows.size()) return;
  preview_window& window = preview_windows[static_cast<std::size_t>(index)];
  window.zoom = 0.95;
  window.pan_x = 0.0;
  window.pan_y = 0.0;
}

void preview_window_manager::show_as_a_new_project(int index) {
  preview_window* window = get_window(index);
  if (window == nullptr) return;
  const preview_window first;
  reset_view(index);
  window->canvas_manipulation_tool = first.canvas_manipulation_tool;
  window->view_type = first.view_type;
  window->path_opacity = first.path_opacity;
  window->pivot_x = first.pivot_x;
  window->pivot_y = first.pivot_y;
  window->pivot_angle = first.pivot_angle;
  window->active_handle_id = first.active_handle_id;
  window->previous_handle_id = first.previous_handle_id;
  // Through the mode's own setter: the toolbar shows what the mode offers.
  set_preview_mode(first.preview_mode, index);
}

void fx_graph_interface::on_value(double value) {
  // A blob renderer takes the value as its point size (parameter 0); a
  // weighted-value module as its value (parameter 0) with weight 1
  // (parameter 1).
  graph::graph_module* module = get_selected_module();
  if (module == nullptr) return;
  if (module->is_type(graph::graph_module::blob_renderer_type)) {
    set_graph_module_parameter(*module, 0, static_cast<float>(value));
  } else if (module->is_type(weighted_value_type)) {
    set_graph_module_parameter(*module, 0, static_cast<float>(value));
    set_graph_module_parameter(*module, 1, 1.0f);
  }
}

}  // namespace oxel::show
