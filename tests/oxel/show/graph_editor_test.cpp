// The graph editor of the FX Graph window: its panels, its view of the
// current graph, its saved section, its edits and their undo steps.
#include "oxel/graph/ui/graph_interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/minimap_widget.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_level.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using editor = graph::graph_interface;
using oxel::show::page_helpers::base;
// Module types go by number here: the same value is handed to create_graph_module by add() and
// carried as caller_id by an event of the add-node list or a drop on the view.
constexpr int numeric_float = 5;
constexpr int sin_generator = 20;
constexpr int plus = 30;

using oxel::show::page_helpers::graphs;
// The undo stack is a singleton that outlives a fixture, so SetUp and TearDown both clear it; the
// step counts the tests check start from that empty stack.
undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }

// The show's editor, noting each value the module panel hands on before it
// goes its own way.
class noting_fx_graph_interface : public fx_graph_interface {
 public:
  // The value is noted before it is passed on, so a test sees what the panel handed over even
  // where the show's own handler then does nothing with it.
  void on_selected_module_value(double value) override {
    handed_on.push_back(value);
    fx_graph_interface::on_selected_module_value(value);
  }
  // Grows with each value handed on and is not emptied by the panel; a test that compares it for
  // several cases clears it before each.
  std::vector<double> handed_on;
};

// Puts a built editor and one empty, current graph before each test. Tests mostly hand events
// straight to the panel's handlers, as no event callback is set here; a test that wants the
// toolkit's own delivery sets one itself.
class graph_editor : public ::testing::Test {
 protected:
  // The old toolkit and graph manager go first, so that the panel is built into a fresh toolkit
  // and its ids are not shared with widgets of an earlier test. The graph must also be selected:
  // the view follows the current graph, not the newest.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    ui = singleton<oglui::oglui_interface>::get_instance();
    undo().clear();
    panel.build_oglui_interface(base);
    g = graphs().create_graph();
    graphs().select_graph_by_id(g->get_id());
  }
  // The undo stack is emptied while the panel still exists, because an undo action is made with a
  // pointer to the object that applies it. The singletons follow, and the panel itself, a member,
  // goes last.
  void TearDown() override {
    undo().clear();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
  }
  // The panel's own first id, to which the editor offsets are added. It is not the same as `base`,
  // from which the window's outer items such as the graph filter are counted.
  int b() const { return panel.get_oglui_base_id(); }
  // Finds a widget of the editor by its offset. The cast gives null when the widget has another
  // class than T, so tests that use the result more than once check it first.
  template <typename T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(ui->get_item(b() + offset, type));
  }
  // Makes the module straight in the graph, past the panel: no undo step arises, and the view does
  // not show it until the panel updates its view.
  graph::graph_module* add(int type, int x = 0, int y = 0) {
    graph::graph_module* m = graph::graph_manager::create_graph_module(*g, type, "");
    m->set_position(x, y);
    return m;
  }
  // The ASSERT in here leaves this helper only, not the test that calls it; a refused link marks
  // the test as failed, and its later lines still run.
  void link(const graph::graph_module* a, int out, const graph::graph_module* d, int in) {
    ASSERT_NE(g->connect(a->get_module_id(), out, d->get_module_id(), in), nullptr);
  }
  // The links as {source module, source slot, target module, target slot}, sorted. Link ids are
  // left out, so a set of links compares equal after an undo has made them again in another order
  // or under other ids.
  std::vector<std::array<int, 4>> links() const {
    std::vector<std::array<int, 4>> ends;
    for (const graph::graph::link& l : g->get_links())
      ends.push_back({l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx});
    std::sort(ends.begin(), ends.end());
    return ends;
  }
  static std::vector<std::array<int, 4>> ends(const std::vector<graph::graph::link>& list) {
    std::vector<std::array<int, 4>> e;
    for (const graph::graph::link& l : list) e.push_back({l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx});
    return e;
  }
  // Plays the view's selection event. l_value lists the ids that are selected from now on, so a
  // list of one replaces whatever was selected before.
  void select_only(const graph::graph_module* m) {
    oglui::event e(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
    e.l_value = {m->get_module_id()};
    panel.select_modules(g, e);
  }

  // Declared as the noting class, but it runs the show's own code throughout; the override adds
  // the record and changes nothing else.
  noting_fx_graph_interface panel;
  // Borrowed from the singleton. It dangles as soon as destroy_instance runs, so a test that
  // destroys the toolkit has to fetch it again before using it.
  oglui::oglui_interface* ui = nullptr;
  // Owned by the graph manager. Clearing the graphs or destroying this one leaves the pointer
  // dangling, so a test that does so sets it anew before it is used again.
  graph::graph* g = nullptr;
};

// --- panels ---------------------------------------------------------------

TEST_F(graph_editor, the_add_node_panel_is_built_once_hidden_and_a_new_module_panel_is_empty) {
  // The builder may be called again later: it must hand back the same widget, or a second panel
  // would stand under the same ids.
  oglui::widget* first = panel.build_add_node_panel();
  EXPECT_EQ(panel.build_add_node_panel(), first);
  EXPECT_FALSE(first->is_visible());
  // The panel lives within the editor window, so it moves and hides along with it.
  EXPECT_EQ(first->get_parent()->get_root_container()->get_id(), panel.get_editor_window_id());

  EXPECT_EQ(item<oglui::label>(editor::module_type_offset, oglui::type_label)->get_label(), "");
  const auto* name = item<oglui::label>(editor::module_name_offset, oglui::type_label);
  EXPECT_EQ(name->get_label(), "");
  EXPECT_FALSE(item<oglui::toggle>(editor::pass_through_offset, oglui::type_toggle)->get_value());
  EXPECT_EQ(item<oglui::container>(editor::parameter_area_offset, oglui::type_widget)->get_item_count(), 0);
  // The caption has no id of its own to look it up by, so it is reached as the first item of the
  // row that holds the name.
  const oglui::item* caption = name->get_parent()->get_item_at_index(0);
  EXPECT_EQ(caption->get_label(), "Name :");
  // Caption and name divide one row 200 wide between them; widening one has to narrow the other by
  // as much.
  EXPECT_EQ(caption->get_width() + name->get_width(), 200);
}

// --- the view and the module panel -----------------------------------------

TEST_F(graph_editor, the_view_shows_one_box_per_module_and_one_link_per_link_under_the_graph_id) {
  // The two modules get different positions, so a box that took the wrong module's position would
  // show.
  graph::graph_module* x = add(numeric_float, 10, 20);
  graph::graph_module* a = add(plus, 30, 80);
  link(x, 0, a, 0);
  panel.update_graph_view();
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->get_boxes().size(), 2u);
  // Index 1 is the second module added: the boxes stand in the order of the graph's modules.
  const oglui::tree_graph_box& box = view->get_boxes()[1];
  EXPECT_EQ(box.id_, a->get_module_id());
  EXPECT_EQ(box.title_, a->get_module_name());
  EXPECT_EQ(box.position_, oglui::vector2i(30, 80));
  ASSERT_EQ(box.inputs_.size(), 2u);
  // A slot is shown by two texts, the name of its type and its own name in brackets; the two
  // inputs of this module share the type and differ in the name.
  EXPECT_EQ(box.inputs_[0].type_name_, "Numeric");
  EXPECT_EQ(box.inputs_[0].name_, "(Left Operand)");
  ASSERT_EQ(view->get_links().size(), 1u);
  EXPECT_EQ(view->get_links()[0].source_box_id_, x->get_module_id());
  // The view carries the graph's id as its string id, which tells the graphs apart although the
  // widget stays the same.
  EXPECT_EQ(view->get_string_id(), std::to_string(g->get_id()));

  // The second graph has no modules. Selecting it and updating must empty the same view widget, so
  // `view` is still valid and is not fetched again.
  graphs().select_graph_by_id(graphs().create_graph()->get_id());
  panel.update_graph_view();
  EXPECT_TRUE(view->get_boxes().empty()) << "the view follows the current graph";
}

