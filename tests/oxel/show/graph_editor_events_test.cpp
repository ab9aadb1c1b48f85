// The graph editor driven through its events: the view's keys and gestures,
// the module panel's commands, parameter value queries, the slot preview,
// and module copy, paste and duplicate.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_base_module/graph_signal_generator_modules.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/log_level.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/time.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/log_capture.h"

namespace oxel::show {
namespace {

using editor = graph::graph_interface;
using ends = std::array<int, 4>;
using oxel::show::page_helpers::base;
// Module type ids that add() passes to create_graph_module. A float module has no input, so its
// output is slot 0.
constexpr int numeric_float = 5;
constexpr int time_module = 11;
constexpr int sin_generator = 20;
constexpr int curve_generator = 23;
// Link slot indices count inputs before outputs: the two inputs of a plus are 0 and 1, so its
// output is 2 in link() calls, though it is still output_slots[0].
constexpr int plus = 30;

using oxel::show::page_helpers::graphs;
// The undo manager outlives the single test. The fixture clears it rather than recreating it, so
// that get_undo_count() starts from zero in each case.
undo_manager& undo() { return *singleton<undo_manager>::get_instance(); }

// Gives each test a fresh interface, graph manager and editor panel, with one empty graph created
// and selected. Tests call the panel's event handlers directly and then look at the modules,
// widgets and undo list.
class graph_editor_events : public ::testing::Test {
 protected:
  // The old singletons go first, so that get_instance() makes new ones and the panel builds its
  // items into an empty interface. The graph is created last because the manager it belongs to has
  // just been replaced.
  void SetUp() override {
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
    ui = singleton<oglui::oglui_interface>::get_instance();
    undo().clear();
    panel.build_oglui_interface(base);
    g = graphs().create_graph();
    graphs().select_graph_by_id(g->get_id());
  }
  // Tests install time sources that capture a local variable by reference. That local is gone by
  // now, so the source is reset before anything else runs. The undo steps are dropped while the
  // graphs they were recorded on still exist.
  void TearDown() override {
    timing::set_time_source(nullptr);
    undo().clear();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<graph::graph_manager>::destroy_instance();
  }
  int b() const { return panel.get_oglui_base_id(); }
  // Finds an item by its offset from the panel's base id. The result is null both when there is no
  // such item and when it is of another class than T, so tests that go on to use a doubtful item
  // assert on it first.
  template <typename T>
  T* item(int offset, int type) {
    return dynamic_cast<T*>(ui->get_item(b() + offset, type));
  }
  // Creates a module in the fixture's graph unless another graph is given. It goes straight to the
  // manager instead of through an editor event, so it leaves no undo step, and the counts in the
  // tests cover only the editor's own actions.
  graph::graph_module* add(int type, int x = 0, int y = 0, graph::graph* in = nullptr) {
    graph::graph_module* m = graph::graph_manager::create_graph_module(in != nullptr ? *in : *g, type, "");
    m->set_position(x, y);
    return m;
  }
  // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs on
  // without the link.
  void link(const graph::graph_module* a, int out, const graph::graph_module* d, int in, graph::graph* on = nullptr) {
    ASSERT_NE((on != nullptr ? on : g)->connect(a->get_module_id(), out, d->get_module_id(), in), nullptr);
  }
  // Flattens links to {source module, source slot, target module, target slot} so that whole lists
  // can be compared with ==. The order is that of get_links().
  static std::vector<ends> links_of(const graph::graph& of) {
    std::vector<ends> all;
    for (const graph::graph::link& l : of.get_links())
      all.push_back({l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx});
    return all;
  }
  // Writes the flags directly and posts no selection event, so the preview moves only when a test
  // calls update_preview(). Only modules of the fixture's graph are deselected; those of a second
  // graph keep their flags.
  void select(const std::vector<const graph::graph_module*>& ms) {
    for (graph::graph_module* m : g->get_modules()) m->is_selected = false;
    for (const graph::graph_module* m : ms) const_cast<graph::graph_module*>(m)->is_selected = true;
  }
  // A graph-view event as the view posts it, through the show's handlers.
  bool view_event(int type, int key = 0, const std::string& graph_id = "") {
    // An empty graph_id stands for the fixture's graph. The event has no modifiers set, so tests
    // that need ctrl or shift build their own event.
    oglui::event e(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
    e.event_type = type;
    e.i_value = key;
    e.string_id = graph_id.empty() ? std::to_string(g->get_id()) : graph_id;
    return panel.oglui_callback(e);
  }
  // Returns whether the panel consumed the key, not whether the key changed anything.
  bool key(int k) { return view_event(oglui::event_type::shortcut_key, k); }
  // The string id by which panel events name a module. It holds the graph's id and the module's id
  // separated by a space, as the query test relies on when it writes an unknown graph id in front.
  static std::string names(const graph::graph& of, const graph::graph_module& m) {
    return editor::module_string_id(of, m);
  }

  fx_graph_interface panel;
  // Both pointers are borrowed: the interface and the graph belong to the singletons that TearDown
  // destroys. The panel is a direct member, so it is built before SetUp and destroyed after
  // TearDown.
  oglui::oglui_interface* ui = nullptr;
  graph::graph* g = nullptr;
};

// --- dispatch ------------------------------------------------------------------

TEST_F(graph_editor_events, arrow_keys_step_to_the_ten_grid_toward_zero_and_l_aligns_on_the_wider_side) {
  // A start position, an arrow key code (37 left, 38 up, 39 right, 40 down) and the position
  // expected after one press.
  struct step_case {
    int x, y, key, want_x, want_y;
  };
  // The step of ten is added first, then both coordinates are cut to a multiple of ten toward
  // zero. From x = -15, right gives -5 and then 0, where rounding down would give -10. From x = 5,
  // left gives -5 and then 0, where cutting before the step would give -10. The axis that does not
  // move snaps too: 25 becomes 20 on a move up.
  for (const step_case c : {step_case{-15, 7, 39, 0, 0}, step_case{25, 33, 38, 20, 20}, step_case{5, 5, 37, 0, 0},
                            step_case{12, -3, 40, 10, 0}}) {
    graph::graph_module* m = add(numeric_float, c.x, c.y);
    select({m});
    ASSERT_TRUE(key(c.key));
    EXPECT_EQ(m->get_position(), (std::array<int, 2>{c.want_x, c.want_y})) << c.x << "," << c.y << " key " << c.key;
    // Removed so that the next case starts with an empty graph again.
    g->remove_module(m);
  }
  EXPECT_EQ(undo().get_undo_count(), 0u) << "keyboard moves record no undo step";

  // The three modules span 100 across and 40 down. Wider than tall means that they line up on the
  // smallest y, 0, and keep their x.
  graph::graph_module* a = add(numeric_float, 0, 0);
  graph::graph_module* c = add(numeric_float, 100, 10);
  graph::graph_module* d = add(numeric_float, 50, 40);
  select({a, c, d});
  key(76);
  for (const graph::graph_module* m : {a, c, d}) EXPECT_EQ(m->get_position()[1], 0);
  EXPECT_EQ(c->get_position()[0], 100);
  // Now the two selected modules span 10 across and 100 down, so the other branch applies: both
  // take the smallest x and keep their y.
  c->set_position(10, 100);
  select({a, c});
  key(76);
  EXPECT_EQ(c->get_position(), (std::array<int, 2>{0, 100})) << "taller than wide: all on the smallest x";
  d->set_position(33, 44);
  select({d});
  key(76);
  EXPECT_EQ(d->get_position(), (std::array<int, 2>{33, 44})) << "a single module stays";
}

TEST_F(graph_editor_events, d_toggles_pass_through_where_the_slots_match_and_ctrl_a_selects_everything) {
  graph::graph_module* source = add(numeric_float);
  graph::graph_module* sum = add(plus);
  link(source, 0, sum, 0);
  select({source, sum});
  // One press handles each selected module by itself. The float module has no input and stays off,
  // while the plus beside it switches on.
  key(68);
  EXPECT_FALSE(source->is_pass_through()) << "no input to pass on";
  EXPECT_TRUE(sum->is_pass_through());
  key(68);
  EXPECT_FALSE(sum->is_pass_through());

  select({});
  // Built by hand because view_event() cannot carry the ctrl modifier. Key 65 is A.
  oglui::event all(oglui::type_tree_graph, b() + editor::graph_view_offset, 65);
  all.event_type = oglui::event_type::shortcut_key;
  all.string_id = std::to_string(g->get_id());
  all.key_modifiers_state.ctrl = true;
  ASSERT_TRUE(panel.oglui_callback(all));
  EXPECT_EQ(g->get_selected_modules().size(), 2u);
  // The link is selected along with the modules at its two ends, although only modules were
  // selected by hand elsewhere in this fixture.
  EXPECT_EQ(g->get_selected_links().size(), 1u);
}

TEST_F(graph_editor_events, ctrl_shift_click_deletes_the_new_selection_as_one_undo_step) {
  graph::graph_module* a = add(numeric_float);
  graph::graph_module* c = add(plus);
  oglui::event click(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  click.event_type = oglui::event_type::selection_changed;
  click.string_id = std::to_string(g->get_id());
  // The clicked module arrives in the event's id list; its is_selected flag was never set. The
  // deletion therefore has to work on the selection the event brings, not on the one from before
  // the click.
  click.l_value = {c->get_module_id()};
  click.key_modifiers_state.ctrl = true;
  click.key_modifiers_state.shift = true;
  // Switched off beforehand, so that the check after the click shows that the selection change
  // turned it on again.
  panel.preview_follows_selection = false;
  ASSERT_TRUE(panel.oglui_callback(click));
  EXPECT_TRUE(panel.preview_follows_selection);
  ASSERT_EQ(g->get_modules().size(), 1u);
  EXPECT_EQ(g->get_modules().front(), a);
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Delete graph node");
}

TEST_F(graph_editor_events, a_view_event_naming_no_graph_warns_once_a_second_and_a_remote_one_never) {
  // The clock is in microseconds, so 0.5e6 is half a second. The source captures the variable by
  // reference: adding to now_us moves the time that the panel sees.
  double now_us = 5.0e9;
  timing::set_time_source([&now_us] { return now_us; });
  graph::graph_module* m = add(numeric_float, 30, 30);
  // Selected on purpose: had the right arrow reached this module, it would stand at (40, 30) in
  // the end.
  m->is_selected = true;
  const test::log_capture log;
  const std::string warning = "You must select a valid graph first.";
  // Posts a right arrow for graph 999, which does not exist. The callback must still return true,
  // so that the key is not offered on as unhandled.
  const auto nameless = [&](bool remote) {
    oglui::event e(oglui::type_tree_graph, b() + editor::graph_view_offset, 39);
    e.event_type = oglui::event_type::shortcut_key;
    e.string_id = "999";
    e.network_event = remote;
    EXPECT_TRUE(panel.oglui_callback(e)) << "the event is consumed";
  };
  nameless(false);
  EXPECT_EQ(log.count(WARNING, warning), 1) << "the first one is written at once";
  now_us += 0.5e6;
  nameless(false);
  EXPECT_EQ(log.count(WARNING, warning), 1) << "a repeat within the second is left out";
  now_us += 0.7e6;
  // This comes 1.2 seconds after the written warning, so the rate limit alone would let it
  // through; it is silent because it is remote. It must not restart the second either: the local
  // event that follows at the same clock time is still written.
  nameless(true);
  EXPECT_EQ(log.count(WARNING, warning), 1) << "a remote event never warns";
  nameless(false);
  // Counting the note gives two because the first warning carries it as well as the second.
  EXPECT_EQ(log.count(WARNING, "(Note: This issue may have been triggered several times.)"), 2);
  // Half a second after the second warning, so the limit counts from the last one written, not
  // from the first.
  now_us += 0.5e6;
  nameless(false);
  EXPECT_EQ(log.count(WARNING, warning), 2);
  EXPECT_EQ(m->get_position(), (std::array<int, 2>{30, 30})) << "nothing changes";
}

// The wheel over a view that shows no graph (none left, as after a reset)
// zooms it as over a graph: the zoom label follows each turn, and no turn
// logs the missing graph's warning, however far apart the turns come.
TEST_F(graph_editor_events, the_wheel_over_an_empty_view_moves_its_zoom_label_and_logs_nothing) {
  double now_us = 5.0e9;
  timing::set_time_source([&now_us] { return now_us; });
  // From here on the manager holds no graph, so the test leaves g alone. The refresh makes the
  // view take note of that.
  graphs().clear();
  panel.update_graph_view();
  auto* view = item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph);
  auto* zoom = item<oglui::label>(editor::zoom_label_offset, oglui::type_label);
  ASSERT_TRUE(view != nullptr && zoom != nullptr);
  // Routes the view's own events to the panel. A turn then travels the whole way: on_mouse() posts
  // an event, deliver_events() hands it to this callback, and the panel rewrites the label.
  ui->set_event_callback([this](oglui::event& e) { return panel.oglui_callback(e); });
  const test::log_capture log;
  // One wheel turn and the label expected after it.
  struct turn {
    bool towards_user;
    const char* label;
  };
  // The labels pass through 100, 50 and 33 percent, that is 1, 1/2 and 1/3. The fifth turn tries
  // to zoom in beyond 100 and must leave the label there.
  for (const turn& t : {turn{true, "Zoom : 50%"}, turn{true, "Zoom : 33%"}, turn{false, "Zoom : 50%"},
                        turn{false, "Zoom : 100%"}, turn{false, "Zoom : 100%"}}) {
    // More than the one second of the rate limit lies between turns, so a warning raised by
    // several of them could not hide behind the limit.
    now_us += 1.5e6;
    oglui::mouse_state wheel;
    wheel.state = t.towards_user ? oglui::mouse_action::wheel_backward : oglui::mouse_action::wheel_forward;
    wheel.pointer = wheel.pointer_local = oglui::vector2i(view->get_width() / 2, view->get_height() / 2);
    view->on_mouse(wheel);
    ui->deliver_events();
    EXPECT_EQ(zoom->get_label(), t.label);
  }
  EXPECT_EQ(log.count(WARNING, "You must select a valid graph first."), 0);
  EXPECT_TRUE(view->get_boxes().empty()) << "the view still shows no graph";
}

TEST_F(graph_editor_events, preview_toggles_flip_on_live_events_and_take_a_remote_value_as_it_is) {
  // The event carries false, yet the preview goes on: a live press flips the current state and
  // ignores the carried value.
  oglui::event show(oglui::type_button, b() + editor::show_preview_offset, false);
  ASSERT_TRUE(panel.oglui_callback(show));
  EXPECT_TRUE(panel.preview_enabled);
  EXPECT_TRUE(item<oglui::toggle>(editor::enable_preview_offset, oglui::type_toggle)->get_value());
  oglui::event remote(oglui::type_button, b() + editor::show_preview_offset, true);
  // The preview is already on. Flipping would turn it off, so staying on shows that the carried
  // true was applied.
  remote.network_event = true;
  panel.oglui_callback(remote);
  EXPECT_TRUE(panel.preview_enabled) << "a remote event applies the value it carries";

  // Any id will do here, as locking just copies the previewed id into locked_module_id; no module
  // 7 is created.
  panel.previewed_module_id = 7;
  oglui::event lock(oglui::type_toggle, b() + editor::lock_preview_offset, false);
  panel.oglui_callback(lock);
  EXPECT_TRUE(panel.preview_locked);
  EXPECT_EQ(panel.locked_module_id, 7);
  // Choosing a module by hand replaces the previewed id, stops following the selection and
  // releases the lock, and the lock toggle must show the release too.
  oglui::event chosen(oglui::type_combo, b() + editor::preview_module_offset, 3);
  panel.preview_follows_selection = true;
  panel.oglui_callback(chosen);
  EXPECT_EQ(panel.previewed_module_id, 3);
  EXPECT_FALSE(panel.preview_follows_selection);
  EXPECT_FALSE(panel.preview_locked);
  EXPECT_FALSE(item<oglui::toggle>(editor::lock_preview_offset, oglui::type_toggle)->get_value());
  oglui::event other(oglui::type_button, b() + 15000, 0);
  EXPECT_FALSE(panel.on_oglui_event(other)) << "an offset of no item of the editor";
}

TEST_F(graph_editor_events, centring_a_read_graph_moves_the_views_boxes_with_its_modules) {
  graph::graph_module* m = add(numeric_float, 100, 40);
  panel.update_graph_view();
  panel.center_graph_modules(true);
  // Guards the check below: had centring left the module in place, an outdated box would match it
  // as well.
  ASSERT_NE(m->get_position(), (std::array<int, 2>{100, 40})) << "the fixture's view is wider than 200";
  const oglui::tree_graph_box* box =
      item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph)->find_box(m->get_module_id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->position_, oglui::vector2i(m->get_position()[0], m->get_position()[1]))
      << "the box is drawn and hit where the module is";
}

// --- the panels -----------------------------------------------------------------

TEST_F(graph_editor_events, the_same_search_text_refreshes_once_and_a_list_without_graph_warns_rate_limited) {
  // A text event of the search field. The handler compares the text with the stored one and
  // refreshes only when they differ.
  oglui::event search(oglui::type_label, b() + editor::add_node_search_offset, 0);
  search.s_value = "sin";
  ASSERT_TRUE(panel.oglui_callback(search));
  EXPECT_EQ(panel.node_search_text, "sin");
  // A refresh writes the stored text back into the field: a second identical
  // event must not.
  item<oglui::label>(editor::add_node_search_offset, oglui::type_label)->set_label("typed");
  panel.oglui_callback(search);
  EXPECT_EQ(item<oglui::label>(editor::add_node_search_offset, oglui::type_label)->get_label(), "typed");

  // Later than any time an earlier case of the process stamped the warning at.
  double now_us = 9.0e15;
  timing::set_time_source([&now_us] { return now_us; });
  const test::log_capture log;
  const std::string warning = "You must select a valid FX Graph first.";
  // A double click on the list of module types: caller_id names the type to add and string_id the
  // target graph. No graph has the id -1, so nothing can be added.
  oglui::event twice(oglui::type_list, b() + editor::add_node_list_offset, 0);
  twice.event_type = oglui::event_type::mouse_double_click;
  twice.caller_id = sin_generator;
  twice.string_id = "-1";
  // The first event warns at once; the next warning waits a second.
  panel.oglui_callback(twice);
  const auto first = log.count(WARNING, warning);
  EXPECT_EQ(first, 1);
  // Half a second after the first warning the repeat is dropped. A further second makes 1.5 since
  // the one that was written, so the third event writes again.
  now_us += 0.5e6;
  panel.oglui_callback(twice);
  EXPECT_EQ(log.count(WARNING, warning), first);
  now_us += 1.0e6;
  panel.oglui_callback(twice);
  EXPECT_EQ(log.count(WARNING, warning), first + 1);
  // The fixture's graph is the selected one, yet it gets no module: the event's own graph id
  // decides, with no fallback to the selection.
  EXPECT_TRUE(g->get_modules().empty());
}

TEST_F(graph_editor_events, the_module_panel_renames_deletes_with_a_bridge_and_keeps_a_refused_pass_through_off) {
  graph::graph_module* source = add(numeric_float);
  graph::graph_module* middle = add(plus);
  graph::graph_module* sink = add(plus);
  link(source, 0, middle, 0);
  link(middle, 2, sink, 0);
  oglui::event rename(oglui::type_label, b() + editor::module_name_offset, 0);
  rename.string_id = names(*g, *middle);
  rename.s_value = "Middle";
  ASSERT_TRUE(panel.oglui_callback(rename));
  EXPECT_EQ(middle->get_module_name(), "Middle");
  // The test never refreshes the view itself, so the new title in the box has to come from the
  // handling of the rename.
  EXPECT_EQ(item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph)->find_box(middle->get_module_id())->title_,
            "Middle");

