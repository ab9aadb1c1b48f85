/*
 * Steps the fluid solver on a small grid and compares its fields and display modes with values
 * worked out by hand. A step takes an optional ink image and an optional force image into update;
 * the tests then read the field textures directly, or call display and read the target it draws
 * into. The fixture holds the target, the Cg context and the solver, and their order of creation
 * and release matters. Inner cells and the outer ring are treated apart, since the ring holds no
 * ink.
 */
#include "oxel/media/fx/gpu_fluid_solver.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::rgba_f;

// The display target has the same size as the solver's grid, so one index function, at, serves
// both fields and pictures.
constexpr int grid = 16;

// A fresh texture manager per test: the working targets' textures come from it.
class gpu_fluid_solver_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    gl::test::texture_test::SetUp();
    if (HasFatalFailure()) return;
    // The display target first: the solver's initialisation sets the unit-square view it draws in.
    target_ = std::make_unique<gl::test::shader_target>(grid, grid, true);
    ASSERT_TRUE(target_->complete());
    context_ = platform::cg::create_context();
    solver_ = std::make_unique<gpu_fluid_solver>(grid, grid);
    solver_->initialize(context_);
    ASSERT_TRUE(solver_->is_initialized());
  }
  // SetUp may have stopped half way, so the solver and the context are checked first. The solver
  // is released while its Cg context and the GL context still exist; the Cg context follows, then
  // the target, then the base fixture.
  void TearDown() override {
    if (solver_) solver_->release();
    solver_.reset();
    if (context_ != nullptr) platform::cg::destroy_context(context_);
    target_.reset();
    gl::test::texture_test::TearDown();
  }

  // Reads a field as four floats per texel. The texture must be grid x grid: glGetTexImage writes
  // the whole level and knows nothing of the size of the vector.
  static std::vector<rgba_f> read_field(unsigned name) {
    std::vector<rgba_f> texels(static_cast<std::size_t>(grid * grid));
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texels;
  }
  static rgba_f at(const std::vector<rgba_f>& texels, int x, int y) {
    return texels[static_cast<std::size_t>(y * grid + x)];
  }
  // A float rectangle texture of one colour, wrapped for the solver.
  struct source {
    source(const rgba_f& colour)
        : texels(grid, grid, std::vector<rgba_f>(grid * grid, colour), true),
          texture(GL_RGBA32F, texels.name(), grid, grid, 1) {}
    // Has to stay declared before texture: members are built in the order of their declaration,
    // and the initialiser of texture asks texels for its name.
    gl::test::rect_texture texels;
    gl::texture_rectangle texture;
  };
  // Clears to the current clear colour before drawing, so a test that sets a distinct colour can
  // tell a drawn zero from a target left alone.
  std::vector<rgba_f> shown(int mode) {
    glClear(GL_COLOR_BUFFER_BIT);
    solver_->display(mode, 1.0f);
    return target_->read();
  }

  std::unique_ptr<gl::test::shader_target> target_;
  platform::cg::context_handle context_ = nullptr;
  std::unique_ptr<gpu_fluid_solver> solver_;
};

TEST_F(gpu_fluid_solver_test, without_sources_every_field_stays_zero_and_the_ink_shows_transparent_black) {
  for (int step = 0; step < 2; ++step) solver_->update(nullptr, nullptr);
  // ASSERT ends the test at the first wrong texel instead of reporting up to 256 of them for one
  // field.
  for (unsigned field : {solver_->velocity_texture(), solver_->ink_texture(), solver_->vorticity_texture()})
    for (const rgba_f& t : read_field(field)) ASSERT_EQ(t, (rgba_f{0, 0, 0, 0}));
  // Divergence and pressure have one channel (read back with alpha 1).
  for (unsigned field : {solver_->divergence_texture(), solver_->pressure_texture()})
    for (const rgba_f& t : read_field(field)) ASSERT_EQ(t[0], 0.0f);
  // Three modes that show the ink, the last of them one past DISPLAY_MILK_AND_METAL, so a number
  // beyond that mode falls back to the ink as well.
  for (int mode : std::initializer_list<int>{DISPLAY_DENSITY, 1, DISPLAY_MILK_AND_METAL + 1}) {
    // Over a grey clear, all-zero pixels prove that the display wrote them. Drawing blended by
    // alpha would have left the grey, because the ink's alpha is 0.
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    const std::vector<rgba_f> pixels = shown(mode);
    glClearColor(0, 0, 0, 0);
    for (const rgba_f& p : pixels) ASSERT_EQ(p, (rgba_f{0, 0, 0, 0})) << "mode " << mode;
  }
}

TEST_F(gpu_fluid_solver_test, a_force_image_adds_twice_its_value_less_one_every_step) {
  struct row {
    rgba_f force;
    float x1, y1;  // velocity after one step
  };
  // Grey gives 2 x 0.5 - 1 = 0 on both axes. Red 1 and green 0 give +1 in x and -1 in y, so a
  // black channel pushes backwards and does not mean no force.
  for (const row& r : {row{{0.5f, 0.5f, 0.5f, 0.5f}, 0, 0}, row{{1, 0, 0, 1}, 1, -1}}) {
    // Brings the fluid back to rest, or the second row would start from the velocity of the first.
    solver_->reset();
    source force(r.force);
    for (int step = 1; step <= 2; ++step) {
      solver_->update(nullptr, &force.texture);
      const std::vector<rgba_f> velocity = read_field(solver_->velocity_texture());
      // Cells 1 to 14 only; the outer ring is left out.
      for (int y = 1; y < grid - 1; ++y)
        for (int x = 1; x < grid - 1; ++x) {
          const rgba_f v = at(velocity, x, y);
          // The force adds up without loss: the second row reads 1 in x after one step and 2 after
          // two.
          ASSERT_NEAR(v[0], step * r.x1, 1e-3) << "step " << step << " at " << x << "," << y;
          ASSERT_NEAR(v[1], step * r.y1, 1e-3) << "step " << step << " at " << x << "," << y;
        }
    }
  }
}

