// The graph view worked through the interface's pointer, as in the graph
// editor's window: each gesture moves what it is for and nothing else, and a
// minimap laid over the view leaves the boxes, slots and links that show
// through it to the view.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/minimap_widget.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
#include "tests/oxel/gl/ui/oglui/pointer_test_support.h"
#include "tests/oxel/gl/ui/oglui/tree_graph_test_support.h"

namespace oxel::oglui::test {
namespace {

constexpr int window_id = 10, graph_id = 11, minimap_window_id = 12, minimap_id = 13;
const vector2i start_offset(1000, 1000);

// A window without a border holding a 400 x 300 view at zoom 1 whose view
// offset is `start_offset`; points are given in the view's own coordinates.
// Box 1 (an output taking any number of links) at (50, 50), box 2 (a free
// input) at (200, 200), box 3 (an input linked from box 1) at (300, 120).
class graph_pointer : public event_recording_fixture {
 protected:
  void SetUp() override {
    event_recording_fixture::SetUp();
    window_ = new widget("Graph", window_id, true, true, false);
    window_->set_margin(0);
    ui().add_container(window_);
    window_->set_position(20, 30);
    graph_ = new tree_graph("Graph", graph_id);
    graph_->set_size(400, 300);
    window_->add_item(graph_);
    window_->set_size(400, 300 + window_->get_bar_size().y());
    graph_->set_view_offset(start_offset);
    graph_->add_box(at_view(graph_box(1, 50, 50, {}, {graph_slot(1, "Texture", true, true)})));
    graph_->add_box(at_view(graph_box(2, 200, 200, {graph_slot(1, "Texture")}, {})));
    graph_->add_box(at_view(graph_box(3, 300, 120, {graph_slot(1, "Texture")}, {})));
    graph_->add_link(graph_link(40, 1, 1, 3, 1));
  }

  static tree_graph_box at_view(tree_graph_box box) {
    box.position_ = box.position_ + start_offset;
    return box;
  }
  // The surface point of a point of the view.
  vector2i on_surface(vector2i in_view) const { return graph_->get_absolute_position() + in_view; }

  void pointer(int button, int action, vector2i in_view) {
    const vector2i at = on_surface(in_view);
    ui().on_mouse_button(at.x(), at.y(), button, action);
  }
  void click(vector2i in_view) {
    pointer(0, press, in_view);
    pointer(0, release, in_view);
  }
  // Pressed at `from`, moved in four steps to `to`, released there.
  void drag_with(int button, vector2i from, vector2i to) {
    pointer(button, press, from);
    for (int step = 1; step <= 4; ++step) pointer(-1, drag, from + (to - from) * step / 4);
    pointer(button, release, to);
  }

  std::map<int, vector2i> box_positions() {
    std::map<int, vector2i> at;
    for (const tree_graph_box& box : graph_->get_boxes()) at[box.id_] = box.position_;
    return at;
  }
  std::vector<int> selected_boxes() {
    std::vector<int> ids;
    for (tree_graph_box* box : graph_->get_selected_boxes()) ids.push_back(box->id_);
    return ids;
  }
  int delivered(int type, int id) {
    ui().deliver_events();
    int n = 0;
    for (const event& e : events) n += e.event_type == type && e.id == id ? 1 : 0;
    return n;
  }

