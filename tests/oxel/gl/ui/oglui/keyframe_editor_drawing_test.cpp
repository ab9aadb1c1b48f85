// How the keyframe curve editor looks: its background, the clip's range, the
// play head and the current parameter's curve with its edge lines, and how
// eased keys bend it.
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"

namespace oxel::oglui::test {
namespace {

using keyframe_frame = large_frame_fixture<200, 120>;

timing::time curve_frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// Whether a pixel of column x between rows y0 and y1 is yellow.
bool yellow_in_column(int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    const gl::test::rgba c = gl::test::read_pixel(x, 120 - 1 - y);
    if (c[0] > 180 && c[1] > 180 && c[2] < 90) return true;
  }
  return false;
}

// 160 x 100 pixels for 160 frames; the clip runs from frame 40 to 120, the
// play head stands at 20; parameter 3 rises from 0 at the clip's start to 1
// at its end (pixels (40, 95.5) and (120, 4.5)).
TEST_F(keyframe_frame, the_graph_shows_the_clip_range_the_play_head_and_the_current_curve) {
  auto* graph = new keyframe_editor_widget("graph", 10);
  window_holding(graph, large_width, large_height, {0, 0});
  graph->set_size(160, 100);
  graph->span = curve_frames(160);
  graph->current_time = curve_frames(20);
  graph->clip_start = 40;
  graph->clip_end = 120;
  graph->grid_subdivisions = 0;
  keyframe_point low;
  low.x = 0;
  low.y = 0.0;
  keyframe_point high;
  high.x = 80;
  high.y = 1.0;
  graph->keyframes[3] = {low, high};
  graph->current_parameter = 3;
  clear();
  ui().render_frame();

  EXPECT_TRUE(is_near_rgb(at(140, 50), 51, 51, 51, 3)) << "grey 0.2 outside the clip";
  EXPECT_TRUE(is_near_rgb(at(70, 20), 25, 25, 25, 3)) << "grey 0.1 over the clip's range";
  const gl::test::rgba head = at(20, 50);
  EXPECT_GT(head[0], 180) << "the red play head";
  EXPECT_LT(head[1], 40);
  // The edge lines at the first and last key's heights, and the curve between.
  EXPECT_TRUE(yellow_in_column(30, 93, 98));
  EXPECT_FALSE(yellow_in_column(30, 0, 90));
  EXPECT_TRUE(yellow_in_column(150, 2, 7));
  EXPECT_TRUE(yellow_in_column(80, 47, 53));

  // Without keyframes no curve is drawn.
  graph->clear_curves();
  clear();
  ui().render_frame();
  EXPECT_FALSE(yellow_in_column(30, 0, 99));
  EXPECT_FALSE(yellow_in_column(80, 0, 99));
}

// Two eased keys at value 0, frames 20 and 140 of a 160 x 100 widget showing
// 160 frames (pixels (20, 95) and (140, 95)), whose handles rise 0.9 pixels
// per pixel toward each other. The keyframe editor's placing moves each
// handle a third of the way to the other key on the same slope, to (60, 59)
// and (100, 59): the curve bows up to y 68 in the middle instead of hugging
// the bottom.
TEST_F(keyframe_frame, eased_keys_bend_the_curve_through_handles_a_third_of_the_way_to_their_neighbours) {
  auto* graph = new keyframe_editor_widget("graph", 10);
  window_holding(graph, large_width, large_height, {0, 0});
  graph->set_size(160, 100);
  graph->span = curve_frames(160);
  graph->clip_end = 160;
  graph->grid_subdivisions = 0;
  keyframe_point left;
  left.x = 20;
  left.has_handles = true;
  left.in_x = 20;
  left.out_x = 21;
  left.out_y = 0.01;
  keyframe_point right = left;
  right.x = 140;
  right.in_x = 139;
  right.in_y = 0.01;
  right.out_x = 140;
  right.out_y = 0.0;
  graph->keyframes[3] = {left, right};
  graph->current_parameter = 3;
  clear();
  ui().render_frame();
  EXPECT_TRUE(yellow_in_column(80, 65, 71));
  EXPECT_FALSE(yellow_in_column(80, 75, 99));
  EXPECT_TRUE(yellow_in_column(20, 93, 97));
  EXPECT_TRUE(yellow_in_column(140, 93, 97));
}

}  // namespace
}  // namespace oxel::oglui::test
