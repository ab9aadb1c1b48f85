// Runs the program on a graph wider than the FX Graph window's canvas and
// uses its graph editor with the pointer: the minimap that the graph brings
// up is closed and stays closed, in the saved project too; the add-node
// pop-up opens inside the window and a node added from it lands inside the
// canvas that the view shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "header/varelo_model.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/show/sequence.h"
#include "oxel/singleton.h"
#include "tests/source/item_tree.h"
#include "tests/source/item_tree_program.h"
#include "tests/source/paused_project.h"
#include "tests/support/file_text.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace graph_editor_program_support {

using oxel::test::item_tree;
using oxel::test::rectangle;
using oxel::test::shown_item;

// The editor's items: the show's editor id base (20000000 + 51000000) plus their offsets.
constexpr int fx_graph_window_id = 70763200;
constexpr int add_node_panel_id = 71000000;
constexpr int add_node_button_id = 71000001;
constexpr int add_node_lists_id = 71000004;
constexpr int graph_view_id = 71010001;
constexpr int minimap_window_id = 71010002;
constexpr int graph_box_type = 1000;
constexpr int list_row_type = 14;

// One graph of two linked modules, the second far below what the editor's
// canvas shows, so that the minimap comes up.
void write_tall_graph_project(const std::string& project) {
  oxel::graph::register_graph_module_types();
  oxel::test::write_paused_project(project, [](oxel::varelo_model&, oxel::show::sequence&) {
    auto& graphs = *oxel::singleton<oxel::graph::graph_manager>::get_instance();
    graphs.clear();
    oxel::graph::graph* g = graphs.create_graph();
    g->set_name("Tall");
    oxel::graph::graph_module* source =
        oxel::graph::graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_source_type, "");
    oxel::graph::graph_module* out =
        oxel::graph::graph_manager::create_graph_module(*g, oxel::graph::graph_module::texture_output_type, "");
    source->set_position(160, 97);
    out->set_position(160, 1200);
    ASSERT_NE(g->connect(source->get_module_id(), 0, out->get_module_id(), 0), nullptr);
  });
}

int boxes_in(const item_tree& t) {
  int n = 0;
  for (const shown_item& it : t.items()) n += it.type == graph_box_type ? 1 : 0;
  return n;
}

}  // namespace graph_editor_program_support

using namespace graph_editor_program_support;

class graph_editor_program : public oxel::test::item_tree_program_fixture {
 protected:
  void click(unsigned long window, int x_at, int y_at) {
    x_.send_pointer(window, x_at, y_at, 1, 1);
    x_.send_pointer(window, x_at, y_at, 1, 0);
    x_.send_pointer(window, x_at, y_at, 1, 2);
  }
  // The FX Graph window with its graph view and `boxes` boxes: Alt+X opens
  // it unless the project opened with it shown.
  item_tree open_fx_graph(unsigned long window, int boxes) {
    const item_tree first = wait_for_tree([](const item_tree& t) { return !t.empty(); });
    if (first.find(fx_graph_window_id) == nullptr) x_.send_chord(window, {"Alt_L"}, "x");
    return wait_for_tree([&](const item_tree& t) {
      return t.find(fx_graph_window_id) != nullptr && t.find(graph_view_id) != nullptr && boxes_in(t) == boxes;
    });
  }
};

