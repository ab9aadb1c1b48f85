/*
 * Drives a curtain effect through parameters, panel events, saved text and drawn frames, then
 * looks at the cloths it owns. Each cloth has a worker that steps it on request, so the tests that
 * compare particle positions or accelerations after a frame take the cloth's mutex. In blob and
 * flow mode the curtain draws on other live effects, a tracker or a picture buffer, without being
 * handed them; these have to be created, fed and drawn before the curtain's own frame. Panel
 * events carry ids counted from a base that must first be set on the curtain.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/curtain_fx.h"
#include "oxel/media/fx/fx_parameter.h"
#include "oxel/media/fx/picture_buffer_fx.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/support/log_capture.h"

// The curtain effect: its cloths, what moves them in each tracking mode, its
// panel's size changes and its saved block.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;
using physics::cloth;
using vector3 = cloth::vector3;

// The same base has to be given to set_ui_id_base before panel_change is used; parameter 15 then
// travels as event id 1015.
constexpr int panel_base = 1000;

// A slider change from the panel.
bool panel_change(curtain_fx& fx, int id, double value) {
  oglui::event e(12, panel_base + id, value);
  std::vector<fx_parameter*> changed;
  // True means that the curtain took the event as its own, not that it accepted the value: a
  // refused particle count still returns true. The list of changed parameters is dropped here.
  return fx.on_panel_event(e, changed);
}

// Compares each particle with its place in a flat, evenly spaced grid that starts at the cloth's
// position; 20 particles a side leave 19 gaps, hence the count less one. It needs at least two
// particles a side, and it takes the lock itself so that a worker cannot move particles during the
// walk.
bool at_rest(cloth& c) {
  std::lock_guard lock(c.get_mutex());
  for (int y = 0; y < c.num_particles_height; ++y)
    for (int x = 0; x < c.num_particles_width; ++x) {
      const vector3 rest = c.position + vector3(x * c.cloth_width / (c.num_particles_width - 1),
                                                y * c.cloth_height / (c.num_particles_height - 1), 0.0);
      if (math::length(c.get_particle(x, y)->position - rest) > 1e-12) return false;
    }
  return true;
}

class curtain_fx_test : public test::filter_test {
 protected:
  // Fills both input slots, without which the curtain draws nothing.
  void give_inputs(curtain_fx& fx) {
    give(fx, image(8, 8, {0.5f, 0.5f, 1.0f, 1}), 0);
    give(fx, image(16, 16, {1, 1, 1, 1}), 1);
  }
};

TEST_F(curtain_fx_test, the_default_curtain_is_one_flat_cloth_that_gets_no_step_without_a_blob_source) {
  curtain_fx fx;
  fx.init();
  EXPECT_EQ(fx.get_kind(), 5);
  ASSERT_EQ(fx.get_cloths().size(), 1u);
  cloth& c = *fx.get_cloths()[0];
  // 20 x 20 particles, in agreement with parameter 12 below.
  EXPECT_EQ(c.get_particles().size(), 400u);
  EXPECT_EQ(c.get_frame_mode(), 1);
  EXPECT_EQ(fx.get_parameter(3).value, 1);
  EXPECT_EQ(fx.get_parameter(12).value, 20);
  EXPECT_EQ(fx.get_parameter(16).value, 0.25);
  EXPECT_EQ(fx.get_parameter(21).value, 0.2);
  // No input: nothing drawn; inputs but no live "blob_tracking": drawn, no step.
  fx.set_parameter_value(8, -5, true);
  const std::vector<rgba_f> none = frame(fx, 16, 16, {0.2f, 0.2f, 0.2f, 1});
  // This is the centre pixel, row 8 and column 8 of 16. The clear colour 0.2 * 255 = 51 is still
  // there, so nothing was drawn over it.
  EXPECT_TRUE(test::near_colour(none[8 * 16 + 8], {51, 51, 51, 255}, 1));
  give_inputs(fx);
  // Both settings of parameter 37 must give a lit cloth, and neither frame may ask for a step.
  for (bool per_pixel : {true, false}) {
    SCOPED_TRACE(per_pixel);
    fx.set_parameter_value(37, per_pixel ? 1 : 0, true);
    const std::vector<rgba_f> out = frame(fx, 16, 16, {0.2f, 0.2f, 0.2f, 1});
    // The cloth covers the target, lit: brighter than the cleared grey.
    EXPECT_GT(out[8 * 16 + 8][0], 60.0f);
  }
  EXPECT_FALSE(c.is_step_requested());
  EXPECT_EQ(c.get_step_count(), 0);
  EXPECT_TRUE(at_rest(c));
  fx.release_gl_resources();
}

// The tracking mode is left at its default, which is blob mode. Nothing connects the two effects
// by hand, so the tracker has to stay alive until the curtain's frame is done.
TEST_F(curtain_fx_test, blob_mode_pushes_the_particles_out_of_spheres_round_the_blobs_of_the_tracking_effect) {
  // A processed tracker that saw one square round (0.5, 0.5).
  blob_tracking_fx tracker;
  tracker.init();
  image square(40, 40);
  // Pixels 16 to 23 of 40 span 0.4 to 0.6 in both directions, which puts the centre at 0.5.
  for (int y = 16; y < 24; ++y)
    for (int x = 16; x < 24; ++x) square.at(x, y) = {1, 1, 1, 1};
  give(tracker, square, 0);
  frame(tracker, 40, 40);
  ASSERT_EQ(tracker.get_blobs().size(), 1u);
  const double bx = tracker.get_blobs()[0].center.x();
  const double by = tracker.get_blobs()[0].center.y();

  curtain_fx fx;
  fx.init();
  // The blob size acts as the sphere's radius: a particle 0.05 from the centre must end up at 0.2.
  fx.set_parameter_value(34, 0.2, true);
  give_inputs(fx);
  cloth& c = *fx.get_cloths()[0];
  {
    // Held, so that the worker's step does not move the particles meanwhile.
    std::lock_guard lock(c.get_mutex());
    frame(fx, 16, 16);
    EXPECT_TRUE(c.is_step_requested());
    int pushed = 0;
    for (const cloth::particle& p : c.get_particles()) {
      const double d = math::length(p.position - vector3(bx, by, 0.0));
      // A distance of practically zero is let through, because a particle right at the centre has
      // no direction to be pushed in. The 1e-9 below 0.2 leaves room for rounding on the sphere's
      // surface.
      EXPECT_FALSE(d > 1e-9 && d < 0.2 - 1e-9) << d;
      if (std::abs(d - 0.2) < 1e-9) ++pushed;
    }
    // Without this the loop would also pass if the sphere had missed the grid and moved nothing.
    EXPECT_GT(pushed, 0);
  }
  tracker.release_gl_resources();
  fx.release_gl_resources();
}

// Each call builds a fresh curtain with the same wind and returns the z acceleration of one inner
// particle after a single frame, so the modes can be compared without leftovers from an earlier
// step.
TEST_F(curtain_fx_test, only_blob_mode_uses_wind_z_and_flow_mode_needs_a_picture_buffer) {
  const auto z_acceleration = [&](int mode) {
    curtain_fx fx;
    fx.init();
    fx.set_parameter_value(36, mode, true);
    fx.set_parameter_value(35, 50, true);
    fx.set_parameter_value(33, 499, true);  // beyond the buffer: no flow force
    // Parameter 33 is the frame delay. With the flow force out of the way, what remains in z comes
    // from the wind.
    fx.external_blobs = true;
    give_inputs(fx);
    cloth& c = *fx.get_cloths()[0];
    // Declared after fx, so the lock is let go before the curtain and its cloth are destroyed on
    // return.
    std::lock_guard lock(c.get_mutex());
    frame(fx, 16, 16);
    const double z = c.get_particle(10, 10)->acceleration[2];
    fx.release_gl_resources();
    return z;
  };
  // This call has to come before the buffer is created, since a live one would already give flow
  // mode its force.
  EXPECT_EQ(z_acceleration(0), 0.0);  // no live "picture_buffer_fx"
  const std::unique_ptr<light_fx> buffer = std::make_unique<picture_buffer_fx>();
  give(*buffer, image(8, 8), 0);
  frame(*buffer, 8, 8);
  const double flow = z_acceleration(0);
  const double blob = z_acceleration(1);
  EXPECT_NE(flow, 0.0);
  // Blob mode uses the 50 that was set, flow mode a fixed 0.001. Dividing the two cancels whatever
  // else scales the acceleration, and leaves 50000 with a tolerance of 0.05.
  EXPECT_NEAR(blob / flow, 50.0 / 0.001, 1e-6 * 50000);
  buffer->release_gl_resources();
}

// Cloth i of n is placed at (i + 0.5) / n, which gives 1/6, 3/6 and 5/6 for three. Damping is
// changed before the size, so the test can tell whether newly made cloths take over the current
// setting or start from a default.
TEST_F(curtain_fx_test, the_panel_size_makes_cloths_with_the_current_settings_spread_across) {
  curtain_fx fx;
  fx.init();
  fx.set_ui_id_base(panel_base);
  EXPECT_TRUE(panel_change(fx, 15, 0.3));
  EXPECT_EQ(fx.get_cloths()[0]->damping, 0.3);
  EXPECT_TRUE(panel_change(fx, 40, 3));
  ASSERT_EQ(fx.get_cloths().size(), 3u);
  const double xs[] = {1.0 / 6, 0.5, 5.0 / 6};
  for (std::size_t i = 0; i < 3; ++i) {
    cloth& c = *fx.get_cloths()[i];
    EXPECT_NEAR(c.position[0], xs[i], 1e-12) << i;
    EXPECT_NEAR(c.get_particles()[0].position[0], xs[i], 1e-12) << i;
    EXPECT_EQ(c.damping, 0.3) << i;
    EXPECT_EQ(c.get_frame_mode(), 1) << i;
  }
  EXPECT_TRUE(panel_change(fx, 13, 8));
  // The width stays 20, so 20 * 8 = 160 particles in each cloth.
  for (const auto& c : fx.get_cloths()) EXPECT_EQ(c->get_particles().size(), 160u);
  // Out of range: 1 particle a side would divide by zero, the size by 30.
  EXPECT_TRUE(panel_change(fx, 13, 1));
  EXPECT_EQ(fx.get_cloths()[0]->num_particles_height, 8);
  const oxel::test::log_capture log;
  EXPECT_TRUE(panel_change(fx, 40, 31));
  EXPECT_EQ(fx.get_cloths().size(), 30u);
  // The parameter is corrected along with the cloths, so the panel does not go on showing 31.
  EXPECT_EQ(fx.get_parameter(40).value, 30);
  EXPECT_EQ(log.count(oxel::WARNING, "held to 30"), 1);
  EXPECT_TRUE(panel_change(fx, 40, 1));
  EXPECT_EQ(fx.get_cloths().size(), 1u);
}

TEST_F(curtain_fx_test, the_block_reads_its_lines_and_one_cloth_block_per_cloth) {
  curtain_fx fx;
  std::istringstream in(
      "<curtain_fx>\n<rotation_x> 2 </rotation_x>\n<rotation_y> 3 </rotation_y>\n<rotation_z> -7 </rotation_z>\n"
      "<tracking_mode> 0.8 </tracking_mode>\n<frame_delay> 4.6 </frame_delay>\n<unknown> blob_size 0.25\n"
      "<curtain_list_iter>\n<cloth>\n<damping> 0.5 </damping>\n<cloth_frame_mode> 2 </cloth_frame_mode>\n"
      "</cloth>\n</curtain_list_iter>\n<curtain_list_iter>\n<cloth>\n<damping> 0.9 </damping>\n</cloth>\n"
      "</curtain_list_iter>\n</curtain_fx>\nafter");
  fx.read(in);
  EXPECT_EQ(fx.get_parameter(6).value, 2);
  EXPECT_EQ(fx.get_parameter(7).value, 3);
  EXPECT_EQ(fx.get_parameter(8).value, -7);
  EXPECT_EQ(fx.get_parameter(36).value, 0);
  EXPECT_EQ(fx.get_frame_delay(), 4);
  EXPECT_EQ(fx.get_parameter(33).value, 4);
  EXPECT_EQ(fx.get_parameter(34).value, 0.25);
  ASSERT_EQ(fx.get_cloths().size(), 1u);
  EXPECT_EQ(fx.get_cloths()[0]->damping, 0.5);
  // The parameters are filled from the cloth that was read, so the panel agrees with it.
  EXPECT_EQ(fx.get_parameter(15).value, 0.5);
  EXPECT_EQ(fx.get_parameter(3).value, 2);
  std::string token;
  in >> token;
  // Reading stops right behind the closing tag and leaves the rest of the stream to the next
  // reader.
  EXPECT_EQ(token, "after");

  // Written, read into a fresh curtain and written again: the same text.
  std::ostringstream once;
  fx.write(once);
  // Searching backwards from position 0 can match at the very start alone, so this is a test for a
  // prefix.
  EXPECT_EQ(once.str().rfind("<curtain_fx>\n<curtain_size> 1 </curtain_size>\n<tracking_mode> 0 </tracking_mode>", 0),
            0u);
  curtain_fx again;
  std::istringstream back(once.str());
  again.read(back);
  std::ostringstream twice;
  again.write(twice);
  EXPECT_EQ(twice.str(), once.str());
}

// The row 1e300 does not fit an int, and converting such a double is undefined in C++, so the
// limit has to be applied before the conversion. A size within range must give no warning, one
// outside it exactly one.
TEST_F(curtain_fx_test, a_saved_size_is_held_to_1_to_30_and_spreads_the_cloths) {
  struct row {
    const char* size;
    std::size_t cloths;
    int warnings;
  } rows[] = {{"3", 3, 0}, {"1000", 30, 1}, {"0", 1, 1}, {"-2147483648", 1, 1}, {"1e300", 30, 1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.size);
    curtain_fx fx;
    const oxel::test::log_capture log;
    std::istringstream in(std::string("<curtain_fx> <curtain_size> ") + r.size + " </curtain_size> </curtain_fx>");
    fx.read(in);
    EXPECT_EQ(fx.get_cloths().size(), r.cloths);
    EXPECT_EQ(fx.get_parameter(40).value, static_cast<double>(r.cloths));
    EXPECT_EQ(log.count(oxel::WARNING), r.warnings);
    if (r.cloths > 1) { EXPECT_NEAR(fx.get_cloths()[0]->position[0], 0.5 / static_cast<double>(r.cloths), 1e-12); }
  }
}

// The relaxation passes a value event carries (the panel's slider, or the
// network copy of one) reach the cloths held to the cloth's range.
TEST_F(curtain_fx_test, constraint_iterations_from_a_value_event_are_held_to_1_to_50) {
  curtain_fx fx;
  fx.set_ui_id_base(panel_base);
  ASSERT_TRUE(panel_change(fx, 14, 1e9));
  // Keeps the loop below from passing without having checked a cloth.
  ASSERT_FALSE(fx.get_cloths().empty());
  for (const auto& c : fx.get_cloths()) EXPECT_EQ(c->constraint_iterations, cloth::max_constraint_iterations);
}

// A size from a mapping or a keyframe (apply, not the panel) resizes that
// curtain alone; growing appends 20 x 20 cloths hung by their top row,
// shrinking destroys the last ones, the same size keeps every cloth.
TEST_F(curtain_fx_test, an_applied_size_resizes_that_curtain_alone_and_keeps_the_first_cloths) {
  curtain_fx a;
  curtain_fx b;
  a.set_parameter_value(40, 3, true);
  ASSERT_EQ(a.get_cloths().size(), 3u);
  EXPECT_EQ(a.get_curtain_size(), 3);
  EXPECT_EQ(b.get_cloths().size(), 1u) << "another curtain keeps its size";
  for (const auto& c : a.get_cloths()) {
    EXPECT_EQ(c->num_particles_width, 20);
    EXPECT_EQ(c->num_particles_height, 20);
    EXPECT_EQ(c->get_frame_mode(), 1);
  }
  // Addresses are kept because equal settings would not reveal a cloth that was destroyed and made
  // anew. After the shrink to two, the third pointer no longer refers to a live cloth and is not
  // used again.
  const std::vector<const cloth*> before = {a.get_cloths()[0].get(), a.get_cloths()[1].get(), a.get_cloths()[2].get()};
  a.set_parameter_value(40, 3, true);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a.get_cloths()[i].get(), before[i]) << "the same size changes nothing";
  b.set_parameter_value(40, 2, true);
  EXPECT_EQ(b.get_cloths().size(), 2u);
  a.set_parameter_value(40, 2, true);
  ASSERT_EQ(a.get_cloths().size(), 2u);
  EXPECT_EQ(a.get_cloths()[0].get(), before[0]);
  EXPECT_EQ(a.get_cloths()[1].get(), before[1]);
  // Brings the parameters in line with the curtain's present state before the size is read back.
  a.store_parameters();
  EXPECT_EQ(a.get_parameter(40).value, 2);

  // Two cloths: two sections, each with a whole cloth block.
  std::ostringstream out;
  a.write(out);
  const std::string text = out.str();
  const auto count = [&text](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // This pattern covers the start of a section and the next one its end, so a cloth block cut
  // short would fail one of the two counts.
  EXPECT_EQ(count("<curtain_list_iter>\n<cloth>\n<num_particles_width> 20 </num_particles_width>\n"), 2u) << text;
  EXPECT_EQ(count("<cloth_frame_mode> 1 </cloth_frame_mode>\n</cloth>\n</curtain_list_iter>\n"), 2u) << text;
}

// Settings copied into the cloths rebuild their grids while their workers
// step: the copy holds each cloth's lock. A particle count of 0 is ignored.
TEST_F(curtain_fx_test, settings_reach_the_cloths_under_their_lock_while_they_step) {
  curtain_fx fx;
  fx.init();
  fx.set_ui_id_base(panel_base);
  EXPECT_TRUE(panel_change(fx, 40, 2));
  for (int round = 0; round < 12; ++round) {
    // Steps are requested before each change so that the workers may be busy just when the grids
    // are rebuilt.
    for (const auto& c : fx.get_cloths()) c->request_step();
    // Even rounds set the width and odd rounds the height, to 6, 7 or 8. The last even round is 10
    // and leaves a width of 7, the last odd round is 11 and leaves a height of 8, so each cloth
    // ends with 56 particles.
    EXPECT_TRUE(panel_change(fx, round % 2 == 0 ? 12 : 13, 6 + round % 3));
    EXPECT_TRUE(panel_change(fx, 15, 0.01 * round));
  }
  for (const auto& c : fx.get_cloths()) {
    std::lock_guard lock(c->get_mutex());
    EXPECT_EQ(c->num_particles_width, 6 + 10 % 3);
    EXPECT_EQ(c->num_particles_height, 6 + 11 % 3);
    EXPECT_EQ(c->get_particles().size(), static_cast<std::size_t>(c->num_particles_width * c->num_particles_height));
    // 0.01 * 11 need not be the same double as 0.11, hence the comparison that allows for
    // rounding.
    EXPECT_DOUBLE_EQ(c->damping, 0.11);
  }
  EXPECT_TRUE(panel_change(fx, 12, 0));
  for (const auto& c : fx.get_cloths()) EXPECT_EQ(c->num_particles_width, 7) << "0 particles a row is ignored";
}

}  // namespace
}  // namespace oxel::media::fx
