// The preview windows' view reset and the effect graph's value callback.
#include <gtest/gtest.h>

#include <sstream>

#include "oxel/graph/graph_module.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/graph_test_module.h"

namespace oxel::show {
namespace {

TEST(panel_callbacks, reset_view_brings_back_the_zoom_and_pan_of_that_window_only) {
  preview_window_manager manager;
  manager.add_window();
  manager.add_window();
  // Every value differs from what a reset gives, so a window that was wrongly reset, or wrongly
  // left alone, shows up.
  for (preview_window& w : manager.preview_windows) {
    w.zoom = 3.0;
    w.pan_x = 12.0;
    w.pan_y = -7.0;
  }
  manager.reset_view(1);
  // A reset window shows the picture at 0.95, not at full size.
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].zoom, 0.95);
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].pan_x, 0.0);
  EXPECT_DOUBLE_EQ(manager.preview_windows[1].pan_y, 0.0);
  EXPECT_DOUBLE_EQ(manager.preview_windows[0].zoom, 3.0);
  // With two windows the valid indexes are 0 and 1. The nearest values outside must be ignored and
  // not reach a neighbouring window.
  for (int outside : {-1, 2}) manager.reset_view(outside);
  EXPECT_DOUBLE_EQ(manager.preview_windows[0].pan_x, 12.0);
}

class panel_callbacks_reset : public test_support::show_test {};

// What a project saves of its Previews: after a reset, what a new project's
// Previews of the same size in the same panels save.
TEST_F(panel_callbacks_reset, a_reset_gives_each_preview_the_settings_of_a_new_project) {
  // Comparing the saved text covers each setting the project writer stores, without naming them
  // here.
  const auto saved = [](const preview_window_manager& previews) {
    std::ostringstream out;
    write_preview_windows(out, previews);
    return out.str();
  };
  show_interface fresh;
  show_interface used;
  // Both shows get the same windows, size and panel, because a reset keeps those; otherwise the
  // texts would differ even after a correct reset.
  for (show_interface* show : {&fresh, &used}) {
    preview_window_manager& previews = show->get_preview_window_manager();
    previews.add_window();
    previews.add_window();
    previews.set_size(1, 800.0, 450.0);
    previews.set_base_container_id(77, 1);
  }
  preview_window_manager& previews = used.get_preview_window_manager();
  for (int index : {0, 1}) {
    previews.set_view_zoom(3.0, index);
    previews.set_view_pan({12.0, -7.0}, index);
    previews.set_canvas_manipulation_tool(3, index);
    previews.set_view_type(2, index);
    previews.set_path_opacity(0.25, index);
    previews.set_preview_mode(2, index);
  }
  // Without this the final comparison could pass for nothing: the changes have to reach the saved
  // text before their disappearance means anything.
  ASSERT_NE(saved(previews), saved(fresh.get_preview_window_manager()));
  // `previews` is used again afterwards, so the reset must work on the same manager and not
  // replace it.
  used.reset();
  EXPECT_EQ(saved(previews), saved(fresh.get_preview_window_manager()));
  EXPECT_EQ(previews.preview_windows[1].width, 800.0) << "the window keeps its size";
  EXPECT_EQ(previews.preview_windows[1].base_container_id, 77) << "and its panel";
}

TEST(panel_callbacks, the_selected_module_takes_the_value_by_its_type) {
  fx_graph_interface panel;
  panel.on_value(0.5);  // nothing selected
  graph::graph_manager& graphs = *singleton<graph::graph_manager>::get_instance();
  graph::graph* g = graphs.create_graph();

  // Each module has two float parameters, ids 0 and 1, both at 0.75.
  struct value_case {
    int type;
    float value, weight;
  };
  // Sending 0.25 sets parameter 0 of the blob renderer; type 104 takes it too and has its weight
  // raised to 1.0; type 7 takes nothing. The start value 0.75 differs from both results, so an
  // untouched parameter can be told apart.
  for (const value_case& c : {value_case{graph::graph_module::blob_renderer_type, 0.25f, 0.75f},
                              value_case{104, 0.25f, 1.0f}, value_case{7, 0.75f, 0.75f}}) {
    test::graph_test_module& module = *test::add_test_module(*g, c.type, "m");
    module.add_auto_parameter(std::make_unique<auto_parameter_float>("value", 0, 0.75f, 0.0f, 0.0f, 1.0f));
    module.add_auto_parameter(std::make_unique<auto_parameter_float>("weight", 1, 0.75f, 0.0f, 0.0f, 1.0f));
    panel.select_module(&module);
    panel.on_value(0.25);
    EXPECT_FLOAT_EQ(module.get_auto_parameter_float(0)->value, c.value) << c.type;
    EXPECT_FLOAT_EQ(module.get_auto_parameter_float(1)->value, c.weight) << c.type;
    EXPECT_EQ(module.changes.empty(), c.type == 7) << "the module hears of each change it takes";
  }
  // Deselected before the graphs are cleared, so the panel does not keep a pointer to a module
  // that is gone.
  panel.select_module(nullptr);
  graphs.clear();
}

}  // namespace
}  // namespace oxel::show
