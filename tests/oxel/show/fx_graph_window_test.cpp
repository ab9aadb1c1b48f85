// The "FX Graph" window: its graph list follows the graph manager through
// the filter, the deletions with their confirmations, duplicates, graph files
// and the centring of a graph in the editor's view; the show's file keeps the
// graphs under their ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
using oxel::show::page_helpers::graphs;

// Each test starts with a new interface and a new graph manager, and drives the panel by handing
// events to its callback, as no user input exists here. The checks then compare three things: the
// widgets, the manager's graphs and the panel's own fields.
class fx_graph_window : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both singletons are dropped before the panel is built, because graph ids and default names
    // go on counting within one manager. A test that expects "Graph 0" or id 7 depends on starting
    // from zero.
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    singleton<oglui::oglui_interface>::get_instance();
    panel.set_update_callback([this](const type::show_update_event&) { ++reports; });
    panel.build_oglui_interface(base);
  }
  // The panel is a member, so it is destroyed after this, when the interface that held its widgets
  // has already gone.
  void TearDown() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
  }
  // The graphs are made directly in the manager, without the panel taking part, so the list has to
  // be refilled by hand. With no filter set, row i then shows graph i, which lets tests use a row
  // index as a graph index.
  void name_graphs(const std::vector<std::string>& names) {
    for (const std::string& n : names) graphs().create_graph()->set_name(n);
    panel.update_graph_list();
  }
  // The list is looked up by its id on every call, so no test holds a pointer to it across a
  // second build of the window. The cast also gives null for an item of another class under that
  // id.
  oglui::list& list() {
    auto* found = dynamic_cast<oglui::list*>(singleton<oglui::oglui_interface>::get_instance()->get_item(
        base + fx_graph_interface::graph_list_offset, oglui::type_list));
    EXPECT_NE(found, nullptr);
    return *found;
  }
  // Labels in the order shown. Comparing them with graph_names() tells a stale list from a wrong
  // manager: after a deletion both must agree, while under a filter this one is shorter.
  std::vector<std::string> rows() {
    std::vector<std::string> labels;
    for (const oglui::list_item* row : list().get_list_items()) labels.push_back(row->get_label());
    return labels;
  }
  std::vector<std::string> graph_names() {
    std::vector<std::string> names;
    for (int i = 0; i < graphs().get_graph_count(); ++i) names.push_back(graphs().get_graph_by_index(i)->get_name());
    return names;
  }
  // The answer of a delete confirmation: from a row's icon (row given) or of the selection.
  void answer_delete(bool yes, int row = -1) {
    // The third argument is the yes or no of the dialog. Without a row, string_id and i_value stay
    // unset and the panel deletes the list's selected rows. With a row, the "button pressed" text
    // makes i_value the one row to delete, whatever is selected.
    oglui::event answer(0, base + fx_graph_interface::delete_answer_offset, yes);
    if (row >= 0) {
      answer.string_id = "button pressed";
      answer.i_value = row;
    }
    EXPECT_TRUE(panel.oglui_callback(answer));
    // The callback may change the event it is given, so the id is kept as it stands afterwards.
    // The event is built anew in each call, so the value belongs to the latest answer.
    last_answer_id = answer.id;
  }

  fx_graph_interface panel;
  // Number of update events the panel sent through the callback set in SetUp.
  int reports = 0;
  // Id of the last delete answer after the panel handled it; equal to oglui::invalid_id once a
  // cancel was processed.
  int last_answer_id = 0;
};

TEST_F(fx_graph_window, builds_a_hidden_window_with_the_graphs_panel_and_the_editor_view) {
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  const oglui::item* window = ui.get_item(base + fx_graph_interface::window_offset, oglui::type_widget);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_label(), "FX Graph");
  EXPECT_FALSE(window->is_visible());
  EXPECT_NE(ui.get_item(base + fx_graph_interface::graphs_panel_offset, oglui::type_widget), nullptr);
  EXPECT_NE(ui.get_item(panel.get_editor_view_id(), oglui::type_tree_graph), nullptr);
  // The same base is used again, so the new window has the ids of the old one. A lookup by id
  // would find one of them either way, hence the count over the top containers below.
  panel.build_oglui_interface(base);
  int windows = 0;
  for (const oglui::container* top : ui.get_top_containers())
    if (top->get_id() == base + fx_graph_interface::window_offset) ++windows;
  EXPECT_EQ(windows, 1) << "a second build replaces the window";
}

