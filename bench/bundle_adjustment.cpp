// The two bundle adjusters, and the own L-BFGS minimiser against Ceres
// Solver's, in one run with fixed seeds.
// (a) 8 devices, 500 to 4000 points (the argument), 2 % outlier observations:
//     the time each adjuster takes to bring the cost within 1 % of the
//     least-squares adjuster's final cost, as a ratio of the least-squares
//     adjuster's time to get there. Goal: the L-BFGS adjuster at most 3x at
//     every size, and its time per point at 4000 points within 1.2x of its
//     time per point at 500 ("lbfgs_us_per_point"; "lbfgs_iterations" counts
//     its iterations to the target, which the minimiser's arithmetic fixes).
// (b) The L-BFGS adjuster's whole solve of the same scenes: its time per
//     iteration and observation. Goal: at 4000 points within 1.2x of 500.
// (c) The extended Rosenbrock function, n = 1000, from (-1.2, 1, ...): the own
//     minimiser against ceres::GradientProblemSolver with L-BFGS directions,
//     both stopping at a gradient norm of 1e-6. Goal: at most 1.2x Ceres's time.
#include <benchmark/benchmark.h>
#include <ceres/ceres.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "oxel/calibration/bundle_adjustment_ceres.h"
#include "oxel/calibration/bundle_adjustment_lbfgs.h"
#include "oxel/calibration/lbfgs.h"
#include "tests/calibration_core/bundle_adjustment_scene.h"