  oglui::event pass(oglui::type_toggle, b() + editor::pass_through_offset, true);
  pass.string_id = names(*g, *source);
  panel.oglui_callback(pass);
  EXPECT_FALSE(source->is_pass_through()) << "refused: no input";
  // Neither the rename nor the refused pass-through has recorded an undo step.
  EXPECT_EQ(undo().get_undo_count(), 0u);

  oglui::event remove(oglui::type_button, b() + editor::module_delete_offset, 0);
  // The name is built while the module still exists. After the callback middle points to a deleted
  // module and must not be used.
  remove.string_id = names(*g, *middle);
  const int source_id = source->get_module_id();
  const int sink_id = sink->get_module_id();
  panel.oglui_callback(remove);
  EXPECT_EQ(g->get_modules().size(), 2u);
  // The links source 0 to middle 0 and middle 2 to sink 0 collapse into one from source 0 to sink
  // 0. The deletion and the new link share a single undo step.
  EXPECT_EQ(links_of(*g), (std::vector<ends>{{source_id, 0, sink_id, 0}})) << "bridged like the Delete key";
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Delete graph node");
}

TEST_F(graph_editor_events, curve_text_sets_the_four_curves_and_a_layout_change_rebuilds_the_panel_and_clears_the_flag) {
  graph::graph_module* curve = add(curve_generator);
  oglui::event points(oglui::type_color_curves_editor, b() + editor::curves_editor_offset, 0);
  points.string_id = names(*g, *curve);
  // For each of the four curves the text gives a point count and then that many x y pairs. It
  // reads as 1 (0 0), then 2 (0 0) (1 1), then 0 and 0, so the last two curves are empty.
  points.s_value = "1 0 0 2 0 0 1 1 0 0";
  ASSERT_TRUE(panel.oglui_callback(points));
  const auto& set = dynamic_cast<graph::graph_curve_generator_module*>(curve)->get_curves().curves;
  using point = color_curves::point;
  EXPECT_EQ(set[0], (color_curves::curve{point(0.0, 0.0)}));
  EXPECT_EQ(set[1], (color_curves::curve{point(0.0, 0.0), point(1.0, 1.0)}));
  EXPECT_TRUE(set[2].empty());
  EXPECT_TRUE(set[3].empty());

  graph::graph_module* clock = add(time_module);
  select({clock});
  // Builds the rows for the selected module, so that there is a first row to mark before the
  // reset.
  panel.update_module_panel();
  auto* area = item<oglui::container>(editor::parameter_area_offset, oglui::type_widget);
  // A mark on the first row rather than its address: a rebuilt row may be
  // given the memory of the one it replaces.
  area->get_item_at_index(0)->set_string_id("row before the rebuild");
  // Buttons in the parameter area are addressed by the parameter's id added to
  // parameter_editor_offset, here id 3.
  oglui::event reset(oglui::type_button, b() + editor::parameter_editor_offset + 3, 0);
  reset.string_id = names(*g, *clock);
  ASSERT_TRUE(panel.oglui_callback(reset));
  // The flag is a one-time request: it must be cleared once the panel is rebuilt, or later events
  // would rebuild it again.
  EXPECT_FALSE(clock->layout_changed);
  // The area widget itself survives the rebuild, so its pointer stays valid; only the rows inside
  // it are replaced.
  EXPECT_NE(area->get_item_at_index(0)->get_string_id(), "row before the rebuild") << "the panel was rebuilt";
}

TEST_F(graph_editor_events, a_preview_node_comes_from_a_module_made_and_removed_at_once) {
  // Taken before the event so that the test can show that the id counter moves although no module
  // remains.
  const int next = g->get_next_module_id();
  oglui::event over(oglui::type_tree_graph, b() + editor::graph_view_offset, 0);
  over.event_type = oglui::event_type::graph_drag_over;
  over.string_id = std::to_string(g->get_id());
  over.b_value = true;
  over.caller_id = plus;
  // The drag position arrives as doubles and is cut to whole pixels: 40.7 becomes 40 and 12.2
  // becomes 12.
  over.a_data = 40.7;
  over.b_data = 12.2;
  ASSERT_TRUE(panel.oglui_callback(over));
  EXPECT_TRUE(g->get_modules().empty());
  EXPECT_EQ(g->get_next_module_id(), next + 1);
  const oglui::tree_graph_box& node =
      item<oglui::tree_graph>(editor::graph_view_offset, oglui::type_tree_graph)->get_pending_box();
  EXPECT_EQ(node.position_, oglui::vector2i(40, 12));
  EXPECT_EQ(node.inputs_.size(), 2u);
  // The pending box does not keep the id of the temporary module, which no longer exists; -1 marks
  // it as not being a module of the graph.
  EXPECT_EQ(node.id_, -1);
  panel.oglui_callback(over);
  EXPECT_EQ(g->get_next_module_id(), next + 2) << "each request takes one id";
}

// --- parameter rows and value queries ----------------------------------------------

TEST_F(graph_editor_events, a_row_holds_the_editor_of_its_parameter_and_a_query_fills_only_a_named_parameter_item) {
  // Parameter id 3 with three components. The row's sliders get the base id plus the parameter id
  // plus the component index: 1000 + 3 + 0 to 2, so 1003 to 1005, and 1006 does not exist.
  auto_parameter_float3 position("Position", 3, {0.1f, 0.2f, 0.3f}, {}, {1.0f, 1.0f, 1.0f}, {"X", "Y", "Z"});
  // The caller owns the returned row. It is declared after the parameter it was built from, so it
  // is destroyed before it.
  std::unique_ptr<oglui::widget> row(panel.build_parameter_row(&position, 1000));
  ASSERT_NE(row, nullptr);
  for (const int id : {1003, 1004, 1005}) EXPECT_NE(row->find_item(id, oglui::type_slider), nullptr) << id;
  EXPECT_EQ(row->find_item(1006, oglui::type_slider), nullptr);
  EXPECT_EQ(panel.build_parameter_row(nullptr, 1000), nullptr);

  graph::graph_module* sine = add(sin_generator);
  auto* first = dynamic_cast<auto_parameter_float*>(sine->get_auto_parameters().front());
  ASSERT_NE(first, nullptr);
  first->value = 0.5f;
  // A query names the item by id and the module by string id; the answer is written into the event
  // itself, here into d_value.
  oglui::event q(31, b() + editor::parameter_editor_offset + first->id);
  q.string_id = names(*g, *sine);
  EXPECT_TRUE(panel.fill_parameter_event(q));
  EXPECT_DOUBLE_EQ(q.d_value, 0.5);
  oglui::event name(31, b() + editor::module_name_offset);
  name.string_id = q.string_id;
  // An arbitrary value that no parameter here holds, so any write by the refused query would show.
  name.d_value = -4.0;
  EXPECT_FALSE(panel.fill_parameter_event(name));
  EXPECT_DOUBLE_EQ(name.d_value, -4.0) << "left as it was";
  // The module id is valid but its graph is not, so the lookup must fail on the graph and not
  // search for the module elsewhere.
  oglui::event missing = q;
  missing.string_id = "999 " + std::to_string(sine->get_module_id());
  EXPECT_FALSE(panel.fill_parameter_event(missing));
  oglui::event absent = q;
  absent.id = b() + editor::parameter_editor_offset + 4999;
  EXPECT_FALSE(panel.fill_parameter_event(absent)) << "no parameter of that id";
}

// --- the preview ----------------------------------------------------------------------

TEST_F(graph_editor_events, the_preview_follows_the_selection_unless_locked_and_shows_a_page_per_visible_slot) {
  graph::graph_module* a = add(numeric_float);
  graph::graph_module* sum = add(plus);
  panel.preview_enabled = true;
  panel.update_graph_view();
  panel.show_panel(true);
  select({a});
  panel.update_preview();
  EXPECT_EQ(panel.get_previewed_module(), a);
  // The carried value does not matter, since a live lock event flips the state. That is why the
  // same event object can be sent again below to unlock.
  oglui::event lock(oglui::type_toggle, b() + editor::lock_preview_offset, false);
  panel.oglui_callback(lock);
  select({sum});
  panel.update_preview();
  EXPECT_EQ(panel.get_previewed_module(), a) << "locked on a";
  // The combo must show the locked module as well, not the newly selected one.
  EXPECT_EQ(item<oglui::combo>(editor::preview_module_offset, oglui::type_combo)->get_selected_id(), a->get_module_id());
  panel.oglui_callback(lock);
  panel.update_preview();
  EXPECT_EQ(panel.get_previewed_module(), sum) << "unlocked: back on the selection";

  // Input mode: the sum's two inputs, then one hidden.
  panel.preview_mode = 0;
  panel.update_preview();
  auto* tabs = item<oglui::tab_widget>(editor::slot_tabs_offset, oglui::type_tab_widget);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->get_tab_count(), 2);
  // A tab's label is the name of the slot's data type followed by the slot's own name in brackets.
  EXPECT_EQ(tabs->get_tab(0)->get_label(), "Numeric (Left Operand)");
  // Hiding a slot takes its page away at the next refresh. The tab widget is reused, so the
  // pointer fetched above stays good.
  sum->input_slots[1].visibility = false;
  panel.update_preview();
  EXPECT_EQ(tabs->get_tab_count(), 1) << "pages left over are removed";
}