// Sized from its corner or maximised, the window gives its graph editor the
// room beside the "Graphs" and module panels; it never gets smaller than
// those panels beside an editor of the editor's least size.
TEST_F(fx_graph_window, a_resized_window_gives_the_editor_the_room_beside_the_panels) {
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  auto* window = ui.get_container(base + fx_graph_interface::window_offset, oglui::type_widget);
  oglui::item* editor = ui.get_item(panel.get_editor_widget_id(), oglui::type_widget);
  oglui::item* view = ui.get_item(panel.get_editor_view_id(), oglui::type_tree_graph);
  ASSERT_TRUE(window != nullptr && editor != nullptr && view != nullptr);
  EXPECT_TRUE(window->is_resizable());
  EXPECT_TRUE(window->has_fit_button());
  const oglui::vector2i opened = window->get_size();
  const oglui::vector2i least = window->get_min_size();
  // Keeps the last round below meaningful: the opened width is not under the least one, so going
  // back to it is expected to give exactly that width.
  EXPECT_LE(least.x(), opened.x());
  // A size above the opened one, one meant to fall under the minimum, then the opened size again,
  // which shows that growing and shrinking leave nothing behind in the layout.
  for (const oglui::vector2i wanted : {oglui::vector2i(1600, 900), oglui::vector2i(100, 100), opened}) {
    SCOPED_TRACE(std::to_string(wanted.x()) + " x " + std::to_string(wanted.y()));
    window->set_size(wanted.x(), wanted.y());
    // set_size alone is not the whole of a resize: the panel lays out its editor when it gets the
    // resize event, so the test sends the one a drag of the corner would cause.
    oglui::event resized(oglui::type_widget, base + fx_graph_interface::window_offset, 0);
    resized.event_type = oglui::event_type::resize;
    EXPECT_TRUE(panel.oglui_callback(resized));
    // The limit works for width and height separately. With a least size of 500 x 400, for
    // example, a wanted 100 x 900 would show as 500 x 900.
    const oglui::vector2i shown(std::max(wanted.x(), least.x()), std::max(wanted.y(), least.y()));
    EXPECT_EQ(window->get_size(), shown);
    // The editor ends where the window's last panel leaves it room, and as
    // low as the window's margin.
    int right = window->get_margin();
    // Finds the furthest right edge among the visible items; hidden ones may lie anywhere and do
    // not count. Adding one margin must give the full window width, so a gap and an overlap both
    // fail the check.
    for (const oglui::item* it : window->get_items())
      if (it->is_visible()) right = std::max(right, it->get_position().x() + it->get_width());
    EXPECT_EQ(right + window->get_margin(), shown.x()) << "the panels fill the window across";
    EXPECT_EQ(editor->get_position().y() + editor->get_height() + window->get_margin(), shown.y());
    // The graph view inside the editor has to follow the editor's new width, not just the frame
    // around it.
    EXPECT_EQ(view->get_width(), editor->get_width());
    EXPECT_FALSE(window->is_horizontal_scroll_active() || window->is_vertical_scroll_active());
  }
}

TEST_F(fx_graph_window, a_filter_of_two_words_lists_the_graphs_holding_both_in_any_case) {
  // "red wall" and "blue floor" hold one word each and must drop out. "wall BLUE sky" has the
  // words in the other order than "Blue Wall", so the filter has to look for each word by itself
  // and not for the phrase.
  name_graphs({"Blue Wall", "red wall", "wall BLUE sky", "blue floor"});
  oglui::event typed(0, base + fx_graph_interface::filter_offset);
  typed.s_value = "WALL blue";
  EXPECT_TRUE(panel.oglui_callback(typed));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Blue Wall", "wall BLUE sky"}));
  // The panel keeps the filter in lower case, with the words in the order typed.
  EXPECT_EQ(panel.graph_filter, "wall blue");
  typed.s_value = "";
  panel.oglui_callback(typed);
  EXPECT_EQ(rows().size(), 4u) << "an empty filter lists all";
}