TEST_F(gpu_fluid_solver_test, ink_fades_by_its_longevity_and_each_display_mode_shows_its_field) {
  struct row {
    float longevity;
    float after_two_steps;
  };
  source white({1, 1, 1, 1});
  solver_->ink_color[0] = 1.0f;
  solver_->ink_color[1] = 0.5f;
  solver_->ink_color[2] = 0.25f;
  // Each step keeps the old ink times the longevity and adds the source's 1, so two steps give
  // longevity + 1: 0 gives 1, 1 gives 2 and 0.5 gives 1.5.
  for (const row& r : {row{0.0f, 1.0f}, row{1.0f, 2.0f}, row{0.5f, 1.5f}}) {
    solver_->reset();
    solver_->ink_longevity = r.longevity;
    for (int step = 0; step < 2; ++step) solver_->update(&white.texture, nullptr);
    const std::vector<rgba_f> ink = read_field(solver_->ink_texture());
    EXPECT_EQ(at(ink, 0, 5), (rgba_f{0, 0, 0, 0})) << "the ring holds no ink";
    for (int y = 1; y < grid - 1; ++y)
      for (int x = 1; x < grid - 1; ++x) {
        const rgba_f t = at(ink, x, y);
        ASSERT_NEAR(t[0], r.after_two_steps, 1e-2) << r.longevity << " at " << x << "," << y;
        ASSERT_NEAR(t[1], 0.5f * r.after_two_steps, 1e-2) << r.longevity;
        ASSERT_NEAR(t[2], 0.25f * r.after_two_steps, 1e-2) << r.longevity;
        // Alpha carries the amount of ink without the ink colour's factor, so it equals the red
        // channel, whose factor is 1.
        ASSERT_NEAR(t[3], r.after_two_steps, 1e-2) << r.longevity;
      }
  }
  // The last row's ink (1.5 x colour) in the middle of the picture, in every ink mode.
  for (int mode : std::initializer_list<int>{DISPLAY_DENSITY, 1, DISPLAY_MILK_AND_METAL + 1}) {
    // The target stores floats, so 1.5 comes back as it is and is not cut to 1.
    const rgba_f p = at(shown(mode), grid / 2, grid / 2);
    EXPECT_NEAR(p[0], 1.5f, 1e-2) << "mode " << mode;
    EXPECT_NEAR(p[1], 0.75f, 1e-2) << "mode " << mode;
    EXPECT_NEAR(p[2], 0.375f, 1e-2) << "mode " << mode;
  }
  // Still fluid: velocity shows its bias, pressure and vorticity show zero.
  const rgba_f velocity = at(shown(DISPLAY_VELOCITY), grid / 2, grid / 2);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(velocity[c], c < 3 ? 0.5f : 1.0f, 1e-3) << "velocity channel " << c;
  for (int mode : {DISPLAY_PRESSURE, DISPLAY_VORTICITY})
    for (float v : at(shown(mode), grid / 2, grid / 2)) EXPECT_NEAR(v, 0.0f, 1e-3) << "mode " << mode;
  // Milk and metal: flat ink of amount above 0.7 mirrors the white surround
  // in the ink colour; the normal map is rebuilt once after the step.
  EXPECT_TRUE(solver_->is_normal_map_outdated());
  const rgba_f milk = at(shown(DISPLAY_MILK_AND_METAL), grid / 2, grid / 2);
  EXPECT_FALSE(solver_->is_normal_map_outdated());
  EXPECT_NEAR(milk[0], 1.5f, 2e-2);
  EXPECT_NEAR(milk[1], 0.75f, 2e-2);
  EXPECT_NEAR(milk[2], 0.375f, 2e-2);
  // A step without sources also marks the normal map outdated.
  solver_->update(nullptr, nullptr);
  EXPECT_TRUE(solver_->is_normal_map_outdated());
}

TEST_F(gpu_fluid_solver_test, viscous_diffusion_runs_only_with_a_positive_viscosity) {
  solver_->iterations = 3;
  solver_->viscosity = 0.0f;
  solver_->update(nullptr, nullptr);
  EXPECT_EQ(solver_->get_diffusion_passes(), 0);
  solver_->viscosity = 0.1f;
  solver_->update(nullptr, nullptr);
  // One pass per iteration, hence 3, where a viscosity of zero skipped them altogether.
  EXPECT_EQ(solver_->get_diffusion_passes(), 3);
  // Diffusing a still fluid keeps it still.
  for (const rgba_f& t : read_field(solver_->velocity_texture())) ASSERT_EQ(t, (rgba_f{0, 0, 0, 0}));
}

TEST_F(gpu_fluid_solver_test, a_released_solver_draws_and_steps_nothing) {
  // TearDown releases the solver again, so release has to bear a second call.
  solver_->release();
  EXPECT_EQ(solver_->velocity_texture(), 0u);
  // With its textures gone, a step has to return without drawing.
  solver_->update(nullptr, nullptr);
  glClearColor(0.25f, 0, 0, 1);
  const std::vector<rgba_f> pixels = shown(DISPLAY_DENSITY);
  glClearColor(0, 0, 0, 0);
  // The clear colour is still there, so display left the target alone.
  EXPECT_EQ(at(pixels, 3, 3), (rgba_f{0.25f, 0, 0, 1}));
}

}  // namespace
}  // namespace oxel::media::fx

