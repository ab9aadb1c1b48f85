/*
 * Renders a graph widget and its minimap to a test surface and judges them by reading back pixels,
 * and also drives the minimap with mouse states that need no rendering. The frame tests share one
 * graph whose view starts at the canvas origin, so at the initial zoom canvas and surface
 * coordinates coincide. Each follows the same order: add the boxes, clear, render, then read
 * pixels or the drawn box count, both of which describe the latest frame.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/minimap_widget.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"

namespace oxel::oglui::test {
namespace {

tree_graph_box box_at(int id, int x, int y) {
  tree_graph_box b;
  b.id_ = id;
  b.title_ = "";
  b.position_ = vector2i(x, y);
  // Runs after the title is set; a test that needs another size must assign size_ after this
  // helper returns.
  b.update_size();
  return b;
}

// A graph over the whole surface, registered, showing the canvas from (0, 0).
class tree_graph_frame : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // code below would go on to use a half-prepared fixture.
    if (HasFatalFailure()) return;
    graph_ = new tree_graph("graph", 80);
    ui().add_container(graph_);
    graph_->set_position(0, 0);
    graph_->set_size(surface_width, surface_height);
    graph_->set_view_offset(vector2i(0, 0));
  }
  tree_graph* graph_ = nullptr;
};

TEST_F(tree_graph_frame, boxes_show_their_selection_border_and_body) {
  tree_graph_box selected = box_at(1, 10, 10);
  selected.selected_ = true;
  graph_->add_box(selected);
  graph_->add_box(box_at(2, 10, 60));
  clear();
  ui().render_frame();
  // Borders: white when selected, dark grey otherwise; the body a darker grey inside.
  EXPECT_GT(red(10, 30), 200);
  // The upper bound tells this border from a selected one, the lower bound from the bare canvas,
  // which must stay below 10.
  EXPECT_LT(red(10, 80), 80);
  EXPECT_GT(red(10, 80), 20);
  // Both samples lie 14 pixels below their box's top edge: 10 + 14 and 60 + 14.
  EXPECT_NEAR(red(50, 24), red(50, 74), 3) << "bodies look alike";
  EXPECT_LT(red(50, 50), 10) << "the canvas between the boxes stays dark";
}

TEST_F(tree_graph_frame, links_take_their_type_colour_and_grey_for_unknown_types) {
  // Both boxes have x = 20 and one slot each, so the slots line up and the link is vertical.
  tree_graph_box top = box_at(1, 20, 5);
  tree_graph_slot out(1);
  out.type_name_ = "Texture";
  top.set_outputs({out});
  tree_graph_box bottom = box_at(2, 20, 85);
  tree_graph_slot in(1);
  in.type_name_ = "Texture";
  bottom.set_inputs({in});
  graph_->add_box(top);
  graph_->add_box(bottom);
  tree_graph_link link;
  link.id_ = 1;
  link.source_box_id_ = 1;
  link.source_slot_id_ = 1;
  link.target_box_id_ = 2;
  link.target_slot_id_ = 1;
  graph_->add_link(link);
  graph_->set_type_colors({{"Texture", color4(0.0, 1.0, 0.0, 1.0)}});
  clear();
  ui().render_frame();
  // The link runs straight down at x = 27 between y = 30 and 87.
  const gl::test::rgba on_link = pixel(27, 58);
  EXPECT_GT(on_link[1], 150);
  EXPECT_LT(on_link[0], 60);

  // An empty map must replace the earlier one; if entries were merged, the link would stay green.
  graph_->set_type_colors({});
  clear();
  ui().render_frame();
  const gl::test::rgba grey = pixel(27, 58);
  EXPECT_GT(grey[0], 100);
  EXPECT_NEAR(grey[0], grey[1], 3);
}

TEST_F(tree_graph_frame, a_large_graph_draws_only_the_boxes_in_view) {
  // 25 columns by 20 rows, with the last box at (2880, 1140).
  for (int i = 0; i < 500; ++i) graph_->add_box(box_at(i, (i % 25) * 120, (i / 25) * 60));
  clear();
  ui().render_frame();
  const int at_zoom_one = graph_->get_drawn_box_count();
  EXPECT_GT(at_zoom_one, 0);
  EXPECT_LT(at_zoom_one, 10);

  // Zooming out shows more of the canvas, and panning away shows none of the boxes.
  mouse_state wheel;
  wheel.state = 6;
  wheel.button = 1;
  wheel.pointer_local = vector2i(surface_width / 2, surface_height / 2);
  for (int i = 0; i < 4; ++i) graph_->on_mouse(wheel);
  clear();
  ui().render_frame();
  EXPECT_GT(graph_->get_drawn_box_count(), at_zoom_one);
  // Even zoomed out, some boxes must still be skipped.
  EXPECT_LT(graph_->get_drawn_box_count(), 500);

  graph_->set_view_offset(vector2i(12000, 12000));
  clear();
  ui().render_frame();
  EXPECT_EQ(graph_->get_drawn_box_count(), 0);
}

TEST_F(tree_graph_frame, the_minimap_draws_selected_boxes_red_and_the_others_grey) {
  // The graph and the map both start at (0, 0), so a visible graph could affect the sampled
  // pixels; hidden, it still supplies the map's boxes.
  graph_->set_visible(false);
  tree_graph_box selected = box_at(1, 0, 0);
  selected.size_ = vector2i(4000, 4000);
  selected.selected_ = true;
  tree_graph_box other = box_at(2, 8000, 8000);
  other.size_ = vector2i(4000, 4000);
  graph_->add_box(selected);
  graph_->add_box(other);
  auto* map = new minimap_widget("map", 81, graph_);
  ui().add_container(map);
  map->set_position(0, 0);
  map->set_size(100, 100);
  clear();
  ui().render_frame();
  // The canvas spans 16000 units, so 100 pixels give 160 units each: the selected box covers
  // pixels 0 to 25 and the other 50 to 75, with the samples near their middles.
  const gl::test::rgba red_box = pixel(12, 12);
  const gl::test::rgba grey_box = pixel(62, 62);
  EXPECT_GT(red_box[0], 150);
  EXPECT_LT(red_box[1], 40);
  EXPECT_GT(grey_box[0], 150);
  EXPECT_NEAR(grey_box[0], grey_box[1], 3);
}

using minimap_input = oglui_fixture;

TEST_F(minimap_input, clicks_bring_the_point_to_the_middle_of_the_graph_view) {
  tree_graph graph("graph", 1);
  graph.set_size(400, 300);
  minimap_widget map("map", 2, &graph);
  map.set_size(160, 160);
  std::vector<event> events;
  ui().set_event_callback([&](event& e) {
    events.push_back(e);
    return true;
  });
  const auto click = [&](int state, vector2i at) {
    mouse_state m;
    m.state = state;
    m.pointer_local = at;
    return map.on_mouse(m);
  };
  EXPECT_TRUE(click(0, vector2i(0, 0)));
  // At 100 units per pixel, centring on the corner would give (-200, -150), which is clamped to
  // zero.
  EXPECT_EQ(graph.get_view_offset(), vector2i(0, 0));
  EXPECT_TRUE(click(3, vector2i(160, 160)));
  // The far corner is clamped too, so the 400 by 300 view ends at the canvas edge.
  EXPECT_EQ(graph.get_view_offset(), vector2i(16000 - 400, 16000 - 300));
  EXPECT_TRUE(click(3, vector2i(80, 80)));
  EXPECT_EQ(graph.get_view_offset(), vector2i(8000 - 200, 8000 - 150));
  EXPECT_FALSE(click(1, vector2i(10, 10))) << "releases are not handled";
  EXPECT_FALSE(click(2, vector2i(10, 10)));
  EXPECT_TRUE(map.is_view_changed());
  ui().deliver_events();
  int changes = 0;
  for (const event& e : events) changes += e.event_type == event_type::value_changed && e.id == 2;
  // Each of the three handled clicks reports a change, the clamped ones included; the two refused
  // states add none.
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace oxel::oglui::test
