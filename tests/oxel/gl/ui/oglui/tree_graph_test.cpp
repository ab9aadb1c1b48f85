/*
 * Checks the graph's geometry, lookups and saved record by calling boxes and graphs directly,
 * without mouse or key messages. Slot places follow from a box's corner and size, link curves run
 * between those places, and hit tests measure against both, so a change to box layout shows up in
 * several tests. The view tests cover the limits of the offset on the 16000 wide canvas, and the
 * record tests what is written and how much of a stream a read consumes.
 */
#include "oxel/gl/ui/oglui/tree_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "oglui_test_support.h"
#include "tree_graph_test_support.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/tree_graph_internal.h"
#include "oxel/log_level.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui::test {
namespace {

using tree_graph_model = oglui_fixture;

TEST_F(tree_graph_model, boxes_are_wide_enough_for_title_and_visible_slots) {
  tree_graph_box plain;
  EXPECT_GE(plain.size_.x(), 88);
  EXPECT_EQ(plain.size_.y(), 28);
  std::vector<tree_graph_slot> many;
  for (int i = 0; i < 10; ++i) many.push_back(graph_slot(i, "Texture"));
  // The hidden eleventh slot must add nothing: ten visible ones give 10 * 20 - 8 = 192, and
  // counting it would give 212.
  many.push_back(graph_slot(99, "Texture", false));
  tree_graph_box wide = graph_box(1, 0, 0, many, {});
  EXPECT_EQ(wide.size_.x(), 192) << "20 per visible slot less 8";
  // The slots were made without an owner; the finished box has given them its id and the kind, 0
  // for an input.
  EXPECT_EQ(wide.inputs_[3].box_id_, 1);
  EXPECT_EQ(wide.inputs_[3].kind_, 0);
}

TEST_F(tree_graph_model, hidden_slots_take_no_place) {
  // Visible slots stand 20 apart from 7 right of the corner. Slot 3 therefore takes the second
  // place, 100 + 7 + 20 = 127, as slot 2 is hidden. A hidden slot and an unknown id both answer
  // (-1, -1).
  tree_graph_box b = graph_box(1, 100, 200, {graph_slot(1, "A"), graph_slot(2, "A", false), graph_slot(3, "A")}, {graph_slot(4, "A")});
  EXPECT_EQ(b.input_position(1), vector2i(107, 202));
  EXPECT_EQ(b.input_position(3), vector2i(127, 202));
  EXPECT_EQ(b.input_position(2), vector2i(-1, -1));
  EXPECT_EQ(b.input_position(42), vector2i(-1, -1));
  EXPECT_EQ(b.output_position(4), vector2i(107, 225));
}

TEST_F(tree_graph_model, the_hit_radius_is_seven_and_a_half_pixels_exactly) {
  // A box whose height puts the input centre on a whole pixel row: 0.1 x 30 = 3.
  tree_graph_box b = graph_box(1, 0, 0, {graph_slot(5, "A")}, {});
  // Slot places are worked out from the current size, so setting it after the box is built moves
  // the input to (7, 3). In squares the limit is 56.25: 36 + 16 = 52 hits, 49 + 9 = 58 misses.
  b.size_ = vector2i(88, 30);
  EXPECT_NE(b.slot_at(vector2i(7 + 6, 3 + 4)), nullptr) << "7.21 away";
  EXPECT_EQ(b.slot_at(vector2i(7 + 6, 3 + 5)), nullptr) << "7.81 away";
  EXPECT_EQ(b.slot_at(vector2i(7 + 7, 3 + 3)), nullptr) << "7.62 away";
  EXPECT_NE(b.slot_at(vector2i(7, 3 + 7)), nullptr) << "7 away, straight down";
  EXPECT_EQ(b.slot_at(vector2i(7, 3 + 8)), nullptr);
}

TEST_F(tree_graph_model, a_link_is_hit_closer_than_six_pixels_only) {
  tree_graph graph("g", 1);
  graph.set_size(400, 300);
  // An output straight above an input: the curve is the vertical segment between them.
  graph.add_box(graph_box(1, 100, 100, {}, {graph_slot(1, "A")}));
  graph.add_box(graph_box(2, 100, 200, {graph_slot(2, "A")}, {}));
  graph.add_link(graph_link(7, 1, 1, 2, 2));
  const vector2i from = graph.slot_position(1, 1, 1);
  const vector2i to = graph.slot_position(0, 2, 2);
  ASSERT_EQ(from.x(), to.x());
  // The middle of the link is far from both slots, so the sideways distance alone decides: 5 hits,
  // and exactly 6 already misses.
  const int mid = (from.y() + to.y()) / 2;
  EXPECT_NE(graph.link_at(vector2i(from.x() + 5, mid)), nullptr);
  EXPECT_EQ(graph.link_at(vector2i(from.x() + 6, mid)), nullptr);
  graph.get_links()[0].valid_ = false;
  EXPECT_EQ(graph.link_at(vector2i(from.x(), mid)), nullptr) << "hidden links cannot be hit";
}

TEST_F(tree_graph_model, the_curve_runs_from_end_to_end_through_its_control_points) {
  // The ends are 40 and 30 apart, a distance of 50, which gives 50 steps and 51 points with both
  // ends counted.
  const auto samples = detail::sample_link_curve(vector2i(0, 0), vector2i(40, 30));
  ASSERT_EQ(samples.size(), 51u) << "n = 50, the distance between the ends";
  EXPECT_DOUBLE_EQ(samples.front().first, 0.0);
  EXPECT_DOUBLE_EQ(samples.back().first, 40.0);
  EXPECT_DOUBLE_EQ(samples.back().second, 30.0);
  // Half way: the mean of the four points weighted 1, 3, 3, 1 over 8.
  EXPECT_DOUBLE_EQ(samples[25].first, (0 + 3 * 10 + 3 * 30 + 40) / 8.0);
  EXPECT_DOUBLE_EQ(samples[25].second, (0 + 3 * 20 + 3 * 10 + 30) / 8.0);
  // Ends that coincide give n = 0 and a single sample, not an empty list, so front() and back()
  // stay valid.
  EXPECT_EQ(detail::sample_link_curve(vector2i(5, 5), vector2i(5, 5)).size(), 1u);
}

TEST_F(tree_graph_model, the_view_stays_on_the_canvas_and_goes_negative_for_a_wider_widget) {
  tree_graph graph("g", 1);
  graph.set_size(400, 300);
  graph.set_view_offset(vector2i(-50, 99999));
  graph.clamp_view();
  // The offset is the view's top left corner, so its largest y is the canvas height less the
  // view's, 15700.
  EXPECT_EQ(graph.get_view_offset(), vector2i(0, 16000 - 300));
  graph.set_max_size(20000, 20000);
  graph.set_size(17000, 300);
  // A view 1000 wider than the canvas gets an offset of -1000. No clamp_view call is needed after
  // the resize.
  EXPECT_EQ(graph.get_view_offset().x(), 16000 - 17000);
}

// A view of 320 x 214 at the canvas's corner: boxes laid out for a taller
// view (the last one's foot below it) come into its middle whole; boxes
// already inside, or too far apart for it, leave the view where it is.
TEST_F(tree_graph_model, boxes_that_fit_the_view_are_brought_into_it_whole) {
  struct layout {
    const char* name;
    std::vector<vector2i> corners;
    bool moves;
  };
  // In the first layout the boxes reach from y = 97 to 227 + 28 = 255, past the view's 214, but
  // their span of 158 fits. In the last, the corners alone are 1103 apart, so no offset could show
  // both.
  const layout layouts[] = {{"laid out for a taller view", {{160, 97}, {220, 157}, {220, 227}}, true},
                            {"right of the view", {{300, 10}, {400, 60}}, true},
                            {"already inside", {{10, 10}, {200, 150}}, false},
                            {"too tall for it", {{160, 97}, {160, 1200}}, false}};
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.name);
    tree_graph graph("g", 1);
    graph.set_size(320, 214);
    graph.set_view_offset(vector2i(0, 0));
    int id = 0;
    for (const vector2i& corner : l.corners) graph.add_box(graph_box(++id, corner.x(), corner.y()));
    EXPECT_EQ(graph.bring_boxes_into_view(), l.moves);
    if (!l.moves) {
      EXPECT_EQ(graph.get_view_offset(), vector2i(0, 0));
      continue;
    }
    const vector2i offset = graph.get_view_offset();
    // The far edges are checked as well as the corners, since a box may start inside the view and
    // end outside it.
    for (const tree_graph_box& b : graph.get_boxes()) {
      EXPECT_GE(b.position_.x(), offset.x()) << b.title_;
      EXPECT_GE(b.position_.y(), offset.y()) << b.title_;
      EXPECT_LE(b.position_.x() + b.size_.x(), offset.x() + 320) << b.title_;
      EXPECT_LE(b.position_.y() + b.size_.y(), offset.y() + 214) << b.title_;
    }
    EXPECT_FALSE(graph.has_boxes_outside_view());
    EXPECT_FALSE(graph.bring_boxes_into_view()) << "inside now: it stays";
  }
}