TEST_F(fx_graph_window, deleting_three_selected_rows_removes_exactly_those_graphs) {
  name_graphs({"a", "b", "c", "d", "e"});
  // The rows are given out of order on purpose. Removing indices 3, 0 and 2 one after another,
  // without allowing for the shift, would take d, a and then e, leaving "b" and "c" in place of
  // "b" and "e".
  list().set_selected_indices({3, 0, 2}, 2);
  answer_delete(true);
  EXPECT_EQ(graph_names(), (std::vector<std::string>{"b", "e"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"b", "e"}));
  // Only a lower bound: how many update events a deletion of several graphs sends is left open.
  EXPECT_GE(reports, 1);
}

// Deleting one row with the selection at `selected`: the row then selected.
struct row_deletion {
  int selected;
  // Row whose delete icon is answered with yes; it need not be the selected one.
  int deleted;
  int selected_after;
  // Label of the row selected afterwards. The index alone can't show whether the selection
  // followed its graph, since the same index may hold another graph once rows have moved up.
  const char* kept_name;
};

// Takes SetUp and the helpers from the window fixture and adds the parameter, so each case runs on
// four graphs of its own.
class fx_graph_row_deletion : public fx_graph_window, public ::testing::WithParamInterface<row_deletion> {};

TEST_P(fx_graph_row_deletion, the_selection_stays_on_its_graph_or_the_new_last_row) {
  name_graphs({"a", "b", "c", "d"});
  list().select_item(GetParam().selected);
  answer_delete(true, GetParam().deleted);
  EXPECT_EQ(graphs().get_graph_count(), 3);
  // An assertion that ends the test, because the next line fetches the row at this index.
  ASSERT_EQ(list().get_selected_index(), GetParam().selected_after);
  EXPECT_EQ(list().get_list_item(GetParam().selected_after)->get_label(), GetParam().kept_name);
}

// Deleting row 0 under selection 2 lowers the index to 1, where "c" now stands. Deleting the
// selected row 1 keeps index 1, and "c" moves up into it. Deleting the selected row 3 leaves
// indices 0 to 2, so the selection falls back to 2.
INSTANTIATE_TEST_SUITE_P(fx_graph_window, fx_graph_row_deletion,
                         ::testing::Values(row_deletion{3, 3, 2, "c"},   // the selected last row
                                           row_deletion{2, 0, 1, "c"},   // a row above the selection
                                           row_deletion{1, 3, 1, "b"},   // a row below it
                                           row_deletion{1, 1, 1, "c"}));  // the selected row itself

