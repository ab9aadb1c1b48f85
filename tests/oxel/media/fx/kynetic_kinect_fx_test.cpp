// The kynetic screen (its analysis size and how it moves the kinetic model of
// the library) and the Kinect 3D render (its flat picture and its depth-map
// lines), drawn on the software renderer.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/media/fx/kinect_fx.h"
#include "oxel/media/fx/kynetic_screen_fx.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/temp_folder.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

// Effects drawn into a target whose projection is the unit square, as the
// hosts hand it over; the target's pixels are read back when asked.
class depth_fx_test : public test::filter_test {
 protected:
  // The model library and the rest positions are process-wide state, so both are emptied before as
  // well as after each test. Otherwise a model or rest shape left by an earlier test would decide
  // how far this one's vertices move.
  void SetUp() override {
    filter_test::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    singleton<sg::model_library>::destroy_instance();
    kynetic_screen_fx::rest_positions().clear();
  }
  void TearDown() override {
    singleton<sg::model_library>::destroy_instance();
    kynetic_screen_fx::rest_positions().clear();
    filter_test::TearDown();
  }
  // A model of the library read from OBJ text, named after its file.
  sg::mesh_model* add_model(const std::string& file, const std::string& obj) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before load_model reads it.
    std::ofstream(folder.file(file)) << obj;
    auto* library = singleton<sg::model_library>::get_instance();
    auto model = library->load_model(folder.file(file));
    // Null is passed on so that the test's own ASSERT_NE stops it at the right place.
    if (model == nullptr) return nullptr;
    library->add_model(model);
    // The pointer is looked up in the library by file name and is used only until TearDown
    // destroys that library.
    return library->find_model(file);
  }
  // The test framework builds a new fixture for each test, so file names such as kynetic.obj can
  // be reused between tests.
  oxel::test::temp_folder folder;
};

// A square whose left corners sit at u = 0.1 and right corners at u = 0.9.
constexpr const char* square_obj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0.1 0.1\nvt 0.9 0.1\nvt 0.9 0.9\nvt 0.1 0.9\n"
    "f 1/1 2/2 3/3 4/4\n";

// ---- Kynetic screen ----

TEST_F(depth_fx_test, the_kynetic_analysis_is_at_most_200_by_100_and_a_multiple_of_4_wide_inside_the_output) {
  // The expected width is the output width capped at 200 and rounded down to a multiple of 4, so
  // 98 gives 96 and 101 gives 100. The height is only capped at 100, so 7 rows stay 7.
  kynetic_screen_fx fx;
  EXPECT_EQ(fx.get_input_count(), 2);
  EXPECT_EQ(fx.get_class_name(), "kynetic_screen_fx");
  ASSERT_EQ(fx.get_parameters()->size(), 1u);
  EXPECT_EQ(fx.get_parameter(3).name, "Z-range");
  EXPECT_EQ(fx.get_parameter(3).max_value, 10);
  EXPECT_EQ(fx.get_parameter(3).value, 0);
  give(fx, image(8, 8, {1, 1, 1, 1}), 0);
  struct row {
    int width, height, analysed_width, analysed_height;
  };
  // 150 columns analyse 148: never more than the output holds.
  const row rows[] = {{80, 60, 80, 60}, {1920, 1080, 200, 100}, {98, 60, 96, 60}, {150, 40, 148, 40}, {101, 7, 100, 7}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
    EXPECT_EQ(kynetic_screen_fx::analysis_width(r.width), r.analysed_width);
    // The 1920 x 1080 frame is drawn without reading it back. Its vector is empty, so that row
    // checks the analysis alone and skips the pixel checks.
    const std::vector<rgba_f> out = unit_frame(fx, r.width, r.height, r.width < 1000);
    ASSERT_EQ(fx.get_analysis().width(), r.analysed_width);
    ASSERT_EQ(fx.get_analysis().height(), r.analysed_height);
    // Bytes are counted, not pixels: 80 x 60 with three bytes each must give 14400 bytes of 255. A
    // single sample taken beside the white copy makes the count fall short.
    int white = 0;
    for (std::size_t k = 0; k < fx.get_analysis().byte_count(); ++k) white += fx.get_analysis().data()[k] == 255;
    EXPECT_EQ(white, r.analysed_width * r.analysed_height * 3) << "every analysed pixel lies on the input's copy";
    if (out.empty()) continue;
    // Without a kinetic model the output keeps the small copy, the rest cleared.
    EXPECT_EQ(frame_pixel(out, r.width, 0, 0), (rgba_f{255, 255, 255, 255}));
    // Only a row whose analysis is narrower than the output has a free last column. At 98 wide the
    // copy fills columns 0 to 95 and column 97 must be clear.
    if (r.analysed_width < r.width) { EXPECT_EQ(frame_pixel(out, r.width, r.width - 1, 0), (rgba_f{0, 0, 0, 0})); }
  }
}