TEST_F(graph_editor_events, a_numeric_page_lists_each_number_with_six_decimals) {
  graph::graph_module* sum = add(plus);
  // An array value that holds three single numbers. It is put straight into the output slot, so
  // the page is tested without running the graph.
  auto numbers = std::make_shared<graph::graph_array_data>();
  numbers->data_type = graph::graph_data_type::numeric;
  // These three values are exact in binary, so the texts with six decimals carry no rounding.
  for (const float v : {0.5f, 1.0f, -2.25f}) numbers->elements.push_back(std::make_shared<graph::graph_numeric_data>(v));
  sum->output_slots[0].value = numbers;
  select({sum});
  panel.preview_enabled = true;
  panel.update_graph_view();
  panel.show_panel(true);
  panel.update_preview();
  const oglui::container* table = item<oglui::container>(editor::numeric_table_offset, oglui::type_widget);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->get_item_count(), 4) << "a header and three rows";
  // Row 0 is the header, so element n stands in row n + 1; column 0 holds the index and column 1
  // the number.
  const auto cell = [&](int row, int column) {
    return oglui::as_container(table->get_item_at_index(row))->get_item_at_index(column)->get_label();
  };
  EXPECT_EQ(cell(0, 0), "[Idx]");
  EXPECT_EQ(cell(1, 0), "[ 0 ]");
  EXPECT_EQ(cell(3, 0), "[ 2 ]");
  EXPECT_EQ(cell(1, 1), "0.500000");
  EXPECT_EQ(cell(3, 1), "-2.250000");
}