TEST_F(fx_graph_window, cancel_to_a_delete_leaves_the_graphs_and_the_answer_anonymous) {
  name_graphs({"a", "b"});
  list().select_item(1);
  // A cancel from a row's icon and one for the selection take different branches in the helper, so
  // both are tried. The panel still claims the event in each case, but sets its id to the invalid
  // one.
  answer_delete(false, 1);
  EXPECT_EQ(last_answer_id, oglui::invalid_id);
  answer_delete(false);
  EXPECT_EQ(last_answer_id, oglui::invalid_id);
  EXPECT_EQ(graph_names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(fx_graph_window, create_and_duplicate_append_a_row_and_select_it) {
  oglui::event create(0, base + fx_graph_interface::create_offset);
  EXPECT_TRUE(panel.oglui_callback(create));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Graph 0"}));
  // The name is set on the graph itself, which the panel does not take part in, so the list is
  // refilled before its row is selected as the source of the copy.
  graphs().get_graph_by_index(0)->set_name("main");
  panel.update_graph_list();
  list().select_item(0);
  oglui::event duplicate(0, base + fx_graph_interface::duplicate_offset);
  EXPECT_TRUE(panel.oglui_callback(duplicate));
  EXPECT_EQ(rows(), (std::vector<std::string>{"main", "Copy of main"}));
  EXPECT_EQ(list().get_selected_index(), 1);
  // The copy must get an id of its own: the editor and the saved file refer to graphs by id, not
  // by name or position.
  EXPECT_NE(graphs().get_graph_by_index(1)->get_id(), graphs().get_graph_by_index(0)->get_id());
  EXPECT_EQ(panel.shown_graph_id, graphs().get_graph_by_index(1)->get_id()) << "the editor shows the new graph";
}

TEST_F(fx_graph_window, rows_rename_and_move_their_graphs_and_the_selection_after_a_move_keeps_the_graph) {
  name_graphs({"a", "b", "c"});
  // For a rename, i_value is the row and s_value the new text; the graph in the manager takes the
  // name.
  oglui::event renamed(oglui::type_list, base + fx_graph_interface::graph_list_offset);
  renamed.event_type = oglui::event_type::rename;
  renamed.i_value = 1;
  renamed.s_value = "wall";
  EXPECT_TRUE(panel.oglui_callback(renamed));
  EXPECT_EQ(graph_names(), (std::vector<std::string>{"a", "wall", "c"}));

  // Makes "a" the manager's current graph before the move, so that the check after it can tell a
  // selection kept by graph from one kept by index.
  graphs().select_visible_graph(0);
  oglui::event moved(oglui::type_list, base + fx_graph_interface::graph_list_offset);
  moved.event_type = oglui::event_type::selection_moved;
  // l_value holds the dragged rows, a_data the row dropped on, and c_data whether the drop was
  // below it. Row 0 taken from a, wall, c and put below row 2 gives wall, c, a.
  moved.l_value = {0};
  moved.a_data = 2;
  moved.c_data = 1;  // below row 2: to the end
  EXPECT_TRUE(panel.oglui_callback(moved));
  EXPECT_EQ(graph_names(), (std::vector<std::string>{"wall", "c", "a"}));
  EXPECT_EQ(graphs().get_selected_graph()->get_name(), "a") << "the moved graph stays the current one";
  // The same event is sent twice. The first is taken as the echo of the move and leaves "a"
  // current; the second counts as a real choice of row 0, which is now "wall". So the move must
  // suppress one change and no more.
  oglui::event after(oglui::type_list, base + fx_graph_interface::graph_list_offset);
  after.event_type = oglui::event_type::selection_changed;
  after.i_value = 0;
  after.l_value = {0};
  EXPECT_TRUE(panel.oglui_callback(after));
  EXPECT_EQ(graphs().get_selected_graph()->get_name(), "a") << "the selection change a move sends is passed over";
  EXPECT_TRUE(panel.oglui_callback(after));
  EXPECT_EQ(graphs().get_selected_graph()->get_name(), "wall");
}

TEST_F(fx_graph_window, export_appends_fxt_unless_the_path_holds_it_and_import_reads_every_chosen_file) {
  test::temp_folder folder;
  name_graphs({"first", "second"});
  // What is exported is the list's selection: row 1, "second", goes into plain.fxt, and row 0,
  // "first", into the other file. The import below relies on this pairing.
  list().set_selected_indices({1}, 1);
  panel.export_graphs(folder.file("plain"));
  EXPECT_TRUE(std::filesystem::exists(folder.file("plain.fxt")));
  list().set_selected_indices({0}, 0);
  // The path holds ".fxt" in the middle and ends otherwise, so the rule looks for it anywhere in
  // the path and not just at the end.
  panel.export_graphs(folder.file("kept.fxt.old"));
  EXPECT_TRUE(std::filesystem::exists(folder.file("kept.fxt.old")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("kept.fxt.old.fxt")));

  oglui::event chosen(0, base + fx_graph_interface::import_graph_offset, true);
  // The dialog's answer joins the chosen paths with bars. They are read in that order and
  // appended, hence "second" before "first" after the two graphs already there.
  chosen.s_value = folder.file("plain.fxt") + "|" + folder.file("kept.fxt.old");
  EXPECT_TRUE(panel.oglui_callback(chosen));
  EXPECT_EQ(graph_names(), (std::vector<std::string>{"first", "second", "second", "first"}));
  // Called directly with a list of two paths, one of them empty: four graphs plus one read make
  // five.
  panel.import_graphs({"", folder.file("plain.fxt")});
  EXPECT_EQ(graphs().get_graph_count(), 5) << "the empty path is skipped";
  chosen.b_value = false;
  panel.oglui_callback(chosen);
  EXPECT_EQ(graphs().get_graph_count(), 5) << "a cancelled dialog imports nothing";
}

// The list selects the graph an import brought (the last one read), not the
// row that was selected before.
TEST_F(fx_graph_window, after_an_import_the_list_selects_the_imported_graph) {
  test::temp_folder folder;
  name_graphs({"first", "second", "third"});
  // Exports the graph that is read back later. The name given has no extension, so the file is
  // third.fxt.
  list().set_selected_indices({2}, 2);
  panel.export_graphs(folder.file("third"));
  // The choice of row 0 goes through an event, so that the manager's current graph changes along
  // with it. Starting from "first" is what makes the later index 3 a proof that the import moved
  // the selection.
  oglui::event picked(oglui::type_list, base + fx_graph_interface::graph_list_offset);
  picked.event_type = oglui::event_type::selection_changed;
  picked.i_value = 0;
  picked.l_value = {0};
  EXPECT_TRUE(panel.oglui_callback(picked));
  ASSERT_EQ(graphs().get_selected_graph()->get_name(), "first");
  panel.import_graphs({folder.file("third.fxt")});
  panel.update_oglui();
  // Two rows now have the same label, so the name can't tell the imported graph from the exported
  // one. Index 3 is the new one, index 2 the original.
  EXPECT_EQ(rows(), (std::vector<std::string>{"first", "second", "third", "third"}));
  EXPECT_EQ(graphs().get_selected_graph_index(), 3);
  EXPECT_EQ(list().get_selection(), (std::vector<int>{3})) << "the imported graph's row";
}

// The graphs change under the editor (a reset clears them, a load reads
// others): the show's refresh of the window brings its view to the graph
// shown now, and keeps no box of a graph that went.
TEST_F(fx_graph_window, the_refresh_after_the_graphs_changed_shows_the_graph_shown_now) {
  // The pointer is kept over all the refreshes below; nothing in this test builds the window
  // again.
  auto* view = dynamic_cast<oglui::tree_graph*>(
      singleton<oglui::oglui_interface>::get_instance()->get_item(panel.get_editor_view_id(), oglui::type_tree_graph));
  ASSERT_NE(view, nullptr);
  graph::graph* first = graphs().create_graph();
  // Two modules here, none after the clear and one in the next graph: three different counts, so
  // boxes left over from the step before would show.
  graph::graph_manager::create_graph_module(*first, 78, "");
  graph::graph_manager::create_graph_module(*first, 83, "");
  panel.update_oglui();
  EXPECT_EQ(view->get_boxes().size(), 2u) << "the new graph's modules";
  graphs().clear();
  panel.update_oglui();
  EXPECT_TRUE(view->get_boxes().empty()) << "the modules of the graph that went";
  graph::graph* next = graphs().create_graph();
  graph::graph_manager::create_graph_module(*next, 83, "");
  panel.update_oglui();
  EXPECT_EQ(view->get_boxes().size(), 1u) << "the graph that came";
}

TEST_F(fx_graph_window, centring_moves_every_module_so_the_top_one_stands_mid_view) {
  graph::graph g("", 1);
  graph::graph_manager::create_graph_module(g, 78, "")->set_position(30, 40);
  graph::graph_manager::create_graph_module(g, 83, "")->set_position(10, 5);
  // The topmost module is at (10, 5). Its x has to become 400 / 2 = 200, a shift of 190. Its y has
  // to become (300 - 20) / 2 = 140, a shift of 135. The module at (30, 40) has no say in it.
  EXPECT_EQ(get_centring_shift(g, 400, 300, 20), (std::array<int, 2>{190, 135}));
  // A graph without modules has nothing to centre and gives a shift of zero.
  EXPECT_EQ(get_centring_shift(graph::graph("", 2), 400, 300, 20), (std::array<int, 2>{0, 0}));

  graph::graph* current = graphs().create_graph();
  graph::graph_manager::create_graph_module(*current, 78, "")->set_position(10, 5);
  graph::graph_manager::create_graph_module(*current, 83, "")->set_position(10, 65);
  panel.center_graph_modules(true);
  EXPECT_EQ(current->find_module_by_id(0)->get_position(), (std::array<int, 2>{200, 140})) << "moved by (190, 135)";
  // (10, 65) moved by the same (190, 135): the distance of 60 between the two modules is kept.
  EXPECT_EQ(current->find_module_by_id(1)->get_position(), (std::array<int, 2>{200, 200}));

  // Reading the show's graph block centres every graph it brings.
  graph::graph* other = graphs().create_graph();
  // A second graph with another shift: (-50, 300) needs (250, -160) to reach (200, 140), so one
  // shift used for both graphs would fail.
  graph::graph_manager::create_graph_module(*other, 83, "")->set_position(-50, 300);
  // From (0, 0) the shift is (200, 140), which takes the other module from (200, 200) to (400,
  // 340).
  current->find_module_by_id(0)->set_position(0, 0);
  std::ostringstream out;
  write_fx_graph_interface(out, panel);
  std::istringstream in(out.str());
  ASSERT_TRUE(read_fx_graph_interface(in, panel));
  ASSERT_EQ(graphs().get_graph_count(), 2);
  // The graphs are fetched from the manager again, because reading replaced them and the pointers
  // from before no longer name the graphs in it.
  EXPECT_EQ(graphs().get_graph_by_index(0)->find_module_by_id(0)->get_position(), (std::array<int, 2>{200, 140}));
  EXPECT_EQ(graphs().get_graph_by_index(0)->find_module_by_id(1)->get_position(), (std::array<int, 2>{400, 340}));
  EXPECT_EQ(graphs().get_graph_by_index(1)->find_module_by_id(0)->get_position(), (std::array<int, 2>{200, 140}));
}

TEST_F(fx_graph_window, the_show_file_keeps_the_graphs_with_their_ids_in_the_managers_element) {
  // Ids 0 to 6 were handed out before: the kept graph has id 7.
  for (int i = 0; i < 7; ++i) graphs().create_graph();
  // Clearing removes the graphs but does not set the id counter back.
  graphs().clear();
  graph::graph* kept = graphs().create_graph();
  kept->set_name("Main - Graph 1");
  // Ids 0 to 3 were taken and given back: the module keeps id 4.
  graph::graph_module* source = nullptr;
  // Each round removes the module of the round before and then creates one, so ids 0 to 3 are used
  // up and the module with id 4 is left. A removed id is not handed out again.
  for (int i = 0; i < 5; ++i) {
    if (source != nullptr) kept->remove_module(source);
    source = graph::graph_manager::create_graph_module(*kept, graph::graph_numeric_source_module::vec2_type, "xy");
  }
  static_cast<graph::graph_numeric_source_module*>(source)->set_value(1, 2.5f);
  // Where reading centres a lone module in the 400 x 300 view.
  source->set_position(200, 140);
  ASSERT_EQ(source->get_module_id(), 4);
  graphs().select_graph_by_id(7);
  std::ostringstream out;
  write_fx_graph_interface(out, panel);
  // rfind with position 0 can match at the very start only, so this is a test for a prefix.
  EXPECT_EQ(out.str().rfind("<fx_graph_interface>\n<graph_manager>\n<graph_manager>\n<graph_collection>\n", 0), 0u)
      << "the block holds the manager's own element";
  // The new manager counts from zero and holds a graph that is not in the file. Reading therefore
  // has to drop that graph and restore id 7 from the text, not by luck of the counter.
  singleton<graph::graph_manager>::destroy_instance();
  graphs().create_graph();

  // The built window reads its editor's size back, so it writes the same block.
  fx_graph_interface& loaded = panel;
  std::istringstream in(out.str());
  ASSERT_TRUE(read_fx_graph_interface(in, loaded));
  ASSERT_EQ(graphs().get_graph_count(), 1) << "the file's graphs replace those of the process";
  const graph::graph* read = graphs().find_graph_by_id(7);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->get_name(), "Main - Graph 1");
  const auto* read_source = dynamic_cast<const graph::graph_numeric_source_module*>(read->find_module_by_id(4));
  ASSERT_NE(read_source, nullptr);
  EXPECT_FLOAT_EQ(read_source->get_value(1), 2.5f);
  EXPECT_EQ(graphs().get_selected_graph(), read);
  std::ostringstream again;
  write_fx_graph_interface(again, loaded);
  // The texts must match to the last character. That holds because the module already stood at
  // (200, 140), so centring on reading shifted it by zero.
  EXPECT_EQ(again.str(), out.str());
}

// The editor's add-node panel: its button shows it, its search narrows the
// lists, a double click adds the type to the graph its list names.
TEST_F(fx_graph_window, the_add_node_panel_narrows_the_catalogue_and_a_double_click_adds_a_module) {
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  // The offsets of graph_interface count from the editor's own base, not from the window's base
  // used elsewhere in this fixture.
  const int editor = panel.get_editor_id_base();
  name_graphs({"shown"});
  graphs().select_graph_by_id(graphs().get_graph_by_index(0)->get_id());
  // Flattens the visible lists into one sequence, a list's label in brackets followed by its rows.
  // Lists that the search left without a match are hidden and must not appear.
  const auto shown = [&] {
    std::vector<std::string> texts;
    auto* area = dynamic_cast<oglui::container*>(
        ui.get_item(editor + graph::graph_interface::add_node_list_area_offset, oglui::type_widget));
    EXPECT_NE(area, nullptr);
    if (area == nullptr) return texts;
    for (oglui::item* it : area->get_items())
      if (auto* rows = dynamic_cast<oglui::list*>(it); rows != nullptr && rows->is_visible()) {
        texts.push_back("[" + rows->get_label() + "]");
        for (const oglui::list_item* row : rows->get_list_items()) texts.push_back(row->get_label());
      }
    return texts;
  };
  oglui::event open(oglui::type_button, editor + graph::graph_interface::add_node_button_offset, 0);
  EXPECT_TRUE(panel.oglui_callback(open));
  EXPECT_TRUE(ui.get_item(editor + graph::graph_interface::add_node_panel_offset, oglui::type_widget)->is_visible());
  oglui::event search(oglui::type_label, editor + graph::graph_interface::add_node_search_offset, 0.0);
  search.s_value = "ReScale";
  EXPECT_TRUE(panel.oglui_callback(search));
  EXPECT_EQ(shown(), (std::vector<std::string>{"[Math]", "Rescale"}));
  search.s_value = "time";
  panel.oglui_callback(search);
  EXPECT_EQ(shown(), (std::vector<std::string>{"[Basic]", "Time", "[Source]", "Time Source"}));

  // caller_id carries the module type to add and string_id the id of the target graph as text.
  // Text that is no number names no graph, so the event is claimed and nothing is added.
  oglui::event twice(oglui::type_list, editor + graph::graph_interface::add_node_list_offset, 0.0);
  twice.event_type = oglui::event_type::mouse_double_click;
  twice.caller_id = 11;
  twice.string_id = "no graph";
  EXPECT_TRUE(panel.oglui_callback(twice)) << "claimed without a graph to add to";
  EXPECT_TRUE(graphs().get_graph_by_index(0)->get_modules().empty());
  twice.string_id = std::to_string(graphs().get_graph_by_index(0)->get_id());
  panel.oglui_callback(twice);
  panel.oglui_callback(twice);
  // The search still reads "time", yet this other type is added: the type comes from the event and
  // not from the rows on show.
  twice.caller_id = 76;
  panel.oglui_callback(twice);
  // The same event as a mere selection must add nothing, so the names below are three for four
  // events sent. The second module of a type gets a number in its name.
  twice.event_type = oglui::event_type::selection_changed;
  panel.oglui_callback(twice);
  std::vector<std::string> names;
  for (const graph::graph_module* m : graphs().get_graph_by_index(0)->get_modules()) names.push_back(m->get_module_name());
  EXPECT_EQ(names, (std::vector<std::string>{"Time", "Time #2", "Numeric Source (vec2)"}));

  // A window built again still takes the panel's events.
  panel.build_oglui_interface(base);
  // The rebuilt editor has the same ids, so the old event still fits and brings the graph to four
  // modules.
  twice.event_type = oglui::event_type::mouse_double_click;
  panel.oglui_callback(twice);
  EXPECT_EQ(graphs().get_graph_by_index(0)->get_modules().size(), 4u);
}

}  // namespace
}  // namespace oxel::show
