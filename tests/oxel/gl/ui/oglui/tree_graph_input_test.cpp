/*
 * Drives a tree_graph by handing mouse, key and drag messages straight to the widget, then checks
 * its state and the events it reports. The base fixture owns the graph and copies events as the
 * interface delivers them, so a test reads them through delivered(), which runs that delivery
 * first. Derived fixtures add linked boxes and then a box fit for splicing, giving their tests a
 * fixed layout. A link drag is reported in connection events of eight numbers: the old link's
 * source box, source slot, target box and target slot, then the same four for the new link, with
 * -1 where there is none.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/mouse_message.h"
#include "tests/oxel/gl/ui/oglui/tree_graph_test_support.h"

namespace oxel::oglui::test {
namespace {

// A graph of 400 x 300 showing the canvas from (0, 0) at zoom 1, so local
// points are canvas points; events are collected at each delivery.
class tree_graph_input : public oglui_fixture {
 protected:
  void SetUp() override {
    oglui_fixture::SetUp();
    graph_ = std::make_unique<tree_graph>("graph", 60);
    graph_->set_size(400, 300);
    graph_->set_view_offset(vector2i(0, 0));
    // The events are copied because the tests read them after delivery has ended.
    ui().set_event_callback([this](event& e) {
      events_.push_back(e);
      return true;
    });
  }
  void TearDown() override {
    // The graph goes first, while the interface set up by the base fixture still stands.
    graph_.reset();
    oglui_fixture::TearDown();
  }

  // Sends one message to the graph and returns its answer. As used here, state 0 presses, 1
  // releases, 3 moves with the button held, and 5 and 6 turn the wheel.
  bool mouse(int state, int button, vector2i at, bool ctrl = false, bool shift = false) {
    mouse_state m = mouse_message(state, button, at, vector2i(0, 0), ctrl, shift);
    return graph_->on_mouse(m);
  }
  // Moves in two steps, through the midpoint and then to the end, so a value counted from the last
  // step differs from one counted from the press. The modifiers are held from press to release.
  void drag(vector2i from, vector2i to, bool ctrl = false, bool shift = false) {
    mouse(0, 0, from, ctrl, shift);
    mouse(3, 0, (from + to) / 2, ctrl, shift);
    mouse(3, 0, to, ctrl, shift);
    mouse(1, 0, to, ctrl, shift);
  }
  // Events pile up in events_ and are not cleared, so a later call also returns the earlier ones
  // of its type, and a call for one type keeps the others for the next call.
  std::vector<event> delivered(int type) {
    ui().deliver_events();
    std::vector<event> found;
    for (const event& e : events_)
      if (e.event_type == type) found.push_back(e);
    return found;
  }

  std::unique_ptr<tree_graph> graph_;
  std::vector<event> events_;
};

// Source box 1 (output 1 "Texture") at (100, 50); targets 2 and 3 (input 1 "Texture") below.
class tree_graph_links : public tree_graph_input {
 protected:
  void SetUp() override {
    tree_graph_input::SetUp();
    // Input 5 has the same type as output 1, so a link from the box to itself cannot be refused
    // for its types.
    graph_->add_box(graph_box(1, 100, 50, {graph_slot(5, "Texture")}, {graph_slot(1, "Texture")}));
    graph_->add_box(graph_box(2, 100, 200, {graph_slot(1, "Texture")}, {}));
    graph_->add_box(graph_box(3, 250, 200, {graph_slot(1, "Texture")}, {}));
    // Link 40 runs from box 1, slot 1 to box 2, slot 1.
    graph_->add_link(graph_link(40, 1, 1, 2, 1));
  }
  vector2i input_of(int box) { return graph_->slot_position(0, box, 1); }
  vector2i output_of(int box) { return graph_->slot_position(1, box, 1); }
};

TEST_F(tree_graph_links, a_link_taken_from_its_input_and_dropped_on_nothing_is_reported_removed) {
  drag(input_of(2), vector2i(380, 20));
  const auto links = delivered(event_type::connection);
  ASSERT_EQ(links.size(), 1u);
  // The old link fills the first four numbers; the four -1 say that no new link replaces it.
  EXPECT_EQ(links[0].l_value, (std::vector<std::int32_t>{1, 1, 2, 1, -1, -1, -1, -1}));
  EXPECT_FALSE(graph_->get_links()[0].valid_) << "hidden until the owner rebuilds";
}

// The removal and the new link come in one event, so the owner can handle the reroute as a single
// change.
TEST_F(tree_graph_links, a_link_taken_from_its_input_can_be_rerouted_to_another_input) {
  drag(input_of(2), input_of(3));
  const auto links = delivered(event_type::connection);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].l_value, (std::vector<std::int32_t>{1, 1, 2, 1, 1, 1, 3, 1}));
}

TEST_F(tree_graph_links, a_new_link_from_an_output_to_a_free_input_is_reported) {
  // Without link 40 there is no old link to name, hence the leading -1 values.
  graph_->get_links().clear();
  drag(output_of(1), input_of(3));
  const auto links = delivered(event_type::connection);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].l_value, (std::vector<std::int32_t>{-1, -1, -1, -1, 1, 1, 3, 1}));
}

// The refused drag still sends one event, with -1 in all eight places, so a listener must expect
// an event that changes nothing.
TEST_F(tree_graph_links, a_box_never_links_to_itself) {
  graph_->get_links().clear();
  drag(output_of(1), graph_->slot_position(0, 1, 5));
  const auto links = delivered(event_type::connection);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].l_value, (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, -1, -1}));
}

// One pair of slot types and the end the drag starts from; links tells whether a link should come
// of it. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct any_case {
  const char* name;
  const char* output_type;
  const char* input_type;
  bool from_output;
  bool links;
};
class tree_graph_any : public tree_graph_input, public ::testing::WithParamInterface<any_case> {};

TEST_P(tree_graph_any, any_accepts_every_type_only_in_its_direction) {
  graph_->add_box(graph_box(1, 100, 50, {}, {graph_slot(1, GetParam().output_type)}));
  graph_->add_box(graph_box(2, 100, 200, {graph_slot(1, GetParam().input_type)}, {}));
  const vector2i out = graph_->slot_position(1, 1, 1);
  const vector2i in = graph_->slot_position(0, 2, 1);
  if (GetParam().from_output)
    drag(out, in);
  else
    drag(in, out);
  const auto links = delivered(event_type::connection);
  ASSERT_EQ(links.size(), 1u);
  // The fifth number is the new link's source box: 1 when the slots were joined, otherwise -1. It
  // is the same whichever end the drag began at.
  EXPECT_EQ(links[0].l_value[4] == 1, GetParam().links) << links[0].l_value[4];
}

// An "Any" input takes a "Mesh" output from either end of the drag, while an "Any" output is
// refused by a "Mesh" input from either end. What counts is which slot has the type, not where the
// drag starts.
INSTANTIATE_TEST_SUITE_P(cases, tree_graph_any,
                         ::testing::Values(any_case{"equal_types", "Mesh", "Mesh", true, true},
                                           any_case{"different_types", "Mesh", "Texture", true, false},
                                           any_case{"any_input_from_an_output", "Mesh", "Any", true, true},
                                           any_case{"any_input_dragged_to_an_output", "Mesh", "Any", false, true},
                                           any_case{"any_output_from_that_output", "Any", "Mesh", true, false},
                                           any_case{"any_output_reached_from_a_typed_input", "Any", "Mesh", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(tree_graph_links, shift_over_a_selected_box_links_every_selected_box) {
  graph_->get_links().clear();
  graph_->find_box(2)->selected_ = true;
  graph_->find_box(3)->selected_ = true;
  // The drop point is 10 right of and 10 below the input's centre, about 14 away and so off the
  // slot but still on box 3. The selected box is what catches the link, not the slot.
  drag(output_of(1), input_of(3) + vector2i(10, 10), false, true);
  const auto links = delivered(event_type::connection);
  // Each selected box gets its own event, in the order the boxes were added; the seventh number is
  // the target box.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].l_value[6], 2);
  EXPECT_EQ(links[1].l_value[6], 3);
}

// Adds a box whose slots both match link 40's type, placed well to the right of the link so that
// only a drag brings it over.
class tree_graph_splice : public tree_graph_links {
 protected:
  void SetUp() override {
    tree_graph_links::SetUp();
    // Box 4 takes and gives textures; the link 1 -> 2 runs at x = 107 from y = 75 to 202.
    graph_->add_box(graph_box(4, 300, 20, {graph_slot(1, "Texture")}, {graph_slot(2, "Texture")}));
  }
};

TEST_F(tree_graph_splice, one_box_moved_with_shift_over_a_fitting_link_reports_the_splice) {
  // The drag moves the box by (-240, 90), from (300, 20) to (60, 110). It then covers x from 60 to
  // at least 148, across the link at 107.
  drag(vector2i(330, 30), vector2i(90, 120), false, true);
  const auto moves = delivered(event_type::selection_moved);
  ASSERT_FALSE(moves.empty());
  // The last move names the box in c_data and the link to splice in d_data. Its a_data is the
  // whole way from the press, -240, not the last step's -120.
  EXPECT_EQ(moves.back().c_data, 4);
  EXPECT_EQ(moves.back().d_data, 40);
  EXPECT_EQ(moves.back().a_data, -240);
  EXPECT_EQ(graph_->find_box(4)->position_, vector2i(60, 110));
}

TEST_F(tree_graph_splice, with_ctrl_held_too_no_splice_is_reported) {
  // Pressed without modifiers so the move is armed, then moved and released with both held.
  mouse(0, 0, vector2i(330, 30));
  // The box ends where the splice test leaves it, over the link, so ctrl alone accounts for the -1
  // in both fields.
  mouse(3, 0, vector2i(90, 120), true, true);
  mouse(1, 0, vector2i(90, 120), true, true);
  const auto moves = delivered(event_type::selection_moved);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().c_data, -1);
  EXPECT_EQ(moves.back().d_data, -1);
}

TEST_F(tree_graph_input, moves_keep_the_boxes_on_the_canvas) {
  graph_->add_box(graph_box(1, 10, 10, {}, {}));
  // Unchecked, the move of (-520, -520) would put the box at (-510, -510); it stops at the canvas
  // corner.
  drag(vector2i(20, 20), vector2i(-500, -500));
  EXPECT_EQ(graph_->find_box(1)->position_, vector2i(0, 0));
}

TEST_F(tree_graph_input, the_rubber_band_selects_the_boxes_it_meets) {
  graph_->add_box(graph_box(1, 10, 10, {}, {}));
  graph_->add_box(graph_box(2, 200, 200, {}, {}));
  // The press at (5, 5) misses box 1, whose corner is (10, 10); a press on the box would move it
  // instead of opening the band.
  drag(vector2i(5, 5), vector2i(150, 100));
  EXPECT_TRUE(graph_->find_box(1)->selected_);
  EXPECT_FALSE(graph_->find_box(2)->selected_);
  const auto selections = delivered(event_type::selection_changed);
  ASSERT_FALSE(selections.empty());
  // The event lists the ids of the boxes selected.
  EXPECT_EQ(selections.back().l_value, (std::vector<std::int32_t>{1}));
}

TEST_F(tree_graph_input, the_wheel_zooms_between_one_and_twenty_five) {
  for (int i = 0; i < 3; ++i) mouse(5, 1, vector2i(200, 150));
  EXPECT_EQ(graph_->get_zoom(), 1.0);
  for (int i = 0; i < 30; ++i) mouse(6, 1, vector2i(200, 150));
  EXPECT_EQ(graph_->get_zoom(), 25.0);
  const auto zooms = delivered(event_type::zoom);
  // Wheel steps are reported even when the limit holds the zoom: the first three, which leave it
  // at 1, count among the 33. The d_value gives the direction.
  ASSERT_EQ(zooms.size(), 33u);
  EXPECT_EQ(zooms.front().d_value, -1.0);
  EXPECT_EQ(zooms.back().d_value, 1.0);
}

// A zoom given from outside (a reset's) keeps to the wheel's range.
TEST_F(tree_graph_input, a_zoom_set_keeps_to_the_wheels_range) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Comparisons with NaN are false, so a clamp built on them alone could let it through; here it
  // must become 1. The infinities go to the nearer limit.
  const std::vector<std::pair<double, double>> cases = {{1.0, 1.0}, {3.0, 3.0}, {0.25, 1.0}, {40.0, 25.0},
                                                        {nan, 1.0}, {-inf, 1.0}, {inf, 25.0}};
  for (const auto& [given, kept] : cases) {
    graph_->set_zoom(given);
    EXPECT_EQ(graph_->get_zoom(), kept) << given;
  }
}

TEST_F(tree_graph_input, r_returns_to_zoom_one_with_the_canvas_centred) {
  mouse(6, 1, vector2i(200, 150));
  ASSERT_EQ(graph_->get_zoom(), 2.0);
  // Key 82 is R. The canvas is 16000 on a side, so the centred offset is (7800, 7850).
  EXPECT_TRUE(graph_->on_key(82, 1));
  EXPECT_EQ(graph_->get_zoom(), 1.0);
  EXPECT_EQ(graph_->get_view_offset(), vector2i((16000 - 400) / 2, (16000 - 300) / 2));
}

TEST_F(tree_graph_input, f_frames_the_boxes_and_grows_the_zoom_only_when_they_do_not_fit) {
  graph_->add_box(graph_box(1, 1000, 1000, {}, {}));
  graph_->add_box(graph_box(2, 1100, 1050, {}, {}));
  EXPECT_TRUE(graph_->on_key(70, 1));
  EXPECT_EQ(graph_->get_zoom(), 1.0);
  // The view is centred on the middle of the boxes' corners, (1050, 1025), without regard to their
  // sizes; half the view taken off gives (850, 875).
  EXPECT_EQ(graph_->get_view_offset(), vector2i((2100 - 400) / 2, (2050 - 300) / 2));
  graph_->add_box(graph_box(3, 3000, 1000, {}, {}));
  graph_->on_key(70, 1);
  // Zoom counts canvas units per pixel. At 5 the need is 2000 + 32 = 2032 against 2000 shown; at 6
  // it is about 2027 against 2400, so 6 is the first whole step that fits.
  EXPECT_EQ(graph_->get_zoom(), 6.0) << "2000 + 160 / z must fit in 400 z";
}

TEST_F(tree_graph_input, alt_makes_the_next_f_do_nothing) {
  graph_->set_view_offset(vector2i(10, 10));
  // Key 18 is Alt and 70 is F. The false answer shows that F was not taken, and the offset that
  // the view did not move.
  graph_->on_key(18, 1);
  EXPECT_FALSE(graph_->on_key(70, 1));
  EXPECT_EQ(graph_->get_view_offset(), vector2i(10, 10));
}

TEST_F(tree_graph_input, a_right_click_on_a_box_selects_it_and_offers_its_menu) {
  auto box = graph_box(1, 10, 10, {}, {});
  box.contextual_menu_ = std::make_shared<contextual_menu>("box menu", 901);
  auto other = graph_box(2, 200, 10, {}, {});
  other.selected_ = true;
  graph_->add_box(box);
  graph_->add_box(other);
  auto background = std::make_shared<contextual_menu>("canvas menu", 902);
  graph_->set_background_contextual_menu(background);

  // Both halves of the right click answer false although the selection changes, so the return
  // value does not tell whether anything happened.
  EXPECT_FALSE(mouse(0, 2, vector2i(20, 20)));
  EXPECT_FALSE(mouse(1, 2, vector2i(20, 20)));
  EXPECT_TRUE(graph_->find_box(1)->selected_);
  EXPECT_FALSE(graph_->find_box(2)->selected_);
  // The graph holds a copy of the box, but the copy shares the menu, so comparing the pointers
  // works.
  EXPECT_EQ(graph_->get_contextual_menu(), box.contextual_menu_);

  // This point lies below both boxes, so the canvas menu takes the place of the box's.
  mouse(0, 2, vector2i(150, 200));
  mouse(1, 2, vector2i(150, 200));
  EXPECT_EQ(graph_->get_contextual_menu(), background);
}

TEST_F(tree_graph_input, only_a_drag_with_a_known_source_id_shows_the_pending_box) {
  graph_->set_drop_ids({77});
  graph_->set_drop_strings({"media"});
  graph_->set_accept_drops(true);
  tree_graph_box pending;
  pending.id_ = -5;
  graph_->set_pending_box(pending);

  // The string is registered but the id 12 is not. Drag-over and drop are called in spite of the
  // refusal, to show that each ignores such a drag by itself.
  drag_data by_string;
  by_string.source_id = 12;
  by_string.source_string_id = "media";
  EXPECT_FALSE(graph_->accepts_drop(by_string, vector2i(10, 10)));
  graph_->on_drag_over(by_string, vector2i(10, 10));
  graph_->on_drop(by_string, vector2i(10, 10));
  EXPECT_FALSE(graph_->get_pending_box().visible_);
  EXPECT_TRUE(delivered(event_type::graph_drag_over).empty());
  EXPECT_TRUE(delivered(event_type::drop).empty());

  drag_data known;
  known.source_id = 77;
  known.kind_id = 3;
  graph_->on_drag_over(known, vector2i(10, 10));
  graph_->on_drag_over(known, vector2i(30, 40));
  EXPECT_TRUE(graph_->get_pending_box().visible_);
  EXPECT_EQ(graph_->get_pending_box().position_, vector2i(30, 40));
  graph_->on_drag_leave();
  // The position is the one before the leave, so only the leave can make this count as a new drag.
  graph_->on_drag_over(known, vector2i(30, 40));
  graph_->on_drop(known, vector2i(35, 45));
  EXPECT_FALSE(graph_->get_pending_box().visible_);

  const auto overs = delivered(event_type::graph_drag_over);
  // The b_value marks the first drag-over of a drag: true, then false, then true again after the
  // leave. The caller_id carries the drag's kind_id.
  ASSERT_EQ(overs.size(), 3u);
  EXPECT_TRUE(overs[0].b_value);
  EXPECT_FALSE(overs[1].b_value);
  EXPECT_TRUE(overs[2].b_value) << "a leave starts a new drag";
  EXPECT_EQ(overs[0].type, 0);
  EXPECT_EQ(overs[0].caller_id, 3);
  const auto drops = delivered(event_type::drop);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].a_data, 35);
  EXPECT_EQ(drops[0].d_data, -1);
}

}  // namespace
}  // namespace oxel::oglui::test
