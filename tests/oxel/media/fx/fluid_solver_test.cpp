// The smoke solver: its building blocks on small grids against values worked
// out by hand, whole steps on the worker, and the worker's start and stop.
#include "oxel/media/fx/fluid_solver.h"
#include "oxel/media/fx/fluid_solver_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/eventually.h"

namespace oxel::media::fx {
namespace {

namespace sf = stable_fluids;

// A field of a grid of n interior cells per side, addressed (i, j).
struct field {
  int n;
  std::vector<float> cells;
  explicit field(int n_p, float fill = 0) : n(n_p), cells(static_cast<std::size_t>((n_p + 2) * (n_p + 2)), fill) {}
  float& operator()(int i, int j) { return cells[static_cast<std::size_t>(i + (n + 2) * j)]; }
  float* data() { return cells.data(); }
};

TEST(stable_fluids, add_source_and_set_boundary_cover_the_border_as_the_kind_asks) {
  field x(2, 1.0f);
  field s(2, 2.0f);
  sf::add_source(2, x.data(), s.data(), 0.25f);
  for (float c : x.cells) ASSERT_FLOAT_EQ(c, 1.5f) << "every cell, the border included";

  // Interior of a 2 x 2 grid: (1,1)=1 (2,1)=2 (1,2)=3 (2,2)=4.
  struct row {
    int b;
    float left_of_1_1, right_of_2_1, below_1_1, above_1_2, corner_0_0;
  };
  const row rows[] = {
      {0, 1, 2, 1, 3, 1},     // copied everywhere; corner mean of (1,0)=1 and (0,1)=1
      {1, -1, -2, 1, 3, 0},   // negated across left and right; corner mean of 1 and -1
      {2, 1, 2, -1, -3, 0},   // negated across bottom and top
  };
  for (const row& r : rows) {
    field f(2);
    f(1, 1) = 1;
    f(2, 1) = 2;
    f(1, 2) = 3;
    f(2, 2) = 4;
    sf::set_boundary(2, r.b, f.data());
    EXPECT_FLOAT_EQ(f(0, 1), r.left_of_1_1) << "b " << r.b;
    EXPECT_FLOAT_EQ(f(3, 1), r.right_of_2_1) << "b " << r.b;
    EXPECT_FLOAT_EQ(f(1, 0), r.below_1_1) << "b " << r.b;
    EXPECT_FLOAT_EQ(f(1, 3), r.above_1_2) << "b " << r.b;
    EXPECT_FLOAT_EQ(f(0, 0), r.corner_0_0) << "b " << r.b;
    EXPECT_FLOAT_EQ(f(3, 3), 0.5f * (f(2, 3) + f(3, 2))) << "b " << r.b;
  }
}

TEST(stable_fluids, the_implicit_solve_runs_twenty_sweeps_against_a_mirrored_border) {
  // One interior cell with copied borders: x_k = (1 + 4 x_{k-1}) / 5, so after
  // 20 sweeps x = 1 - 0.8^20.
  field x(1);
  field x0(1, 1.0f);
  sf::linear_solve(1, 0, x.data(), x0.data(), 1, 5);
  EXPECT_NEAR(x(1, 1), 1.0f - std::pow(0.8f, 20.0f), 1e-6f);
  EXPECT_FLOAT_EQ(x(0, 1), x(1, 1));

  // Diffusion of a spot keeps the mass the walls hold and spreads it evenly.
  field d(4);
  field d0(4);
  d0(2, 2) = 1;
  sf::diffuse(4, 0, d.data(), d0.data(), 0.01f, 0.25f);  // a = 0.04
  float mass = 0;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) mass += d(i, j);
  EXPECT_NEAR(mass, 1.0f, 1e-4f);
  EXPECT_LT(d(2, 2), 1.0f);
  for (float neighbour : {d(1, 2), d(3, 2), d(2, 1), d(2, 3)}) EXPECT_GT(neighbour, 0.02f);

