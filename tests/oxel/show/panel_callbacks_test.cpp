// The preview windows' view reset and the effect graph's value callback.
#include <gtest/gtest.h>

#include "oxel/graph/graph_module.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {
namespace {

TEST(panel_callbacks, reset_view_brings_back_the_zoom_and_pan_of_that_window_only) {
  preview_window_manager manager;
  manager.add_window();
  manager.add_window();
  for (preview_window& w : manager.preview_windows) {
    w.zoom = 3.0;
    w.pan_x = 12.0;
    w.pan_y = -7.0;
  }
  manager.reset_view(1);
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].zoom, 0.95);
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].pan_x, 0.0);
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].pan_y, 0.0);
  EXPECT_DOUBLE_EQ(manager.preview_windows[0].zoom, 3.0);
  for (int outside : {-1, 2}) manager.reset_view(outside);
  EXPECT_DOUBLE_EQ(manager.preview_windows[0].pan_x, 12.0);
}

TEST(panel_callbacks, the_selected_module_takes_the_value_by_its_type) {
  fx_graph_interface panel;
  panel.on_value(0.5);  // nothing selected

  struct value_case {
    int type;
    double value, weight;
  };
  for (const value_case& c : {value_case{graph::graph_module::blob_renderer_type, 0.25, 0.0},
                              value_case{graph::graph_module::weighted_value_type, 0.25, 1.0},
                              value_case{78, 0.0, 0.0}}) {
    graph::graph_module module(c.type);
    panel.select_module(&module);
    panel.on_value(0.25);
    EXPECT_DOUBLE_EQ(module.value, c.value) << c.type;
    EXPECT_DOUBLE_EQ(module.weight, c.weight) << c.type;
  }
  panel.select_module(nullptr);
}

}  // namespace
}  // namespace oxel::show
