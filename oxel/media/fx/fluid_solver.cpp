/*
 * Advances a square smoke grid on a worker thread and trades pictures, settings and results with
 * callers under one mutex. A submitted picture lands in input_ and raises step_requested_; run
 * sees the flag on its next poll and calls step, which copies the input in, solves velocity and
 * then density without the lock, and copies the results to the output arrays that the getters and
 * the texture upload read. The functions in stable_fluids keep no state and work on raw arrays,
 * while the member steps swap vectors so that the source arrays also serve as previous fields and
 * scratch space.
 */
#include "oxel/media/fx/fluid_solver.h"
#include "oxel/media/fx/fluid_solver_internal.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace oxel::media::fx {

namespace {

constexpr auto worker_poll_interval = std::chrono::milliseconds(10);
constexpr auto stop_poll_interval = std::chrono::milliseconds(5);

// Cell (i, j) of a grid of n interior cells per side.
inline int ix(int n, int i, int j) { return i + (n + 2) * j; }

// `x` held to [low, high]; a point that is not a number (a velocity blown up
// by an extreme time step) goes to `low`, so the cells read stay on the grid.
inline float trace_held(float x, float low, float high) { return x > low ? (x < high ? x : high) : low; }

}  // namespace

namespace stable_fluids {

void add_source(int n, float* x, const float* s, float dt) {
  const int count = (n + 2) * (n + 2);
  for (int k = 0; k < count; ++k) x[k] += dt * s[k];
}

// The sides come before the corners, whose means read the border cells just written. With b = 1 a
// value of 0.4 beside the left wall puts -0.4 in the border, so the value interpolated halfway
// between the two is 0 and nothing flows through.
void set_boundary(int n, int b, float* x) {
  for (int i = 1; i <= n; ++i) {
    x[ix(n, 0, i)] = b == 1 ? -x[ix(n, 1, i)] : x[ix(n, 1, i)];
    x[ix(n, n + 1, i)] = b == 1 ? -x[ix(n, n, i)] : x[ix(n, n, i)];
    x[ix(n, i, 0)] = b == 2 ? -x[ix(n, i, 1)] : x[ix(n, i, 1)];
    x[ix(n, i, n + 1)] = b == 2 ? -x[ix(n, i, n)] : x[ix(n, i, n)];
  }
  x[ix(n, 0, 0)] = 0.5f * (x[ix(n, 1, 0)] + x[ix(n, 0, 1)]);
  x[ix(n, 0, n + 1)] = 0.5f * (x[ix(n, 1, n + 1)] + x[ix(n, 0, n)]);
  x[ix(n, n + 1, 0)] = 0.5f * (x[ix(n, n, 0)] + x[ix(n, n + 1, 1)]);
  x[ix(n, n + 1, n + 1)] = 0.5f * (x[ix(n, n, n + 1)] + x[ix(n, n + 1, n)]);
}

// x is both the starting guess and the result, and each cell uses the values its left and lower
// neighbours got in the same sweep, so x0 must be a different array. The sweep count is fixed,
// with no test for convergence. With a = 0 and c = 1 the first sweep already copies x0 into the
// interior exactly.
void linear_solve(int n, int b, float* x, const float* x0, float a, float c) {
  for (int sweep = 0; sweep < fluid_solver::solver_sweeps; ++sweep) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        x[ix(n, i, j)] = (x0[ix(n, i, j)] + a * (x[ix(n, i - 1, j)] + x[ix(n, i + 1, j)] + x[ix(n, i, j - 1)] +
                                                 x[ix(n, i, j + 1)])) /
                         c;
    set_boundary(n, b, x);
  }
}

void diffuse(int n, int b, float* x, const float* x0, float k, float dt) {
  // The factor n squared converts k to cell units: k = 0.0001, dt = 0.1 and n = 150 give a = 0.225
  // and the divisor 1.9. A divisor of 1 + 4a leaves a uniform field unchanged.
  const float a = dt * k * static_cast<float>(n) * static_cast<float>(n);
  linear_solve(n, b, x, x0, a, 1 + 4 * a);
}

