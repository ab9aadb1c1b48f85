#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/fx/model_3d_fx.h"
#include "oxel/sg/builtin_model_tables.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;

constexpr int size = 128;
const rgba clear{0, 0, 0, 0};
const rgba red{255, 0, 0, 255};
const rgba green{0, 255, 0, 255};
const rgba blue{0, 0, 255, 255};
const rgba white{255, 255, 255, 255};

// A 4 x 4 input in quadrants: red bottom left, green bottom right, blue top
// left, white top right (rows from the bottom).
std::vector<test::rgba_f> quadrants() {
  std::vector<test::rgba_f> texels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool right = x >= 2;
      const bool top = y >= 2;
      texels.push_back(top ? (right ? test::rgba_f{1, 1, 1, 1} : test::rgba_f{0, 0, 1, 1})
                           : (right ? test::rgba_f{0, 1, 0, 1} : test::rgba_f{1, 0, 0, 1}));
    }
  return texels;
}

class model_3d_fx_test : public test::time_fx_test {
 protected:
  // Draws the effect into a fresh target with a depth buffer, filled with
  // grey first so that the effect's clear shows.
  void draw(model_3d_fx& fx) {
    target.reset();
    target = std::make_unique<gl::test::offscreen_target>(size, size);
    ASSERT_TRUE(target->complete());
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    feed(fx, *input, 4, 4);
    fx.process(size, size);
  }
  // The unit box seen square-on: its front face fills the square from
  // `low` to `high` pixels, the input upright on it.
  void expect_front_face(int low, int high) {
    const int quarter = (high - low) / 4;
    EXPECT_EQ(read_pixel(low + quarter, low + quarter), red);
    EXPECT_EQ(read_pixel(high - quarter, low + quarter), green);
    EXPECT_EQ(read_pixel(low + quarter, high - quarter), blue);
    EXPECT_EQ(read_pixel(high - quarter, high - quarter), white);
    EXPECT_EQ(read_pixel(low - 3, size / 2), clear);
    EXPECT_EQ(read_pixel(high + 3, size / 2), clear);
    EXPECT_EQ(read_pixel(size / 2, high + 3), clear);
    EXPECT_EQ(read_pixel(0, 0), clear) << "cleared to transparent black";
  }

  void SetUp() override {
    time_fx_test::SetUp();
    if (HasFatalFailure()) return;
    input = std::make_unique<test::rect_texture>(4, 4, quadrants());
  }
  void TearDown() override {
    target.reset();
    input.reset();
    time_fx_test::TearDown();
  }

  std::unique_ptr<test::rect_texture> input;
  std::unique_ptr<gl::test::offscreen_target> target;
};

TEST_F(model_3d_fx_test, a_new_effect_draws_model_13_from_distance_10_with_a_60_degree_view) {
  model_3d_fx fx;
  EXPECT_EQ(fx.get_input_count(), 1);
  EXPECT_EQ(fx.get_parameter(11).value, 13);
  EXPECT_EQ(fx.get_parameter(9).value, 10);
  EXPECT_EQ(fx.get_parameter(10).value, 60);
  draw(fx);
  EXPECT_EQ(fx.get_built_model(), 13);
  EXPECT_EQ(fx.get_model_vertices().size(), 24u) << "a flat square of eight triangles";
  // The square's 4.8 units at distance 10 in a 60 degree view of 2 x 10 x
  // tan 30 = 11.55 units: 53 of the 128 pixels, 37.4 to 90.6.
  expect_front_face(38, 90);
  EXPECT_EQ(read_pixel(36, size / 2), clear);
  EXPECT_EQ(read_pixel(92, size / 2), clear);
}