// Walks the panel through three selections, then through the two ways a parameter asks for its
// editor to be brought up to date: a new value in the existing slider, or a rebuild of the
// editors.
TEST_F(graph_editor, the_module_panel_shows_the_one_selected_module_and_rebuilds_once_when_asked) {
  graph::graph_module* generator = add(sin_generator);
  graph::graph_module* a = add(plus);
  graph::graph_module* value = add(numeric_float);
  select_only(a);
  EXPECT_EQ(item<oglui::label>(editor::module_type_offset, oglui::type_label)->get_label(), "+");
  // A condition on the module itself, so that a toggle found disabled next would be the panel's
  // doing and not the module type's.
  ASSERT_TRUE(a->can_pass_through());
  EXPECT_TRUE(item<oglui::toggle>(editor::pass_through_offset, oglui::type_toggle)->is_enabled());
  select_only(value);
  EXPECT_FALSE(item<oglui::toggle>(editor::pass_through_offset, oglui::type_toggle)->is_enabled())
      << "a module without inputs cannot pass through";
  select_only(generator);
  EXPECT_EQ(item<oglui::label>(editor::module_name_offset, oglui::type_label)->get_label(),
            generator->get_module_name());
  auto* area = item<oglui::container>(editor::parameter_area_offset, oglui::type_widget);
  EXPECT_TRUE(area->is_enabled());
  // The area is marked with the graph and module it was built for. Events of the parameter editors
  // carry the same string, which is how an edit names its module.
  EXPECT_EQ(area->get_string_id(), editor::module_string_id(*g, *generator));
  std::vector<oxel::auto_parameter*> parameters = generator->get_auto_parameters();
  ASSERT_FALSE(parameters.empty());
  auto* first = dynamic_cast<auto_parameter_float*>(parameters.front());
  ASSERT_NE(first, nullptr);
  // An editor's widget id is the panel's first id, plus the editor offset, plus the parameter's
  // own id: parameter 0 sits at the offset itself, parameter 1 one above it.
  const int editor_id = b() + editor::parameter_editor_offset + first->id;
  auto* slider = dynamic_cast<oglui::slider*>(area->find_item(editor_id, oglui::type_slider));
  ASSERT_NE(slider, nullptr);

  // A value asked to refresh reaches its slider; a rebuild makes a new one.
  first->value = first->max_value;
  // The state is a request that the next update answers and then clears. Changing the value alone
  // does not ask for anything, so the code that writes a value must set the state as well.
  first->refresh_state = auto_parameter::refresh_value;
  panel.show_panel(true);
  panel.update_parameter_editors();
  EXPECT_DOUBLE_EQ(slider->get_value(), first->max_value);
  EXPECT_EQ(first->refresh_state, auto_parameter::refresh_none);
  // A rebuild may destroy the old slider, so the `slider` pointer is not read after this; the id,
  // made from the parameter's id, finds the new one.
  first->refresh_state = auto_parameter::refresh_rebuild;
  panel.update_parameter_editors();
  EXPECT_NE(area->find_item(editor_id, oglui::type_slider), nullptr);
  EXPECT_EQ(first->refresh_state, auto_parameter::refresh_none) << "one rebuild, then the state is cleared";
}

TEST_F(graph_editor, a_module_without_exposable_parameters_gets_a_disabled_empty_entry) {
  // The first of a few types whose modules expose no parameter.
  graph::graph_module* bare = nullptr;
  // The module is made in the if's own initialiser, so a module of each listed type ends up in the
  // graph. The test of `bare` then keeps just the first whose list of slot parameters is empty.
  for (const int type : {plus, 41, 45, 12, 11, numeric_float})
    if (graph::graph_module* m = add(type); bare == nullptr && m->get_slot_parameters().empty()) bare = m;
  ASSERT_NE(bare, nullptr);
  select_only(bare);
  panel.update_exposed_parameters_menu();
  ASSERT_TRUE(panel.context_menu);
  ASSERT_EQ(panel.context_menu->get_sub_menus().size(), 1u);
  const oglui::contextual_menu* sub = panel.context_menu->get_sub_menus().front();
  const std::vector<oglui::item*> entries = sub->get_items_widget()->get_items();
  // The placeholder is a real entry, so the sub menu is not empty; being disabled, it cannot be
  // chosen as if it were a parameter.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->get_label(), "(Empty)");
  EXPECT_FALSE(entries[0]->is_enabled());
}

// Rebuilds the expected list from the catalogue with the same rule the panel has to follow, then
// compares it with the rows of the lists in the panel, order included.
TEST_F(graph_editor, a_search_in_upper_case_lists_every_entry_holding_it_and_is_stored_lower) {
  panel.node_search_text = "ADD";
  panel.node_category = "All";
  panel.update_add_node_panel();
  EXPECT_EQ(panel.node_search_text, "add");
  std::vector<std::string> expected;
  for (const auto& [category, entries] : graph::get_module_catalogue())
    for (const graph::module_catalogue_entry& e : entries) {
      std::string lower_category = category;
      std::string lower = e.text;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      std::transform(lower_category.begin(), lower_category.end(), lower_category.begin(), ::tolower);
      // A match in the category's name counts for its entries too: a category holding "add" lists
      // them all, even those whose own text does not hold it.
      if (lower.find("add") != std::string::npos || lower_category.find("add") != std::string::npos)
        expected.push_back(e.text);
    }
  std::vector<std::string> listed;
  auto* area = item<oglui::container>(editor::add_node_list_area_offset, oglui::type_widget);
  // The area's items are taken to be lists, and their rows are joined in order. An item of another
  // kind put into this area would make the cast null and break this loop.
  for (oglui::item* it : area->get_items())
    for (const oglui::list_item* row : dynamic_cast<oglui::list*>(it)->get_list_items()) listed.push_back(row->get_label());
  EXPECT_EQ(listed, expected);
  auto* category = item<oglui::combo>(editor::add_node_category_offset, oglui::type_combo);
  EXPECT_EQ(category->get_selected_name(), "All");
  // One more than the catalogue's categories, for "All", which is a choice of the combo and not a
  // category.
  EXPECT_EQ(category->get_item_count(), static_cast<int>(graph::get_module_catalogue().size()) + 1);
}

// --- the saved section -------------------------------------------------------

TEST_F(graph_editor, the_section_holds_the_window_size_and_is_optional) {
  // The section may be absent from a file. The reader then has to put back the tag it looked at,
  // since the next reader needs it.
  std::istringstream other("<graph_manager>\n");
  panel.read(other);
  EXPECT_EQ(other.tellg(), 0) << "the reader stays where it was";

  // A panel that was never built still has to write a section, with no window to ask for its size:
  // 320 by 320 is what it falls back on.
  fx_graph_interface unbuilt;
  std::ostringstream none;
  // This takes the built panel's widgets away too, which is why the toolkit is fetched and the
  // panel built again before the next read.
  singleton<oglui::oglui_interface>::destroy_instance();
  unbuilt.write(none);
  EXPECT_EQ(none.str(), "<graph_interface>\n<graph_size>\n320 320\n</graph_size>\n\n</graph_interface>\n");

  ui = singleton<oglui::oglui_interface>::get_instance();
  panel.build_oglui_interface(base);
  // The text after the section shows where reading stops: the next word read must be the tag that
  // follows, neither skipped nor cut.
  std::istringstream sized("<graph_interface>\n<graph_size>\n500 400\n</graph_size>\n\n</graph_interface>\n<next>");
  panel.read(sized);
  std::string next;
  sized >> next;
  EXPECT_EQ(next, "<next>");
  std::ostringstream out;
  panel.write(out);
  // What was read is written back character for character, including the empty line before the
  // closing tag. The minimap's field is missing because it is written only when closed.
  EXPECT_EQ(out.str(), "<graph_interface>\n<graph_size>\n500 400\n</graph_size>\n\n</graph_interface>\n");
}