void advect(int n, int b, float* d, const float* d0, const float* u, const float* v, float dt) {
  // Velocities count grid sides per unit of time, hence the factor n. With dt = 0.1 and n = 150,
  // dt0 is 15, so u = 0.2 makes column 10 read from column 7.
  const float dt0 = dt * static_cast<float>(n);
  const float low = 0.5f;
  const float high = static_cast<float>(n) + 0.5f;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const float x = trace_held(static_cast<float>(i) - dt0 * u[ix(n, i, j)], low, high);
      const float y = trace_held(static_cast<float>(j) - dt0 * v[ix(n, i, j)], low, high);
      // The held range keeps i0 and j0 within 0..n, so the neighbours at + 1 reach at most the
      // border cell n + 1. The values are positive, so the cast rounds down.
      const int i0 = static_cast<int>(x);
      const int j0 = static_cast<int>(y);
      const float s = x - static_cast<float>(i0);
      const float t = y - static_cast<float>(j0);
      // x = 7.25 gives i0 = 7 and s = 0.25: column 7 weighs three quarters, column 8 one quarter.
      // Cells of d0 are read in no fixed order, so d must be another array.
      d[ix(n, i, j)] = (1 - s) * ((1 - t) * d0[ix(n, i0, j0)] + t * d0[ix(n, i0, j0 + 1)]) +
                       s * ((1 - t) * d0[ix(n, i0 + 1, j0)] + t * d0[ix(n, i0 + 1, j0 + 1)]);
    }
  set_boundary(n, b, d);
}

void project(int n, float* u, float* v, float* p, float* div) {
  const float size = static_cast<float>(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // The differences at cells 1 and n read the border, so u and v must arrive with their
      // borders set. The sign and the division by size bring the equation into the form
      // linear_solve takes with a = 1 and c = 4.
      div[ix(n, i, j)] =
          -0.5f * (u[ix(n, i + 1, j)] - u[ix(n, i - 1, j)] + v[ix(n, i, j + 1)] - v[ix(n, i, j - 1)]) / size;
      // The solve starts from zero because p arrives as scratch with leftovers of earlier work.
      p[ix(n, i, j)] = 0;
    }
  set_boundary(n, 0, div);
  set_boundary(n, 0, p);
  linear_solve(n, 0, p, div, 1, 4);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // p comes from a divergence divided by size, so its gradient is multiplied by size to match
      // the velocities again.
      u[ix(n, i, j)] -= 0.5f * size * (p[ix(n, i + 1, j)] - p[ix(n, i - 1, j)]);
      v[ix(n, i, j)] -= 0.5f * size * (p[ix(n, i, j + 1)] - p[ix(n, i, j - 1)]);
    }
  set_boundary(n, 1, u);
  set_boundary(n, 2, v);
}

void vorticity_confinement(int n, const float* u, const float* v, float* curl, float* u_source, float* v_source) {
  // The signed vorticity at (i, j).
  const auto omega = [&](int i, int j) {
    return 0.5f * (u[ix(n, i, j + 1)] - u[ix(n, i, j - 1)]) - 0.5f * (v[ix(n, i + 1, j)] - v[ix(n, i - 1, j)]);
  };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) curl[ix(n, i, j)] = std::abs(omega(i, j));
  // The outermost interior ring is skipped, as its gradient would read curl's border, which is not
  // computed here. Skipped cells keep what the source arrays held, and for n below 3 no force is
  // written at all.
  for (int i = 2; i < n; ++i)
    for (int j = 2; j < n; ++j) {
      const float gx = 0.5f * (curl[ix(n, i + 1, j)] - curl[ix(n, i - 1, j)]);
      const float gy = 0.5f * (curl[ix(n, i, j + 1)] - curl[ix(n, i, j - 1)]);
      // The small term keeps the division finite where the vorticity is level; gx and gy are 0
      // there, so the force is 0 as well.
      const float l = 1.0f / (std::sqrt(gx * gx + gy * gy) + 0.000001f);
      const float w = omega(i, j);
      u_source[ix(n, i, j)] = -(l * gy * w);
      v_source[ix(n, i, j)] = l * gx * w;
    }
}

void buoyancy(int n, const float* density, float density_weight, float deviation_weight, float* v_source) {
  float sum = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) sum += density[ix(n, i, j)];
  const float mean = sum / (static_cast<float>(n) * static_cast<float>(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const float d = density[ix(n, i, j)];
      // With the default weights, a density of 1 against a mean of 0.2 gives -0.000625 + 0.8 *
      // 0.025 = 0.019375, a push towards higher rows.
      v_source[ix(n, i, j)] = d * density_weight - (d - mean) * deviation_weight;
    }
}

}  // namespace stable_fluids

fluid_solver::fluid_solver(int n) : threading::thread("fx::fluid_solver"), n_(std::max(1, n)) {
  // The arrays need their size before the worker starts, because it uses them without checking.
  allocate_fields();
  start(nullptr);
}

fluid_solver::~fluid_solver() {
  stop();
  // The worker has left its loop; wait for its procedure to end too, so that
  // nothing of this object is touched once the arrays go.
  wait_until_finished();
}