TEST_F(model_3d_fx_test, the_tables_of_the_numbered_models) {
  const sg::shape_tables& square = sg::get_builtin_model_tables(13);
  EXPECT_EQ(square.positions.size(), 9u * 3u);
  EXPECT_EQ(square.triangles.size(), 8u * 9u);
  for (std::size_t i = 0; i < square.positions.size(); i += 3) {
    EXPECT_EQ(std::abs(square.positions[i]) == 2.4f || square.positions[i] == 0.0f, true);
    EXPECT_EQ(square.positions[i + 2], 0.0f) << "in the plane z = 0";
  }
  const sg::shape_tables& strip = sg::get_builtin_model_tables(4);
  EXPECT_EQ(strip.positions.size(), 286u * 3u);
  EXPECT_EQ(strip.triangles.size(), 500u * 9u);
  for (int number : {0, 5, 9, 10}) EXPECT_EQ(sg::get_builtin_model_tables(number).triangles.size(), 12u * 9u) << number;
}

TEST_F(model_3d_fx_test, rotation_counts_whole_turns) {
  model_3d_fx fx;
  fx.set_parameter_value(11, 0, false);  // the box
  fx.set_parameter_value(5, 0.25, true);
  draw(fx);
  // The front face at distance 9.5: half its side is 0.5 / (9.5 tan 30) of
  // the half view, 5.8 pixels about the centre. A quarter turn about y
  // brings the left face to the front, mapped as the front one was.
  expect_front_face(59, 69);
  fx.set_parameter_value(5, 0.125, true);
  draw(fx);
  // An eighth of a turn puts an edge in the middle: the left face's right
  // side (green) on its left, the front face's left side (red) on its right.
  EXPECT_EQ(read_pixel(size / 2 - 2, size / 2 - 3), green);
  EXPECT_EQ(read_pixel(size / 2 + 2, size / 2 - 3), red);
  fx.set_parameter_value(5, 0.0, false);
  fx.set_parameter_value(4, 0.25, true);
  draw(fx);
  expect_front_face(59, 69);  // a quarter turn about x: the top face, upright
  model_3d_fx square;
  square.set_parameter_value(4, 0.25, true);
  draw(square);
  EXPECT_EQ(read_pixel(size / 2, size / 2 + 10), clear) << "the square turned edge-on";
  EXPECT_EQ(read_pixel(size / 2 + 10, size / 2), clear);
}

TEST_F(model_3d_fx_test, perspective_0_shows_the_orthographic_box_whatever_the_distance) {
  model_3d_fx fx;
  fx.set_parameter_value(11, 0, false);  // the box
  fx.set_parameter_value(10, 0, false);
  fx.set_parameter_value(9, 50, true);
  draw(fx);
  // The box fills half of the -1 to 1 view; the back face stays behind.
  expect_front_face(32, 96);
  fx.set_parameter_value(1, 0.5, false);
  fx.set_parameter_value(2, 0.5, true);
  draw(fx);
  expect_front_face(48, 80);
  // The square of 4.8 covers the whole -1 to 1 view, at any distance.
  for (const double distance : {10.0, -40.0}) {
    model_3d_fx square;
    square.set_parameter_value(10, 0, false);
    square.set_parameter_value(9, distance, true);
    draw(square);
    // Texture u = (x + 2.4) / 4.8 at x = -1 + 2 px / 128.
    EXPECT_EQ(read_pixel(2, 2), red) << distance;
    EXPECT_EQ(read_pixel(125, 125), white) << distance;
    EXPECT_EQ(read_pixel(60, 60), red) << distance;
    EXPECT_EQ(read_pixel(68, 68), white) << distance;
  }
}

TEST_F(model_3d_fx_test, a_number_without_a_model_draws_only_the_cleared_background) {
  model_3d_fx fx;
  for (const int number : {7, 1, 2, 3}) {
    fx.set_parameter_value(11, number, true);
    draw(fx);
    EXPECT_EQ(fx.get_built_model(), number);
    EXPECT_TRUE(fx.get_model_vertices().empty()) << number;
    EXPECT_EQ(read_pixel(size / 2, size / 2), clear) << number;
    EXPECT_EQ(read_pixel(5, 5), clear) << number;
  }
  for (int number : {0, 4, 5, 9, 10, 13}) EXPECT_TRUE(sg::has_builtin_model(number)) << number;
  for (int number : {-1, 1, 14, 30}) EXPECT_TRUE(sg::get_builtin_model_tables(number).triangles.empty()) << number;
}