TEST_F(depth_fx_test, the_kinetic_model_moves_along_z_by_the_blue_under_each_corner_from_its_rest_positions) {
  // Listed first and not kinetic: left alone.
  sg::mesh_model* other = add_model("plain.obj", square_obj);
  sg::mesh_model* model = add_model("kynetic_wall.obj", square_obj);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->get_element_count(), 4);
  kynetic_screen_fx fx;
  // The left half of the input at `left`, the right half black.
  const auto input_with = [](rgba_f left) {
    image input(16, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) input.at(x, y) = left;
    return input;
  };
  struct row {
    double z_range;
    rgba_f left;
    double left_z;
  };
  const row rows[] = {{2.0, {1, 1, 1, 1}, 2.0},
                      {1.0, {0, 0, 1, 1}, 1.0},  // only blue counts
                      {1.0, {1, 1, 0, 1}, 0.0},
                      {2.0, {0, 0, 128 / 255.0f, 1}, 128 / 255.0 * 2.0},
                      {0.0, {1, 1, 1, 1}, 0.0}};  // back at rest
  // One effect and one model go through all the rows without a reset. A move added to the current
  // position would show in the second row, as 3 instead of 1.
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "Z-range " << r.z_range << " blue " << r.left[2]);
    fx.set_parameter_value(3, r.z_range, true);
    give(fx, input_with(r.left), 0);
    const std::vector<rgba_f> out = unit_frame(fx, 32, 32);
    for (const rgba_f& p : out) ASSERT_EQ(p, (rgba_f{0, 0, 0, 0})) << "the output is cleared once the model moved";
    for (int v = 0; v < 4; ++v) {
      const sg::mesh_model::point& p = model->get_vertex_position(v);
      // Vertices 0 and 3 have u = 0.1, about column 3 of 32 and so in the coloured half. Vertices
      // 1 and 2 have u = 0.9, about column 28 in the black half, and stay at z = 0.
      const double want = v == 0 || v == 3 ? r.left_z : 0.0;
      EXPECT_NEAR(p[2], want, 1e-9) << "vertex " << v;
      EXPECT_EQ(p[0], v == 1 || v == 2 ? 1.0 : 0.0) << "x stays, vertex " << v;
      EXPECT_EQ(other->get_vertex_position(v)[2], 0.0);
    }
  }
  // Five frames have run by now, yet there is one entry for each of the four vertices of the
  // kinetic model and none for plain.obj.
  ASSERT_EQ(kynetic_screen_fx::rest_positions().size(), 4u);
  // A second effect shares the rest positions: from the same rest, not from
  // the moved shape.
  kynetic_screen_fx second;
  second.set_parameter_value(3, 3.0, true);
  give(second, input_with({1, 1, 1, 1}), 0);
  unit_frame(second, 32, 32, false);
  EXPECT_NEAR(model->get_vertex_position(0)[2], 3.0, 1e-9);
}

TEST_F(depth_fx_test, a_corner_outside_the_analysed_picture_is_reported_and_its_vertex_stays) {
  // The third corner's coordinate (0.5, 1) lies one row past the picture.
  sg::mesh_model* model = add_model("kynetic.obj",
                                    "v 0 0 0\nv 1 0 0\nv 0.5 1 0.25\n"
                                    "vt 0.25 0.25\nvt 0.75 0.25\nvt 0.5 1\n"
                                    "f 1/1 2/2 3/3\n");
  ASSERT_NE(model, nullptr);
  kynetic_screen_fx fx;
  fx.set_parameter_value(3, 1.0, true);
  give(fx, image(8, 8, {1, 1, 1, 1}), 0);
  // Only the growth of the count is compared, so assertions reported before this frame do not
  // matter.
  const std::uint64_t before = reported_assertion_count();
  {
    const oxel::test::expect_assertions expected;
    unit_frame(fx, 16, 16, false);
  }
  EXPECT_EQ(reported_assertion_count() - before, 1u);
  // The bad corner does not stop the others: white input has blue 1, which times a Z-range of 1
  // lifts both vertices to 1.
  EXPECT_NEAR(model->get_vertex_position(0)[2], 1.0, 1e-9);
  EXPECT_NEAR(model->get_vertex_position(1)[2], 1.0, 1e-9);
  // The rest height of 0.25 differs from both 0 and the lifted 1, so a vertex reset to zero would
  // be noticed too.
  EXPECT_NEAR(model->get_vertex_position(2)[2], 0.25, 1e-9) << "left as it was";
}

