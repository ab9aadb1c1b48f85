/*
 * Compares the ripple effect's frames with a reference computed on the CPU, and checks how its
 * settings are read, written, limited and shown in a panel. A reference frame is built in the
 * order the effect works: wr_added puts the input onto the current field, wr_reference_pass makes
 * the next field from the current and the previous one, and wr_clamped brings a copy into the
 * range of the picture read back. The fields live on between frames until release_gl_resources
 * drops them, so a test that expects a start from black has to release first.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/fx/wave_ripple_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The wave ripple effect: its passes in each ripple mode against plain C++
// steps, its fields over frames and releases, its panel and its saved block.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

constexpr int wr_side = 8;

// One pass of the ripple mode from fields `current` and `previous`, the
// alpha from `input`; values as the float fields hold them.
image wr_reference_pass(int mode, const image& current, const image& previous, const image& input, float k, int d) {
  image out(wr_side, wr_side);
  // Half the sum of four neighbours, not their mean: four neighbours of 0.5 give 1. Subtracting
  // the previous field from this makes the ripple travel, and k then damps it.
  const auto cross = [&](int x, int y, int r, std::size_t c) {
    return (current.get(x + r, y)[c] + current.get(x - r, y)[c] + current.get(x, y + r)[c] +
            current.get(x, y - r)[c]) /
           2.0f;
  };
  for (int y = 0; y < wr_side; ++y)
    for (int x = 0; x < wr_side; ++x) {
      rgba_f& o = out.at(x, y);
      // Texel centres, as a fragment shader sees them: texel 0 lies at 0.5.
      const float cx = x + 0.5f, cy = y + 0.5f;
      for (std::size_t c = 0; c < 3; ++c) {
        if (mode == 0) {
          o[c] = (cross(x, y, d, c) - previous.get(x, y)[c]) * k;
        } else if (mode == 1) {
          // Blends the cross at double reach with the one at reach d. The weight m stays within 0
          // and 1; at texel (0, 0) it is (1 + sin 0.05 * cos 0.05) / 2, about 0.525, so both
          // crosses count there.
          const float a = cross(x, y, 2 * d, c), b = cross(x, y, d, c);
          const float m = (1 + std::sin(cy / 10) * std::cos(cx / 10)) / 2;
          o[c] = (a + (b - a) * m - previous.get(x, y)[c]) * k;
        } else {
          // Only the red channel is read, so red, green and blue come out equal. The centre texel
          // is counted once for each axis.
          float sum = 0, samples = 0;
          for (int i = -d; i <= d; ++i) {
            sum += current.get(x + i, y)[0] + current.get(x, y + i)[0];
            // With d = 1 this reaches 6 and the sum is divided by 3, which gives twice the mean,
            // the same scale as the crosses of the other modes. With k = 0.64 the damping factor
            // is 0.8 * 0.8 = 0.64.
            samples += 2;
          }
          // All of an 8 x 8 field lies within 10 texels of an edge.
          o[c] = (sum / (samples / 2) - previous.get(x, y)[0]) * std::sqrt(k) * 0.8f;
        }
      }
      // Alpha takes no part in the ripple. It is copied from the input, so whatever wr_added left
      // in the field's alpha is gone after a pass.
      o[3] = input.get(x, y)[3];
    }
  return out;
}

// Takes its picture by value, so the caller's field keeps values outside 0 to 1. The next
// reference pass has to start from that unclamped field, because the effect's float fields are not
// clamped between frames either.
image wr_clamped(image picture) {
  for (rgba_f& t : picture.texels)
    for (float& v : t) v = std::clamp(v, 0.0f, 1.0f);
  return picture;
}

// The field with the input added, weighed by its alpha (alpha too).
image wr_added(const image& field, const image& input) {
  image out = field;
  // A colour of 0.5 at alpha 0.5 adds 0.25. Over a black field an alpha of 0.5 likewise becomes
  // 0.25, not 0.5.
  for (std::size_t k = 0; k < out.texels.size(); ++k)
    for (std::size_t c = 0; c < 4; ++c) out.texels[k][c] += input.texels[k][c] * input.texels[k][3];
  return out;
}

class wave_ripple_fx_test : public test::filter_test {};

TEST_F(wave_ripple_fx_test, each_ripple_mode_runs_its_program_over_the_fields_the_input_adds_to) {
  // The fixed seed gives the same picture from run to run, so a failure can be repeated.
  std::mt19937 random(95);
  const image input = test::random_image(random, wr_side, wr_side, true);
  const image black(wr_side, wr_side);
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    wave_ripple_fx fx;
    fx.init();
    fx.set_parameter_value(3, 0.64, true);
    fx.set_parameter_value(4, 1, true);
    fx.set_parameter_value(6, mode, true);
    give(fx, input, 0);
    // One pass from black fields, the newest one with the input added.
    const image first = wr_reference_pass(mode, wr_added(black, input), black, input, 0.64f, 1);
    test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(first), 1.0f);
    // The next frame runs on: the input adds to the field just made.
    const image second = wr_reference_pass(mode, wr_added(first, input), wr_added(black, input), input, 0.64f, 1);
    // The expected second frame starts from the unclamped first one. Its previous field is black
    // with the input added, not plain black, since the input goes into the current field before
    // the pass.
    test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(second), 1.0f);
    // Released: the next frame starts again from black.
    fx.release_gl_resources();
    // Releasing drops the field and with it the ripple's history. The first frame can come back
    // below only if both fields restart from black.
    EXPECT_FALSE(fx.get_current_field().is_valid());
    give(fx, input, 0);
    test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(first), 1.0f);
    fx.release_gl_resources();
  }
}

TEST_F(wave_ripple_fx_test, no_pass_shows_the_field_with_the_input_and_passes_chain_within_a_frame) {
  std::mt19937 random(7);
  // The comparisons below count on alpha 1 throughout: the weighed input is then the input itself,
  // so a frame without a pass over black shows exactly this picture.
  const image input = test::random_image(random, wr_side, wr_side);
  const image black(wr_side, wr_side);
  wave_ripple_fx fx;
  fx.init();
  give(fx, input, 0);
  fx.set_parameter_value(5, 0, true);
  test::expect_pixels_near(frame(fx, wr_side, wr_side), input, 1.0f);
  // Without an input nothing changes, the field neither.
  wave_ripple_fx idle;
  idle.init();
  const rgba_f backdrop{0.25f, 0.5f, 0.75f, 1};
  test::expect_pixels_near(frame(idle, wr_side, wr_side, backdrop), image(wr_side, wr_side, backdrop), 0.0f);
  EXPECT_FALSE(idle.get_current_field().is_valid());
  idle.release_gl_resources();
  // The field adds up the input frame by frame.
  test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(wr_added(input, input)), 1.0f);
  // Drops the accumulated input, so that the two chained passes below start from black.
  fx.release_gl_resources();
  give(fx, input, 0);
  fx.set_parameter_value(5, 2, true);
  // The damping 0.9 and the reach 1 are the effect's starting values, as this test sets neither.
  // The second pass takes the first one's result as current and the field with the input as
  // previous; the input is not added again between them.
  const image one = wr_reference_pass(0, input, black, input, 0.9f, 1);
  test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(wr_reference_pass(0, one, input, input, 0.9f, 1)),
                           1.0f);
  fx.release_gl_resources();
}

TEST_F(wave_ripple_fx_test, a_mode_change_runs_on_from_the_same_fields_and_the_depth_test_is_kept) {
  std::mt19937 random(31);
  const image input = test::random_image(random, wr_side, wr_side, true);
  const image black(wr_side, wr_side);
  wave_ripple_fx fx;
  fx.init();
  fx.set_parameter_value(3, 0.5, true);
  give(fx, input, 0);
  // Mode 0 runs with the depth test on and mode 1 with it off, so a drawing that leaves one fixed
  // state behind shows up.
  for (bool depth_test : {true, false}) {
    SCOPED_TRACE(depth_test);
    if (depth_test) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    fx.set_parameter_value(6, depth_test ? 0 : 1, true);
    frame(fx, wr_side, wr_side);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depth_test ? GL_TRUE : GL_FALSE);
  }
  glDisable(GL_DEPTH_TEST);
  // Simple ripples, then sine ripples from where they were.
  const image first = wr_reference_pass(0, wr_added(black, input), black, input, 0.5f, 1);
  const image second = wr_reference_pass(1, wr_added(first, input), wr_added(black, input), input, 0.5f, 1);
  // The two frames above have left ripples in the fields; without this release the references,
  // which start from black, would not match.
  fx.release_gl_resources();
  give(fx, input, 0);
  fx.set_parameter_value(6, 0, true);
  test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(first), 1.0f);
  // Only the mode changes here, without a release, so the second picture matches only if both
  // fields carry over.
  fx.set_parameter_value(6, 1, true);
  test::expect_pixels_near(frame(fx, wr_side, wr_side), wr_clamped(second), 1.0f);
  fx.release_gl_resources();
}

TEST_F(wave_ripple_fx_test, the_older_circular_switch_reads_as_sine_ripples_and_is_written_as_the_mode) {
  struct row {
    const char* block;
    int mode;
  };
  // Values take effect in the order they stand in the block. A circular value of 1 turns the mode
  // to 1 even after a 2, a 0 leaves the mode alone, and a ripple_mode that follows has the last
  // word.
  const row rows[] = {
      {"<wave_ripple_fx>\n<damping> 0.5 </damping> <circular> 1 </circular> \n</wave_ripple_fx>\n", 1},
      {"<wave_ripple_fx> <ripple_mode> 2 </ripple_mode> <circular> 1 </circular> </wave_ripple_fx>", 1},
      {"<wave_ripple_fx> <ripple_mode> 2 </ripple_mode> <circular> 0 </circular> </wave_ripple_fx>", 2},
      {"<wave_ripple_fx> <circular> 1 </circular> <ripple_mode> 0 </ripple_mode> </wave_ripple_fx>", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.block);
    wave_ripple_fx fx;
    std::istringstream in(r.block);
    fx.read(in);
    EXPECT_EQ(fx.ripple_mode, r.mode);
    EXPECT_EQ(fx.get_parameter(6).value, r.mode);
  }
  wave_ripple_fx fx;
  std::istringstream in(rows[0].block);
  fx.read(in);
  std::ostringstream out;
  fx.write(out);
  // The switch itself is not written, as mode 1 alone carries it. Distance and iteration were not
  // in the block that was read and appear with their starting values of 1.
  EXPECT_EQ(out.str(),
            "<wave_ripple_fx>\n<damping> 0.5 </damping> <distance> 1 </distance> <iteration> 1 </iteration> "
            "<ripple_mode> 1 </ripple_mode> \n</wave_ripple_fx>\n");
  // Written and read again: the same block.
  wave_ripple_fx again;
  std::istringstream back(out.str());
  again.read(back);
  std::ostringstream out_again;
  again.write(out_again);
  EXPECT_EQ(out_again.str(), out.str());
  // Not its block: nothing read, the stream where it was.
  std::istringstream other("<echo_fx> </echo_fx>");
  // A foreign opening tag has to stay in the stream, so that the caller can hand the same stream
  // to another reader.
  again.read(other);
  std::string first;
  other >> first;
  EXPECT_EQ(first, "<echo_fx>");
}

TEST_F(wave_ripple_fx_test, passes_and_reach_from_a_show_are_held_to_their_ranges) {
  wave_ripple_fx fx;
  std::istringstream in(
      "<wave_ripple_fx> <distance> 1e9 </distance> <iteration> 2000000000 </iteration> </wave_ripple_fx>");
  // Values out of range are held to the nearest limit: 2000000000 passes become 5 and a distance
  // of 1e9 becomes 20. Without the limit a saved show could ask for billions of passes in one
  // frame.
  fx.read(in);
  EXPECT_EQ(fx.iteration, 5);
  EXPECT_EQ(fx.distance, 20.0);
  EXPECT_EQ(fx.get_parameter(5).value, 5);
  // The parameter path holds the lower limit too: -3 becomes 0, which is a valid setting and means
  // no pass.
  fx.set_parameter_value(5, -3, true);
  EXPECT_EQ(fx.iteration, 0);
}

TEST_F(wave_ripple_fx_test, a_missing_closing_tag_is_reported_and_reading_goes_on) {
  wave_ripple_fx fx;
  std::istringstream in("<wave_ripple_fx> <damping> 0.3 <iteration> 3 </iteration> </wave_ripple_fx>");
  // Bad input is a warning naming the record, never an assertion.
  const oxel::test::log_capture log;
  fx.read(in);
  EXPECT_EQ(
      log.count(WARNING, "effect record <wave_ripple_fx>: the saved record has \"<iteration>\" where </damping> belongs"), 1)
      << ::testing::PrintToString(log.texts(WARNING));
  // The value is kept; "<iteration>" went as the missing tag, so its value is skipped.
  EXPECT_EQ(fx.damping, 0.3);
  // The starting value 1 remains, not the 3 that stands in the text.
  EXPECT_EQ(fx.iteration, 1);
  EXPECT_EQ(fx.get_parameter(3).value, 0.3);
}

TEST_F(wave_ripple_fx_test, the_panel_built_twice_holds_the_three_modes_with_the_current_one_chosen) {
  // The interface is a singleton and may hold widgets from earlier tests, so it is dropped before
  // the panel is built and again at the end.
  singleton<oglui::oglui_interface>::destroy_instance();
  wave_ripple_fx fx;
  fx.set_ui_id_base(1000);
  // Set on the member and not through parameter 6, so the selection checked below shows that
  // building the panel takes over the member's value.
  fx.ripple_mode = 2;
  oglui::widget panel{"panel", 1, true, false, true};
  fx.build_panel(panel, false);
  fx.build_panel(panel, false);
  // An item's id is the base plus the parameter's id, here 1000 + 6.
  auto* list = dynamic_cast<oglui::combo*>(panel.find_item(1006, oglui::type_combo));
  ASSERT_NE(list, nullptr);
  // Still three after two builds: the second build must not append another set.
  ASSERT_EQ(list->get_item_count(), 3);
  EXPECT_EQ(list->get_item(0)->name, "simple ripples");
  EXPECT_EQ(list->get_item(1)->name, "sine ripples");
  EXPECT_EQ(list->get_item(2)->name, "large ripples");
  EXPECT_EQ(list->get_selected_id(), 2);
  singleton<oglui::oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::media::fx