  // No coefficient: the field is copied as it is.
  field copy(4);
  sf::diffuse(4, 0, copy.data(), d0.data(), 0, 0.25f);
  EXPECT_EQ(copy(2, 2), 1.0f);
  EXPECT_EQ(copy(3, 2), 0.0f);
}

TEST(stable_fluids, advection_traces_back_bilinearly_and_keeps_the_trace_on_the_grid) {
  // n 4 and dt 0.25: dt0 = 1, so u = 0.5 traces back half a cell.
  field d0(4);
  d0(2, 2) = 1;
  field u(4, 0.5f);
  field v(4, 0.0f);
  field d(4);
  sf::advect(4, 0, d.data(), d0.data(), u.data(), v.data(), 0.25f);
  EXPECT_FLOAT_EQ(d(2, 2), 0.5f);
  EXPECT_FLOAT_EQ(d(3, 2), 0.5f);
  EXPECT_FLOAT_EQ(d(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(d(2, 3), 0.0f);

  // A trace beyond the grid stops at 0.5 (here from cell (4, 4) far left and
  // down), and a velocity that is not a number reads there too.
  field values(4);
  values(0, 0) = 4;
  values(1, 0) = 8;
  values(0, 1) = 12;
  values(1, 1) = 16;
  field far(4);
  far(4, 4) = 1000;
  far(1, 1) = std::numeric_limits<float>::quiet_NaN();
  field vertical(4);
  vertical(4, 4) = 1000;
  vertical(1, 1) = std::numeric_limits<float>::quiet_NaN();
  field out(4);
  sf::advect(4, 0, out.data(), values.data(), far.data(), vertical.data(), 0.25f);
  EXPECT_FLOAT_EQ(out(4, 4), 10.0f) << "the mean of the four cells around (0.5, 0.5)";
  EXPECT_FLOAT_EQ(out(1, 1), 10.0f);
}

TEST(stable_fluids, projection_keeps_a_swirl_and_halves_a_flow_into_the_walls) {
  // A swirl from a stream function inside the grid has no divergence: it stays.
  const int n = 6;
  field psi(n);
  psi(3, 3) = psi(4, 3) = psi(3, 4) = psi(4, 4) = 1;
  field u(n);
  field v(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      u(i, j) = 0.5f * (psi(i, j + 1) - psi(i, j - 1));
      v(i, j) = -0.5f * (psi(i + 1, j) - psi(i - 1, j));
    }
  ASSERT_EQ(u(3, 2), 0.5f);
  const field swirl_u = u;
  const field swirl_v = v;
  field p(n);
  field div(n);
  sf::project(n, u.data(), v.data(), p.data(), div.data());
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      ASSERT_EQ(u(i, j), swirl_u.cells[static_cast<std::size_t>(i + (n + 2) * j)]) << i << ", " << j;
      ASSERT_EQ(v(i, j), swirl_v.cells[static_cast<std::size_t>(i + (n + 2) * j)]) << i << ", " << j;
    }

  // A uniform flow of 1 to the right on a 2 x 2 grid, the walls negating it:
  // div = -0.5 and 0.5 in the two columns, the pressures differ by 0.5, and
  // the gradient takes 0.5 from every cell.
  field flow(2, 1.0f);
  field still(2);
  field p2(2);
  field div2(2);
  sf::set_boundary(2, 1, flow.data());
  sf::project(2, flow.data(), still.data(), p2.data(), div2.data());
  EXPECT_FLOAT_EQ(div2(1, 1), -0.5f);
  EXPECT_FLOAT_EQ(div2(2, 2), 0.5f);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_NEAR(flow(i, j), 0.5f, 1e-4f) << i << ", " << j;
      EXPECT_NEAR(still(i, j), 0.0f, 1e-4f) << i << ", " << j;
    }
  EXPECT_NEAR(flow(0, 1), -0.5f, 1e-4f);
}

TEST(stable_fluids, confinement_pushes_across_the_curl_gradient_inside_the_margin) {
  // u = j squared: the vorticity 0.5 (u(j + 1) - u(j - 1)) = 2j grows upwards,
  // its gradient (0, 2), so the force is (-2j, 0) scaled by 2 / (2 + 1e-6).
  const int n = 4;
  field u(n);
  field v(n);
  for (int i = 0; i <= n + 1; ++i)
    for (int j = 0; j <= n + 1; ++j) u(i, j) = static_cast<float>(j * j);
  field curl(n);
  field us(n, 7.0f);
  field vs(n, 7.0f);
  sf::vorticity_confinement(n, u.data(), v.data(), curl.data(), us.data(), vs.data());
  EXPECT_FLOAT_EQ(curl(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(curl(4, 4), 8.0f);
  for (int i = 2; i <= 3; ++i)
    for (int j = 2; j <= 3; ++j) {
      EXPECT_NEAR(us(i, j), -2.0f * static_cast<float>(j), 1e-5f) << i << ", " << j;
      EXPECT_FLOAT_EQ(vs(i, j), 0.0f) << i << ", " << j;
    }
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(us(1, k), 7.0f) << "the margin keeps its value";
    EXPECT_EQ(us(k, 4), 7.0f);
    EXPECT_EQ(vs(4, k), 7.0f);
  }
}

TEST(stable_fluids, buoyancy_lifts_what_is_denser_than_the_mean) {
  field d(2);
  d(1, 1) = 1;  // mean of the interior 0.25
  field vs(2, 9.0f);
  sf::buoyancy(2, d.data(), fluid_solver::default_density_weight, fluid_solver::default_deviation_weight, vs.data());
  EXPECT_FLOAT_EQ(vs(1, 1), 1 * -0.000625f - 0.75f * -0.025f);  // 0.018125
  EXPECT_FLOAT_EQ(vs(2, 2), 0 - (0 - 0.25f) * -0.025f);         // -0.00625
  EXPECT_EQ(vs(0, 1), 9.0f) << "the border is left";
}

// A solver on a small grid whose worker has taken its first step.
class fluid_solver_test : public ::testing::Test {
 protected:
  static constexpr int n = 8;
  static constexpr int side = n + 2;

  void SetUp() override {
    solver = std::make_unique<fluid_solver>(n);
    ASSERT_TRUE(wait_for(1)) << "the first step, requested from the start";
  }
  bool wait_for(long long steps) {
    return oxel::test::eventually([&] { return solver->get_step_count() >= steps; });
  }
  // Submits `source` and waits for the step it asks for.
  bool step_with(const oxel::picture<1>& source, float speed) {
    const long long before = solver->get_step_count();
    solver->set_forces(weights[0], weights[1], 0, speed);
    solver->submit_picture(source);
    return wait_for(before + 1);
  }
  static oxel::picture<1> grey(int width, int height, std::uint8_t level) {
    return oxel::picture<1>(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), level));
  }
  // The left half white, one byte per grid cell.
  static oxel::picture<1> left_half_white() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side * side), 0);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side / 2; ++x) bytes[static_cast<std::size_t>(y * side + x)] = 255;
    return oxel::picture<1>(side, side, std::move(bytes));
  }
  float at(const std::vector<float>& cells, int i, int j) const {
    return cells[static_cast<std::size_t>(solver->index(i, j))];
  }

  float weights[2] = {fluid_solver::default_density_weight, fluid_solver::default_deviation_weight};
  std::unique_ptr<fluid_solver> solver;
};