TEST_F(graph_editor_events, the_curve_mode_edits_one_selected_curve_generator_and_loads_its_curves_once) {
  graph::graph_module* c1 = add(curve_generator);
  graph::graph_module* c2 = add(curve_generator);
  panel.preview_enabled = true;
  panel.preview_mode = 3;
  panel.update_graph_view();
  panel.show_panel(true);
  // With two generators selected it would be unclear whose curves are edited, so the editor has to
  // be disabled.
  select({c1, c2});
  panel.update_preview();
  auto* curves = item<oglui::color_curves_editor_widget>(editor::curves_editor_offset, oglui::type_color_curves_editor);
  ASSERT_NE(curves, nullptr);
  EXPECT_FALSE(curves->is_enabled());
  select({c1});
  panel.update_preview();
  EXPECT_TRUE(curves->is_enabled());
  // The editor carries the module's name because its change events send it back as string_id,
  // which is how the curve text finds its module.
  EXPECT_EQ(curves->get_string_id(), names(*g, *c1));
  EXPECT_EQ(curves->get_curves().curves, dynamic_cast<graph::graph_curve_generator_module*>(c1)->get_curves().curves);
  // Loaded once: the editor's own edits stay until the module changes.
  color_curves edited;
  edited.curves[3] = {color_curves::point(0.0, 1.0), color_curves::point(1.0, 0.0)};
  curves->set_curves(edited);
  // A refresh for the same module. Reloading here would overwrite what the user is drawing.
  panel.update_preview();
  EXPECT_EQ(curves->get_curves().curves[3], edited.curves[3]);
  // "Reset Curve" flags the curves changed: the next refresh reloads them
  // once and clears the flag, and the editor's later edits stay again.
  auto* generator = dynamic_cast<graph::graph_curve_generator_module*>(c1);
  generator->on_editable_parameter_change(7);
  ASSERT_TRUE(generator->is_curve_changed());
  panel.update_preview();
  EXPECT_EQ(curves->get_curves().curves[3], generator->get_curves().curves[3]) << "reloaded after the reset";
  // Shows that the reset curve differs from the edited one; otherwise the check above would also
  // pass without any reload.
  EXPECT_NE(curves->get_curves().curves[3], edited.curves[3]);
  EXPECT_FALSE(generator->is_curve_changed());
  curves->set_curves(edited);
  panel.update_preview();
  EXPECT_EQ(curves->get_curves().curves[3], edited.curves[3]) << "reloaded once only";
}

