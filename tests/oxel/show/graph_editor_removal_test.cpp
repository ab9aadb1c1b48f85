// The graph editor lets go of the module its panel shows when that module's
// graph (or the module) leaves by any road: the graph list, a project reset,
// a load of other graphs under the same ids, undo back to before the module's
// addition. The window is then drawn and its panel clicked, under the
// sanitizers.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/show/graph_module_parameters.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/graph_module_types.h"

namespace oxel::show {
namespace {

using editor = graph::graph_interface;
using oxel::show::page_helpers::base;
using oxel::show::page_helpers::graphs;

constexpr int numeric_float = 5;
constexpr int surface_width = 1280;
constexpr int surface_height = 800;

undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }

class graph_editor_removal : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    undo().clear();
    ui = singleton<oglui::oglui_interface>::get_instance();
    ui->set_surface_size(surface_width, surface_height);
    ui->set_event_callback([this](oglui::event& e) { return panel.oglui_callback(e); });
    panel.set_update_callback([](const type::show_update_event&) {});
    panel.build_oglui_interface(base);
    panel.show_panel(true);
  }
  void TearDown() override {
    undo().clear();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    texture_test::TearDown();
  }
  // A graph with one number module (through the panel's add, one undo step)
  // that the panel shows; the editor's first parameter row is its value.
  graph::graph_module* add_shown_module() {
    graph::graph* g = graphs().create_graph();
    graphs().select_graph_by_id(g->get_id());
    panel.update_graph_list();
    panel.refresh_graph_editor();
    oglui::event added(oglui::type_list, panel.get_oglui_base_id() + editor::add_node_list_offset, 0);
    added.caller_id = numeric_float;
    panel.add_module_from_panel(g, added);
    EXPECT_EQ(g->get_modules().size(), 1u);
    if (g->get_modules().empty()) return nullptr;
    return g->get_modules().front();
  }
  oglui::item* value_editor() const {
    return ui->get_item(panel.get_oglui_base_id() + editor::parameter_editor_offset, oglui::type_any);
  }
  // A frame of the toolkit, then a press at (x, y) dragged 40 pixels right
  // (a slider's edit) and the frame that delivers what they raised.
  void draw_and_click(int x, int y) {
    ui->render_frame();
    ui->on_mouse_button(x, y, oglui::mouse_button::left, oglui::mouse_action::press);
    ui->on_mouse_button(x + 40, y, -1, oglui::mouse_action::drag);
    ui->on_mouse_button(x + 40, y, oglui::mouse_button::left, oglui::mouse_action::release);
    ui->render_frame();
    ui->deliver_events();
  }

  fx_graph_interface panel;
  oglui::oglui_interface* ui = nullptr;
};

TEST_F(graph_editor_removal, the_panel_lets_go_of_its_module_on_every_road_and_stays_safe_to_draw_and_click) {
  struct road {
    const char* name;
    std::function<void(fx_graph_interface&)> remove;
    // After a load the same ids name a module of the loaded graph.
    bool ids_come_back;
  };
  const std::vector<road> roads = {
      {"the graph list's delete",
       [](fx_graph_interface& window) {
         oglui::event answer(0, base + fx_graph_interface::delete_answer_offset, true);
         window.oglui_callback(answer);
       },
       false},
      {"a project reset", [](fx_graph_interface&) { graphs().clear(); }, false},
      {"a load of graphs under the same ids",
       [](fx_graph_interface& window) {
         // The file holds the same graph, its module not selected.
         for (int i = 0; i < graphs().get_graph_count(); ++i) graphs().get_graph_by_index(i)->deselect_all_modules();
         std::stringstream saved;
         write_fx_graph_interface(saved, window);
         read_fx_graph_interface(saved, window);
       },
       true},
      {"undo back to before the module's addition",
       [](fx_graph_interface&) {
         while (undo().get_undo_count() > 0) undo().undo();
       },
       false},
  };
  for (const road& r : roads) {
    SCOPED_TRACE(r.name);
    graphs().clear();
    undo().clear();
    graph::graph_module* shown = add_shown_module();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(panel.get_selected_module(), shown);
    const int graph_id = shown->get_owner()->get_id();
    const int module_id = shown->get_module_id();
    ui->render_frame();
    const oglui::item* row = value_editor();
    ASSERT_NE(row, nullptr) << "the panel shows no row for the module's value";
    const oglui::vector2i at = row->get_absolute_position() + row->get_size() / 2;
    // A drag there reaches the shown module's value while it is shown.
    const auto value_of = [](const graph::graph_module& m) {
      const auto* value = m.get_auto_parameter_float(0);
      return value != nullptr ? value->value : -1.0f;
    };
    draw_and_click(at.x(), at.y());
    ASSERT_NE(value_of(*shown), 0.0f) << "the drag did not reach the shown row";
    set_graph_module_parameter(*shown, 0, 0.0f);
    ASSERT_EQ(value_of(*shown), 0.0f);

    r.remove(panel);
    EXPECT_EQ(panel.get_selected_module(), nullptr);
    panel.on_value(0.75);
    draw_and_click(at.x(), at.y());
    // The module that now holds the ids, if any, took nothing from the old row.
    const graph::graph* again = graphs().find_graph_by_id(graph_id);
    const graph::graph_module* heir = again != nullptr ? again->find_module_by_id(module_id) : nullptr;
    EXPECT_EQ(heir != nullptr, r.ids_come_back);
    if (heir != nullptr) {
      EXPECT_EQ(value_of(*heir), 0.0f) << "a drag on the old row changed the loaded module";
      EXPECT_NE(panel.get_selected_module(), heir) << "the loaded module is not selected by the old row";
    }
    // The panel shows a module again once one is chosen.
    panel.refresh_graph_editor();
    ui->render_frame();
  }
}

}  // namespace
}  // namespace oxel::show