TEST_F(fluid_solver_test, white_adds_dt_times_five_a_step_up_to_one_and_black_lets_it_fade) {
  EXPECT_EQ(solver->get_output(), std::vector<float>(static_cast<std::size_t>(side * side), 0.0f))
      << "the first step ran on zeros";
  // Uniform smoke stays uniform whatever the flow: 0.5 added, 0.01 lost.
  const float white_steps[] = {0.49f, 0.98f, 1.0f, 1.0f};
  for (float expected : white_steps) {
    ASSERT_TRUE(step_with(grey(side, side, 255), 0.1f));
    for (float d : solver->get_output()) ASSERT_NEAR(d, expected, 1e-5f);
  }
  const float black_steps[] = {0.99f, 0.98f, 0.97f};
  for (float expected : black_steps) {
    ASSERT_TRUE(step_with(grey(side, side, 0), 0.2f));
    for (float d : solver->get_output()) ASSERT_NEAR(d, expected, 1e-5f);
  }
}

TEST_F(fluid_solver_test, still_air_fed_black_stays_still_unless_a_force_is_not_finite) {
  struct row {
    const char* what;
    float speed;
    float viscosity;
    float density;  // every cell
    bool velocity_not_a_number;
  };
  const float not_a_number = std::numeric_limits<float>::quiet_NaN();
  const row rows[] = {
      {"the default forces", 0.1f, 0.0f, 0.0f, false},
      {"a viscous fluid", 0.1f, 5.0f, 0.0f, false},
      // The step's terms are no longer zero: what the full step makes.
      {"a speed that is not a number (the density is held to 1)", not_a_number, 0.0f, 1.0f, true},
      {"a viscosity whose implicit solve overflows", 0.1f, 3e38f, 0.0f, true},
  };
  for (const row& r : rows) {
    solver = std::make_unique<fluid_solver>(n);
    ASSERT_TRUE(wait_for(1)) << r.what;
    const long long before = solver->get_step_count();
    solver->set_forces(weights[0], weights[1], r.viscosity, r.speed);
    solver->submit_picture(grey(side, side, 0));
    ASSERT_TRUE(wait_for(before + 1)) << r.what;
    const std::vector<float> out = solver->get_output();
    EXPECT_EQ(std::count(out.begin(), out.end(), r.density), static_cast<long>(out.size())) << r.what;
    std::vector<float> u;
    std::vector<float> v;
    solver->get_velocity(u, v);
    for (const std::vector<float>* field : {&u, &v}) {
      const long nan_cells = std::count_if(field->begin(), field->end(), [](float c) { return std::isnan(c); });
      const long zero_cells = std::count(field->begin(), field->end(), 0.0f);
      EXPECT_EQ(r.velocity_not_a_number ? nan_cells : zero_cells, static_cast<long>(field->size())) << r.what;
    }
  }
}