TEST_F(graph_editor_events, a_string_or_time_page_shows_one_grey_row_of_its_caption_and_value_text) {
  graph::graph_module* m = add(numeric_float);
  select({m});
  panel.preview_enabled = true;
  panel.update_graph_view();
  panel.show_panel(true);
  // A single output slot serves both cases: its type and value are swapped in place and the
  // preview is refreshed after each change.
  graph::graph_slot& out = m->output_slots[0];
  timing::time later;
  // 61.5 seconds, to give a text different from that of time zero. The expected texts come from
  // to_string(), so this test does not fix the time format itself.
  later.from_milliseconds(61500.0);
  // One kind of page: two values of the same type to show in turn, the view they appear in, and
  // the texts expected in its row.
  struct page_case {
    int data_type;
    std::shared_ptr<graph::graph_data> first, second;
    int view_offset;
    std::string caption, first_text, second_text;
  };
  const page_case cases[] = {
      {graph::graph_data_type::string, std::make_shared<graph::graph_string_data>("abc"),
       std::make_shared<graph::graph_string_data>("projector"), editor::string_view_offset, "String", "abc",
       "projector"},
      {graph::graph_data_type::time, std::make_shared<graph::graph_time_data>(timing::time(0)),
       std::make_shared<graph::graph_time_data>(later), editor::time_view_offset, "Time", timing::time(0).to_string(),
       later.to_string()},
  };
  for (const page_case& c : cases) {
    SCOPED_TRACE(c.caption);
    out.data_type = c.data_type;
    out.value = c.first;
    panel.update_preview();
    const oglui::container* view = item<oglui::container>(c.view_offset, oglui::type_widget);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->get_item_count(), 1) << "one row";
    const oglui::container* row = oglui::as_container(view->get_item_at_index(0));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->get_item_count(), 2);
    EXPECT_EQ(row->get_item_at_index(0)->get_label(), c.caption);
    EXPECT_EQ(row->get_item_at_index(1)->get_label(), c.first_text);
    EXPECT_EQ(row->get_height(), 20);
    EXPECT_EQ(row->get_width(), view->get_width() - 20) << "the panel's width less 20";
    EXPECT_TRUE(row->is_force_draw_background());
    EXPECT_EQ(row->get_foreground_colors(), oglui::color4(0.4, 0.4, 0.4, 1.0));
    out.value = c.second;
    panel.update_preview();
    ASSERT_EQ(view->get_item_count(), 1);
    // Compares addresses: the second value must change the text of the existing row, not replace
    // the row.
    EXPECT_EQ(oglui::as_container(view->get_item_at_index(0)), row) << "the row is reused";
    EXPECT_EQ(row->get_item_at_index(1)->get_label(), c.second_text);
    // Only the value changes; the slot still declares a string or a time. The page must check the
    // value's real kind before reading it, and empties itself on a mismatch.
    out.value = std::make_shared<graph::graph_numeric_data>(1.0f);
    panel.update_preview();
    EXPECT_EQ(view->get_item_count(), 0) << "a value of another kind shows nothing";
  }
}