TEST_F(tree_graph_model, lookups_answer_null_or_minus_one_for_unknown_ids_and_points) {
  tree_graph graph("g", 1);
  graph.add_box(graph_box(1, 10, 10, {}, {}));
  graph.add_box(graph_box(2, 50, 10, {}, {}));
  EXPECT_EQ(graph.find_box(3), nullptr);
  EXPECT_EQ(graph.find_link(3), nullptr);
  EXPECT_EQ(graph.slot_position(0, 3, 1), vector2i(-1, -1));
  // Box 1 is at least 88 wide and so reaches under box 2; the point (60, 20) lies in both.
  EXPECT_EQ(graph.find_box_at(vector2i(60, 20), 0)->id_, 2) << "the later box is on top";
  EXPECT_EQ(graph.find_box_at(vector2i(5, 5), 0), nullptr);
  // The last argument widens the boxes on each side: 5 is just enough to reach from (10, 10) to
  // (5, 5).
  EXPECT_EQ(graph.find_box_at(vector2i(5, 5), 5)->id_, 1);
  vector2i low(-7, -7), high(-7, -7);
  graph.get_bounds(false, low, high);
  EXPECT_EQ(low, vector2i(10, 10));
  // The bounds span the boxes' corners only: the high point is box 2's corner, not its far edge.
  EXPECT_EQ(high, vector2i(50, 10));
  tree_graph empty("e", 2);
  vector2i kept(3, 4);
  // With no boxes the two results are left as they were, so a caller must give them values
  // beforehand.
  empty.get_bounds(true, kept, kept);
  EXPECT_EQ(kept, vector2i(3, 4));
}