void fluid_solver::start(void* argument) {
  {
    std::lock_guard lock(mutex_);
    // running_ is true from construction, so on the first call is_finished() alone decides whether
    // the thread gets started.
    if (running_ && !is_finished()) return;
    running_ = true;
    stop_requested_ = false;
  }
  threading::thread::start(argument);
}

void fluid_solver::stop() {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  lock.unlock();
  // The lock is released during each sleep, since the worker needs it to see the request and to
  // clear running_. The loop ends with the lock held, so the reset after it is still guarded.
  for (;;) {
    std::this_thread::sleep_for(stop_poll_interval);
    lock.lock();
    stop_requested_ = true;
    // A worker that never started or ended by an exception cannot clear the flag.
    if (is_finished()) running_ = false;
    if (!running_) break;
    lock.unlock();
  }
  stop_requested_ = false;
}

// The worker's arrays are replaced without the lock, so this must not run while a step is in
// progress; the constructor calls it before the thread starts.
void fluid_solver::allocate_fields() {
  const std::size_t count = static_cast<std::size_t>(cell_count());
  for (std::vector<float>* field : {&density_, &density_source_, &u_, &u_source_, &v_, &v_source_, &curl_})
    std::vector<float>(count, 0.0f).swap(*field);
  std::lock_guard lock(mutex_);
  std::vector<float>(count, 0.0f).swap(input_);
  std::vector<float>(count, 0.0f).swap(output_);
  std::vector<float>(count, 0.0f).swap(output_u_);
  std::vector<float>(count, 0.0f).swap(output_v_);
}

void fluid_solver::set_forces(float density_weight, float deviation_weight, float viscosity, float speed) {
  std::lock_guard lock(mutex_);
  density_weight_ = density_weight;
  deviation_weight_ = deviation_weight;
  // A negative diffusion is no diffusion: the implicit solve diverges below zero.
  viscosity_ = viscosity > 0 ? viscosity : 0;
  // step copies the speed once at its beginning, but the other values are read later, so a change
  // made during a step can still reach that step.
  speed_ = speed;
}

void fluid_solver::submit_picture(const oxel::picture<1>& source) {
  const int width = source.width();
  const int height = source.height();
  if (source.empty() || width < 1 || height < 1) return;
  const int cells = columns();
  const float step_x = static_cast<float>(width) / static_cast<float>(cells);
  const float step_y = static_cast<float>(height) / static_cast<float>(cells);
  const std::uint8_t* bytes = source.data();
  std::lock_guard lock(mutex_);
  for (int r = 0; r < cells; ++r) {
    // Nearest-pixel sampling over all n + 2 rows, border included. The clamp matters for small
    // pictures: height 2 on 152 rows maps the last row to 2, one past the end, and it is held to
    // 1.
    const int y = std::clamp(static_cast<int>(step_y * static_cast<float>(r) + 0.5f), 0, height - 1);
    for (int c = 0; c < cells; ++c) {
      const int x = std::clamp(static_cast<int>(step_x * static_cast<float>(c) + 0.5f), 0, width - 1);
      input_[static_cast<std::size_t>(index(c, r))] =
          static_cast<float>(bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)]) *
          input_scale;
    }
  }
  step_requested_ = true;
}

void fluid_solver::upload_density(gl::texture& texture) {
  std::lock_guard lock(mutex_);
  texture.create(columns(), columns(), output_.data(), GL_LUMINANCE, GL_RGB8, GL_FLOAT, false);
}

std::vector<float> fluid_solver::get_output() {
  std::lock_guard lock(mutex_);
  return output_;
}

void fluid_solver::get_velocity(std::vector<float>& u, std::vector<float>& v) {
  std::lock_guard lock(mutex_);
  u = output_u_;
  v = output_v_;
}

long long fluid_solver::get_step_count() {
  std::lock_guard lock(mutex_);
  return step_count_;
}

bool fluid_solver::is_step_requested() {
  std::lock_guard lock(mutex_);
  return step_requested_;
}

bool fluid_solver::is_running() {
  std::lock_guard lock(mutex_);
  return running_;
}

void fluid_solver::run(void* /*argument*/) {
  for (;;) {
    std::this_thread::sleep_for(worker_poll_interval);
    bool requested = false;
    {
      std::lock_guard lock(mutex_);
      // Leaving before step_requested_ is looked at keeps a pending request, which the worker
      // takes up after a later start().
      if (stop_requested_) break;
      requested = step_requested_;
    }
    if (!requested) continue;
    step();
    std::lock_guard lock(mutex_);
    // Requests made during the step are absorbed here.
    step_requested_ = false;
    ++step_count_;
  }
  std::lock_guard lock(mutex_);
  running_ = false;
}

fluid_solver::forces fluid_solver::read_forces() const {
  std::lock_guard lock(mutex_);
  return {density_weight_, deviation_weight_, viscosity_};
}