TEST_F(model_3d_fx_test, without_an_input_nothing_is_drawn) {
  model_3d_fx fx;
  target = std::make_unique<gl::test::offscreen_target>(size, size);
  ASSERT_TRUE(target->complete());
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  glClear(GL_COLOR_BUFFER_BIT);
  fx.process(size, size);
  EXPECT_EQ(read_pixel(size / 2, size / 2), (rgba{128, 128, 128, 128}));
  EXPECT_EQ(fx.get_built_model(), -1);
}

TEST(model_3d_fx_record, a_record_with_only_current_model_4_sets_model_4) {
  model_3d_fx fx;
  fx.scale[0] = 1.5;
  fx.store_parameters();
  std::istringstream in("<model_3d_fx>\n<current_model> 4 </current_model> \n</model_3d_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.current_model, 4);
  EXPECT_EQ(fx.get_parameter(11).value, 4);
  EXPECT_EQ(fx.scale[0], 1.5);
  EXPECT_EQ(fx.translation[2], 10);
  EXPECT_EQ(fx.perspective, 60);
}

TEST(model_3d_fx_record, writes_every_member_on_one_line_and_reads_it_back) {
  model_3d_fx fx;
  fx.background_as_alpha = true;
  fx.scale[1] = -0.5;
  fx.rotation[2] = 0.75;
  fx.translation[0] = 3;
  fx.perspective = 0;
  fx.current_model = 9;
  std::ostringstream out;
  fx.write(out);
  EXPECT_EQ(out.str(),
            "<model_3d_fx>\n<alpha> 1 </alpha> <scale_x> 1 </scale_x> <scale_y> -0.5 </scale_y> "
            "<scale_z> 1 </scale_z> <rotation_x> 0 </rotation_x> <rotation_y> 0 </rotation_y> "
            "<rotation_z> 0.75 </rotation_z> <translation_x> 3 </translation_x> <translation_y> 0 </translation_y> "
            "<translation_z> 10 </translation_z> <perspective> 0 </perspective> <current_model> 9 </current_model> "
            "\n</model_3d_fx>\n");
  model_3d_fx back;
  std::istringstream in(out.str() + "next");
  back.read(in);
  EXPECT_TRUE(back.background_as_alpha);
  EXPECT_EQ(back.scale[1], -0.5);
  EXPECT_EQ(back.rotation[2], 0.75);
  EXPECT_EQ(back.translation[0], 3);
  EXPECT_EQ(back.perspective, 0);
  EXPECT_EQ(back.current_model, 9);
  EXPECT_EQ(back.get_parameter(12).value, 1);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
}

TEST(model_3d_fx_record, another_block_leaves_the_effect_and_the_stream_alone) {
  model_3d_fx fx;
  std::istringstream in("<camera_fx>\n<current_model> 4 </current_model>\n</camera_fx>\n");
  fx.read(in);
  EXPECT_EQ(fx.current_model, 13);
  std::string first;
  in >> first;
  EXPECT_EQ(first, "<camera_fx>");
}

TEST(model_3d_fx_record, a_wrong_closing_tag_is_reported_and_reading_goes_on) {
  model_3d_fx fx;
  std::istringstream in("<model_3d_fx>\n<scale_x> 2 </scale_y> <current_model> 5 </current_model>\n</model_3d_fx>\n");
  // Bad input is a warning naming the record, never an assertion.
  const oxel::test::log_capture log;
  fx.read(in);
  EXPECT_EQ(log.count(WARNING, "effect record <model_3d_fx>: the saved record has \"</scale_y>\" where </scale_x> belongs"),
            1)
      << ::testing::PrintToString(log.texts(WARNING));
  EXPECT_EQ(log.count(WARNING), 1);
  EXPECT_EQ(fx.scale[0], 2);
  EXPECT_EQ(fx.current_model, 5);
}

}  // namespace
}  // namespace oxel::media::fx