TEST(graph_preview_texts, values_and_fitted_sizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Components that are not finite are written as 0, and whole numbers get no decimals.
  EXPECT_EQ(graph::vector_to_string(std::array<float, 3>{1.5f, nan, 2.0f}), "1.5 0 2");
  EXPECT_EQ(graph::vector_to_string(std::array<float, 2>{std::numeric_limits<float>::infinity(), 0.25f}), "0 0.25");
  EXPECT_EQ(graph::float_to_fixed_string(0.5f, 6), "0.500000");
  struct fit_case {
    int tw, th, w, h, want_w, want_h;
  };
  // The texture is scaled by the smaller of w/tw and h/th, so it fits in both directions and keeps
  // its proportions. 200x100 in 300x300 gives min(1.5, 3) = 1.5 and so 300x150: small textures
  // grow. 100x200 in 300x120 gives min(3, 0.6) = 0.6 and so 60x120.
  for (const fit_case c : {fit_case{200, 100, 300, 300, 300, 150}, fit_case{100, 200, 300, 120, 60, 120},
                           fit_case{400, 100, 300, 50, 200, 50}, fit_case{100, 400, 20, 300, 20, 80}})
    EXPECT_EQ(graph::fit_preview_size(c.tw, c.th, c.w, c.h), (std::array<int, 2>{c.want_w, c.want_h}))
        << c.tw << "x" << c.th << " in " << c.w << "x" << c.h;
}

