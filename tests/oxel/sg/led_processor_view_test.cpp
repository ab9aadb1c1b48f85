// The LED processor view: the quads' corners after turns and mirrors, their
// pictures on the output, the edit view's grey quads and label, the source
// view, and a processor without an LED key.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/font/font_manager.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/led_processor_view.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/singleton.h"
#include "tests/oxel/sg/scene_drawing_support.h"

namespace oxel::sg {
namespace {

using namespace drawing_test;
using corner = std::array<double, 2>;

TEST(led_processor_corners, turns_pick_the_next_source_corners_and_mirrors_flip_the_destination) {
  led_processor_quad quad;
  quad.src_pos = {0.1, 0.2};
  quad.src_size = {0.3, 0.4};
  const corner source[4] = {{0.1, 0.2}, {0.4, 0.2}, {0.4, 0.6}, {0.1, 0.6}};
  for (int orientation = 0; orientation < 4; ++orientation)
    for (int i = 1; i <= 4; ++i) {
      SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", corner " << i);
      quad.orientation = orientation;
      const corner wanted = source[(i + orientation) % 4];
      const corner got = get_source_corner(quad, i);
      EXPECT_NEAR(got[0], wanted[0], 1e-12);
      EXPECT_NEAR(got[1], wanted[1], 1e-12);
    }

