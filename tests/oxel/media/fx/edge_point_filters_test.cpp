/*
 * Runs two drawing effects on tiny synthetic pictures in a real GL context and checks both their
 * counters and the pixels they leave. Each case follows one path: set parameters by number, give
 * the first and second input, render, read the target back, then release the effect's GL objects.
 * Inputs are written in 0 to 1 floats while the target is read back in 0 to 255, so expected
 * colours appear in both scales. Targets often start in a colour other than black, which tells an
 * effect that cleared the target from one that did not touch it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/media/fx/shadow_enhancer_fx.h"
#include "oxel/media/fx/vquantize_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"

// The shadow enhancer's strokes and the vquantize drawings: what they find
// in small pictures and what lands on the target.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

// Black on the left, white from column `split` on: one vertical edge.
image edge_picture(int w, int h, int split = -1) {
  image in(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = split < 0 ? w / 2 : split; x < w; ++x) in.at(x, y) = {1, 1, 1, 1};
  return in;
}

// Alpha is ignored, so opaque black and transparent black both count as black. An empty list is
// black too.
bool all_black(const std::vector<rgba_f>& pixels) {
  for (const rgba_f& p : pixels)
    if (p[0] + p[1] + p[2] > 0) return false;
  return true;
}

class edge_point_test : public test::filter_test {};

TEST_F(edge_point_test, shadow_enhancer_draws_no_stroke_on_a_flat_input_or_without_motion) {
  // One row per input pair. The motion value fills the second input evenly, and a strokes value of
  // -1 asks for a count above zero instead of an exact number.
  struct row {
    const char* name;
    image edges;
    float motion;
    int strokes;  // -1: some
  } rows[] = {
      {"flat input", image(32, 32, {0.5f, 0.5f, 0.5f, 1}), 0.0f, 0},
      {"still mid grey second input", edge_picture(32, 32), 127.0f / 255.0f, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    shadow_enhancer_fx fx;
    // Width 1, so a stroke of length 0 leaves no pixel either.
    fx.set_parameter_value(10, 1, true);
    give(fx, r.edges, 0);
    give(fx, image(32, 32, {r.motion, r.motion, r.motion, 1}), 1);
    const std::vector<rgba_f> out = frame(fx, 32, 32, {0.3f, 0.3f, 0.3f, 1});
    if (r.strokes == 0) EXPECT_EQ(fx.last_stroke_count(), 0);
    else EXPECT_GT(fx.last_stroke_count(), 0);
    // The second row counts strokes and still expects black, because a stroke of length 0 covers
    // no pixel. The target began at grey 0.3, so black also shows that the effect cleared it.
    EXPECT_TRUE(all_black(out));
    // Released by hand inside the loop, while the fixture's context is still there to delete the
    // objects in.
    fx.release_gl_resources();
  }
}

TEST_F(edge_point_test, shadow_enhancer_repeats_its_strokes_when_nothing_is_random_or_the_seed_is_fixed) {
  // Renders the same effect twice and returns both frames for comparison. `collapsed` gives both
  // ends of each range the same value, so there is nothing to choose between them; `reseed`
  // restarts `rand` before each frame, so both frames draw the same random sequence.
  const auto run = [&](bool collapsed, int mode, bool reseed) {
    shadow_enhancer_fx fx;
    fx.set_parameter_value(6, mode, true);
    fx.set_parameter_value(16, 1.0, true);
    if (collapsed)
      for (const auto& [id, v] : {std::pair{7, 20.0}, {8, 20.0}, {9, 2.0}, {10, 2.0}, {11, 30.0}, {12, 30.0}})
        fx.set_parameter_value(id, v, true);
    give(fx, edge_picture(32, 32), 0);
    give(fx, image(32, 32, {0, 0, 0, 1}), 1);
    std::vector<std::vector<rgba_f>> frames;
    for (int k = 0; k < 2; ++k) {
      if (reseed) std::srand(5);
      frames.push_back(frame(fx, 32, 32));
    }
    EXPECT_GT(fx.last_stroke_count(), 0);
    fx.release_gl_resources();
    return frames;
  };
  // A fixed start for the runs that do not reseed, so the comparison of differing frames does not
  // change from one test run to the next.
  std::srand(9);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Mode 1 is reseeded even with collapsed ranges, so only mode 0 is held to repeat without any
    // help from the seed.
    const auto still = run(true, mode, mode == 1);
    EXPECT_FALSE(all_black(still[0]));
    EXPECT_EQ(still[0], still[1]);
    const auto seeded = run(false, mode, true);
    EXPECT_EQ(seeded[0], seeded[1]);
    const auto free = run(false, mode, false);
    // Without a reseed the second frame goes on in the random sequence where the first one
    // stopped, so the two must differ.
    EXPECT_NE(free[0], free[1]);
  }
}

TEST_F(edge_point_test, shadow_enhancer_analyses_a_reduced_copy_and_spreads_the_strokes_over_the_output) {
  shadow_enhancer_fx fx;
  fx.set_parameter_value(5, 8, true);
  fx.set_parameter_value(4, 1, true);
  fx.set_parameter_value(16, 1.0, true);
  EXPECT_EQ(fx.resolution_factor, 8);
  // The program's samples are 2 input texels either side of every eighth
  // texel's centre: an edge at column 30 lies between 26 and 30.
  give(fx, edge_picture(64, 64, 30), 0);
  give(fx, image(64, 64, {0, 0, 0, 1}), 1);
  // Blending left on by the host comes back as it was.
  test::shader_target target(64, 64, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Called directly and not through `frame`, since the test needs its own target and has to look
  // at the blend state straight after the call.
  fx.process(64, 64);
  const std::vector<rgba_f> out = target.read();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint source = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(source, GL_SRC_ALPHA);
  // Turned off again so that the state set here does not reach later drawing.
  glDisable(GL_BLEND);
  // The 64 pixel output divided by the factor 8 gives an analysis picture of 8 x 8.
  EXPECT_EQ(fx.motion_picture.width(), 8);
  EXPECT_EQ(fx.motion_picture.height(), 8);
  // The edge at analysis column 3 or 4 on every row: strokes at output rows up to 56.
  EXPECT_GE(fx.last_stroke_count(), 8);
  bool high = false;
  // Rows 48 to 63 are the last quarter of the output. Analysis row 7 maps to output row 7 * 8 =
  // 56, so something must be lit here if the positions are scaled back up.
  for (int y = 48; y < 64; ++y)
    for (int x = 0; x < 64; ++x) high = high || out[static_cast<std::size_t>(y * 64 + x)][1] > 0;
  EXPECT_TRUE(high);
  fx.release_gl_resources();
}

TEST(shadow_enhancer_parameters, a_minimum_above_its_maximum_is_swapped) {
  shadow_enhancer_fx fx;
  // The minimum and maximum are set one at a time, so the pair can be the wrong way round between
  // two calls. Here 40 and then 10 end as 10 and 40.
  fx.set_parameter_value(7, 40, true);
  fx.set_parameter_value(8, 10, true);
  EXPECT_EQ(fx.angle_min, 10);
  EXPECT_EQ(fx.angle_max, 40);
  // Only the minimum is set. It passes the maximum of 20 that was in place, so the two trade
  // places and 20 becomes the minimum.
  fx.set_parameter_value(11, 300, true);
  EXPECT_EQ(fx.length_min, 20);
  EXPECT_EQ(fx.length_max, 300);
  // Values under the lower limit are raised to it: 0 and -3 both come out as 2.
  fx.set_parameter_value(4, 0, true);
  fx.set_parameter_value(5, -3, true);
  EXPECT_EQ(fx.sampling_rate, 2);
  EXPECT_EQ(fx.resolution_factor, 2);
  EXPECT_EQ(fx.get_parameter(4).max_value, 10);
  EXPECT_EQ(fx.get_parameter(5).max_value, 8);
}

// Four bright texels of a 40 x 40 first input, not on one circle.
image four_points() {
  image in(40, 40);
  for (auto [x, y] : {std::pair{5, 5}, {30, 6}, {6, 33}, {31, 34}}) in.at(x, y) = {1, 1, 1, 1};
  return in;
}

TEST_F(edge_point_test, vquantize_point_modes_find_the_bright_points_and_mesh_them) {
  const rgba_f colour{0.2f, 0.6f, 0.4f, 1};
  struct row {
    const char* name;
    image first;
    // Parameter ids with their values, set in this order. Id 4 picks the mode, 7 the edge limit
    // and 8 the number of source points.
    std::vector<std::pair<int, double>> values;
    // `points` and `triangles` describe the mesh that was found, `drawn` the triangles that were
    // filled. They differ when the edge limit rejects triangles, or when the mode draws the mesh
    // as lines.
    int points, triangles, drawn;
    bool lit;
  } rows[] = {
      {"black input, lines", image(40, 40), {{4, 0}}, 0, 0, 0, false},
      {"black input, triangles", image(40, 40), {{4, 2}}, 0, 0, 0, false},
      {"four points, two triangles", four_points(), {{4, 2}, {7, 1}}, 4, 2, 2, true},
      {"the edge limit scales with the grid", four_points(), {{4, 2}}, 4, 2, 0, false},
      {"no edge limit", four_points(), {{4, 2}, {7, 0}}, 4, 2, 2, true},
      {"two sources: no mesh", four_points(), {{4, 1}, {8, 2}}, 2, 0, 0, false},
      {"no source", four_points(), {{4, 0}, {8, 0}}, 0, 0, 0, false},
      {"mesh lines", four_points(), {{4, 1}}, 4, 2, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    vquantize_fx fx;
    for (const auto& [id, v] : r.values) fx.set_parameter_value(id, v, true);
    give(fx, r.first, 0);
    give(fx, image(40, 40, colour), 1);
    const std::vector<rgba_f> out = frame(fx, 40, 40, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(fx.last_points().points, r.points);
    EXPECT_EQ(fx.last_points().triangles, r.triangles);
    EXPECT_EQ(fx.last_points().drawn, r.drawn);
    // Unlit rows must turn the grey start colour black, so finding nothing still clears the
    // target.
    EXPECT_EQ(!all_black(out), r.lit);
    if (r.drawn == 2) {
      // Inside the quadrilateral the colour of the second input, outside nothing.
      EXPECT_TRUE(test::near_colour(out[20 * 40 + 18], test::bytes_of(colour), 1));
      // Pixels (1, 1) and (38, 38) lie beyond the outermost points (5, 5) and (31, 34).
      EXPECT_TRUE(all_black({out[1 * 40 + 1], out[38 * 40 + 38]}));
    }
    fx.release_gl_resources();
  }
}

// Builds a blob from box corners given as fractions of the picture. Just the one coordinate that
// bounds the box is set on each extreme point. The default id of -1 stands for a blob that no
// tracker has numbered.
vision::blob box(double x0, double y0, double x1, double y1, int id = -1) {
  vision::blob b;
  b.id = id;
  b.leftmost.x() = x0;
  b.topmost.y() = y0;
  b.rightmost.x() = x1;
  b.bottommost.y() = y1;
  b.center.x() = (x0 + x1) / 2;
  b.center.y() = (y0 + y1) / 2;
  b.area = (x1 - x0) * (y1 - y0);
  return b;
}

// Reads the pixel at fractions u and v, both below 1. The width scales both axes, so the picture
// must be square: at width 40, (0.5, 0.5) is index 20 * 40 + 20 = 820.
rgba_f pixel(const std::vector<rgba_f>& out, int width, double u, double v) {
  return out[static_cast<std::size_t>(static_cast<int>(v * width) * width + static_cast<int>(u * width))];
}

TEST_F(edge_point_test, vquantize_colorize_tints_the_blob_boxes_by_tracker_id_or_list_position) {
  const image white(40, 40, {1, 1, 1, 1});
  const std::vector<vision::blob> three{box(0.1, 0.1, 0.2, 0.2), box(0.4, 0.4, 0.5, 0.5),
                                               box(0.7, 0.7, 0.8, 0.8)};
  const rgba_f red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  {
    vquantize_fx fx;
    // Makes the effect use the list the test puts in `blobs` and not one it finds in the input.
    fx.external_blobs = true;
    fx.set_parameter_value(4, 4, true);
    give(fx, white, 0);
    give(fx, white, 1);
    fx.blobs = three;
    frame(fx, 40, 40);
    // The empty frame makes the tracker lose the three boxes. When they return they count as new
    // and get fresh ids, which is why the numbering goes on at 4.
    fx.blobs.clear();
    frame(fx, 40, 40);
    // The tracker's ids 4, 5, 6: green, blue, red.
    fx.blobs = three;
    const std::vector<rgba_f> out = frame(fx, 40, 40);
    EXPECT_EQ(fx.blobs[0].id, 4);
    // The colours agree with the id's remainder by 3: 4 leaves 1 for green, 5 leaves 2 for blue
    // and 6 leaves 0 for red.
    EXPECT_EQ(pixel(out, 40, 0.15, 0.15), green);
    EXPECT_EQ(pixel(out, 40, 0.45, 0.45), blue);
    EXPECT_EQ(pixel(out, 40, 0.75, 0.75), red);
    EXPECT_EQ(pixel(out, 40, 0.3, 0.3), (rgba_f{255, 255, 255, 255}));
    fx.release_gl_resources();
  }
  // "colorize_2" from the first live "blob_tracking" effect, the biggest of two
  // equal blobs: the first, in red.
  blob_tracking_fx tracking;
  tracking.init();
  auto* list = dynamic_cast<blob_fx_data*>(tracking.get_output_data());
  // The cast gives null for any other data type, so the test stops here before the list is used.
  ASSERT_NE(list, nullptr);
  list->blobs = {box(0.1, 0.1, 0.3, 0.3), box(0.6, 0.6, 0.8, 0.8)};
  // Set to one literal because the areas computed by `box` come from rounded differences: 0.3 -
  // 0.1 and 0.8 - 0.6 are not the same double, and the tie would be lost.
  for (vision::blob& b : list->blobs) b.area = 0.04;
  tracking.init_gl_resources();
  vquantize_fx fx;
  fx.set_parameter_value(4, 5, true);
  fx.set_parameter_value(5, 5, true);
  give(fx, white, 0);
  give(fx, white, 1);
  const std::vector<rgba_f> out = frame(fx, 40, 40);
  ASSERT_EQ(fx.blobs.size(), 1u);
  EXPECT_EQ(fx.blobs[0].center.x(), 0.2);
  EXPECT_EQ(pixel(out, 40, 0.2, 0.2), red);
  EXPECT_EQ(pixel(out, 40, 0.7, 0.7), (rgba_f{255, 255, 255, 255}));
  fx.release_gl_resources();
  tracking.release_gl_resources();
}

TEST_F(edge_point_test, vquantize_shape_tracking_snaps_a_known_blob_to_its_corner) {
  vquantize_fx fx;
  fx.external_blobs = true;
  // Setting parameter 11 to 0 turns the auto size off, so the picture keeps its own size; the next
  // test leaves it on.
  for (const auto& [id, v] : {std::pair{4, 3.0}, {11, 0.0}, {17, 3.0}}) fx.set_parameter_value(id, v, true);
  give(fx, image(40, 40, {1, 1, 1, 1}), 0);
  give(fx, image(40, 40, {0, 0, 1, 1}), 1);
  const rgba_f blue{0, 0, 255, 255}, black{0, 0, 0, 255};
  fx.blobs = {box(0.3, 0.3, 0.7, 0.7, 7)};
  // First seen: the 0.2 x 0.2 picture on the centre.
  std::vector<rgba_f> out = frame(fx, 40, 40, {1, 1, 1, 1});
  // A 0.2 wide picture on the centre covers 0.4 to 0.6 on both axes, so (0.25, 0.75) is outside
  // it. On the corner it covers 0.2 to 0.4 by 0.6 to 0.8, and the two results change places.
  EXPECT_EQ(pixel(out, 40, 0.5, 0.5), blue);
  EXPECT_EQ(pixel(out, 40, 0.25, 0.75), black);
  // Seen again with its id: on its top-left corner (0.3, 0.7).
  out = frame(fx, 40, 40, {1, 1, 1, 1});
  EXPECT_EQ(pixel(out, 40, 0.25, 0.75), blue);
  EXPECT_EQ(pixel(out, 40, 0.5, 0.5), black);
  fx.release_gl_resources();
}

// With auto size the second input fills each blob's box, masked by the
// first input's brightness above the threshold (white on the right half).
TEST_F(edge_point_test, vquantize_shape_tracking_fits_the_box_and_masks_it_by_the_first_input) {
  vquantize_fx fx;
  fx.external_blobs = true;
  fx.set_parameter_value(4, 3.0, true);
  give(fx, edge_picture(40, 40), 0);
  give(fx, image(40, 40, {0, 0, 1, 1}), 1);
  fx.blobs = {box(0.2, 0.2, 0.8, 0.8, 1)};
  const std::vector<rgba_f> out = frame(fx, 40, 40, {1, 1, 1, 1});
  // The mask's grey is (0.999 - 0.5) / 0.5 and its alpha the intensity.
  EXPECT_TRUE(test::near_colour(pixel(out, 40, 0.7, 0.5), {0, 0, 255, 255}, 1));
  // Column 12 is inside the box but on the black half, where the mask writes zero alpha as well.
  // The pixel at 0.9 is outside the box and keeps the opaque black of the clear.
  EXPECT_EQ(pixel(out, 40, 0.3, 0.5), (rgba_f{0, 0, 0, 0}));
  EXPECT_TRUE(test::near_colour(pixel(out, 40, 0.9, 0.5), {0, 0, 0, 255}, 1));
  fx.release_gl_resources();
}

TEST_F(edge_point_test, vquantize_modes_out_of_range_draw_nothing) {
  // The nearest values on either side of the modes 0 to 5 used above.
  for (double mode : {6.0, -1.0}) {
    vquantize_fx fx;
    fx.set_parameter_value(4, mode, true);
    give(fx, four_points(), 0);
    give(fx, four_points(), 1);
    const std::vector<rgba_f> out = frame(fx, 8, 8, {0.2f, 0.4f, 0.6f, 1});
    // The start colour survives (0.2 * 255 = 51), so an unknown mode does not even clear the
    // target.
    for (const rgba_f& p : out) EXPECT_TRUE(test::near_colour(p, {51, 102, 153, 255}, 1));
    fx.release_gl_resources();
  }
}

}  // namespace
}  // namespace oxel::media::fx