// --- copy, paste and duplicate --------------------------------------------------------

class graph_editor_clipboard : public graph_editor_events {
 protected:
  // The clipboard is a singleton too. It is recreated for each test, so that nothing copied
  // earlier can be pasted.
  void SetUp() override {
    graph_editor_events::SetUp();
    singleton<clipboard>::destroy_instance();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the clipboard goes while the graphs that it copied
    // from still exist.
    singleton<clipboard>::destroy_instance();
    graph_editor_events::TearDown();
  }
  // Copies through the view's event, which takes the modules selected in the fixture's graph.
  // Copying therefore also changes that selection.
  void copy(const std::vector<const graph::graph_module*>& ms) {
    select(ms);
    ASSERT_TRUE(view_event(oglui::event_type::copy));
  }
  void paste_into(const graph::graph& target) { ASSERT_TRUE(view_event(oglui::event_type::paste, 0, std::to_string(target.get_id()))); }
  // Relies on new modules being appended to get_modules(). n must not exceed the number of
  // modules, or the range would begin before the list does.
  static std::vector<graph::graph_module*> newest(const graph::graph& of, std::size_t n) {
    const std::vector<graph::graph_module*> all = of.get_modules();
    return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
  }
};

TEST_F(graph_editor_clipboard, pastes_step_twenty_from_the_source_and_a_new_copy_starts_again) {
  graph::graph_module* m = add(numeric_float, 100, 50);
  graph::graph* other = graphs().create_graph();
  copy({m});
  // In the source graph the first paste is already shifted, so that the clone does not cover its
  // original: (120, 70), (140, 90), (160, 110).
  for (const int k : {1, 2, 3}) {
    paste_into(*g);
    EXPECT_EQ(newest(*g, 1).front()->get_position(), (std::array<int, 2>{100 + 20 * k, 50 + 20 * k})) << k;
  }
  graph::graph_module* kept = add(numeric_float, 0, 0, other);
  kept->is_selected = true;
  // In another graph nothing is covered, so the first paste keeps the copied position and the
  // shift begins with the second. The three pastes into the source graph do not count here: steps
  // are kept per target graph.
  for (const int k : {0, 1, 2}) {
    paste_into(*other);
    EXPECT_EQ(newest(*other, 1).front()->get_position(), (std::array<int, 2>{100 + 20 * k, 50 + 20 * k})) << k;
  }
  EXPECT_TRUE(kept->is_selected) << "a paste into another graph keeps its selection";
  // The module selected before and the three clones: these pastes deselect nothing, not even the
  // clones of the previous ones.
  EXPECT_EQ(other->get_selected_modules().size(), 4u);
  EXPECT_EQ(g->get_selected_modules().size(), 1u) << "into the source: only the new clone";
  // The next paste lands at (120, 70) and not at (180, 130), the fourth step, because a new copy
  // resets the count.
  copy({m});
  paste_into(*g);
  EXPECT_EQ(newest(*g, 1).front()->get_position(), (std::array<int, 2>{120, 70})) << "counts start again";
}