// A section with a closing tag out of place is bad input: one warning names
// it, never an assertion, and what follows the fault is read.
TEST_F(graph_editor, a_closing_tag_out_of_place_is_one_warning_naming_the_section) {
  // One broken section and the words the warning has to use for it.
  struct row {
    std::string text;
    std::string fault;
  };
  // Stands after the fault in both rows, so that finding it read shows that the fault did not end
  // the reading.
  const std::string closed_minimap = "<minimap_closed>\n1\n</minimap_closed>\n";
  // The first row misspells an inner closing tag, which the warning quotes beside the one
  // expected. The second is whole but for its last tag, so the text simply runs out.
  const row rows[] = {
      {"<graph_interface>\n<graph_size>\n500 400\n</graph_siz>\n" + closed_minimap + "</graph_interface>\n",
       "has \"</graph_siz>\" where </graph_size> belongs"},
      {"<graph_interface>\n<graph_size>\n500 400\n</graph_size>\n" + closed_minimap, "ends before </graph_interface>"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // Made anew for each row, so the counts below belong to this row's read alone.
    const test::log_capture log;
    std::istringstream in(r.text);
    panel.read(in);
    EXPECT_TRUE(panel.minimap_closed) << "the field after the fault";
    std::ostringstream out;
    panel.write(out);
    // The fault does not survive a save: the section is written back with its proper tags and with
    // both fields that were read.
    EXPECT_EQ(out.str(), "<graph_interface>\n<graph_size>\n500 400\n</graph_size>\n" + closed_minimap +
                             "\n</graph_interface>\n");
    EXPECT_EQ(log.count(WARNING, "graph editor record <graph_interface>: the saved record " + r.fault +
                                     "; reading goes on"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    // The count without a text catches a second warning worded differently, which the check above
    // would let through.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
  }
}

// The operator's close of the minimap holds: a graph that leaves the view
// no longer brings it up, the section keeps the choice (written only then)
// and a section without it opens the minimap again.
TEST_F(graph_editor, a_closed_minimap_stays_closed_and_the_section_keeps_it) {
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  ASSERT_NE(view, nullptr);
  add(sin_generator, 10, 10);
  // Four times the view's height lies below its foot whatever size the view was given, so the
  // setup does not depend on the layout's numbers.
  add(plus, 10, view->get_height() * 4);
  // Updates the view before looking, because the update is what decides whether the minimap shows;
  // without it the answer would be that of the last update.
  const auto minimap_shown = [&] {
    panel.update_graph_view();
    return ui->get_item(b() + editor::minimap_window_offset, oglui::type_widget)->is_visible();
  };
  ASSERT_TRUE(minimap_shown()) << "a module below the view brings the minimap up";
  // The close comes from the minimap's window, not from the map inside it, and is told from its
  // other events by event_type.
  oglui::event closed(oglui::type_widget, b() + editor::minimap_window_offset, 0);
  closed.event_type = oglui::event_type::close;
  EXPECT_TRUE(panel.on_oglui_event(closed));
  EXPECT_FALSE(minimap_shown()) << "closed, it stays closed";
  std::ostringstream out;
  panel.write(out);
  EXPECT_NE(out.str().find("<minimap_closed>\n1\n</minimap_closed>\n"), std::string::npos) << out.str();

  // This section is valid but says nothing of the minimap. Reading it must set the choice back to
  // open and not leave the earlier close in place.
  std::istringstream plain("<graph_interface>\n<graph_size>\n400 400\n</graph_size>\n\n</graph_interface>\n");
  panel.read(plain);
  EXPECT_FALSE(panel.minimap_closed);
  EXPECT_TRUE(minimap_shown()) << "a section without the choice shows it again";
  // The text written while the minimap was closed is read back into a panel that now has it open,
  // so the choice can only come from the section.
  std::istringstream kept(out.str());
  panel.read(kept);
  EXPECT_TRUE(panel.minimap_closed);
  EXPECT_FALSE(minimap_shown());
}

// With no graph left to show (the graphs cleared, as Reset Project does) the
// minimap goes, also when the operator had moved the view through it, and
// whatever the window's size: a new project's editor shows none.
TEST_F(graph_editor, without_a_graph_the_minimap_goes_as_in_a_new_project) {
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  // The map and the window around it are two widgets with their own offsets: the moved-view flag
  // is set on the map, visibility is read from the window.
  auto* minimap = item<oglui::minimap_widget>(editor::minimap_offset, oglui::type_minimap);
  ASSERT_TRUE(view != nullptr && minimap != nullptr);
  // Does not update the view, unlike the helper of the same name in the test before: here the
  // update and the layout are called one by one, and each is checked for itself.
  const auto minimap_shown = [&] {
    return ui->get_item(b() + editor::minimap_window_offset, oglui::type_widget)->is_visible();
  };
  for (const bool view_moved : {false, true}) {
    SCOPED_TRACE(view_moved ? "the view moved through the minimap" : "a module below the view");
    // The round before ended by clearing the graphs, so g points at nothing by now and a fresh
    // graph is made and selected.
    g = graphs().create_graph();
    graphs().select_graph_by_id(g->get_id());
    add(sin_generator, 10, 10);
    // With the view moved, the one module stands near the view's corner, so just the flag can
    // bring the minimap up; in the other round the far module does.
    if (!view_moved) add(plus, 10, view->get_height() * 4);
    minimap->set_view_changed(view_moved);
    panel.update_graph_view();
    ASSERT_TRUE(minimap_shown());
    // The moved-view flag stays as the operator left it. That there is no graph has to outweigh
    // it, as well as any box the view showed before.
    graphs().clear();
    panel.update_graph_view();
    EXPECT_FALSE(minimap_shown()) << "no graph, no minimap";
    // The layout also handles the minimap's window, so it is checked apart from the update: it
    // must not bring the window back.
    panel.layout_editor_window();
    EXPECT_FALSE(minimap_shown()) << "laid out again, still none";
  }
}

// Reset Project on an editor the operator used (its window read from a
// project at its least size, then enlarged, its view zoomed out with the
// wheel and panned, its Minimap brought up and closed, a module locked in
// the preview, the graph list filtered): with the graphs gone, it shows what
// the editor showed as it was built, as a new project's does, its Node
// Properties and add-node panels as high as then, and the next graph opens
// at 100%.
TEST_F(graph_editor, a_reset_shows_the_editor_of_a_new_project) {
  // Takes a picture of the editor as built, changes as much of it as an operator would, resets,
  // and compares the two pictures.
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  auto* zoom = item<oglui::label>(editor::zoom_label_offset, oglui::type_label);
  auto* lock = item<oglui::toggle>(editor::lock_preview_offset, oglui::type_toggle);
  // Counted from `base`, not from the editor's first id: the filter belongs to the graph list and
  // not to the editor window.
  auto* filter = dynamic_cast<oglui::label*>(ui->get_item(base + fx_graph_interface::filter_offset, oglui::type_label));
  oglui::item* window = ui->get_item(b() + editor::editor_window_offset, oglui::type_widget);
  const oglui::item* properties = ui->get_item(b() + editor::module_panel_offset, oglui::type_widget);
  const oglui::item* nodes = ui->get_item(b() + editor::add_node_panel_offset, oglui::type_widget);
  ASSERT_TRUE(view != nullptr && zoom != nullptr && lock != nullptr && filter != nullptr && window != nullptr &&
              properties != nullptr && nodes != nullptr);
  const auto size_of = [](const oglui::item& it) {
    return std::to_string(it.get_width()) + "x" + std::to_string(it.get_height());
  };
  // Puts the state into lines of text, both what the widgets show and what the panel remembers.
  // The two can drift apart, for instance a cleared filter label over a filter still in force, and
  // a failure prints the lines that differ.
  const auto shown = [&] {
    const oglui::vector2i at = view->get_view_offset();
    return std::vector<std::string>{
        "zoom label \"" + zoom->get_label() + "\"",
        "zoom " + std::to_string(view->get_zoom()),
        "view from " + std::to_string(at.x()) + "," + std::to_string(at.y()),
        "editor " + size_of(*window),
        "node properties " + size_of(*properties),
        "add-node panel " + size_of(*nodes),
        std::string("minimap ") + (ui->get_item(b() + editor::minimap_window_offset, oglui::type_widget)->is_visible()
                                       ? "shown"
                                       : "hidden") +
            (panel.minimap_closed ? ", closed" : ""),
        std::string("preview lock ") + (lock->get_value() ? "on " : "off ") + std::to_string(panel.locked_module_id) +
            ", previewed " + std::to_string(panel.previewed_module_id),
        "graph filter \"" + filter->get_label() + "\" \"" + panel.graph_filter + "\""};
  };
  // Taken before anything is read or added. The expected values are thus the built ones
  // themselves, and a change to the default sizes needs no change here.
  const std::vector<std::string> built = shown();

  // The project's editor at its least size: the panels beside the view follow it.
  std::istringstream least("<graph_interface>\n<graph_size>\n320 320\n</graph_size>\n\n</graph_interface>\n");
  panel.read(least);
  const graph::graph_module* m = add(sin_generator, 10, 10);
  add(plus, 10, view->get_height() * 4);
  // Enlarged from the least size, so that the panels beside the view have been laid out for two
  // other sizes before the reset has to bring back the first.
  window->set_size(window->get_width() + 120, window->get_height() + 90);
  panel.layout_editor_window();
  // Two steps backward take the zoom from 100% to the 33% checked below.
  for (int step = 0; step < 2; ++step) {
    oglui::mouse_state wheel;
    wheel.state = oglui::mouse_action::wheel_backward;
    // The wheel turns over the middle of the view. The event is made by hand, so both the pointer
    // and its local form must be filled in.
    wheel.pointer = wheel.pointer_local = oglui::vector2i(view->get_width() / 2, view->get_height() / 2);
    view->on_mouse(wheel);
  }
  view->set_view_offset(oglui::vector2i(300, 200));
  panel.update_graph_view();
  ASSERT_EQ(zoom->get_label(), "Zoom : 33%");
  oglui::event closed(oglui::type_widget, b() + editor::minimap_window_offset, 0);
  closed.event_type = oglui::event_type::close;
  panel.on_oglui_event(closed);
  oglui::event picked(oglui::type_combo, b() + editor::preview_module_offset, 0);
  // The combo's event names the module by its id in i_value, not by its place in the list.
  picked.i_value = m->get_module_id();
  panel.on_oglui_event(picked);
  oglui::event locked(oglui::type_toggle, b() + editor::lock_preview_offset, 0);
  panel.on_oglui_event(locked);
  // The events here go straight to the panel, past the widgets. The toggle, and below it the
  // filter's label, are therefore set by hand, as they would stand after a real click or typing.
  lock->set_value(true);
  oglui::event filtered(oglui::type_label, base + fx_graph_interface::filter_offset, 0);
  filtered.s_value = "sin";
  panel.oglui_callback(filtered);
  filter->set_label("sin");
  ASSERT_TRUE(panel.preview_locked);
  // Without this the last comparison would prove nothing: a setup that changed nothing would pass
  // it as well.
  ASSERT_NE(shown(), built);

  // The graphs go before the panel is told, so it resets itself with no graph to show. The pointer
  // g is dead from here until it is set again.
  graphs().clear();
  panel.show_as_a_new_project();
  EXPECT_EQ(shown(), built);

  // The zoom of the last project must not reach the new graph, even if the reset had merely
  // repainted the label; the refresh writes the label from the view again.
  g = graphs().create_graph();
  graphs().select_graph_by_id(g->get_id());
  add(sin_generator, 10, 10);
  panel.refresh_graph_editor();
  EXPECT_EQ(zoom->get_label(), "Zoom : 100%") << "the next graph at a new view's zoom";
}

// The minimap and the add-node pop-up float over the view, which takes what
// the rows under it leave: every row lies inside the editor's window.
TEST_F(graph_editor, the_view_takes_what_the_rows_leave_and_the_pop_ups_float_over_it) {
  auto* window = item<oglui::container>(editor::editor_window_offset, oglui::type_widget);
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  auto* minimap = item<oglui::container>(editor::minimap_window_offset, oglui::type_widget);
  auto* nodes = item<oglui::container>(editor::add_node_panel_offset, oglui::type_widget);
  ASSERT_TRUE(window != nullptr && view != nullptr && minimap != nullptr && nodes != nullptr);
  // Both pop-ups are shown by hand, since nothing in this test would bring them up, and the layout
  // has to place them while they are visible.
  minimap->set_visible(true);
  nodes->set_visible(true);
  // The sizes go from the least one up to a large one and back down, so the layout must give space
  // back as well as take it.
  for (const auto& [w, h] : {std::pair{320, 320}, std::pair{900, 640}, std::pair{500, 420}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    window->set_size(w, h);
    panel.layout_editor_window();
    // The layout fits the rows to the window. If it grew the window instead, the rows would fit
    // too, and this is the check that would notice.
    EXPECT_EQ(window->get_size(), oglui::vector2i(w, h)) << "the window keeps the size it was given";
    EXPECT_FALSE(window->is_vertical_scroll_active()) << "its rows fit under the view";
    // True when the inner item does not stick out on any side; edges may touch. An item at x 160,
    // 160 wide, in a window at x 0, 320 wide, ends at 320 and is inside.
    const auto inside = [](const oglui::item& outer, const oglui::item& inner) {
      const oglui::vector2i a = outer.get_absolute_position(), b = inner.get_absolute_position();
      return b.x() >= a.x() && b.y() >= a.y() && b.x() + inner.get_width() <= a.x() + outer.get_width() &&
             b.y() + inner.get_height() <= a.y() + outer.get_height();
    };
    for (const oglui::item* row : window->get_items()) {
      // A hidden row takes no part in the picture, so where it stands is not checked.
      if (row->is_visible()) {
        EXPECT_TRUE(inside(*window, *row)) << row->get_label();
      }
    }
    EXPECT_TRUE(inside(*view, *minimap)) << "the minimap at the view's corner";
    EXPECT_TRUE(inside(*view, *nodes)) << "the pop-up over the view";
    // No row stands beside the view: it has the window's whole width, and the pop-ups lie on top
    // of it instead of narrowing it.
    EXPECT_EQ(view->get_width(), w);
  }
}

// An editor window of its least size (a section saved without one gives it)
// shows a graph laid out for a larger view: the minimap that comes up keeps
// to the view's corner (a third across, half down, at most); the window
// opened, the view comes onto the modules, every one whole in it, and the
// minimap goes. In a large window the minimap has its own size.
TEST_F(graph_editor, a_small_view_shows_the_graph_and_its_minimap_keeps_to_a_corner) {
  // Follows one window from its least size, through opening it, to a large size and back, checking
  // at each stop how much of the view the minimap may take.
  auto* window = item<oglui::container>(editor::editor_window_offset, oglui::type_widget);
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  auto* minimap = item<oglui::container>(editor::minimap_window_offset, oglui::type_widget);
  ASSERT_TRUE(window != nullptr && view != nullptr && minimap != nullptr);
  std::istringstream least("<graph_interface>\n<graph_size>\n320 320\n</graph_size>\n\n</graph_interface>\n");
  panel.read(least);
  // Where the demo's three modules stand: centred for a taller view.
  add(sin_generator, 160, 97);
  add(plus, 220, 157);
  add(plus, 220, 227);
  panel.update_graph_view();
  // A check of the setup: in a taller view the whole graph would be visible and the minimap would
  // have no reason to come up.
  ASSERT_LT(view->get_height(), 255) << "the view is shorter than the graph's foot";
  ASSERT_TRUE(minimap->is_visible()) << "a module below the view brings the minimap up";
  // The limits are whole-number divisions of the view's size. A view 320 wide allows a minimap of
  // 320 / 3 = 106 at most, so its own size of 160 does not fit there.
  const auto corner_only = [&] {
    const oglui::vector2i v = view->get_absolute_position(), m = minimap->get_absolute_position();
    EXPECT_LE(minimap->get_width(), view->get_width() / 3);
    EXPECT_LE(minimap->get_height(), view->get_height() / 2);
    // Its right and lower edges a few pixels inside the view's.
    const int right_gap = v.x() + view->get_width() - (m.x() + minimap->get_width());
    const int foot_gap = v.y() + view->get_height() - (m.y() + minimap->get_height());
    // A gap below 0 would mean that the minimap sticks out of the view; above 8 it would have left
    // the corner.
    EXPECT_TRUE(right_gap >= 0 && right_gap <= 8) << right_gap;
    EXPECT_TRUE(foot_gap >= 0 && foot_gap <= 8) << foot_gap;
  };
  corner_only();

  // These three calls play the opening of the window: the list is filled, the panel shown, and one
  // update run. The view comes onto the modules during these and not at the earlier read.
  panel.update_graph_list();
  panel.show_panel(true);
  panel.update(timing::time(0.0));
  EXPECT_FALSE(view->has_boxes_outside_view());
  // The offset is the point of the canvas at the view's upper left corner. The boxes are compared
  // with it in canvas units, without a zoom factor, so the loop below counts on a zoom of 100%.
  const oglui::vector2i offset = view->get_view_offset();
  for (const oglui::tree_graph_box& box : view->get_boxes()) {
    EXPECT_GE(box.position_.x(), offset.x()) << box.title_;
    EXPECT_GE(box.position_.y(), offset.y()) << box.title_;
    EXPECT_LE(box.position_.x() + box.size_.x(), offset.x() + view->get_width()) << box.title_;
    EXPECT_LE(box.position_.y() + box.size_.y(), offset.y() + view->get_height()) << box.title_;
  }
  EXPECT_FALSE(minimap->is_visible()) << "the whole graph in view: no minimap";

  // With 900 across, a third is 300, well above 160, so the limit no longer binds and the map gets
  // its full size.
  window->set_size(900, 640);
  panel.layout_editor_window();
  const oglui::item* map = item<oglui::item>(editor::minimap_offset, oglui::type_minimap);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->get_size(), oglui::vector2i(160, 160)) << "room enough: its own size";
  EXPECT_EQ(minimap->get_min_size(), oglui::vector2i(160, 160));
  // Back at the least size the minimap must shrink again. The least size of 160 it was given in
  // the large window must not hold it above the 106 allowed here.
  window->set_size(320, 320);
  panel.layout_editor_window();
  // Shown by hand, as the whole graph is in view and the minimap was hidden for that; corner_only
  // measures its place as laid out.
  minimap->set_visible(true);
  corner_only();
}

// --- edits and their undo ------------------------------------------------------

TEST_F(graph_editor, an_added_module_is_one_undo_step_and_redo_brings_it_back_whole) {
  oglui::event e(oglui::type_list, b() + editor::add_node_list_offset, 0);
  // The add-node list reports the chosen entry's module type in caller_id.
  e.caller_id = sin_generator;
  panel.add_module_from_panel(g, e);
  ASSERT_EQ(g->get_modules().size(), 1u);
  graph::graph_module* m = g->get_modules().front();
  EXPECT_TRUE(m->is_selected);
  const int id = m->get_module_id();
  const std::string name = m->get_module_name();
  // The position and the value are changed after the addition, and neither change makes an undo
  // step of its own, as the count below shows. They can come back on redo only if the undo writes
  // down the module as it stands at that moment.
  m->set_position(40, 60);
  auto* value = dynamic_cast<auto_parameter_float*>(m->get_auto_parameters().front());
  ASSERT_NE(value, nullptr);
  value->value = 0.25f;
  ASSERT_EQ(undo().get_undo_count(), 1u);
  const undo_action* step = undo().get_last_undo_action();
  EXPECT_EQ(step->get_label(), "Add sin_generator node");
  // The step holds just the graph's id and the module's, nothing of its content. Both sides go
  // through to_string, so the comparison does not hang on how the text was spaced.
  EXPECT_EQ(step->get_undo_data()->to_string(),
            xml_stream::make_shared("<add_modules_action>\n<graph_id>\n" + std::to_string(g->get_id()) +
                                        "\n</graph_id>\n<module_iter>\n<module_id>\n" + std::to_string(id) +
                                        "\n</module_id>\n\n</module_iter>\n</add_modules_action>\n",
                                    false)
                ->to_string());

  // Removes the module, so m and value are dead from here on; the rest of the test looks the
  // module up again.
  undo().undo();
  EXPECT_TRUE(g->get_modules().empty());
  undo().redo();
  ASSERT_EQ(g->get_modules().size(), 1u);
  const graph::graph_module* back = g->get_modules().front();
  // The module returns under its old id, which other undo steps and links use to name it.
  EXPECT_EQ(back->get_module_id(), id);
  EXPECT_EQ(back->get_module_name(), name);
  EXPECT_EQ(back->get_position(), (std::array<int, 2>{40, 60}));
  EXPECT_FLOAT_EQ(dynamic_cast<auto_parameter_float*>(back->get_auto_parameters().front())->value, 0.25f);
  // The second undo has to find the module that the redo made, not the one first added.
  undo().undo();
  EXPECT_TRUE(g->get_modules().empty());
}

// A String module's text that looks like a tag comes back whole: after a
// delete and its undo, and after the redo of an add, a paste and a
// duplicate (each redo makes the module again from the undo record).
TEST_F(graph_editor, texts_that_look_like_tags_come_back_whole_through_undo_and_redo) {
  constexpr int string_module = 12;
  // Gives "<gone>" for a module that does not exist; none of the texts used here is equal to it,
  // so a missing module cannot pass for one with its text.
  const auto text_of = [this](int id) -> std::string {
    const graph::graph_module* m = g->find_module_by_id(id);
    return m == nullptr ? "<gone>" : m->get_auto_parameter_text(0)->text;
  };
  // The first module whose id is not among the known ones, or -1. Each module found this way has
  // to be added to the list before the next search, or it would be found again.
  const auto newest = [this](const std::vector<int>& known) {
    for (const graph::graph_module* m : g->get_modules())
      if (std::find(known.begin(), known.end(), m->get_module_id()) == known.end()) return m->get_module_id();
    return -1;
  };
  // Two of these hold closing tags that a record itself uses, </module> and </module_iter>.
  // Written as they are, they would end the record early and lose what follows.
  const std::vector<std::string> texts = {"<b>bold</b>", "<tag>", "a </module> b", "line\n</module_iter>"};
  std::vector<int> ids;
  for (const std::string& text : texts) {
    graph::graph_module* m = add(string_module);
    m->get_auto_parameter_text(0)->text = text;
    ids.push_back(m->get_module_id());
  }
  panel.delete_modules(g, ids, {});
  for (const int id : ids) EXPECT_EQ(text_of(id), "<gone>");
  // The second round restores from the record that the redo wrote, not from the one of the first
  // delete, so both writers are put to the test.
  for (int round = 0; round < 2; ++round) {
    undo().undo();
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(text_of(ids[i]), texts[i]) << "round " << round;
    undo().redo();
  }
  // The last round ended with a redo, so the modules are gone; this brings them back for the
  // duplicate and the copy further down.
  undo().undo();

  // Redo of an add: the module is made again from the record its undo wrote.
  oglui::event e(oglui::type_list, b() + editor::add_node_list_offset, 0);
  e.caller_id = string_module;
  panel.add_module_from_panel(g, e);
  const int added = newest(ids);
  ASSERT_NE(added, -1);
  // Set after the addition and past the panel, so the record of the add knows nothing of it, and
  // only what the undo writes can bring it back.
  g->find_module_by_id(added)->get_auto_parameter_text(0)->text = "<tag>";
  undo().undo();
  EXPECT_EQ(text_of(added), "<gone>");
  undo().redo();
  EXPECT_EQ(text_of(added), "<tag>");
  ids.push_back(added);

  // Duplicate and paste, undone and redone.
  select_only(g->find_module_by_id(ids[0]));
  // Takes just the graph's id: what is duplicated is the current selection, hence the select_only
  // before it.
  panel.duplicate_modules(g->get_id());
  const int duplicate = newest(ids);
  ASSERT_NE(duplicate, -1);
  undo().undo();
  undo().redo();
  EXPECT_EQ(text_of(duplicate), "<b>bold</b>");
  ids.push_back(duplicate);
  oglui::event copied(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  // A copy names its modules in the event and does not depend on the selection. ids[3] still
  // stands for the fourth text, since later ids were added at the end of the list.
  copied.l_value = {ids[3]};
  panel.copy_modules(g->get_id(), copied);
  panel.paste_modules(g->get_id());
  const int pasted = newest(ids);
  ASSERT_NE(pasted, -1);
  undo().undo();
  EXPECT_EQ(text_of(pasted), "<gone>");
  undo().redo();
  EXPECT_EQ(text_of(pasted), texts[3]);
}

// An undo record of an older stack holds the module's text as elements: it is
// still made again from it.
TEST_F(graph_editor, a_delete_record_of_the_older_form_still_makes_its_module_again) {
  constexpr int string_module = 12;
  graph::graph_module* m = add(string_module);
  m->get_auto_parameter_text(0)->text = "plain words";
  m->set_position(30, 40);
  const int id = m->get_module_id();
  // The module's own writer makes the elements, which go into the record as they are, between
  // <module> and </module>.
  std::ostringstream module_text;
  m->write(module_text);
  // The record needs the type's name and the old id beside the content: the type to make the
  // module, the id so that it returns as the same one.
  const std::string record = "<delete_modules_action>\n<graph_id>\n" + std::to_string(g->get_id()) +
                             "\n</graph_id>\n<module_iter>\n<module_type_name>\n" +
                             graph::get_module_type_string(string_module) + "\n</module_type_name>\n<module_id>\n" +
                             std::to_string(id) + "\n</module_id>\n<module>\n" + module_text.str() +
                             "\n</module>\n\n</module_iter>\n\n</delete_modules_action>\n";
  // Taken out directly, not by the panel's delete, so no newer record exists that could bring it
  // back instead.
  g->remove_module(m);
  ASSERT_EQ(g->find_module_by_id(id), nullptr);
  // The action's name is the same as the record's outer tag. It is applied by hand and does not
  // pass through the undo stack.
  undo_action older(&panel, "delete_modules_action", "Delete graph node");
  older.set_undo_data(xml_stream::make_shared(record, false));
  panel.apply_action(older);
  const graph::graph_module* back = g->find_module_by_id(id);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get_auto_parameter_text(0)->text, "plain words");
  EXPECT_EQ(back->get_position(), (std::array<int, 2>{30, 40}));
}

TEST_F(graph_editor, a_module_added_from_the_panel_lands_at_the_pointer_or_beside_the_last_and_covers_none) {
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  ASSERT_NE(view, nullptr);
  // Room for the point (60, 40) used below and for a box beside it; in a smaller view the expected
  // places would not hold.
  ASSERT_GT(view->get_width(), 200);
  ASSERT_GT(view->get_height(), 100);
  // A new module goes to the end of the graph's list, so the last one is the one just added.
  const auto add_from_panel = [&](int type) {
    oglui::event e(oglui::type_list, b() + editor::add_node_list_offset, 0);
    e.caller_id = type;
    panel.add_module_from_panel(g, e);
    return g->get_modules().back();
  };
  // Returns a copy, because the next addition may rebuild the view's boxes. The view is not
  // updated here: the addition through the panel must already have done so. A missing box is
  // reported and an empty one returned, so the test goes on.
  const auto box_of = [&](const graph::graph_module* m) {
    for (const oglui::tree_graph_box& box : view->get_boxes())
      if (box.id_ == m->get_module_id()) return box;
    ADD_FAILURE() << "no box for module " << m->get_module_id();
    return oglui::tree_graph_box();
  };
  // Boxes that merely touch do not overlap: one from x 0 to 50 and one starting at 50 fail the
  // test 50 < 50.
  const auto overlap = [](const oglui::tree_graph_box& a, const oglui::tree_graph_box& c) {
    return a.position_.x() < c.position_.x() + c.size_.x() && c.position_.x() < a.position_.x() + a.size_.x() &&
           a.position_.y() < c.position_.y() + c.size_.y() && c.position_.y() < a.position_.y() + a.size_.y();
  };

  // The pointer over the view: the module's corner is the canvas point under it.
  const oglui::vector2i local(60, 40);
  const oglui::vector2i at = view->get_absolute_position() + local;
  ui->on_mouse_move(at.x(), at.y());
  ASSERT_EQ(ui->get_mouse_position(), at) << "the toolkit maps window points one to one here";
  const graph::graph_module* first = add_from_panel(sin_generator);
  // From a point in the view to one on the canvas: the zoom is taken out first, then the view's
  // offset added. The offset is in canvas units, so the order matters.
  const oglui::vector2i expected = view->zoom_point(local) + view->get_view_offset();
  EXPECT_EQ(first->get_position(), (std::array<int, 2>{expected.x(), expected.y()}));

  // Once more at the same pointer: it lands apart from the first.
  add_from_panel(numeric_float);
  // The pointer away from the view: each one beside the one before on its
  // row, or, where the row the view shows is full, one row further down
  // from its left edge; each stays within the view's width.
  ui->on_mouse_move(view->get_absolute_position().x() + view->get_width() + 50, view->get_absolute_position().y() - 50);
  const int left = view->get_view_offset().x();
  const int right = left + view->get_width();
  int beside = 0, wrapped = 0;
  // Runs until both cases have been seen, a box beside the last and a box on a new row, but for 12
  // additions at most, so a layout that never wraps ends in a failure and not in an endless loop.
  for (int more = 0; more < 12 && (beside == 0 || wrapped == 0); ++more) {
    const oglui::tree_graph_box before = box_of(g->get_modules().back());
    // The two types take turns, so that the placing has to deal with boxes of different modules
    // and not with one repeated size.
    const oglui::tree_graph_box box = box_of(add_from_panel(more % 2 == 0 ? plus : numeric_float));
    EXPECT_GE(box.position_.x(), left) << more;
    EXPECT_LE(box.position_.x() + box.size_.x(), right) << more;
    if (box.position_.y() == before.position_.y()) {
      ++beside;
      EXPECT_GT(box.position_.x(), before.position_.x() + before.size_.x()) << more;
    } else {
      ++wrapped;
      EXPECT_GT(box.position_.y(), before.position_.y() + before.size_.y()) << more;
      EXPECT_EQ(box.position_.x(), left) << more << ": a new row starts at the left edge";
    }
  }
  EXPECT_GT(beside, 0) << "no box went beside the one before";
  EXPECT_GT(wrapped, 0) << "no box reached the end of a row " << view->get_width() << " wide";

  const std::vector<graph::graph_module*> all = g->get_modules();
  ASSERT_GT(all.size(), 3u);
  // j starts after i, so each pair is looked at once and no box is compared with itself.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      EXPECT_FALSE(overlap(box_of(all[i]), box_of(all[j]))) << i << " covers " << j;
  // Each addition stays one undo step.
  EXPECT_EQ(undo().get_undo_count(), all.size());
}

// The module the value queries read is the one the module panel shows: the
// only selected one, none for two or none, and none once it is deleted.
TEST_F(graph_editor, the_selected_module_follows_the_panel_and_takes_the_value_it_is_given) {
  // The queries are checked through one selected, two selected and one deleted module, since a
  // stale answer in any of these would send a value to the wrong place.
  graph::graph_module* renderer = add(graph::graph_module::blob_renderer_type, 0, 0);
  graph::graph_module* other = add(numeric_float, 200, 0);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(panel.get_selected_module(), nullptr);
  select_only(renderer);
  EXPECT_EQ(panel.get_selected_module(), renderer);
  panel.on_value(7.5);
  EXPECT_FLOAT_EQ(renderer->get_auto_parameter_float(0)->value, 7.5f) << "a blob renderer takes it as its point size";
  oglui::event both(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  both.l_value = {renderer->get_module_id(), other->get_module_id()};
  panel.select_modules(g, both);
  EXPECT_EQ(panel.get_selected_module(), nullptr) << "two selected: the panel shows none";
  // With two selected the value must go nowhere. The renderer still has its 7.5, although it is
  // one of the two.
  panel.on_value(1.0);
  EXPECT_FLOAT_EQ(renderer->get_auto_parameter_float(0)->value, 7.5f);
  select_only(renderer);
  // The module is deleted while the panel shows it; the panel has to forget it, or the next query
  // would return a pointer to a module that is gone.
  panel.delete_modules(g, {renderer->get_module_id()}, {});
  EXPECT_EQ(panel.get_selected_module(), nullptr);
}

// A number the module panel gives the first parameter of the module it
// shows goes on to the show's value path (on_value: a blob renderer takes it
// as its point size); another parameter, or a module the panel does not
// show (two selected), does not go there.
TEST_F(graph_editor, a_number_edited_in_the_module_panel_goes_on_to_the_show_s_value_path) {
  graph::graph_module* renderer = add(graph::graph_module::blob_renderer_type, 0, 0);
  graph::graph_module* other = add(numeric_float, 200, 0);
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->get_auto_parameter_float(0), nullptr);
  // The event names its module by string_id, here the renderer in each case, also when two modules
  // are selected. The parameter is found from the widget's id: parameter 1 is one above the editor
  // offset.
  const auto edit = [&](int parameter, double number) {
    oglui::event e(oglui::type_slider, b() + editor::parameter_editor_offset + parameter, 0);
    e.string_id = editor::module_string_id(*g, *renderer);
    e.d_value = number;
    EXPECT_TRUE(panel.on_module_panel_event(e));
  };
  // One edit with the values expected to be handed on after it; an empty list means that the edit
  // stays within the module.
  struct edit_case {
    const char* what;
    bool shown;
    int parameter;
    double number;
    std::vector<double> handed_on;
  };
  const std::vector<edit_case> cases = {
      {"the point size of the shown renderer", true, 0, 6.0, {6.0}},
      {"another parameter of it", true, 1, 0.5, {}},
      {"the point size with two modules selected (none shown)", false, 0, 3.0, {}},
  };
  for (const edit_case& c : cases) {
    // The list would otherwise still hold the values of the case before.
    panel.handed_on.clear();
    if (c.shown) {
      select_only(renderer);
    } else {
      oglui::event both(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
      both.l_value = {renderer->get_module_id(), other->get_module_id()};
      panel.select_modules(g, both);
    }
    edit(c.parameter, c.number);
    EXPECT_EQ(panel.handed_on, c.handed_on) << c.what;
  }
  // The 3.0 is from the last case, where nothing was handed on: the edit wrote the parameter by
  // itself, over the 6.0 of the first case.
  EXPECT_FLOAT_EQ(renderer->get_auto_parameter_float(0)->value, 3.0f) << "the panel's own edit still applies";
}

// A drag of a new link that the view refused (it ended on no slot that
// takes it) reports two empty links: nothing changes and no undo step is made.
TEST_F(graph_editor, a_refused_new_link_changes_nothing_and_makes_no_undo_step) {
  graph::graph_module* a = add(numeric_float, 0, 0);
  graph::graph_module* c = add(plus, 0, 100);
  link(a, 0, c, 0);
  oglui::event refused(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  // The eight numbers are two links of four each, source module and slot, then target module and
  // slot: first the link as it was, then as it should be. A link of -1s is none at all.
  refused.l_value = {-1, -1, -1, -1, -1, -1, -1, -1};
  panel.move_link(g, refused);
  EXPECT_EQ(links().size(), 1u);
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

TEST_F(graph_editor, deleting_a_lone_module_bridges_its_links_and_undo_restores_them) {
  // The modules form x to a, and from a to both y and z. Slots 0 and 1 of a plus are its inputs,
  // slot 2 its output.
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* a = add(plus);
  graph::graph_module* y = add(plus);
  graph::graph_module* z = add(plus);
  link(x, 0, a, 0);
  link(a, 2, y, 0);
  link(a, 2, z, 1);
  const auto before = links();
  const int xi = x->get_module_id();
  const int ai = a->get_module_id();
  panel.delete_modules(g, {ai}, {});
  EXPECT_EQ(g->find_module_by_id(ai), nullptr);
  // The source that fed a now feeds both of its targets, each at the slot it had: x to slot 0 of y
  // and to slot 1 of z.
  EXPECT_EQ(links(), (std::vector<std::array<int, 4>>{{xi, 0, y->get_module_id(), 0}, {xi, 0, z->get_module_id(), 1}}));
  // The removed module, its links and the bridging links are one step, so a single undo takes all
  // of it back. The bridges must go then too, or they would hold the slots the old links need.
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Delete graph node");
  undo().undo();
  EXPECT_NE(g->find_module_by_id(ai), nullptr);
  EXPECT_EQ(links(), before);
  undo().redo();
  EXPECT_EQ(g->find_module_by_id(ai), nullptr);
  EXPECT_EQ(links().size(), 2u);
}

TEST_F(graph_editor, deleting_joined_modules_lists_their_link_twice_and_undo_makes_it_once) {
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* a = add(plus);
  graph::graph_module* y = add(plus);
  link(x, 0, a, 0);
  link(a, 2, y, 0);
  const auto before = links();
  const int xi = x->get_module_id();
  const int ai = a->get_module_id();
  // The first link made, x to a. It only serves to fill the list of selected links; both links go,
  // since both have an end at a.
  const int selected_link = g->get_links().front().link_id;
  // With a selected link the general path runs: nothing is bridged.
  panel.delete_modules(g, {ai}, {selected_link});
  EXPECT_TRUE(links().empty());
  undo().undo();
  EXPECT_EQ(links(), before);

  // Emptied so that the last action read below is surely the one of the next delete.
  undo().clear();
  panel.delete_modules(g, {xi, ai}, {});
  const auto data = undo().get_last_undo_action()->get_undo_data();
  ASSERT_TRUE(data);
  // x lists its link to a; a lists the same link and the one to y: 1 + 2 = 3 records for two
  // links. The undo therefore meets one link twice and must not make a second of it.
  EXPECT_EQ(data->find_descendants("link_removed").size(), 3u) << "x-a once per module, a-y once";
  undo().undo();
  EXPECT_EQ(links(), before);
}

TEST_F(graph_editor, an_action_whose_graph_is_gone_only_refreshes) {
  graph::graph_module* x = add(numeric_float);
  panel.delete_modules(g, {x->get_module_id()}, {});
  const int gone = g->get_id();
  // The graph goes past the undo stack, so the step that names it stays there and is undone with
  // nothing to act upon.
  graphs().destroy_graph_by_index(0);
  g = nullptr;
  undo().undo();
  EXPECT_EQ(graphs().find_graph_by_id(gone), nullptr);
  // The step still changes sides, from undo to redo, so the stack keeps its order for the steps
  // around it.
  ASSERT_EQ(undo().get_redo_count(), 1u);
  const auto inverse = undo().get_last_redo_action()->get_undo_data();
  EXPECT_EQ(inverse->find_descendants("module_iter").size(), 1u) << "an add action keeps its ids";
  undo().redo();
  EXPECT_EQ(undo().get_undo_count(), 1u);
}

TEST_F(graph_editor, a_drop_without_a_link_stays_unlinked_and_a_drop_on_a_link_is_inserted) {
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* y = add(plus);
  link(x, 0, y, 0);
  oglui::event drop(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  // A drop brings the type in caller_id, the place on the canvas in a_data and b_data, and in
  // d_data the id of the link it fell on, or -1 for none.
  drop.caller_id = plus;
  drop.a_data = 120.7;
  drop.b_data = 33.2;
  drop.d_data = -1;
  panel.drop_module(g, drop);
  graph::graph_module* dropped = g->get_modules().back();
  // The fractions are cut off, not rounded: 120.7 becomes 120.
  EXPECT_EQ(dropped->get_position(), (std::array<int, 2>{120, 33}));
  EXPECT_EQ(g->get_links_of_module(dropped->get_module_id()).size(), 0u);
  EXPECT_EQ(undo().get_undo_count(), 1u);

  drop.d_data = g->get_links().front().link_id;
  panel.drop_module(g, drop);
  const int mid = g->get_modules().back()->get_module_id();
  // The old link from x to y is replaced by two: into slot 0 of the new module and out of its slot
  // 2.
  EXPECT_EQ(links(), (std::vector<std::array<int, 4>>{{x->get_module_id(), 0, mid, 0}, {mid, 2, y->get_module_id(), 0}}));
  EXPECT_EQ(undo().get_undo_count(), 3u) << "the add, then the relink";
  // Takes back the relink by itself, since the addition was a step of its own before it; the old
  // link is there again.
  undo().undo();
  EXPECT_EQ(links(), (std::vector<std::array<int, 4>>{{x->get_module_id(), 0, y->get_module_id(), 0}}));
}

TEST_F(graph_editor, a_shift_drag_lifts_the_module_out_and_its_release_inserts_it_into_a_link) {
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* a = add(plus, 5, 5);
  graph::graph_module* y = add(plus);
  graph::graph_module* z = add(plus);
  link(x, 0, a, 0);
  link(a, 2, y, 0);
  link(x, 0, z, 0);
  panel.update_graph_view();
  oglui::event move(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  // A move with shift held and mouse_state 3 stands for the drag under way; the release further
  // down has 1.
  move.l_value = {a->get_module_id()};
  move.key_modifiers_state.shift = true;
  move.mouse_state = 3;
  panel.move_modules(g, move);
  EXPECT_TRUE(g->get_links_of_module(a->get_module_id()).empty());
  EXPECT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Link/Unlink graph modules");
  // Three links became two: x to a and a to y gave way to x to y, while x to z was not touched.
  // The view is already up to date without another call.
  EXPECT_EQ(item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph)->get_links().size(), 2u);
  panel.move_modules(g, move);
  EXPECT_EQ(undo().get_undo_count(), 1u) << "later moves of the drag change nothing";

  move.mouse_state = 1;
  // On release a_data and b_data are distances, not a place: from (5, 5) x would be 5 - 20 = -15
  // and is held at 0, y is 5 + 3 = 8.
  move.a_data = -20;
  move.b_data = 3;
  move.c_data = a->get_module_id();
  // Looked up by its ends, because the lifting changed the graph's links and an id taken earlier
  // might no longer fit.
  const graph::graph::link* into = g->find_link(x->get_module_id(), 0, z->get_module_id(), 0);
  ASSERT_NE(into, nullptr);
  move.d_data = into->link_id;
  panel.move_modules(g, move);
  EXPECT_EQ(a->get_position(), (std::array<int, 2>{0, 8})) << "a move below 0 stops at 0";
  EXPECT_NE(g->find_link(x->get_module_id(), 0, a->get_module_id(), 0), nullptr);
  EXPECT_NE(g->find_link(a->get_module_id(), 2, z->get_module_id(), 0), nullptr);
  // The release, with its move and its insertion into the link, adds one step to that of the
  // lifting.
  EXPECT_EQ(undo().get_undo_count(), 2u);
}

TEST_F(graph_editor, a_refused_link_move_warns_once_a_second_and_one_undo_brings_the_old_link_back) {
  // The clock is this variable, in microseconds, so the test moves time by hand and does not wait.
  double now_us = 1.0e9;
  timing::set_time_source([&now_us] { return now_us; });
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* a = add(plus);
  graph::graph_module* y = add(plus);
  link(x, 0, a, 0);
  link(a, 2, y, 0);
  const auto before = links();
  const test::log_capture log;
  // Asks to turn the link from a to y into one from y back to a, the first four numbers being the
  // old link and the last four the new.
  const auto refuse = [&] {
    oglui::event e(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
    // a's input 0 is taken by x: the new link is refused.
    e.l_value = {a->get_module_id(), 2, y->get_module_id(), 0, y->get_module_id(), 2, a->get_module_id(), 0};
    panel.move_link(g, e);
  };
  const std::string warning = "Cannot link these modules, an infinite loop will be generated.";
  refuse();
  EXPECT_EQ(log.count(WARNING, warning), 1) << "the first refusal is said at once";
  // The move takes the old link out before the new one is refused, so the refusal leaves a step
  // behind, and undoing it brings the old link back.
  undo().undo();
  EXPECT_EQ(links(), before);
  // Half a second after the first warning: too soon for another.
  now_us += 500e3;
  refuse();
  EXPECT_EQ(log.count(WARNING, warning), 1);
  // Now 1.2 seconds after the first warning, but only 0.7 after the last refusal. That it warns
  // again shows that the second is counted from the last warning said, not from the last refusal.
  now_us += 700e3;
  refuse();
  EXPECT_EQ(log.count(WARNING, warning), 2);
  now_us += 100e3;
  refuse();
  EXPECT_EQ(log.count(WARNING, warning), 2);
  // The time source refers to a local variable of this test, so it must be taken away before the
  // test returns.
  timing::set_time_source(nullptr);
}

TEST_F(graph_editor, hiding_a_slot_removes_its_links_without_an_undo_step) {
  graph::graph_module* x = add(numeric_float);
  graph::graph_module* a = add(plus);
  link(x, 0, a, 1);
  oglui::event e(oglui::type_widget, b() + editor::exposed_entry_offset, false);
  // The entry names its slot by three numbers in one string: graph, module, slot. Here it is slot
  // 1 of the plus, the one the link ends at.
  e.string_id = std::to_string(g->get_id()) + " " + std::to_string(a->get_module_id()) + " 1";
  e.b_value = false;
  panel.set_slot_visibility(e);
  EXPECT_FALSE(a->find_slot(1)->visibility);
  // A hidden slot cannot keep a link, since the view would have no place to draw its end.
  EXPECT_TRUE(g->get_links().empty());
  EXPECT_EQ(undo().get_undo_count(), 0u);
}

TEST_F(graph_editor, a_slider_edit_is_one_toolkit_undo_step_that_undo_takes_back_through_the_module) {
  graph::graph_module* generator = add(sin_generator);
  select_only(generator);
  auto* first = dynamic_cast<auto_parameter_float*>(generator->get_auto_parameters().front());
  ASSERT_NE(first, nullptr);
  const float before = first->value;
  // SetUp sets no callback, and this test needs the whole road: the slider raises an event, the
  // toolkit delivers it, the panel writes the parameter.
  ui->set_event_callback([this](oglui::event& e) { return panel.oglui_callback(e); });
  auto* slider = dynamic_cast<oglui::slider*>(
      ui->get_item(b() + editor::parameter_editor_offset + first->id, oglui::type_slider));
  ASSERT_NE(slider, nullptr);
  EXPECT_TRUE(slider->is_undo_on_release());
  slider->set_value(0.75, true);
  // The event carries the value before the edit and the one after it; the undo step needs both.
  // Setting the slider first makes it agree with the new value.
  slider->post_value_event_with_undo(false, false, before, 0.75);
  // The event waits in the toolkit until it is delivered, so the parameter is not looked at before
  // this.
  ui->deliver_events();
  EXPECT_FLOAT_EQ(first->value, 0.75f) << "the editor's event reaches the parameter through the module panel";
  ASSERT_EQ(undo().get_undo_count(), 1u);
  // The step belongs to the toolkit and not to the graph editor. Undoing it works on the widget,
  // and the module gets its old value back by way of the panel.
  EXPECT_EQ(undo().get_last_undo_action()->get_name(), "oglui_action");
  // No delivery follows the undo, yet the parameter has its old value at once: the undo does not
  // wait for the next round of events.
  undo().undo();
  EXPECT_FLOAT_EQ(first->value, before);
  // The callback holds a pointer to this fixture, so it is taken away before the fixture goes.
  ui->set_event_callback(nullptr);
}

}  // namespace
}  // namespace oxel::show
