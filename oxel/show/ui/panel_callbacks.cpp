// Small callbacks of the preview and effect-graph panels.
#include "oxel/graph/graph_module.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

void preview_window_manager::reset_view(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= preview_windows.size()) return;
  preview_window& window = preview_windows[static_cast<std::size_t>(index)];
  window.zoom = 0.95;
  window.pan_x = 0.0;
  window.pan_y = 0.0;
}

void fx_graph_interface::on_value(double value) {
  graph::graph_module* module = get_selected_module();
  if (module == nullptr) return;
  if (module->get_module_type() == graph::graph_module::blob_renderer_type)
    module->set_value(value);
  else if (module->get_module_type() == graph::graph_module::weighted_value_type)
    module->set_value(value, 1.0);
}

}  // namespace oxel::show