TEST_F(depth_fx_test, the_kynetic_screen_without_a_first_input_or_with_a_tiny_output_does_nothing) {
  sg::mesh_model* model = add_model("kynetic.obj", square_obj);
  ASSERT_NE(model, nullptr);
  kynetic_screen_fx fx;
  fx.set_parameter_value(3, 1.0, true);
  // This colour is what the target holds when the effect draws nothing. Getting it back shows that
  // the output was not even cleared.
  for (const rgba_f& p : unit_frame(fx, 8, 8)) ASSERT_EQ(p, (rgba_f{51, 102, 153, 255}));
  give(fx, image(8, 8, {1, 1, 1, 1}), 0);
  // A width of 3 rounds down to 0 columns, so the effect has to stop although it now has an input
  // and a model to move.
  for (const rgba_f& p : unit_frame(fx, 3, 8)) ASSERT_EQ(p, (rgba_f{51, 102, 153, 255})) << "no column to analyse";
  EXPECT_TRUE(fx.get_analysis().empty());
  EXPECT_EQ(model->get_vertex_position(0)[2], 0.0);
}

// ---- Kinect 3D render ----

TEST_F(depth_fx_test, the_kinect_render_starts_in_3d_and_with_an_empty_depth_map_only_clears) {
  kinect_fx fx;
  EXPECT_EQ(fx.get_input_count(), 2);
  EXPECT_EQ(fx.get_class_name(), "kinect_fx");
  const char* names[] = {"3D_render", "point_size", "Scale", "z_scale", "x_skip", "line_skip", "background_elimination"};
  // The ids do not follow the list order: "Scale" is third in the list but has id 8. get_parameter
  // takes the id, while indexing the list takes the position.
  const int ids[] = {3, 4, 8, 7, 9, 10, 5};
  ASSERT_EQ(fx.get_parameters()->size(), 7u);
  for (std::size_t k = 0; k < 7; ++k) {
    EXPECT_EQ((*fx.get_parameters())[k].name, names[k]);
    EXPECT_EQ((*fx.get_parameters())[k].id, ids[k]);
  }
  EXPECT_EQ(fx.get_parameter(3).value, 1.0) << "on at creation";
  EXPECT_EQ(fx.get_parameter(3).default_value, 0.0);
  EXPECT_EQ(fx.get_parameter(5).value, 0.5);
  EXPECT_EQ(fx.get_parameter(8).min_value, -10);

  give(fx, image(8, 8, {1, 0, 0, 1}), 0);
  // The result is transparent black, so neither the red input nor the target's earlier colour may
  // remain.
  for (const rgba_f& p : unit_frame(fx, 16, 16)) ASSERT_EQ(p, (rgba_f{0, 0, 0, 0}));
}