TEST_F(tree_graph_model, a_box_can_splice_a_link_whose_types_it_takes_and_gives) {
  tree_graph graph("g", 1);
  graph.add_box(graph_box(1, 0, 0, {}, {graph_slot(1, "Texture")}));
  graph.add_box(graph_box(2, 0, 300, {graph_slot(2, "Mesh")}, {}));
  graph.add_link(graph_link(9, 1, 1, 2, 2));
  // A fitting box takes what the link's source gives, "Texture", and gives what its target takes,
  // "Mesh". The other box has the two types swapped.
  tree_graph_box fits = graph_box(3, 0, 150, {graph_slot(1, "Texture")}, {graph_slot(2, "Mesh")});
  tree_graph_box wrong = graph_box(4, 0, 150, {graph_slot(1, "Mesh")}, {graph_slot(2, "Texture")});
  EXPECT_TRUE(graph.link_can_splice(fits, graph.get_links()[0]));
  EXPECT_FALSE(graph.link_can_splice(wrong, graph.get_links()[0]));
  ASSERT_NE(graph.find_splice_link(fits), nullptr);
  EXPECT_EQ(graph.find_splice_link(fits)->id_, 9);
  // Box 2 has no slot 77, so the link's target type cannot be found and the splice is refused.
  graph.get_links()[0].target_slot_id_ = 77;
  EXPECT_FALSE(graph.link_can_splice(fits, graph.get_links()[0])) << "a link with a missing end";
}

using tree_graph_record = oglui_fixture;

TEST_F(tree_graph_record, the_element_holds_only_the_base_record) {
  tree_graph source("Graph", 5);
  source.add_box(graph_box(1, 0, 0, {}, {}));
  std::ostringstream out;
  source.write(out);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(out.str().rfind("<tree_graph>\n<base> <item>\n", 0), 0u);
  EXPECT_EQ(out.str().find("B1"), std::string::npos) << "boxes are rebuilt by the owner";

  oxel::test::log_capture log;
  tree_graph copy("", 1);
  // The extra token shows where reading stops: the copy must consume its whole element, closing
  // tag included, and nothing after it.
  std::istringstream in(out.str() + "<next>");
  copy.read(in);
  EXPECT_EQ(copy.get_id(), 5);
  EXPECT_EQ(copy.get_label(), "Graph");
  EXPECT_EQ(log.count(ERROR), 0);
  std::string token;
  in >> token;
  EXPECT_EQ(token, "<next>");
}

TEST_F(tree_graph_record, a_bare_item_record_is_read_and_another_element_left_alone) {
  tree_graph graph("", 1);
  // An item record without the tree_graph and base elements around it is accepted too.
  std::istringstream bare("<item>\n<id> 8 </id> </item>\n");
  graph.read(bare);
  EXPECT_EQ(graph.get_id(), 8);
  std::istringstream other("<list> </list>");
  graph.read(other);
  std::string token;
  // The foreign opening tag must still be in the stream, so that whoever reads next can handle
  // that element.
  other >> token;
  EXPECT_EQ(token, "<list>");
}

}  // namespace
}  // namespace oxel::oglui::test