TEST_F(graph_editor_clipboard, clones_keep_what_is_saved_and_only_links_among_themselves) {
  graph::graph_module* a = add(numeric_float, 10, 10);
  graph::graph_module* sum = add(plus, 60, 10);
  graph::graph_module* third = add(plus, 120, 10);
  link(a, 0, sum, 0);
  // This link leaves the copied pair, since its target is not copied. The clone of sum must not be
  // connected to the third module.
  link(sum, 2, third, 0);
  a->set_module_name("Source");
  auto* value = dynamic_cast<auto_parameter_float*>(a->get_auto_parameters().front());
  ASSERT_NE(value, nullptr);
  value->value = 0.125f;
  sum->set_pass_through(true);
  copy({a, sum});
  paste_into(*g);
  ASSERT_EQ(g->get_modules().size(), 5u);
  // Clones are appended in the order of their sources: first that of a, then that of sum.
  const std::vector<graph::graph_module*> clones = newest(*g, 2);
  EXPECT_EQ(clones[0]->get_module_name(), "Source");
  EXPECT_NE(clones[0]->get_module_id(), a->get_module_id());
  EXPECT_FLOAT_EQ(dynamic_cast<auto_parameter_float*>(clones[0]->get_auto_parameters().front())->value, 0.125f);
  EXPECT_TRUE(clones[1]->is_pass_through());
  const int c0 = clones[0]->get_module_id();
  const int c1 = clones[1]->get_module_id();
  std::vector<ends> theirs;
  // Collects links that touch a clone at either end, so a wrong link from or to one of the
  // originals would show up as well.
  for (const ends& l : links_of(*g))
    if (l[0] == c0 || l[0] == c1 || l[2] == c0 || l[2] == c1) theirs.push_back(l);
  EXPECT_EQ(theirs, (std::vector<ends>{{c0, 0, c1, 0}})) << "joined once, not to the third module";
  ASSERT_EQ(undo().get_undo_count(), 1u);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Copy modules");
  // A paste is one step: undoing it takes away both clones and the link between them and leaves
  // the three modules and two links from before.
  undo().undo();
  EXPECT_EQ(g->get_modules().size(), 3u);
  EXPECT_EQ(links_of(*g).size(), 2u);
}

TEST_F(graph_editor_clipboard, deleted_sources_are_skipped_and_new_text_on_the_clipboard_stops_a_module_paste) {
  graph::graph_module* a = add(numeric_float);
  graph::graph_module* gone = add(numeric_float);
  copy({a, gone});
  // Deleted between copy and paste, so the paste meets a source that is no longer there. It must
  // go on with the remaining one instead of failing as a whole.
  g->remove_module(gone);
  paste_into(*g);
  EXPECT_EQ(g->get_modules().size(), 2u) << "one clone: the deleted module is skipped";
  // Newer content of another kind replaces the copied modules. The paste event is still consumed,
  // but it must not fall back on the earlier copy.
  singleton<clipboard>::get_instance()->write(make_text_record("some text"));
  paste_into(*g);
  EXPECT_EQ(g->get_modules().size(), 2u);
}

TEST_F(graph_editor_clipboard, ctrl_d_duplicates_with_the_clone_of_a_feeding_the_clone_of_b) {
  graph::graph_module* a = add(numeric_float, 10, 10);
  graph::graph_module* sum = add(plus, 80, 10);
  link(a, 0, sum, 0);
  select({a, sum});
  // Key 68 is D. Without ctrl the same key toggles pass-through, so the modifier has to be set
  // here.
  oglui::event d(oglui::type_tree_graph, b() + editor::graph_view_offset, 68);
  d.event_type = oglui::event_type::shortcut_key;
  d.string_id = std::to_string(g->get_id());
  d.key_modifiers_state.ctrl = true;
  ASSERT_TRUE(panel.oglui_callback(d));
  ASSERT_EQ(g->get_modules().size(), 4u);
  const std::vector<graph::graph_module*> clones = {g->get_modules()[2], g->get_modules()[3]};
  // A duplicate is shifted by twenty both ways, like a first paste into the source graph: (10, 10)
  // becomes (30, 30).
  EXPECT_EQ(clones[0]->get_position(), (std::array<int, 2>{30, 30}));
  EXPECT_TRUE(clones[0]->is_selected && clones[1]->is_selected);
  EXPECT_FALSE(a->is_selected);
  // The copied link joins the two clones, and the original a must not feed the clone of sum as
  // well.
  EXPECT_NE(g->find_link(clones[0]->get_module_id(), 0, clones[1]->get_module_id(), 0), nullptr);
  EXPECT_EQ(g->find_link(a->get_module_id(), 0, clones[1]->get_module_id(), 0), nullptr);
  EXPECT_EQ(undo().get_last_undo_action()->get_label(), "Duplicate modules");
}

}  // namespace
}  // namespace oxel::show