TEST_F(depth_fx_test, the_flat_kinect_picture_keeps_its_pixel_size_with_its_red_outline) {
  kinect_fx fx;
  // Parameter 3 is "3D_render", which is on at creation, so the flat picture has to be asked for.
  fx.set_parameter_value(3, 0.0, true);
  give(fx, image(8, 8, {0, 1, 0, 1}), 0);
  const rgba_f kept{51, 102, 153, 255};
  std::vector<rgba_f> out = unit_frame(fx, 16, 16);
  EXPECT_EQ(frame_pixel(out, 16, 7, 7), (rgba_f{0, 255, 0, 255}));
  EXPECT_EQ(frame_pixel(out, 16, 8, 3), kept) << "the 8 x 8 picture covers only its pixels";
  EXPECT_EQ(frame_pixel(out, 16, 12, 12), kept) << "no outline while it is not shown";

  // The corners lie on pixel centres: 12.5 / 16 is the middle of pixel 12 and 14.5 / 16 that of
  // pixel 14. The lines therefore cover columns and rows 12 and 14 and leave pixel (13, 13)
  // untouched.
  fx.set_outline(12.5 / 16, 12.5 / 16, 14.5 / 16, 14.5 / 16, true);
  out = unit_frame(fx, 16, 16);
  EXPECT_EQ(frame_pixel(out, 16, 12, 13), (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(frame_pixel(out, 16, 13, 14), (rgba_f{255, 0, 0, 255}));
  EXPECT_EQ(frame_pixel(out, 16, 13, 13), kept) << "inside the outline";
  EXPECT_EQ(frame_pixel(out, 16, 7, 7), (rgba_f{0, 255, 0, 255}));

  // A picture whose source marks it upside down is still drawn upright.
  image marked(8, 8, {0, 0, 1, 1});
  // Only row 0 is green and the rest blue, so a picture drawn the other way up would swap the two
  // colours checked below.
  for (int x = 0; x < 8; ++x) marked.at(x, 0) = {0, 1, 0, 1};
  // This object has to stay in scope until the frame is drawn, because the input is built from its
  // GL name.
  const test::rect_texture texture(8, 8, marked.texels);
  gl::texture_rectangle upside_down = test::external_texture(texture.name(), 8, 8);
  upside_down.set_flip(true);
  fx.set_input(0, upside_down);
  fx.set_outline(0, 0, 0, 0, false);
  out = unit_frame(fx, 16, 16);
  EXPECT_EQ(frame_pixel(out, 16, 3, 0), (rgba_f{0, 255, 0, 255}));
  EXPECT_EQ(frame_pixel(out, 16, 3, 7), (rgba_f{0, 0, 255, 255}));
}

TEST_F(depth_fx_test, depth_samples_draw_lines_in_the_second_picture_and_invalid_ones_break_them) {
  // 4 x 4 samples at "Scale" 2: only the segment of row 3 between columns 2
  // and 3, from (0, 0.5) to (0.5, 0.5), falls inside the unit view.
  struct row {
    std::uint16_t last;  // row 3, column 3
    double background;
    bool line;
  };
  // A sample of 0 or 65535 breaks the line, the latter even at background 0. 40000 is about 0.61
  // of 65535: it is dropped at 0.5, kept at 0.7, and kept at 0.0, where no background is removed.
  const row rows[] = {{1000, 0.5, true},   {0, 0.5, false},    {65535, 0.0, false},
                      {40000, 0.5, false}, {40000, 0.0, true}, {40000, 0.7, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "sample " << r.last << " background " << r.background);
    kinect_fx fx;
    fx.set_parameter_value(8, 2.0, true);
    fx.set_parameter_value(7, 0.1, true);
    fx.set_parameter_value(5, r.background, true);
    kinect_fx::depth_map map;
    map.width = 4;
    map.height = 4;
    // Rows 0 to 2 stay at the invalid sample 0 and draw nothing. Row 3 occupies indices 12 to 15,
    // so index 15 is the sample at the end of the only visible segment.
    map.samples.assign(16, 0);
    for (int c = 0; c < 4; ++c) map.samples[static_cast<std::size_t>(12 + c)] = 1000;
    map.samples[15] = r.last;
    fx.set_depth_map(map);
    give(fx, image(8, 8, {1, 0, 0, 1}), 0);
    give(fx, image(8, 8, {0, 1, 0, 1}), 1);
    const std::vector<rgba_f> out = unit_frame(fx, 16, 16);
    int line = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const rgba_f p = frame_pixel(out, 16, x, y);
        ASSERT_EQ(p[0], 0) << "no red: the first picture is cleared, at " << x << ", " << y;
        if (p[1] > 0) {
          ++line;
          // On 16 pixels the segment runs from x = 0 to 8 at y = 8, the border between pixel rows
          // 7 and 8, so either row is accepted and one column of slack is left at the end.
          EXPECT_TRUE(x <= 9 && y >= 7 && y <= 8) << "off the segment at " << x << ", " << y;
        }
      }
    // The segment spans about 8 pixels; asking for 6 leaves room for how line ends are rasterised.
    if (r.line) EXPECT_GE(line, 6) << "the segment in the second picture's green";
    else EXPECT_EQ(line, 0);
  }
}

}  // namespace
}  // namespace oxel::media::fx
