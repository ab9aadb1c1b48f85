/*
 * Drives the fluid effect as a host would, through its saved text block, its panel events and its
 * input images, and checks the pixels, the solver and the text that come out. The solver appears
 * only once a frame is drawn with both inputs given, so the drawing tests load settings, give
 * images and draw a frame in that order before they look at it. The small grid keeps those frames
 * cheap, while the tests of the saved form use the default sizes.
 */
#include "oxel/media/fx/gpgpu_fluid_fx.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

// Offset of the effect's panel ids: its id 15 arrives in an event as 1015.
constexpr int panel_base = 1000;

// The effect's settings as text, also used to compare two effects in one step.
std::string saved(const gpgpu_fluid_fx& fx) {
  std::ostringstream out;
  fx.write(out);
  return out.str();
}

// Reads a block over the current settings. Tags that the block leaves out keep their values, so a
// test can load small_grid and then change one setting with a second, shorter block.
void load(gpgpu_fluid_fx& fx, const std::string& block) {
  std::istringstream in(block);
  fx.read(in);
}

// A small grid so that a frame is cheap on a software renderer.
const std::string small_grid =
    "<Gpgpu_Fluid_fx>\n<fluid_width> 64 </fluid_width> <fluid_height> 64 </fluid_height> <iterations> 2 </iterations> "
    "<color_r> 1 </color_r> <color_g> 1 </color_g> <color_b> 1 </color_b> <longevity> 1 </longevity>\n"
    "</Gpgpu_Fluid_fx>\n";

// The effect is a member, so it is constructed before the base SetUp and destroyed after the base
// TearDown. Its GL objects are therefore freed by hand in TearDown, before the base fixture goes.
class gpgpu_fluid_fx_test : public test::filter_test {
 protected:
  void SetUp() override {
    test::filter_test::SetUp();
    if (HasFatalFailure()) return;
    fx.set_ui_id_base(panel_base);
  }
  void TearDown() override {
    fx.free_gl();
    test::filter_test::TearDown();
  }
  // Returns whether the effect took the event; the list of changed parameters is not looked at.
  bool press_reset() {
    oglui::event e(12, panel_base + 15, 1.0);
    std::vector<fx_parameter*> changed;
    return fx.on_panel_event(e, changed);
  }
  gpgpu_fluid_fx fx;
};

TEST_F(gpgpu_fluid_fx_test, it_has_two_inputs_and_saves_its_defaults_on_one_line) {
  EXPECT_EQ(fx.get_input_count(), 2);
  EXPECT_EQ(fx.get_class_name(), "Gpgpu_Fluid_fx");
  // The comparison is of the whole text, so it fixes the order of the tags, the form of the
  // numbers and the blank after the last tag.
  EXPECT_EQ(saved(fx),
            "<Gpgpu_Fluid_fx>\n<speed> 0.2 </speed> <grid_scale> 1 </grid_scale> <viscosity> 0 </viscosity> "
            "<vorticity> 0 </vorticity> <longevity> 0.9 </longevity> <color_r> 0.4 </color_r> <color_g> 0.2 </color_g> "
            "<color_b> 0.05 </color_b> <scale> 1 </scale> <iterations> 50 </iterations> <display_mode> 0 </display_mode> "
            "<fluid_width> 640 </fluid_width> <fluid_height> 480 </fluid_height> <box_boundaries> 1 </box_boundaries> "
            "<cp> 1 </cp> \n</Gpgpu_Fluid_fx>\n");
}

TEST_F(gpgpu_fluid_fx_test, with_one_input_nothing_is_drawn_not_even_the_clear) {
  load(fx, small_grid);
  give(fx, image(16, 16, {1, 1, 1, 1}), 0);
  const std::vector<rgba_f> out = frame(fx, 16, 16, {0.2f, 0.4f, 0.6f, 1});
  // The clear of 0.2, 0.4, 0.6 reads back as 51, 102, 153. An effect that cleared the target
  // before finding its second input missing would fail here.
  for (const rgba_f& p : out) ASSERT_EQ(p, (rgba_f{51, 102, 153, 255}));
  EXPECT_EQ(fx.get_solver(), nullptr);
}