  fake_input keyboard;
  widget* window_ = nullptr;
  tree_graph* graph_ = nullptr;
};

class graph_gestures;

// One gesture and what it leaves: the view's move, the one box moved and by
// how much, the zoom, the selected boxes and links, and the links reported.
struct gesture_case {
  const char* name;
  void (*gesture)(graph_gestures&);
  vector2i view_moved;
  int moved_box;
  vector2i box_moved;
  double zoom;
  std::vector<int> selected_boxes;
  std::vector<int> selected_links;
  int links_reported;
};

void PrintTo(const gesture_case& c, std::ostream* out) { *out << c.name; }

class graph_gestures : public graph_pointer, public ::testing::WithParamInterface<gesture_case> {
 public:
  using graph_pointer::click;
  using graph_pointer::drag_with;
  using graph_pointer::keyboard;
  using graph_pointer::pointer;
};

TEST_P(graph_gestures, move_only_what_they_are_for) {
  const gesture_case& c = GetParam();
  std::map<int, vector2i> expected = box_positions();
  if (c.moved_box > 0) expected[c.moved_box] = expected[c.moved_box] + c.box_moved;
  c.gesture(*this);
  EXPECT_EQ(graph_->get_view_offset(), start_offset + c.view_moved);
  EXPECT_EQ(box_positions(), expected);
  EXPECT_EQ(graph_->get_zoom(), c.zoom);
  EXPECT_EQ(selected_boxes(), c.selected_boxes);
  std::vector<int> links;
  for (const tree_graph_link& link : graph_->get_links())
    if (link.selected_) links.push_back(link.id_);
  EXPECT_EQ(links, c.selected_links);
  EXPECT_EQ(delivered(event_type::connection, graph_id), c.links_reported);
}

// Box 1's output slot is at (57, 75), box 2's input at (207, 202); the link
// from box 1 to box 3 passes through the middle of its ends, (182, 98).
const gesture_case gesture_cases[] = {
    {"click_on_a_box", [](graph_gestures& g) { g.click({94, 64}); }, {0, 0}, 0, {0, 0}, 1.0, {1}, {}, 0},
    {"double_click_on_a_box",
     [](graph_gestures& g) {
       g.click({94, 64});
       g.pointer(0, double_click, {94, 64});
       g.pointer(0, release, {94, 64});
     },
     {0, 0}, 0, {0, 0}, 1.0, {1}, {}, 0},
    // The second press of a quick pair comes as a double click.
    {"click_then_a_quick_drag_of_the_box",
     [](graph_gestures& g) {
       g.click({94, 64});
       g.pointer(0, double_click, {94, 64});
       for (int step = 1; step <= 4; ++step) g.pointer(-1, drag, vector2i(94 + 10 * step, 64 + 5 * step));
       g.pointer(0, release, {134, 84});
     },
     {0, 0}, 1, {40, 20}, 1.0, {1}, {}, 0},
    {"ctrl_double_click_leaves_that_box_alone_selected",
     [](graph_gestures& g) {
       g.keyboard.hold(true, false, false);
       g.click({344, 134});
       g.click({94, 64});
       g.pointer(0, double_click, {94, 64});
       g.pointer(0, release, {94, 64});
       g.keyboard.hold(false, false, false);
     },
     {0, 0}, 0, {0, 0}, 1.0, {1}, {}, 0},
    {"drag_of_a_box", [](graph_gestures& g) { g.drag_with(0, {94, 64}, {134, 94}); }, {0, 0}, 1, {40, 30}, 1.0,
     {1}, {}, 0},
    {"drag_from_an_output_to_a_free_input", [](graph_gestures& g) { g.drag_with(0, {57, 75}, {207, 202}); },
     {0, 0}, 0, {0, 0}, 1.0, {}, {}, 1},
    {"click_on_a_link", [](graph_gestures& g) { g.click({182, 98}); }, {0, 0}, 0, {0, 0}, 1.0, {}, {40}, 0},
    {"rubber_band", [](graph_gestures& g) { g.drag_with(0, {5, 5}, {160, 120}); }, {0, 0}, 0, {0, 0}, 1.0, {1},
     {40}, 0},
    {"click_on_empty_canvas", [](graph_gestures& g) { g.click({10, 280}); }, {0, 0}, 0, {0, 0}, 1.0, {}, {}, 0},
    {"right_drag_pans", [](graph_gestures& g) { g.drag_with(2, {200, 150}, {160, 130}); }, {40, 20}, 0, {0, 0},
     1.0, {}, {}, 0},
    // Zoomed out about (300, 200), 100 and 50 from the middle: the canvas
    // point under the pointer stays there.
    {"wheel_zooms_out_about_the_pointer", [](graph_gestures& g) { g.pointer(1, wheel_towards, {300, 200}); },
     {-100, -50}, 0, {0, 0}, 2.0, {}, {}, 0},
    {"wheel_out_and_in_again",
     [](graph_gestures& g) {
       g.pointer(1, wheel_towards, {300, 200});
       g.pointer(1, wheel_away, {300, 200});
     },
     {0, 0}, 0, {0, 0}, 1.0, {}, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(each, graph_gestures, ::testing::ValuesIn(gesture_cases),
                         [](const ::testing::TestParamInfo<gesture_case>& info) { return info.param.name; });

// As the graph editor lays it: a minimap window over the view's lower right
// corner, box 2 showing through its map.
class graph_under_minimap : public graph_pointer {
 protected:
  void SetUp() override {
    graph_pointer::SetUp();
    minimap_window_ = new widget("Minimap", minimap_window_id, true, true, false);
    minimap_ = new minimap_widget("", minimap_id, graph_);
    minimap_->set_size(160, 120);
    minimap_window_->add_item(minimap_);
    window_->add_item(minimap_window_);
    minimap_window_->set_position(230, window_->get_bar_size().y() + 150);
  }
  bool on_the_map(vector2i in_view) const {
    const vector2i at = on_surface(in_view) - minimap_->get_absolute_position();
    return at.x() >= 0 && at.y() >= 0 && at.x() < minimap_->get_width() && at.y() < minimap_->get_height();
  }
  // The view's point at a point of the map.
  vector2i on_map(vector2i in_map) const {
    return minimap_->get_absolute_position() + in_map - graph_->get_absolute_position();
  }

  widget* minimap_window_ = nullptr;
  minimap_widget* minimap_ = nullptr;
};

TEST_F(graph_under_minimap, a_box_seen_through_the_map_is_clicked_and_dragged_and_the_view_stays) {
  const vector2i box_centre(244, 214);
  ASSERT_TRUE(on_the_map(box_centre)) << "the map lies over box 2";
  std::map<int, vector2i> expected = box_positions();
  click(box_centre);
  EXPECT_EQ(selected_boxes(), std::vector<int>{2});
  drag_with(0, box_centre, box_centre + vector2i(-60, -40));
  expected[2] = expected[2] + vector2i(-60, -40);
  EXPECT_EQ(box_positions(), expected);
  EXPECT_EQ(graph_->get_view_offset(), start_offset);
  EXPECT_EQ(ui().get_focus_item(), graph_) << "the keys go to the view";
  EXPECT_EQ(delivered(event_type::value_changed, minimap_id), 0) << "the map did not move the view";
}

TEST_F(graph_under_minimap, the_pointer_over_a_box_or_link_seen_through_the_map_is_the_views) {
  graph_->add_link(graph_link(41, 1, 1, 2, 1));
  // The link from box 1's output (57, 75) to box 2's input (207, 202).
  const vector2i link_middle(132, 138);
  ASSERT_NE(graph_->link_at(link_middle + start_offset), nullptr);
  minimap_window_->set_position(100, window_->get_bar_size().y() + 100);
  ASSERT_TRUE(on_the_map(link_middle));
  const vector2i at = on_surface(link_middle);
  ui().on_mouse_move(at.x(), at.y());
  EXPECT_TRUE(graph_->is_hovered()) << "the view has the pointer over its link";
  click(link_middle);
  EXPECT_TRUE(graph_->find_link(41)->selected_);
  EXPECT_EQ(graph_->get_view_offset(), start_offset);
}

TEST_F(graph_under_minimap, a_click_on_the_map_where_no_box_shows_still_moves_the_view) {
  const vector2i empty_in_map(150, 10);
  ASSERT_FALSE(graph_->shows_content_at(on_map(empty_in_map)));
  click(on_map(empty_in_map));
  // The map's point (150, 10) of 160 x 120 is the canvas's (15000, 1333).
  EXPECT_EQ(graph_->get_view_offset(), vector2i(15000 - 200, 1333 - 150));
  EXPECT_EQ(delivered(event_type::value_changed, minimap_id), 1);
  EXPECT_TRUE(selected_boxes().empty());
}

TEST_F(graph_under_minimap, its_title_bar_stays_the_minimap_windows) {
  const vector2i bar = minimap_window_->get_absolute_position() + vector2i(20, 4);
  ui().on_mouse_button(bar.x(), bar.y(), 0, press);
  EXPECT_EQ(ui().get_focus_item(), minimap_window_);
}

}  // namespace
}  // namespace oxel::oglui::test
