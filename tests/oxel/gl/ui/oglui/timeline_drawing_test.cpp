// How a timeline row and its clip blocks look: the row's band and lines, the
// cut marker, a fade longer than its clip and the keyframe marks; the region
// bar's blocks; and the clip area's snap guides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "tests/oxel/gl/ui/oglui/input_test_support.h"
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

// A master clip's block (skin style 7) is its frame and the skin's style-7
// picture tinted with the clip's colour, nothing else: no body, fade or marks.
// The pictures are dark greys, which the tint turns into the clip's colour at
// their brightness: half grey for an unselected clip (state 1), a quarter for
// a selected one (state 3).
TEST_F(timeline_frame, a_master_block_is_its_frame_and_the_tinted_skin_picture_only) {
  set_skin_picture(layer_clip_item::master_style, skin_state_free, 8, 8, 128, 128, 128);
  set_skin_picture(layer_clip_item::master_style, skin_state_selected, 8, 8, 64, 64, 64);
  auto* row = new layer_widget("row", 10);
  window_holding(row, large_width, large_height, {0, 20});
  row->set_size(160, 20);
  row->set_duration(160);
  const color4 green(0.0, 1.0, 0.0, 1.0);
  const color4 red(1.0, 0.0, 0.0, 1.0);
  const auto add = [&](int id, std::int64_t in, std::int64_t out, bool selected) {
    auto* clip = new layer_clip_item("", id, selected);
    clip->in_time = in;
    clip->out_time = out;
    clip->next_in_time = 160;
    clip->set_colors(green, red);
    clip->set_style(layer_clip_item::master_style);
    clip->fade_in = 20;
    clip->keyframe_marks = {20};
    row->add_item(clip);
    return clip;
  };
  add(11, 10, 60, false);
  add(12, 100, 150, true);
  clear();
  ui().render_frame();

  // Unselected: a black frame row above the picture in green.
  EXPECT_TRUE(is_near_rgb(at(30, 20), 0, 0, 0, 3)) << "the frame's top row";
  EXPECT_TRUE(is_near_rgb(at(30, 30), 0, 128, 0, 3)) << "the picture tinted with the clip colour";
  EXPECT_TRUE(is_near_rgb(at(28, 30), 0, 128, 0, 3)) << "no fade ramp over the picture";
  EXPECT_TRUE(is_near_rgb(at(10, 30), 0, 128, 0, 3)) << "the picture reaches the block's left edge";
  EXPECT_TRUE(is_near_rgb(at(30, 38), 0, 128, 0, 3)) << "no keyframe mark";
  // Selected: the selected picture tinted with the selected colour.
  EXPECT_TRUE(is_near_rgb(at(120, 30), 64, 0, 0, 3));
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

// A region bar 200 pixels wide and 40 high at y 20 showing 200 frames (a
// frame per pixel), over the black of the cleared surface: three blocks, two
// in colours of their own (blue, red when selected, at half brightness) and
// one in the toolkit's. Each block has a head from 2 to 18 pixels below the
// top in its full colour, a body below at a fifth of it and a line at each
// end (the right one just past the block) over the whole height.
using region_frame = large_frame_fixture<220, 70>;

TEST_F(region_frame, a_region_block_shows_its_head_body_end_lines_and_centred_label) {
  ui().set_default_item_color(color4(1.0, 1.0, 1.0, 1.0));
  auto* bar = new time_regions_widget("bar", 40);
  window_holding(bar, large_width, large_height, {0, 20});
  bar->set_size(200, 40);
  bar->show_duration = 200;
  const color4 blue(0.0, 0.0, 0.5, 1.0);
  const color4 red(0.5, 0.0, 0.0, 1.0);
  const auto add = [&](int id, const std::string& name, bool selected, std::int64_t in, std::int64_t out) {
    auto* region = new time_region_item(name, id, selected);
    region->set_label(name);
    region->in_time = in;
    region->out_time = out;
    bar->add_item(region);
    return region;
  };
  time_region_item* intro = add(41, "Opening titles", false, 10, 80);
  intro->set_colors(blue, red);
  time_region_item* chosen = add(42, "", true, 100, 140);
  chosen->set_colors(blue, red);
  time_region_item* plain = add(43, "", false, 150, 190);
  bar->update_layout();
  ASSERT_EQ(intro->get_position().x(), 10);
  ASSERT_EQ(intro->get_width(), 70);
  ASSERT_EQ(intro->get_height(), 40);
  // Text pixels (no head here is green) in the head rows between two
  // columns, and the middle of their extent.
  const auto text_pixels = [](int from_x, int to_x, int& middle) {
    int count = 0;
    int left = to_x;
    int right = from_x - 1;
    for (int y = 22; y < 38; ++y)
      for (int x = from_x; x < to_x; ++x)
        if (at(x, y)[1] > 100) {
          ++count;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    middle = count > 0 ? (left + right) / 2 : -1;
    return count;
  };
  clear();
  ui().render_frame();

  EXPECT_TRUE(is_near_rgb(at(12, 24), 0, 0, 128, 3)) << "head";
  EXPECT_TRUE(is_near_rgb(at(12, 37), 0, 0, 128, 3)) << "the head's last row";
  EXPECT_TRUE(is_near_rgb(at(12, 38), 0, 0, 26, 3)) << "body";
  EXPECT_TRUE(is_near_rgb(at(40, 58), 0, 0, 26, 3)) << "body's last row";
  EXPECT_TRUE(is_near_rgb(at(40, 21), 0, 0, 0, 3)) << "nothing over the head";
  EXPECT_TRUE(is_near_rgb(at(10, 20), 0, 0, 128, 3)) << "left line from the top";
  EXPECT_TRUE(is_near_rgb(at(10, 50), 0, 0, 128, 3)) << "left line over the body";
  EXPECT_TRUE(is_near_rgb(at(80, 20), 0, 0, 128, 3)) << "right line just past the block";
  EXPECT_TRUE(is_near_rgb(at(80, 50), 0, 0, 128, 3));
  EXPECT_TRUE(is_near_rgb(at(81, 50), 0, 0, 0, 3)) << "one pixel wide";
  EXPECT_TRUE(is_near_rgb(at(11, 50), 0, 0, 26, 3)) << "one pixel wide";
  // The label fitted to the block, centred on it.
  int middle = -1;
  EXPECT_GT(text_pixels(0, 100, middle), 20);
  EXPECT_NEAR(middle, 45, 2);
  EXPECT_EQ(text_pixels(0, 10, middle) + text_pixels(81, 100, middle), 0) << "elided inside the block";
  // Selected: the selected colour; the toolkit's colours: a dim white.
  EXPECT_TRUE(is_near_rgb(at(120, 30), 128, 0, 0, 3));
  EXPECT_TRUE(is_near_rgb(at(120, 50), 26, 0, 0, 3));
  EXPECT_TRUE(is_near_rgb(at(170, 30), 41, 41, 41, 3)) << "white at 0.4, twice";
  EXPECT_TRUE(is_near_rgb(at(170, 50), 8, 8, 8, 3));

  // Under the pointer: brighter (1.1, twice) and the whole label, wider than the block.
  intro->on_mouse_enter({30, 10});
  // The toolkit's selected block: the default colour.
  ui().set_default_item_color(color4(0.0, 1.0, 0.0, 1.0));
  plain->selected = true;
  clear();
  ui().render_frame();
  EXPECT_TRUE(is_near_rgb(at(12, 22), 0, 0, 155, 3)) << "head under the pointer";
  EXPECT_TRUE(is_near_rgb(at(12, 50), 0, 0, 26, 3)) << "the body stays";
  EXPECT_GT(text_pixels(0, 10, middle) + text_pixels(81, 100, middle), 0) << "the full label";
  text_pixels(0, 150, middle);
  EXPECT_NEAR(middle, 45, 2) << "centred too";
  EXPECT_TRUE(is_near_rgb(at(170, 30), 0, 255, 0, 3));
  EXPECT_TRUE(is_near_rgb(at(170, 50), 0, 18, 0, 3)) << "at 0.6, twice, a fifth";
}

// A clip area 200 pixels wide at y 40 showing 200 frames, with three rows
// 40 pixels high: row 0 holds clip 21 [100, 140), row 2 the selected clip 23
// [20, 60). A Shift drag of 35 pixels brings 23's end within reach (10
// frames) of 21's start: the clip snaps there and a white guide at x 100
// runs from 32 pixels above each of the two rows to its bottom, so the
// middle row between them stays unmarked.
using snap_frame = large_frame_fixture<240, 170>;

TEST_F(snap_frame, a_shift_drag_that_snaps_shows_a_white_guide_over_each_of_the_two_rows) {
  fake_input keys;
  auto* timeline = new timeline_widget("clips", 70);
  window_holding(timeline, large_width, large_height, {0, 40});
  timeline->set_size(200, 120);
  timeline->show_duration = 200;
  std::vector<layer_widget*> rows;
  for (int i = 0; i < 3; ++i) {
    auto* row = new layer_widget("row", 80 + i);
    row->set_string_id(std::to_string(11 + i));
    row->set_position_policy(0);
    row->set_size(200, 40);
    row->set_duration(200);
    rows.push_back(row);
  }
  timeline->set_layers(rows);
  for (int i = 0; i < 3; ++i) {
    rows[static_cast<std::size_t>(i)]->set_position(0, 40 * i);
    rows[static_cast<std::size_t>(i)]->set_size(200, 40);
  }
  const auto add = [&](layer_widget& row, int id, std::int64_t in, std::int64_t out, bool selected) {
    auto* clip = new layer_clip_item("", id, selected);
    clip->set_string_id(std::to_string(id));
    clip->in_time = in;
    clip->out_time = out;
    clip->next_in_time = 200;
    clip->set_colors(color4(0.0, 0.0, 1.0, 1.0), color4(0.0, 0.0, 1.0, 1.0));
    row.add_item(clip);
    return clip;
  };
  add(*rows[0], 21, 100, 140, false);
  layer_clip_item* dragged = add(*rows[2], 23, 20, 60, true);
  ASSERT_EQ(dragged->get_position().x(), 20);
  ASSERT_EQ(dragged->get_width(), 40);
  const vector2i origin = timeline->get_absolute_position();
  const auto send = [&](int x, int y, int button, int action) {
    ui().on_mouse_button(origin.x() + x, origin.y() + y, button, action);
  };
  // Bright in all three channels: the guide's white at 0.8 over what lies under it.
  const auto bright = [](const gl::test::rgba& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };

  keys.hold(false, false, true);
  send(40, 95, 0, mouse_action::press);
  for (const int x : {50, 60, 75}) send(x, 95, -1, mouse_action::drag);
  ASSERT_TRUE(timeline->moving);
  ASSERT_TRUE(timeline->snap.snapped);
  ASSERT_EQ(timeline->snap.time, 100);
  clear();
  ui().render_frame();
  // Row 0's guide: window rows 8 to 79 (the timeline's top is at 40).
  EXPECT_TRUE(bright(at(100, 12))) << "32 pixels above the upper row";
  EXPECT_TRUE(bright(at(100, 60)));
  EXPECT_FALSE(bright(at(100, 5))) << "not higher";
  // Between the two guides: the middle row is not marked.
  EXPECT_FALSE(bright(at(100, 84)));
  // Row 2's guide: window rows 88 to 159.
  EXPECT_TRUE(bright(at(100, 92)));
  EXPECT_TRUE(bright(at(100, 140)));
  // One pixel wide.
  for (const int y : {12, 60, 92, 140}) {
    EXPECT_FALSE(bright(at(98, y))) << y;
    EXPECT_FALSE(bright(at(102, y))) << y;
  }

  // Without Shift the clip does not snap and no guide is drawn.
  keys.hold(false, false, false);
  send(76, 95, -1, mouse_action::drag);
  ASSERT_FALSE(timeline->snap.snapped);
  clear();
  ui().render_frame();
  EXPECT_FALSE(bright(at(100, 60)));
  EXPECT_FALSE(bright(at(100, 92)));
  send(76, 95, 0, mouse_action::release);
}

}  // namespace
}  // namespace oxel::oglui::test