TEST_F(fluid_solver_test, a_small_picture_is_sampled_over_the_whole_grid_and_an_empty_one_is_ignored) {
  // 3 x 2 bytes on a 10-cell grid: columns 1-8 read x = int(0.3 c + 0.5) =
  // 0 0 1 1 2 2 2 2 ... (held to 2), rows 1-8 y = int(0.2 r + 0.5) = 0 0 1 1 1 ... (held to 1).
  const std::vector<std::uint8_t> bytes = {51, 102, 153, 204, 255, 0};
  ASSERT_TRUE(step_with(oxel::picture<1>(3, 2, bytes), 0.1f));
  const std::vector<float> out = solver->get_output();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const int x = std::min(2, static_cast<int>(0.3f * static_cast<float>(i) + 0.5f));
      const int y = std::min(1, static_cast<int>(0.2f * static_cast<float>(j) + 0.5f));
      const float added = 0.1f * static_cast<float>(bytes[static_cast<std::size_t>(y * 3 + x)]) / 51.0f;
      const float expected = added > 0 ? added - 0.01f : 0.0f;
      ASSERT_NEAR(at(out, i, j), expected, 1e-5f) << i << ", " << j;
    }

  const long long steps = solver->get_step_count();
  solver->submit_picture(oxel::picture<1>());
  EXPECT_FALSE(solver->is_step_requested());
  EXPECT_EQ(solver->get_step_count(), steps);
}