TEST_F(gpgpu_fluid_fx_test, ink_of_the_first_input_shows_and_a_new_grid_size_restarts_from_rest) {
  EXPECT_TRUE(press_reset()) << "the button is handled before the first frame, without a solver";
  EXPECT_EQ(fx.get_solver(), nullptr);
  load(fx, small_grid);
  give(fx, image(16, 16, {1, 1, 1, 1}), 0);
  // Half grey is the neutral force: the solver adds twice the value less one, and 2 x 0.5 - 1 = 0,
  // so the ink is not pushed.
  give(fx, image(16, 16, {0.5f, 0.5f, 0.5f, 1}), 1);
  const std::vector<rgba_f> first = frame(fx, 16, 16, {0.2f, 0.4f, 0.6f, 1});
  ASSERT_NE(fx.get_solver(), nullptr);
  EXPECT_EQ(fx.get_solver()->width(), 64);
  EXPECT_EQ(first[8 * 16 + 8], (rgba_f{255, 255, 255, 255})) << "white ink fills the middle";
  for (const rgba_f& p : first) ASSERT_NE(p, (rgba_f{51, 102, 153, 255})) << "the field covers the output";

  // Reset empties the fields but keeps the solver.
  gpu_fluid_solver* before = fx.get_solver();
  EXPECT_TRUE(press_reset());
  EXPECT_EQ(fx.get_solver(), before);

  // Only the width is in this block, so the height stays at the 64 of small_grid and the grid
  // becomes 96 x 64.
  load(fx, "<Gpgpu_Fluid_fx> <fluid_width> 96 </fluid_width> </Gpgpu_Fluid_fx>");
  frame(fx, 16, 16);
  ASSERT_NE(fx.get_solver(), nullptr);
  EXPECT_EQ(fx.get_solver()->width(), 96);
  EXPECT_EQ(fx.get_solver()->height(), 64);
}

TEST_F(gpgpu_fluid_fx_test, saved_blocks_keep_missing_tags_repair_iterations_and_hold_sizes) {
  load(fx, "<Gpgpu_Fluid_fx> <speed> 3 </speed> <display_mode> 1 </display_mode> </Gpgpu_Fluid_fx>");
  EXPECT_NE(saved(fx).find("<speed> 3 </speed>"), std::string::npos);
  EXPECT_NE(saved(fx).find("<longevity> 0.9 </longevity>"), std::string::npos) << "a missing tag keeps the member";
  EXPECT_EQ(fx.get_display_mode(), 1);
  EXPECT_EQ(fx.get_parameter(16).value, 1.0);

  struct row {
    const char* block;
    int iterations, width, height, warnings;
  };
  // Counts below 1 become 1 without a warning, while counts above 500 are held to 500 with one.
  // Each size out of range warns once, so width 10 (to 64) and height 100000 (to 2048) give two.
  // The width of -3e12 does not fit an int and must still end at 64, so the range has to be
  // applied before the number is narrowed.
  const row rows[] = {
      {"<iterations> 0 </iterations>", 1, 640, 480, 0},
      {"<iterations> -7 </iterations>", 1, 640, 480, 0},
      {"<iterations> 100000 </iterations>", 500, 640, 480, 1},
      {"<fluid_width> 10 </fluid_width> <fluid_height> 100000 </fluid_height>", 50, 64, 2048, 2},
      {"<fluid_width> -3e12 </fluid_width>", 50, 64, 480, 1},
  };
  for (const row& r : rows) {
    // A new effect for each row, so 50, 640 and 480 in the table are untouched defaults and not
    // left over from the row before.
    gpgpu_fluid_fx one;
    // Made before the load and once per row, so the count covers this block's warnings alone.
    const oxel::test::log_capture log;
    load(one, std::string("<Gpgpu_Fluid_fx> ") + r.block + " </Gpgpu_Fluid_fx>");
    EXPECT_EQ(one.get_iterations(), r.iterations) << r.block;
    EXPECT_EQ(one.get_fluid_width(), r.width) << r.block;
    EXPECT_EQ(one.get_fluid_height(), r.height) << r.block;
    EXPECT_EQ(log.count(oxel::WARNING, "is outside"), r.warnings) << r.block;
    EXPECT_NE(saved(one).find("<iterations> " + std::to_string(r.iterations) + " </iterations>"), std::string::npos);
  }

  // Written, read into a fresh effect and written again: the same text.
  gpgpu_fluid_fx copy;
  load(copy, saved(fx));
  EXPECT_EQ(saved(copy), saved(fx));
  // Another effect's block is left in the stream.
  std::istringstream other("<glass_fx> </glass_fx>");
  copy.read(other);
  std::string token;
  // The stream must still be good and stand at the opening tag, or the reader that the block
  // belongs to could not recognise it.
  other >> token;
  EXPECT_EQ(token, "<glass_fx>");
}

TEST_F(gpgpu_fluid_fx_test, a_saved_iteration_count_of_zero_renders_with_one_and_saves_one) {
  load(fx, small_grid);
  // Changes the 2 iterations of small_grid to 0 and leaves its other settings alone.
  load(fx, "<Gpgpu_Fluid_fx> <iterations> 0 </iterations> </Gpgpu_Fluid_fx>");
  give(fx, image(16, 16, {1, 1, 1, 1}), 0);
  give(fx, image(16, 16, {0.5f, 0.5f, 0.5f, 1}), 1);
  frame(fx, 16, 16);
  ASSERT_NE(fx.get_solver(), nullptr);
  // The repaired count reaches the solver, not the 0 from the text.
  EXPECT_EQ(fx.get_solver()->iterations, 1);
  EXPECT_NE(saved(fx).find("<iterations> 1 </iterations>"), std::string::npos);
}

}  // namespace
}  // namespace oxel::media::fx
