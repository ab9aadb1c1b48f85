// How a timeline row and its clip blocks look: the row's band and lines, the
// cut marker, a fade longer than its clip and the keyframe marks.
#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "tests/oxel/gl/ui/oglui/large_frame_support.h"

namespace oxel::oglui::test {
namespace {

using timeline_frame = large_frame_fixture<200, 60>;

// A row 160 pixels wide at y 20 showing 160 frames (a frame per pixel).
TEST_F(timeline_frame, a_row_of_three_clips_shows_its_lines_cut_marker_fade_and_keyframe_marks) {
  auto* row = new layer_widget("row", 10);
  window_holding(row, large_width, large_height, {0, 20});
  row->set_size(160, 20);
  row->set_duration(160);
  const auto add = [&](int id, std::int64_t in, std::int64_t out, std::int64_t next_in, const color4& colour) {
    auto* clip = new layer_clip_item("", id, false);
    clip->in_time = in;
    clip->out_time = out;
    clip->next_in_time = next_in;
    clip->set_colors(colour, colour);
    row->add_item(clip);
    return clip;
  };
  const color4 blue(0.0, 0.0, 1.0, 1.0);
  const color4 green(0.0, 1.0, 0.0, 1.0);
  add(11, 10, 40, 35, blue);  // cut by the next clip at 35
  layer_clip_item* faded = add(12, 40, 80, 160, green);
  faded->fade_in = 80;  // twice the clip's length
  layer_clip_item* marked = add(13, 100, 140, 160, blue);
  marked->keyframe_marks = {2, 20};
  clear();
  ui().render_frame();

  // Grey 0.8 at the widget opacity (0.75) over black: 0.6, a black top line and a white bottom line.
  EXPECT_TRUE(is_near_rgb(at(5, 30), 153, 153, 153, 3));
  EXPECT_TRUE(is_near_rgb(at(5, 20), 0, 0, 0, 3));
  EXPECT_TRUE(is_near_rgb(at(5, 39), 255, 255, 255, 3));
  // The cut clip ends at 35 with its red marker one pixel wide at x + w - 2.
  EXPECT_TRUE(is_near_rgb(at(20, 30), 0, 0, 255, 3));
  EXPECT_TRUE(is_near_rgb(at(33, 30), 255, 0, 0, 3));
  EXPECT_TRUE(is_near_rgb(at(32, 30), 0, 0, 255, 3));
  // The fade ramp is clipped to the clip; its top is lowered (to about 10 pixels down).
  EXPECT_TRUE(is_near_rgb(at(78, 24), 0, 255, 0, 3)) << "above the lowered ramp";
  const gl::test::rgba ramp = at(78, 36);
  EXPECT_GT(ramp[0], 60) << "white over the green under the ramp";
  EXPECT_TRUE(is_near_rgb(at(84, 30), 153, 153, 153, 3)) << "nothing past the clip";
  // A keyframe mark at frame 20 of the clip, on its lower edge; none 2 pixels from its start.
  const gl::test::rgba mark = at(120, 38);
  EXPECT_LT(mark[2], 100) << "a black mark";
  EXPECT_TRUE(is_near_rgb(at(102, 37), 0, 0, 255, 3)) << "too near the clip's start";
}

// A show shorter than one frame places no block.
TEST_F(timeline_frame, rows_of_a_show_without_frames_place_no_block) {
  auto* row = new layer_widget("row", 10);
  window_holding(row, large_width, large_height, {0, 20});
  row->set_size(160, 20);
  row->set_duration(0);
  auto* clip = new layer_clip_item("", 11, false);
  clip->in_time = 10;
  clip->out_time = 40;
  clip->set_position(0, 0);
  clip->set_size(0, 0);
  row->add_item(clip);
  EXPECT_EQ(clip->get_width(), 0);
  clear();
  ui().render_frame();
  EXPECT_TRUE(is_near_rgb(at(20, 30), 153, 153, 153, 3)) << "only the row's band";
}

}  // namespace
}  // namespace oxel::oglui::test