TEST_F(fluid_solver_test, speed_zero_freezes_the_smoke_but_it_still_fades) {
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(step_with(left_half_white(), 0.2f));
  std::vector<float> u;
  std::vector<float> v;
  solver->get_velocity(u, v);
  EXPECT_GT(std::abs(at(v, 2, n / 2)), 0.0f) << "the smoke moves before it is frozen";
  std::vector<float> before = solver->get_output();
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(step_with(left_half_white(), 0.0f));
    const std::vector<float> after = solver->get_output();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const float was = at(before, i, j);
        ASSERT_NEAR(at(after, i, j), was > 0 ? was - 0.01f : was, 1e-6f) << i << ", " << j;
      }
    before = after;
  }
}

TEST_F(fluid_solver_test, denser_smoke_rises_with_the_default_weights_and_stays_put_without_them) {
  struct row {
    float density_weight, deviation_weight;
    bool moves;
  };
  const row rows[] = {{fluid_solver::default_density_weight, fluid_solver::default_deviation_weight, true}, {0, 0, false}};
  for (const row& r : rows) {
    SetUp();
    if (HasFatalFailure()) return;
    weights[0] = r.density_weight;
    weights[1] = r.deviation_weight;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(step_with(left_half_white(), 0.2f));
    std::vector<float> u;
    std::vector<float> v;
    solver->get_velocity(u, v);
    float dense_v = 0;
    float light_v = 0;
    float largest = 0;
    for (int j = 3; j <= n - 2; ++j) {
      dense_v += at(v, 2, j);
      light_v += at(v, n - 1, j);
    }
    for (int k = 0; k < solver->cell_count(); ++k)
      largest = std::max({largest, std::abs(u[static_cast<std::size_t>(k)]), std::abs(v[static_cast<std::size_t>(k)])});
    if (r.moves) {
      EXPECT_GT(dense_v, 0.0f) << "the white half rises";
      EXPECT_LT(light_v, 0.0f) << "the black half sinks";
    } else {
      EXPECT_EQ(largest, 0.0f) << "no force: the vorticity of a still fluid is none";
    }
  }
}

// The smoke's step written out from its description on plain fields: the
// velocity step (sources, confinement, buoyancy, diffusion with copied
// walls, projection, advection, projection) then the density step.
struct reference_smoke {
  int n;
  field d, d0, u, u0, v, v0, curl;
  explicit reference_smoke(int n_p) : n(n_p), d(n_p), d0(n_p), u(n_p), u0(n_p), v(n_p), v0(n_p), curl(n_p) {}

  void step(const std::vector<float>& source, float dt, float viscosity, float weight_1, float weight_2) {
    d0.cells = source;
    sf::add_source(n, u.data(), u0.data(), dt);
    sf::add_source(n, v.data(), v0.data(), dt);
    sf::vorticity_confinement(n, u.data(), v.data(), curl.data(), u0.data(), v0.data());
    sf::add_source(n, u.data(), u0.data(), dt);
    sf::add_source(n, v.data(), v0.data(), dt);
    sf::buoyancy(n, d.data(), weight_1, weight_2, v0.data());
    sf::add_source(n, v.data(), v0.data(), dt);
    std::swap(u.cells, u0.cells);
    const float a = dt * viscosity * static_cast<float>(n * n);
    sf::linear_solve(n, 0, u.data(), u0.data(), a, 1 + 4 * a);
    std::swap(v.cells, v0.cells);
    sf::linear_solve(n, 0, v.data(), v0.data(), a, 1 + 4 * a);
    sf::project(n, u.data(), v.data(), u0.data(), v0.data());
    std::swap(u.cells, u0.cells);
    std::swap(v.cells, v0.cells);
    sf::advect(n, 1, u.data(), u0.data(), u0.data(), v0.data(), dt);
    sf::advect(n, 2, v.data(), v0.data(), u0.data(), v0.data(), dt);
    sf::project(n, u.data(), v.data(), u0.data(), v0.data());
    std::fill(u0.cells.begin(), u0.cells.end(), 0.0f);
    std::fill(v0.cells.begin(), v0.cells.end(), 0.0f);
    sf::add_source(n, d.data(), d0.data(), dt);
    std::swap(d.cells, d0.cells);
    sf::linear_solve(n, 0, d.data(), d0.data(), 0, 1);
    std::swap(d.cells, d0.cells);
    sf::advect(n, 0, d.data(), d0.data(), u.data(), v.data(), dt);
    std::fill(d0.cells.begin(), d0.cells.end(), 0.0f);
    for (float& x : d.cells) {
      if (x > 0) x -= 0.01f;
      if (x > 1) x = 1;
    }
  }
};

