/*
 * Runs particle_gen_fx frame by frame and checks what it makes of its parameters and its input. A
 * test sets parameters, feeds a small picture and processes a frame; the effect then emits into
 * its particle_cloud, gives it forces and hands the elapsed time to the cloud's worker. The
 * results are read from the cloud under its mutex, from the effect's getters or from the drawn
 * pixels. The analysis of the input lags one frame, so tests that need its points draw two. Time
 * moves only when a test advances the clock or passes an interval to update. Each effect is
 * released before it is destroyed.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/media/fx/particle_gen_fx.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/picture/picture.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// SetUp seeds std::rand with this before each test; messages of checks that depend on the draws
// print it.
constexpr unsigned gen_seed = 106;

// These ids have to match the ones the effect declares; the first test checks the complete list in
// its order.
constexpr int particle_number_id = 25;
constexpr int life_duration_id = 21;
constexpr int life_variance_id = 22;
constexpr int time_step_id = 24;
constexpr int birth_probability_id = 39;
constexpr int timeline_step_time_id = 40;
constexpr int source_generation_id = 31;
constexpr int particles_mode_id = 44;
constexpr int chaos_force_id = 17;
constexpr int sprite_mode_id = 30;

class particle_generator : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // Seeded for each test and not once for all, so a test's draws do not depend on which tests
    // ran before it.
    std::srand(gen_seed);
  }
  // One frame of the effect on `input` into a 96 x 96 target (the analysis
  // reads the lower left 80 x 80 pixels).
  static std::vector<rgba_f> frame(particle_gen_fx& fx, const rect_texture& input) {
    // The target is new in each call. What a frame still shows of the last one, as with the trail
    // weight, is therefore kept by the effect.
    shader_target target(96, 96, false);
    feed(fx, input, 8, 8);
    fx.process(96, 96);
    return target.read();
  }
};

TEST_F(particle_generator, the_defaults_emit_the_whole_number_with_lives_around_one) {
  particle_gen_fx fx;
  EXPECT_EQ(fx.get_input_count(), 2);
  EXPECT_EQ(fx.get_class_name(), "particle_gen_fx");
  // The parameters in declaration order (the panel's and the saved block's).
  EXPECT_EQ(fx.get_parameter_ids(), (std::vector<int>{25, 3,  4,  5,  6,  7,  8,  9,  11, 31, 32, 34, 30,
                                                      44, 35, 36, 33, 40, 12, 13, 14, 15, 16, 17, 18, 19,
                                                      20, 21, 22, 23, 24, 28, 29, 37, 38, 39, 42, 43, 41, 45}));
  const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
  // The picture is not needed here; the frame is drawn for what it does to the cloud.
  frame(fx, input);
  {
    particle_cloud& cloud = fx.get_cloud();
    // The worker is running from the first frame on, so the pool may be read only under the lock.
    std::lock_guard lock(cloud.get_mutex());
    ASSERT_EQ(cloud.get_particles().size(), 4000u) << "seed " << gen_seed;
    for (const particle_cloud::particle& p : cloud.get_particles()) {
      ASSERT_GE(p.life, 0.5f);
      ASSERT_LE(p.life, 1.5f);
      ASSERT_FLOAT_EQ(p.mass, 1.0f);
    }
  }
  // Started by a frame and not by the constructor: an effect that never draws needs no thread.
  EXPECT_TRUE(fx.get_cloud().is_running()) << "the first frame starts the worker";
  // A step counts the particles alive (the test's clock hands the worker none).
  fx.get_cloud().step(0.001);
  fx.release_gl_resources();
  EXPECT_FALSE(fx.get_cloud().is_running());
  // Released with particles alive: the next step of the cloud empties it.
  EXPECT_EQ(fx.get_cloud().get_max_particles(), 0);
  fx.get_cloud().step(0.01);
  {
    std::lock_guard lock(fx.get_cloud().get_mutex());
    EXPECT_TRUE(fx.get_cloud().get_particles().empty());
  }

  // Without a valid input nothing is emitted and no step is asked for.
  particle_gen_fx idle;
  // No input is fed here, unlike in frame(), so process runs without one.
  shader_target target(32, 32, false);
  idle.process(32, 32);
  std::lock_guard lock(idle.get_cloud().get_mutex());
  EXPECT_TRUE(idle.get_cloud().get_particles().empty());
  idle.release_gl_resources();
}

TEST_F(particle_generator, point_lists_are_cut_by_the_particle_number_after_one_frame_of_lag) {
  // The limit shrinks as the number grows: 100000 / 4000 = 25 and 100000 / 10000 = 10. A number of
  // 0 cannot be divided by and gets 10000.
  EXPECT_EQ(particle_gen_fx::point_list_limit(4000), 25u);
  EXPECT_EQ(particle_gen_fx::point_list_limit(10000), 10u);
  EXPECT_EQ(particle_gen_fx::point_list_limit(0), 10000u);
  particle_gen_fx fx;
  fx.set_parameter_value(source_generation_id, 1, true);
  const rect_texture white(8, 8, test::flat(8, 8, {1, 1, 1, 1}));
  frame(fx, white);
  EXPECT_TRUE(fx.get_emission_points().empty()) << "the first analysis reads the buffer filled one frame earlier";
  {
    std::lock_guard lock(fx.get_cloud().get_mutex());
    EXPECT_TRUE(fx.get_cloud().get_particles().empty()) << "no emission point, no particle";
  }
  frame(fx, white);
  EXPECT_EQ(fx.get_emission_points().size(), 25u);
  EXPECT_EQ(fx.get_attraction_points().size(), 25u);
  EXPECT_EQ(fx.get_repulsion_points().size(), 25u);
  // Scales the positions from 0 to 1 up to the 80 x 80 analysed pixels, so that points on the same
  // pixel count once.
  std::set<std::pair<int, int>> cells;
  for (const particle_cloud::vec3& p : fx.get_emission_points()) {
    EXPECT_TRUE(p[0] >= 0 && p[0] <= 1 && p[1] >= 0 && p[1] <= 1);
    cells.insert({static_cast<int>(p[0] * 80), static_cast<int>(p[1] * 80)});
  }
  EXPECT_GT(cells.size(), 20u) << "the kept points are spread by the shuffle";
  {
    std::lock_guard lock(fx.get_cloud().get_mutex());
    // The number of particles does not depend on the number of points: 25 points serve 4000
    // particles, about 160 each.
    EXPECT_EQ(fx.get_cloud().get_particles().size(), 4000u);
  }
  // An input whose red stays below the threshold gives no emission point.
  particle_gen_fx dark;
  dark.set_parameter_value(source_generation_id, 1, true);
  const rect_texture blue(8, 8, test::flat(8, 8, {0, 0, 1, 1}));
  // Two frames are needed here as well: after a single one the list is empty for any input, which
  // would prove nothing.
  frame(dark, blue);
  frame(dark, blue);
  EXPECT_TRUE(dark.get_emission_points().empty());
  // Blue alone is enough for attraction points, so the red threshold holds for emission only.
  EXPECT_EQ(dark.get_attraction_points().size(), 25u);
  // With a flow force the input steers instead: only blue gives (emission) points.
  particle_gen_fx flow;
  // Id 45 is the flow force. The source parameter is left alone, yet emission points are found,
  // because the flow force changes how the input is read.
  flow.set_parameter_value(45, 1.0, true);
  frame(flow, white);
  frame(flow, white);
  EXPECT_EQ(flow.get_emission_points().size(), 25u);
  EXPECT_TRUE(flow.get_attraction_points().empty());
  EXPECT_TRUE(flow.get_repulsion_points().empty());
  fx.release_gl_resources();
  dark.release_gl_resources();
  flow.release_gl_resources();
}

// Drawn into a part of a larger target, the analysis reads the input back
// from that part's origin.
TEST_F(particle_generator, the_analysis_reads_from_the_capture_origin) {
  // The origin is a global that other effects use too, so the destructor puts it back however the
  // test ends.
  struct origin_reset {
    ~origin_reset() { sg::fx_capture_origin = {}; }
  } reset;
  particle_gen_fx fx;
  fx.set_parameter_value(source_generation_id, 1, true);
  const rect_texture white(8, 8, test::flat(8, 8, {1, 1, 1, 1}));
  shader_target target(200, 200, false);
  for (int k = 0; k < 2; ++k) {  // the second analysis reads the first one's buffer
    // Viewport and origin must name the same corner. The frame covers 100 to 196 of the 200
    // pixels; an analysis from (0, 0) would read pixels that were never drawn. Both are set again
    // for each frame, so neither depends on what process left behind.
    glViewport(100, 100, 96, 96);
    sg::fx_capture_origin = {100, 100};
    feed(fx, white, 8, 8);
    fx.process(96, 96);
  }
  EXPECT_EQ(fx.get_emission_points().size(), 25u);
  EXPECT_EQ(fx.get_attraction_points().size(), 25u);
  fx.release_gl_resources();
}

// The wall modes, the image force and the trails reach the cloud from the
// effect's parameters: bounce on, the wide margin off, an image force over
// an input getting brighter to the right, trail particles.
TEST_F(particle_generator, its_parameters_give_the_cloud_its_walls_image_force_and_trails) {
  particle_gen_fx fx;
  fx.set_parameter_value(particle_number_id, 20, false);
  // Id 37 switches the bounce, 38 the wide margin and 15 is the power of the image force.
  fx.set_parameter_value(37, 1, false);
  fx.set_parameter_value(38, 0, false);
  fx.set_parameter_value(15, 2, false);
  fx.set_parameter_value(sprite_mode_id, particle_gen_fx::trail_sprite_mode, true);
  // Each row runs from 0 to 1 in steps of 1/7 and all rows are alike, so the brightness changes
  // along x only.
  std::vector<rgba_f> ramp;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ramp.push_back({x / 7.0f, x / 7.0f, x / 7.0f, 1});
  const rect_texture input(8, 8, ramp);
  // The first frame fills the buffer, the second analyses it; only then does the cloud have a
  // gradient picture.
  frame(fx, input);
  frame(fx, input);
  particle_cloud& cloud = fx.get_cloud();
  cloud.step(0.001);  // the trail count limit holds from the next step on
  EXPECT_TRUE(cloud.get_bounce());
  EXPECT_FALSE(cloud.get_kill_outside_margin());
  std::lock_guard lock(cloud.get_mutex());
  const particle_cloud::gradient_picture& picture = cloud.get_image_force_picture();
  ASSERT_EQ(picture.width, particle_gen_fx::analysis_size);
  ASSERT_FALSE(picture.empty());
  // The analysed 80 x 80 corner holds the whole 8 x 8 input: brighter to the right, flat upwards.
  const std::array<float, 2>& middle = picture.gradients[40 * 80 + 40];
  // Entry 40 x 80 + 40 is column 40 of row 40, the middle of the picture. The gradient points to
  // the brighter side; the cloud pushes against it, so a positive power drives particles to the
  // dark side.
  EXPECT_GT(middle[0], 0.0f);
  EXPECT_NEAR(middle[1], 0.0f, 1e-6);
  EXPECT_FALSE(cloud.get_trails().empty()) << "each trail particle starts a trail";
  // No more trails than the particle number set above. This holds only because of the step before,
  // which applies the limit.
  EXPECT_LE(cloud.get_trails().size(), 20u);
  fx.release_gl_resources();
}

TEST_F(particle_generator, an_image_force_turned_off_stops_pushing) {
  particle_gen_fx fx;
  fx.set_parameter_value(15, 2, true);
  const rect_texture input(8, 8, test::flat(8, 8, {1, 1, 1, 1}));
  // The picture reaches the cloud with the second frame, so both are needed before there is
  // anything to turn off.
  frame(fx, input);
  frame(fx, input);
  {
    std::lock_guard lock(fx.get_cloud().get_mutex());
    EXPECT_FALSE(fx.get_cloud().get_image_force_picture().empty());
  }
  fx.set_parameter_value(15, 0, true);
  // One frame is enough: taking the force away does not wait for an analysis.
  frame(fx, input);
  {
    std::lock_guard lock(fx.get_cloud().get_mutex());
    EXPECT_TRUE(fx.get_cloud().get_image_force_picture().empty()) << "no analysis runs, the force goes all the same";
  }
  fx.release_gl_resources();
}

TEST_F(particle_generator, saved_numbers_are_held_and_a_negative_birth_probability_is_stored_as_zero) {
  struct row {
    double saved;
    int used;
    int warnings;
  };
  // The range is 0 to 10000. Both ends of a wrong value are covered: 1e9 is cut to 10000, -5 is
  // raised to 0, each with one warning, while 10000 itself passes without.
  for (const row& r : {row{4000, 4000, 0}, row{10000, 10000, 0}, row{1e9, 10000, 1}, row{-5, 0, 1}}) {
    particle_gen_fx fx;
    // std::to_string writes a double with six decimals, so the block says 4000.000000 and a whole
    // number has to be read from that.
    std::istringstream in("<particle_gen_fx>\nparticle_number " + std::to_string(r.saved) +
                          "\nbirth_probability -0.5\n</particle_gen_fx>\n");
    const oxel::test::log_capture log;
    fx.read(in);
    EXPECT_EQ(log.count(WARNING, "particle_number"), r.warnings) << r.saved;
    EXPECT_EQ(fx.get_particle_number(), r.used) << r.saved;
    // The stored parameter is corrected along with the number in use, so the panel and the next
    // save show what really applies.
    EXPECT_DOUBLE_EQ(fx.get_parameter(particle_number_id).value, r.used) << r.saved;
    // Reading keeps the negative probability as it is; the first frame sets it to 0.
    EXPECT_DOUBLE_EQ(fx.get_birth_probability(), -0.5);
    const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
    frame(fx, input);
    EXPECT_DOUBLE_EQ(fx.get_birth_probability(), 0);
    EXPECT_DOUBLE_EQ(fx.get_parameter(birth_probability_id).value, 0);
    {
      // Even with one draw for each of 10000 particles, 10000 / 32768 is about 0.3 expected
      // passes, so 3 leaves room for chance.
      std::lock_guard lock(fx.get_cloud().get_mutex());
      // Only a draw of exactly 0 (1 in 32768) passes a probability of 0.
      EXPECT_LE(fx.get_cloud().get_particles().size(), 3u) << "seed " << gen_seed;
    }
    std::ostringstream out;
    fx.write(out);
    // The line end is part of the search, so a value such as 0.5 would not match.
    EXPECT_NE(out.str().find("birth_probability 0\n"), std::string::npos);
    fx.release_gl_resources();
  }
}

TEST_F(particle_generator, the_layer_interval_is_used_only_with_timeline_step_time) {
  particle_gen_fx fx;
  const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
  fx.set_parameter_value(timeline_step_time_id, 1, true);
  // The clock moves by 40 ms, yet the frame reports 1: with this option the clock is not asked,
  // and 1 ms stands in until update brings an interval.
  clock.advance_ms(40);
  frame(fx, input);
  EXPECT_DOUBLE_EQ(fx.get_elapsed_ms(), 1.0) << "no interval handed over yet";
  fx.update(16.9);
  EXPECT_DOUBLE_EQ(fx.get_elapsed_ms(), 16.0) << "whole milliseconds";
  // A negative interval counts as no time, so particles cannot grow younger.
  fx.update(-3);
  EXPECT_DOUBLE_EQ(fx.get_elapsed_ms(), 0.0);
  fx.update(250);
  frame(fx, input);
  EXPECT_DOUBLE_EQ(fx.get_elapsed_ms(), 100.0) << "capped after a stall";

  particle_gen_fx clocked;
  // Without the option the interval from update is ignored and the elapsed time stays 0.
  clocked.update(16);
  EXPECT_DOUBLE_EQ(clocked.get_elapsed_ms(), 0.0);
  // The 40 ms from above passed before this effect was made and do not count; only these 30 do.
  clock.advance_ms(30);
  frame(clocked, input);
  EXPECT_DOUBLE_EQ(clocked.get_elapsed_ms(), 30.0) << "the system clock since construction";
  fx.release_gl_resources();
  clocked.release_gl_resources();
}

TEST_F(particle_generator, particles_draw_at_mid_life_and_the_triangles_never_use_particle_zero) {
  particle_gen_fx fx;
  fx.set_parameter_value(particle_number_id, 50, false);
  fx.set_parameter_value(life_duration_id, 10, false);
  fx.set_parameter_value(life_variance_id, 0, false);
  fx.set_parameter_value(time_step_id, 1, false);
  // With no chaos force and no variance, all particles age alike and are not pushed about at
  // random.
  fx.set_parameter_value(chaos_force_id, 0, true);
  const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
  // Gives the first frame some time to hand over, so that the worker has a first step to do.
  clock.advance_ms(1);
  frame(fx, input);
  // The first step must be done before more time is handed over, or the age at drawing would
  // depend on the timing of the threads.
  ASSERT_TRUE(fx.get_cloud().wait_for_steps(1, std::chrono::seconds(20)));
  // Born in the first frame; the step this frame hands over takes them to mid-life.
  clock.advance_ms(83);
  frame(fx, input);
  ASSERT_TRUE(fx.get_cloud().wait_for_steps(2, std::chrono::seconds(20)));
  // The clock has not moved since the last frame, so this one draws the particles as the second
  // step left them.
  const std::vector<rgba_f> shown = frame(fx, input);
  int mid = 0;
  // Orange is what the default birth and death colours give halfway; the tolerance of 24 allows
  // for particles not exactly at mid-life.
  for (const rgba_f& p : shown)
    if (test::near_colour(p, {255, 128, 0, 255}, 24)) ++mid;
  EXPECT_GT(mid, 20) << "seed " << gen_seed;

  // With a trail of weight 0.5 still particles converge to their own colour:
  // each frame shows half of the last one plus half of the new particles.
  fx.set_parameter_value(11, 0.5, true);
  std::vector<rgba_f> trail;
  // After 12 frames at weight 0.5 the starting picture counts for 1 / 4096, less than one colour
  // level, so a tolerance of 3 is ample.
  for (int k = 0; k < 12; ++k) trail = frame(fx, input);
  int converged = 0;
  // Only pixels that were orange before are compared; a black background would match itself and
  // say nothing.
  for (std::size_t i = 0; i < trail.size(); ++i)
    if (test::near_colour(shown[i], {255, 128, 0, 255}, 24) && test::near_colour(trail[i], shown[i], 3)) ++converged;
  EXPECT_GT(converged, 20) << "seed " << gen_seed;
  // Turned off again so that the triangles are drawn without a trail.
  fx.set_parameter_value(11, 0, true);

  fx.set_parameter_value(particles_mode_id, particle_gen_fx::mode_triangles, true);
  frame(fx, input);
  const std::vector<std::uint32_t>& vertices = fx.get_triangle_vertices();
  EXPECT_FALSE(vertices.empty());
  std::size_t pool = 0;
  {
    // Takes only the size under the lock, so the loop below does not hold up the worker.
    std::lock_guard lock(fx.get_cloud().get_mutex());
    pool = fx.get_cloud().get_particles().size();
  }
  // The vertices are indices into the pool: with 50 particles, 1 to 49 may occur.
  for (std::uint32_t v : vertices) {
    EXPECT_NE(v, 0u);
    EXPECT_LT(v, pool);
  }
  fx.release_gl_resources();
}

TEST_F(particle_generator, folder_sprites_show_their_picture_in_the_particle_colour) {
  // The picture is written and looked for under a relative path, so this has to stay alive for the
  // whole test.
  const oxel::test::working_folder here;
  std::filesystem::create_directories("content/particles_1");
  std::vector<std::uint8_t> red;
  for (int i = 0; i < 4 * 4; ++i) red.insert(red.end(), {255, 0, 0, 255});
  ASSERT_TRUE(oxel::picture<4>::write_png("content/particles_1/red.png", oxel::picture<4>(4, 4, red)));
  particle_gen_fx fx;
  fx.set_parameter_value(sprite_mode_id, 5, false);
  fx.set_parameter_value(particle_number_id, 20, false);
  fx.set_parameter_value(life_duration_id, 10, false);
  fx.set_parameter_value(life_variance_id, 0, false);
  fx.set_parameter_value(time_step_id, 1, false);
  // The picture is multiplied by the particle colour; white leaves its red unchanged at any age.
  for (int id = 4; id <= 9; ++id) fx.set_parameter_value(id, 1, false);  // white at birth and death
  fx.set_parameter_value(chaos_force_id, 0, true);
  const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
  clock.advance_ms(1);
  frame(fx, input);
  // As in the drawing test, the steps are waited for one by one so that the frame shows a known
  // age.
  ASSERT_TRUE(fx.get_cloud().wait_for_steps(1, std::chrono::seconds(20)));
  EXPECT_EQ(fx.get_cloud().get_sprite_sets().size(), 1u);
  clock.advance_ms(83);
  frame(fx, input);
  ASSERT_TRUE(fx.get_cloud().wait_for_steps(2, std::chrono::seconds(20)));
  int shown = 0;
  for (const rgba_f& p : frame(fx, input))
    if (test::near_colour(p, {255, 0, 0, 255}, 8)) ++shown;
  EXPECT_GT(shown, 40) << "seed " << gen_seed;
  fx.release_gl_resources();
  EXPECT_TRUE(fx.get_cloud().get_sprite_sets().empty()) << "free_memory_on_release frees the sprites";
}

TEST_F(particle_generator, each_preset_has_its_forces_and_birth_places) {
  using pc = particle_cloud;
  // low and high bound the birth position on each axis; forces lists the types in the order in
  // which the cloud must hold them.
  struct row {
    int mode;
    std::vector<std::int32_t> forces;
    particle_cloud::vec3 low;
    particle_cloud::vec3 high;
  };
  // Snow is born at a height of 1.1 to 1.2, above the visible square but not past the 1.2 beyond
  // which the wide margin kills. Where low and high are equal, as for z in the normal mode, the
  // axis is fixed.
  const std::vector<row> rows = {
      {particle_gen_fx::mode_normal, {pc::chaos, pc::drag}, {0, 0, 0}, {1, 1, 0}},
      {particle_gen_fx::mode_snow, {pc::chaos, pc::gust, pc::vortex, pc::lift, pc::drag}, {0, 1.1, 0}, {1, 1.2, 0}},
      {particle_gen_fx::mode_dirt, {pc::chaos, pc::gust, pc::ring, pc::drag}, {0.35, 0, 0.35}, {0.65, 0.1, 0.65}},
      {particle_gen_fx::mode_swirl, {pc::chaos, pc::gust, pc::vortex, pc::vortex, pc::vortex, pc::drag}, {0, 0, 0},
       {1, 1, 1}},
      {particle_gen_fx::mode_triangles, {pc::chaos, pc::gust, pc::vortex, pc::lift, pc::drag}, {0, 0, 0}, {1, 1, 0}},
  };
  const rect_texture input(8, 8, test::flat(8, 8, {0, 0, 0, 1}));
  for (const row& r : rows) {
    // A new effect for each mode, so no forces or particles of the last preset remain.
    particle_gen_fx fx;
    fx.set_parameter_value(particles_mode_id, r.mode, true);
    frame(fx, input);  // the clock stands still: no step moves them
    std::lock_guard lock(fx.get_cloud().get_mutex());
    std::vector<std::int32_t> types;
    for (const pc::force& f : fx.get_cloud().get_forces()) types.push_back(f.type);
    EXPECT_EQ(types, r.forces) << "mode " << r.mode;
    // The normal mode has no gust; in the other four it comes second, right after chaos.
    if (r.mode != particle_gen_fx::mode_normal) {
      // No joystick: the gust blows from (0, 1).
      const pc::force& gust = fx.get_cloud().get_forces()[1];
      EXPECT_EQ(gust.position, (particle_cloud::vec3{0, 1, 0})) << "mode " << r.mode;
    }
    ASSERT_EQ(fx.get_cloud().get_particles().size(), 4000u) << "mode " << r.mode;
    for (const pc::particle& p : fx.get_cloud().get_particles())
      for (std::size_t k = 0; k < 3; ++k)
        ASSERT_TRUE(p.position[k] >= r.low[k] && p.position[k] <= r.high[k])
            << "mode " << r.mode << " axis " << k << " at " << p.position[k] << ", seed " << gen_seed;
    fx.release_gl_resources();
  }

  // Image forces pull towards the analysed points; collisions push apart.
  particle_gen_fx fx;
  fx.set_parameter_value(15, 2.0, false);   // image_force_power
  fx.set_parameter_value(16, 0.3, false);   // image_force_distance
  fx.set_parameter_value(14, 0.5, true);    // collision_force
  const rect_texture white(8, 8, test::flat(8, 8, {1, 1, 1, 1}));
  // The attraction and repulsion points come from the analysis, so the forces have them only after
  // the second frame.
  frame(fx, white);
  frame(fx, white);
  std::lock_guard lock(fx.get_cloud().get_mutex());
  const std::vector<pc::force>& forces = fx.get_cloud().get_forces();
  // Three forces join chaos and drag: 1 and 2 for the image, 4 for the collisions. The checks go
  // by index, so the order is part of what is tested.
  ASSERT_EQ(forces.size(), 5u);
  EXPECT_EQ(forces[1].type, pc::attract);
  EXPECT_FLOAT_EQ(forces[1].strength, 2.0f);
  EXPECT_FLOAT_EQ(forces[1].radius, 0.3f);
  EXPECT_EQ(forces[1].source_points.size(), 25u);
  // An attraction of negative strength pushes away from its points, which is how repulsion and
  // collisions are made.
  EXPECT_FLOAT_EQ(forces[2].strength, -1.2f);
  EXPECT_EQ(forces[2].source_points.size(), 25u);
  EXPECT_EQ(forces[4].type, pc::attract);
  // Each particle also finds its own position in this list. That does no harm, because a point
  // closer than 0.001 has no effect.
  EXPECT_EQ(forces[4].source_points.size(), 4000u) << "every pool entry";
  EXPECT_FLOAT_EQ(forces[4].strength, -2000.0f);
  EXPECT_FLOAT_EQ(forces[4].radius, 29 * 0.014f);
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