bool fluid_solver::stays_at_rest() const {
  const auto zero = [](const std::vector<float>& field) {
    // A value that is not a number compares unequal to zero, so a field holding one does not count
    // as at rest.
    return std::all_of(field.begin(), field.end(), [](float f) { return f == 0.0f; });
  };
  if (!zero(density_source_) || !zero(density_) || !zero(u_) || !zero(v_) || !zero(u_source_) || !zero(v_source_))
    return false;
  // Every term of a step is then a finite factor times zero, as long as the
  // factors are finite and the implicit solves' divisors are at least 1.
  const float cells = static_cast<float>(n_) * static_cast<float>(n_);
  const auto [density_weight, deviation_weight, viscosity] = read_forces();
  return std::isfinite(dt_) && dt_ >= 0 && std::isfinite(density_weight) && std::isfinite(deviation_weight) &&
         std::isfinite(dt_ * viscosity * cells) && viscosity >= 0 && std::isfinite(dt_ * diffusion_ * cells) &&
         diffusion_ >= 0;
}

void fluid_solver::step() {
  {
    std::lock_guard lock(mutex_);
    density_source_ = input_;
    dt_ = speed_;
  }
  // Still air without smoke or a source stays so: a new effect's first step
  // and the steps of an effect fed black solve nothing.
  if (!stays_at_rest()) {
    // Velocity goes first because density_step carries the smoke along the new, projected
    // velocity.
    velocity_step();
    density_step();
  }
  std::lock_guard lock(mutex_);
  output_ = density_;
  output_u_ = u_;
  output_v_ = v_;
}

void fluid_solver::velocity_step() {
  using namespace stable_fluids;
  const int n = n_;
  add_source(n, u_.data(), u_source_.data(), dt_);
  add_source(n, v_.data(), v_source_.data(), dt_);
  // Both source arrays are zero on entry, so the cells this call skips add nothing below.
  vorticity_confinement(n, u_.data(), v_.data(), curl_.data(), u_source_.data(), v_source_.data());
  add_source(n, u_.data(), u_source_.data(), dt_);
  add_source(n, v_.data(), v_source_.data(), dt_);
  const auto [density_weight, deviation_weight, viscosity] = read_forces();
  buoyancy(n, density_.data(), density_weight, deviation_weight, v_source_.data());
  add_source(n, v_.data(), v_source_.data(), dt_);
  // The diffusion keeps plain copied walls; the projections set the no-through walls.
  std::swap(u_, u_source_);
  // After the swap u_source_ holds the velocity to diffuse and u_ the old force, which serves only
  // as the starting guess.
  diffuse(n, 0, u_.data(), u_source_.data(), viscosity, dt_);
  std::swap(v_, v_source_);
  diffuse(n, 0, v_.data(), v_source_.data(), viscosity, dt_);
  // The diffused velocity is in u_ and v_, so the source arrays are free to hold pressure and
  // divergence.
  project(n, u_.data(), v_.data(), u_source_.data(), v_source_.data());
  std::swap(u_, u_source_);
  std::swap(v_, v_source_);
  // Both calls are carried by the source arrays, so writing the new u_ does not disturb the
  // tracing of v_.
  advect(n, 1, u_.data(), u_source_.data(), u_source_.data(), v_source_.data(), dt_);
  advect(n, 2, v_.data(), v_source_.data(), u_source_.data(), v_source_.data(), dt_);
  project(n, u_.data(), v_.data(), u_source_.data(), v_source_.data());
  // The projection left pressure and divergence here, and the next step begins by adding these
  // arrays to the velocity.
  std::fill(u_source_.begin(), u_source_.end(), 0.0f);
  std::fill(v_source_.begin(), v_source_.end(), 0.0f);
}

void fluid_solver::density_step() {
  using namespace stable_fluids;
  const int n = n_;
  // A white pixel gives a source of 5, which at the initial speed of 0.1 adds 0.5 per step.
  add_source(n, density_.data(), density_source_.data(), dt_);
  std::swap(density_, density_source_);
  diffuse(n, 0, density_.data(), density_source_.data(), diffusion_, dt_);
  std::swap(density_, density_source_);
  advect(n, 0, density_.data(), density_source_.data(), u_.data(), v_.data(), dt_);
  std::fill(density_source_.begin(), density_source_.end(), 0.0f);
  for (float& d : density_) {
    if (d > 0) d -= density_dissipation_;
    // Written as a negation so that a value that is not a number also becomes 1. A density of 3
    // first drops to 2.99 and is then capped at 1.
    if (!(d <= 1.0f)) d = 1.0f;
  }
}

}  // namespace oxel::media::fx