// Seeded smoke over three steps, with and without viscosity (which the
// solver takes from set_forces; a negative one is none), against the
// reference: the worker's density and velocity match to rounding.
TEST_F(fluid_solver_test, steps_on_a_seeded_picture_match_the_reference_and_viscosity_slows_the_flow) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> level(0, 255);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(side * side));
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(level(random));
  const oxel::picture<1> picture(side, side, bytes);
  std::vector<float> source(bytes.size());
  for (std::size_t k = 0; k < bytes.size(); ++k) source[k] = static_cast<float>(bytes[k]) * fluid_solver::input_scale;

  struct row {
    float viscosity, used;
  };
  std::vector<float> speeds;
  for (const row& r : {row{0.0f, 0.0f}, row{0.002f, 0.002f}, row{-0.5f, 0.0f}}) {
    SCOPED_TRACE(r.viscosity);
    SetUp();
    if (HasFatalFailure()) return;
    reference_smoke reference(n);
    for (int k = 0; k < 3; ++k) {
      const long long before = solver->get_step_count();
      solver->set_forces(-0.05f, 0.1f, r.viscosity, 0.3f);
      solver->submit_picture(picture);
      ASSERT_TRUE(wait_for(before + 1));
      reference.step(source, 0.3f, r.used, -0.05f, 0.1f);
    }
    const std::vector<float> density = solver->get_output();
    std::vector<float> u, v;
    solver->get_velocity(u, v);
    float speed = 0;
    for (std::size_t k = 0; k < density.size(); ++k) {
      ASSERT_NEAR(density[k], reference.d.cells[k], 1e-5f) << k;
      ASSERT_NEAR(u[k], reference.u.cells[k], 1e-5f) << k;
      ASSERT_NEAR(v[k], reference.v.cells[k], 1e-5f) << k;
      speed += std::abs(u[k]) + std::abs(v[k]);
    }
    speeds.push_back(speed);
  }
  EXPECT_LT(speeds[1], speeds[0]) << "viscosity damps the flow";
  EXPECT_EQ(speeds[2], speeds[0]);
}

TEST(fluid_solver_worker, starts_steps_and_stops_again_and_again) {
  const oxel::picture<1> white(4, 4, std::vector<std::uint8_t>(16, 255));
  fluid_solver solver(4);
  ASSERT_TRUE(oxel::test::eventually([&] { return solver.get_step_count() >= 1; }));
  for (int round = 0; round < 3; ++round) {
    solver.stop();
    EXPECT_FALSE(solver.is_running());
    solver.stop();  // a second stop returns at once
    solver.wait_until_finished();
    EXPECT_TRUE(solver.is_finished());
    const long long steps = solver.get_step_count();
    solver.submit_picture(white);
    EXPECT_TRUE(solver.is_step_requested());
    EXPECT_EQ(solver.get_step_count(), steps) << "no worker, no step";

    solver.start(nullptr);
    EXPECT_TRUE(solver.is_running());
    solver.start(nullptr);  // a running worker is not started twice
    ASSERT_TRUE(oxel::test::eventually([&] { return solver.get_step_count() == steps + 1; })) << "round " << round;
    EXPECT_FALSE(solver.is_step_requested());
  }
  // Made and destroyed with a step pending or running: the destructor waits for it.
  for (int k = 0; k < 3; ++k) {
    fluid_solver brief(16);
    brief.submit_picture(white);
  }
}

}  // namespace
}  // namespace oxel::media::fx