TEST_F(graph_editor_program, a_closed_minimap_stays_closed_and_a_node_from_the_pop_up_lands_on_the_canvas) {
  write_tall_graph_project(project());
  if (HasFatalFailure()) return;
  ASSERT_TRUE(x_.is_open()) << "no display for this test (run it under xvfb-run)";
  unsigned long window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  item_tree tree = open_fx_graph(window, 2);
  ASSERT_NE(tree.find(graph_view_id), nullptr) << "Alt+X opened no graph editor";
  tree = wait_for_tree([](const item_tree& t) { return t.find(minimap_window_id) != nullptr; });
  const shown_item* minimap = tree.find(minimap_window_id);
  ASSERT_NE(minimap, nullptr) << "a graph beyond the canvas brings the minimap up";
  const rectangle view = tree.find(graph_view_id)->area;
  EXPECT_TRUE(view.holds(minimap->area)) << "the minimap floats over the canvas";

  // Its close button, the rightmost of its title bar.
  const int bar = minimap->client.y - minimap->area.y;
  click(window, minimap->area.right() - 8, minimap->area.y + bar / 2);
  tree = wait_for_tree([](const item_tree& t) { return t.find(minimap_window_id) == nullptr; });
  ASSERT_EQ(tree.find(minimap_window_id), nullptr) << "the close button did not close the minimap";

  // The add-node pop-up opens over the canvas, inside the window.
  const shown_item* add = tree.find(add_node_button_id);
  ASSERT_NE(add, nullptr);
  click(window, add->area.centre_x(), add->area.centre_y());
  tree = wait_for_tree([](const item_tree& t) {
    const int lists = t.index_of(t.find(add_node_lists_id));
    if (lists < 0) return false;
    for (const shown_item& it : t.items())
      if (it.type == list_row_type && t.inside(t.index_of(&it), lists)) return true;
    return false;
  });
  const shown_item* nodes = tree.find(add_node_panel_id);
  ASSERT_NE(nodes, nullptr) << "the Add Node button opened no pop-up";
  const shown_item* fx_window = tree.find(fx_graph_window_id);
  ASSERT_NE(fx_window, nullptr);
  EXPECT_TRUE(fx_window->client.holds(nodes->area))
      << "the pop-up at " << nodes->area.x << "," << nodes->area.y << " " << nodes->area.width << "x"
      << nodes->area.height << " leaves the window";
  const shown_item* row = nullptr;
  const int lists = tree.index_of(tree.find(add_node_lists_id));
  for (const shown_item& it : tree.items())
    if (it.type == list_row_type && tree.inside(tree.index_of(&it), lists) && view.holds(it.area)) {
      row = &it;
      break;
    }
  ASSERT_NE(row, nullptr) << "no module type row shows in the pop-up";
  const std::string added = row->label;
  x_.send_double_click(window, row->area.centre_x(), row->area.centre_y());
  tree = wait_for_tree([](const item_tree& t) { return boxes_in(t) == 3; });
  ASSERT_EQ(boxes_in(tree), 3) << "double clicking \"" << added << "\" added no node";
  const shown_item* fresh = nullptr;
  for (const shown_item& it : tree.items())
    if (it.type == graph_box_type && it.label.compare(0, added.size(), added) == 0) fresh = &it;
  ASSERT_NE(fresh, nullptr) << "no box titled \"" << added << "\"";
  EXPECT_TRUE(view.holds(fresh->area)) << "the new node at " << fresh->area.x << "," << fresh->area.y
                                       << " lies outside the canvas shown";
  EXPECT_EQ(tree.find(minimap_window_id), nullptr) << "the closed minimap came back";

  x_.request_close(window);
  auto result = process_->finish(60000);
  ASSERT_FALSE(result.timed_out) << result.output;
  EXPECT_NE(oxel::test::read_file(saved_file()).find("<minimap_closed>"), std::string::npos)
      << "the closed minimap is not saved with the editor";

  // Once more: the project opens with the minimap closed.
  std::filesystem::remove(tree_file());
  window = start_program();
  ASSERT_NE(window, 0u) << process_->output();
  tree = open_fx_graph(window, 3);
  ASSERT_EQ(boxes_in(tree), 3) << "the saved graph did not come back";
  EXPECT_EQ(tree.find(minimap_window_id), nullptr) << "the minimap came back after a restart";
  x_.request_close(window);
  result = process_->finish(60000);
  EXPECT_FALSE(result.timed_out) << result.output;
  EXPECT_EQ(result.exit_code, 0) << result.errors;
}