namespace {

using oxel::calibration::bundle_adjustment;
using oxel::calibration::bundle_adjustment_ceres;
using oxel::calibration::bundle_adjustment_lbfgs;
using oxel::calibration::bundle_adjustment_problem;
using clock_type = std::chrono::steady_clock;

// The scene of `points` points, made once per size.
const oxel::calibration::scene_test::scene& large_scene(int points) {
  static std::map<int, oxel::calibration::scene_test::scene> made;
  auto found = made.find(points);
  if (found == made.end())
    found = made.emplace(points, oxel::calibration::scene_test::make_scene(
                                     {.devices = 8, .points = points, .seed = 20261228, .outlier_fraction = 0.02}))
                .first;
  return found->second;
}

// One measure for both adjusters: the L-BFGS adjuster's objective without its
// observation scale (pseudo-Huber observation terms, the priors and the
// rotation penalty, which is 0 for exact rotations).
double common_cost(const bundle_adjustment_problem& problem, const bundle_adjustment::device_map& devices,
                   const bundle_adjustment::point_map& points) {
  bundle_adjustment_lbfgs evaluator(bundle_adjustment::options{});
  const std::vector<double> x = evaluator.prepare(problem, devices, points);
  std::vector<double> gradient;
  return evaluator.objective(x, gradient) / evaluator.observation_scale();
}

// One adjuster's run to the target cost.
struct run_to_target {
  double seconds = std::numeric_limits<double>::infinity();  // infinity when it never got there
  double final_cost = 0.0;
  int iterations = 0;  // progress calls before the target was reached
};

// Runs one adjuster until the common cost is at most `target`, timing the
// solve without the cost measurements.
template <typename Adjuster>
run_to_target reach(const oxel::calibration::scene_test::scene& s, double target) {
  run_to_target run;
  bool reached = false;
  clock_type::duration measuring{};
  clock_type::time_point start;
  bundle_adjustment::options options;
  Adjuster* running = nullptr;
  options.progress = [&](double) {
    const auto before = clock_type::now();
    if (!reached) ++run.iterations;
    if (!reached && running && common_cost(s.problem, running->devices(), running->points()) <= target) {
      reached = true;
      run.seconds = std::chrono::duration<double>(before - start - measuring).count();
    }
    measuring += clock_type::now() - before;
  };
  options.cancel = [&] { return reached; };
  Adjuster adjuster(options);
  running = &adjuster;
  start = clock_type::now();
  adjuster.solve(s.problem, s.start_devices, s.start_points);
  run.final_cost = common_cost(s.problem, adjuster.devices(), adjuster.points());
  return run;
}

void adjusters_to_the_least_squares_cost(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const auto& s = large_scene(points);
  double reference_cost = 0.0;
  {
    bundle_adjustment_ceres reference(bundle_adjustment::options{});
    const auto start = clock_type::now();
    reference.solve(s.problem, s.start_devices, s.start_points);
    state.counters["ceres_full_s"] = std::chrono::duration<double>(clock_type::now() - start).count();
    reference_cost = common_cost(s.problem, reference.devices(), reference.points());
  }
  const double target = reference_cost * 1.01;
  for (auto _ : state) {
    const run_to_target ceres = reach<bundle_adjustment_ceres>(s, target);
    const run_to_target lbfgs = reach<bundle_adjustment_lbfgs>(s, target);
    state.SetIterationTime(ceres.seconds + lbfgs.seconds);
    state.counters["ceres_s"] = ceres.seconds;
    state.counters["lbfgs_s"] = lbfgs.seconds;
    state.counters["lbfgs_ratio"] = lbfgs.seconds / ceres.seconds;
    state.counters["lbfgs_us_per_point"] = 1e6 * lbfgs.seconds / points;
    state.counters["ceres_us_per_point"] = 1e6 * ceres.seconds / points;
    state.counters["lbfgs_iterations"] = lbfgs.iterations;
    state.counters["target_cost"] = target;
    state.counters["lbfgs_cost"] = lbfgs.final_cost;
  }
}

// One iteration's cost: flat per observation when an iteration is linear in
// the observations.
void lbfgs_adjuster_per_iteration(benchmark::State& state) {
  const auto& s = large_scene(static_cast<int>(state.range(0)));
  std::size_t observations = 0;
  for (const auto& [id, seen] : s.problem.observations) observations += seen.size();
  for (auto _ : state) {
    int iterations = 0;
    bundle_adjustment::options options;
    options.progress = [&](double) { ++iterations; };
    bundle_adjustment_lbfgs adjuster(options);
    const auto start = clock_type::now();
    adjuster.solve(s.problem, s.start_devices, s.start_points);
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    state.SetIterationTime(seconds);
    --iterations;  // the closing progress call
    state.counters["iterations"] = iterations;
    state.counters["ns_per_iteration_observation"] = 1e9 * seconds / iterations / static_cast<double>(observations);
  }
}

constexpr int rosenbrock_size = 1000;
constexpr double gradient_tolerance = 1e-6;

double rosenbrock(const double* x, double* g, int n) {
  double f = 0.0;
  for (int i = 0; i + 1 < n; i += 2) {
    const double t1 = 1.0 - x[i];
    const double t2 = 10.0 * (x[i + 1] - x[i] * x[i]);
    g[i + 1] = 20.0 * t2;
    g[i] = -2.0 * (x[i] * g[i + 1] + t1);
    f += t1 * t1 + t2 * t2;
  }
  return f;
}

std::vector<double> rosenbrock_start() {
  std::vector<double> x(rosenbrock_size);
  for (int i = 0; i < rosenbrock_size; i += 2) {
    x[i] = -1.2;
    x[i + 1] = 1.0;
  }
  return x;
}

class ceres_rosenbrock final : public ceres::FirstOrderFunction {
 public:
  bool Evaluate(const double* x, double* cost, double* gradient) const override {
    std::vector<double> scratch;
    if (!gradient) scratch.resize(rosenbrock_size);
    cost[0] = rosenbrock(x, gradient ? gradient : scratch.data(), rosenbrock_size);
    return true;
  }
  int NumParameters() const override { return rosenbrock_size; }
};

double own_rosenbrock_seconds(double* value) {
  LBFGS::Parameters parameters;
  parameters.relative_gradient_tolerance = 0.0;
  parameters.absolute_gradient_tolerance = gradient_tolerance;
  std::vector<double> x = rosenbrock_start();
  const auto start = clock_type::now();
  const LBFGS::Result result = LBFGS(parameters).minimize(
      x, [](const std::vector<double>& v, std::vector<double>& g) { return rosenbrock(v.data(), g.data(), rosenbrock_size); });
  const auto elapsed = clock_type::now() - start;
  *value = result.value;
  return std::chrono::duration<double>(elapsed).count();
}

double ceres_rosenbrock_seconds(double* value) {
  ceres::GradientProblemSolver::Options options;
  options.line_search_direction_type = ceres::LBFGS;
  options.max_lbfgs_rank = 7;  // the own minimiser's default history
  options.gradient_tolerance = gradient_tolerance;
  options.function_tolerance = 0.0;
  options.parameter_tolerance = 0.0;
  options.max_num_iterations = 10000;
  ceres::GradientProblem problem(new ceres_rosenbrock);
  std::vector<double> x = rosenbrock_start();
  ceres::GradientProblemSolver::Summary summary;
  const auto start = clock_type::now();
  ceres::Solve(options, problem, x.data(), &summary);
  const auto elapsed = clock_type::now() - start;
  *value = summary.final_cost;
  return std::chrono::duration<double>(elapsed).count();
}

void own_lbfgs_against_ceres_on_rosenbrock(benchmark::State& state) {
  for (auto _ : state) {
    double own_total = 0.0, ceres_total = 0.0, own_value = 0.0, ceres_value = 0.0;
    constexpr int repeats = 20;
    for (int r = 0; r < repeats; ++r) {
      own_total += own_rosenbrock_seconds(&own_value);
      ceres_total += ceres_rosenbrock_seconds(&ceres_value);
    }
    state.SetIterationTime(own_total + ceres_total);
    state.counters["own_ms"] = 1000.0 * own_total / repeats;
    state.counters["ceres_ms"] = 1000.0 * ceres_total / repeats;
    state.counters["own_ratio"] = own_total / ceres_total;
    state.counters["own_value"] = own_value;
    state.counters["ceres_value"] = ceres_value;
  }
}

BENCHMARK(adjusters_to_the_least_squares_cost)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(lbfgs_adjuster_per_iteration)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(own_lbfgs_against_ceres_on_rosenbrock)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