  quad.dst_pos = {0.5, 0.25};
  quad.dst_size = {0.25, 0.5};
  struct row {
    bool flip, flap;
    std::array<corner, 4> corners;  // i = 1, 2, 3, 4
  };
  const row rows[] = {
      {false, false, {{{0.75, 0.25}, {0.75, 0.75}, {0.5, 0.75}, {0.5, 0.25}}}},
      {true, false, {{{0.5, 0.25}, {0.5, 0.75}, {0.75, 0.75}, {0.75, 0.25}}}},
      {false, true, {{{0.75, 0.75}, {0.75, 0.25}, {0.5, 0.25}, {0.5, 0.75}}}},
      // Both: every corner goes to the one opposite it.
      {true, true, {{{0.5, 0.75}, {0.5, 0.25}, {0.75, 0.25}, {0.75, 0.75}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "flip " << r.flip << ", flap " << r.flap);
    quad.flip = r.flip;
    quad.flap = r.flap;
    for (int i = 1; i <= 4; ++i) {
      const corner got = get_destination_corner(quad, i);
      EXPECT_NEAR(got[0], r.corners[static_cast<std::size_t>(i - 1)][0], 1e-12) << i;
      EXPECT_NEAR(got[1], r.corners[static_cast<std::size_t>(i - 1)][1], 1e-12) << i;
    }
  }
}

// A 64 x 64 output and a 2 x 2 picture: red bottom left, green bottom right,
// blue top left, white top right.
class led_processor_view : public drawing_fixture {
 protected:
  void SetUp() override {
    drawing_fixture::SetUp();
    if (HasFatalFailure()) return;
    make_target(64, 64);
    singleton<font_manager>::get_instance()->set_fonts_folder("/usr/share/fonts/truetype/dejavu");
    const std::uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    picture.create(2, 2, texels, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    key = static_cast<led_processor_animation_key*>(processor.get_animation_keys().get_current_key());
    ASSERT_NE(key, nullptr);
  }
  void TearDown() override {
    singleton<font_manager>::destroy_instance();
    drawing_fixture::TearDown();
  }
  // The key's first quad (a new key has one), over the whole output, with
  // the picture.
  led_processor_quad& whole_quad() {
    led_processor_quad* quad = key->get_quad_count() > 0 ? key->get_quad(0) : key->add_quad(nullptr);
    textures[quad->id] = picture;
    key->cur_q = 0;
    return *quad;
  }
  std::vector<rgba> render(bool source_view, bool edit_off, double alpha = 1.0) {
    clear(0.5f);
    render_led_processor_view(renderer, 64, 64, processor, textures, source_view, false, edit_off, alpha, {12, 7});
    return read_all();
  }
  // The colours at the middle of the output's four quarters: bottom left,
  // bottom right, top left, top right.
  std::array<rgba, 4> quarters(const std::vector<rgba>& pixels) const {
    return {at(pixels, 16, 16), at(pixels, 48, 16), at(pixels, 16, 48), at(pixels, 48, 48)};
  }

  sg_renderer renderer;
  led_processor processor{"processor"};
  led_processor_animation_key* key = nullptr;
  led_quad_textures textures;
  gl::texture_rectangle picture;
};

bool is_black(const rgba& p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }

TEST_F(led_processor_view, each_quad_shows_its_picture_turned_and_mirrored) {
  led_processor_quad& quad = whole_quad();
  struct row {
    const char* what;
    int orientation;
    bool flip, flap;
    std::array<bool (*)(const rgba&), 4> quarters;
  };
  const row rows[] = {
      {"as it is", 0, false, false, {is_red, is_green, is_blue, is_white}},
      {"a quarter turn", 1, false, false, {is_green, is_white, is_red, is_blue}},
      {"a half turn", 2, false, false, {is_white, is_blue, is_green, is_red}},
      {"flip and flap", 0, true, true, {is_white, is_blue, is_green, is_red}},
      {"flip", 0, true, false, {is_green, is_red, is_white, is_blue}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    quad.orientation = r.orientation;
    quad.flip = r.flip;
    quad.flap = r.flap;
    const std::array<rgba, 4> seen = quarters(render(false, true));
    for (std::size_t q = 0; q < 4; ++q) EXPECT_TRUE(r.quarters[q](seen[q])) << "quarter " << q;
  }
  // The output offset moves the quads right by w_off and down by h_off.
  quad.orientation = 0;
  quad.flip = quad.flap = false;
  processor.w_off = 0.5;
  processor.h_off = 0.5;
  const std::array<rgba, 4> shifted = quarters(render(false, true));
  EXPECT_TRUE(is_black(shifted[0]) && is_black(shifted[2]) && is_black(shifted[3])) << "the black ground";
  EXPECT_TRUE(is_blue(shifted[1])) << "the picture's top left now at the bottom right";
}

TEST_F(led_processor_view, brightness_and_contrast_adjust_the_picture) {
  whole_quad();
  processor.brightness = 0.2;
  processor.contrast = 0.5;
  const rgba red = quarters(render(false, true))[0];
  EXPECT_TRUE(near_level(red[0], 151, 4) && near_level(red[1], 26, 4)) << int(red[0]) << " " << int(red[1]);
}

TEST_F(led_processor_view, a_quad_without_picture_is_black_at_its_alpha_and_grey_while_editing) {
  whole_quad();
  // The second quad covers the left half and has no picture.
  led_processor_quad* bare = key->add_quad(nullptr);
  bare->dst_size = {0.5, 1.0};
  bare->alpha = 0.5;
  key->cur_q = 0;
  std::array<rgba, 4> seen = quarters(render(false, true));
  // Half of the picture's colour there (a little off full by the filtering).
  EXPECT_TRUE(near_level(seen[0][0], 124, 5) && seen[0][1] < 6) << "half black over the red";
  EXPECT_TRUE(seen[2][0] < 6 && near_level(seen[2][2], 124, 5)) << "half black over the blue";
  EXPECT_TRUE(is_green(seen[1])) << "the right half keeps its picture";

  // Editing: the other quads grey (0.2 of the picture, or of white), the
  // current one last, all over the black ground.
  seen = quarters(render(false, false));
  EXPECT_TRUE(near_level(seen[1][1], 51, 3) && seen[1][0] < 4) << "the first quad's green dimmed";
  bare->alpha = 1.0;
  key->cur_q = 1;
  seen = quarters(render(false, false));
  EXPECT_TRUE(near_level(seen[0][0], 51, 3) && near_level(seen[0][1], 51, 3) && near_level(seen[0][2], 51, 3))
      << int(seen[0][0]) << " " << int(seen[0][1]) << " " << int(seen[0][2]);
}

TEST_F(led_processor_view, the_source_view_dims_the_picture_behind_the_current_quads_source) {
  led_processor_quad& quad = whole_quad();
  quad.src_pos = {0.5, 0.0};
  quad.src_size = {0.5, 0.5};
  // Not editing: the whole picture at a tenth.
  std::array<rgba, 4> seen = quarters(render(true, true));
  EXPECT_TRUE(near_level(seen[0][0], 26, 2) && seen[0][1] < 4) << "red at a tenth";
  EXPECT_TRUE(near_level(seen[3][0], 26, 2) && near_level(seen[3][2], 26, 2)) << "white at a tenth";
  // Editing: the current quad's source rectangle (bottom right) in full.
  seen = quarters(render(true, false));
  EXPECT_TRUE(is_green(seen[1]));
  EXPECT_TRUE(near_level(seen[0][0], 26, 2)) << "the rest stays dimmed";
}

TEST_F(led_processor_view, without_an_led_key_only_the_ground_shows_and_the_label_while_editing) {
  whole_quad();
  processor.get_animation_keys().key_type = key_primitive;
  processor.get_animation_keys().add_key("plain");
  ASSERT_NE(processor.get_animation_keys().get_current_key()->get_key_type(), key_led_processor);
  std::vector<rgba> pixels = render(false, true);
  EXPECT_EQ(count(pixels, is_black), 64 * 64);
  // The label "12  7" at the bottom right, nothing else.
  pixels = render(false, false);
  int lit_elsewhere = 0, lit_in_corner = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool lit = !is_black(at(pixels, x, y));
      if (x >= 24 && y < 16) lit_in_corner += lit ? 1 : 0;
      else lit_elsewhere += lit ? 1 : 0;
    }
  EXPECT_GT(lit_in_corner, 10);
  EXPECT_EQ(lit_elsewhere, 0);
}

}  // namespace
}  // namespace oxel::sg
