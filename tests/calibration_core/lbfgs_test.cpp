/*
 * Runs the minimiser on functions whose gradients and minima are known in closed form and checks
 * both the result and the path to it. The evaluate callback sees every trial point and fills in
 * the gradient; the progress callback sees each accepted point and can end the run by returning
 * false. Several tests join the two, keeping the last accepted point and gradient to judge the
 * next step against. The numbered variants switch history, minimum-norm combination and diagonal
 * scaling, so loops over them put the same demands on different ways of choosing a direction.
 */
#include "oxel/calibration/lbfgs.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The extended Rosenbrock function: n / 2 independent valleys, minimum 0 at
// (1, ..., 1).
double rosenbrock(const std::vector<double>& x, std::vector<double>& g) {
  double f = 0.0;
  // Variables are taken in pairs, and an odd last one would get neither a term nor a gradient
  // entry. At the start (-1.2, 1), t1 = 2.2 and t2 = -4.4, so f = 4.84 + 19.36 = 24.2 for a pair.
  for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
    const double t1 = 1.0 - x[i];
    const double t2 = 10.0 * (x[i + 1] - x[i] * x[i]);
    // Set before g[i], which reuses it: the derivative by x[i] is -2 t1 - 40 x[i] t2, or -2 (x[i]
    // g[i + 1] + t1).
    g[i + 1] = 20.0 * t2;
    g[i] = -2.0 * (x[i] * g[i + 1] + t1);
    f += t1 * t1 + t2 * t2;
  }
  return f;
}

// Needs an even n, since each step writes two entries.
std::vector<double> rosenbrock_start(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; i += 2) {
    x[i] = -1.2;
    x[i + 1] = 1.0;
  }
  return x;
}

LBFGS::Parameters variant(int number) { return LBFGS::Parameters(number); }

TEST(lbfgs, variants_set_their_switches) {
  const struct {
    int variant;
    std::uint32_t history;
    // Variants 0 and 1 keep no history, and a number outside the list, such as -1, gives the same
    // switches as 3.
    bool combination, diagonal;
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {2, 7, true, true},
               {3, 7, false, false}, {4, 7, false, true}, {-1, 7, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    const LBFGS::Parameters p(c.variant);
    EXPECT_EQ(p.history_size, c.history);
    EXPECT_EQ(p.minimum_norm_combination, c.combination);
    EXPECT_EQ(p.diagonal_scaling, c.diagonal);
    EXPECT_FALSE(p.parallel);
    EXPECT_EQ(p.max_iterations, 10000u);
  }
}

TEST(lbfgs, rosenbrock_reaches_its_minimum_with_one_progress_call_per_iteration) {
  for (const int number : {2, 3, 4}) {
    SCOPED_TRACE(number);
    std::vector<double> x = {-1.2, 1.0};
    std::uint32_t calls = 0, last_iteration = 0;
    LBFGS minimiser(variant(number));
    const LBFGS::Result result = minimiser.minimize(x, rosenbrock, [&](const LBFGS::IterationInfo& info) {
      // Counted before the comparison, so iterations are numbered from 1.
      ++calls;
      last_iteration = info.iteration;
      EXPECT_EQ(info.iteration, calls);
      // The callback is handed the caller's own vector, which the run goes on changing. A test
      // that needs a point later has to copy it.
      EXPECT_EQ(&info.x, &x);
      EXPECT_DOUBLE_EQ(info.gradient_norm, std::hypot(info.gradient[0], info.gradient[1]));
      return true;
    });
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.status == LBFGS::converged || result.status == LBFGS::gradient_small) << result.status;
    EXPECT_NEAR(x[0], 1.0, 1e-6);
    EXPECT_NEAR(x[1], 1.0, 1e-6);
    EXPECT_EQ(result.iterations, calls);
    EXPECT_EQ(last_iteration, calls);
    EXPECT_LT(result.value, 1e-12);
    EXPECT_GT(calls, 5u);
  }
}

TEST(lbfgs, history_is_clamped_to_the_variable_count_and_kept) {
  LBFGS::Parameters p;
  // More than the five variables of x below, so the clamp has to act.
  p.history_size = 20;
  LBFGS minimiser(p);
  std::vector<double> x = {3, -1, 2, 0.5, 4};
  const auto bowl = [](const std::vector<double>& v, std::vector<double>& g) {
    double f = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      f += (i + 1.0) * v[i] * v[i];
      g[i] = 2.0 * (i + 1.0) * v[i];
    }
    return f;
  };
  const LBFGS::Result result = minimiser.minimize(x, bowl);
  // The clamp is written back into the minimiser's own parameters and not only into the result,
  // which is why the later run on nine variables still uses 5.
  EXPECT_EQ(minimiser.parameters().history_size, 5u);
  EXPECT_EQ(result.parameters.history_size, 5u);
  EXPECT_TRUE(result.success);
  for (const double v : x) EXPECT_NEAR(v, 0.0, 1e-8);
  // A longer vector later does not widen the history again.
  std::vector<double> longer(9, 1.0);
  EXPECT_EQ(minimiser.minimize(longer, bowl).parameters.history_size, 5u);
}

TEST(lbfgs, end_conditions) {
  struct outcome {
    LBFGS::Status status;
    std::uint32_t iterations;
    int evaluations;
    int progress_calls;
  };
  // Takes x by value, so each case moves its own copy, and counts both kinds of callback around
  // the real ones.
  const auto run = [](std::vector<double> x, std::uint32_t max_iterations, bool stop_at_once,
                      LBFGS::Evaluate evaluate) {
    LBFGS::Parameters p;
    p.max_iterations = max_iterations;
    outcome o{};
    o.evaluations = 0;
    o.progress_calls = 0;
    const LBFGS::Result result = LBFGS(p).minimize(
        x,
        [&](const std::vector<double>& v, std::vector<double>& g) {
          ++o.evaluations;
          return evaluate(v, g);
        },
        [&](const LBFGS::IterationInfo&) {
          ++o.progress_calls;
          return !stop_at_once;
        });
    o.status = result.status;
    o.iterations = result.iterations;
    // The other ways a run can end here, cancelled, out of iterations, failed line search or empty
    // input, are no success.
    EXPECT_EQ(result.success, o.status == LBFGS::converged || o.status == LBFGS::gradient_small);
    return o;
  };
  // A constant function: with a zero gradient no direction leads downhill.
  const auto flat = [](const std::vector<double>& v, std::vector<double>& g) {
    for (double& e : g) e = 0.0;
    return static_cast<double>(v.size());
  };

  const outcome cancelled = run(rosenbrock_start(2), 10000, true, rosenbrock);
  EXPECT_EQ(cancelled.status, LBFGS::cancelled);
  EXPECT_EQ(cancelled.iterations, 1u);
  EXPECT_EQ(cancelled.progress_calls, 1);

  // The limit is tested after a step has been accepted and reported, so a limit of 0 still gives
  // one iteration and a limit of 1 gives two.
  const outcome limit0 = run(rosenbrock_start(2), 0, false, rosenbrock);
  EXPECT_EQ(limit0.status, LBFGS::too_many_iterations);
  EXPECT_EQ(limit0.iterations, 1u);
  EXPECT_EQ(limit0.progress_calls, 1);

  const outcome limit1 = run(rosenbrock_start(2), 1, false, rosenbrock);
  EXPECT_EQ(limit1.status, LBFGS::too_many_iterations);
  EXPECT_EQ(limit1.iterations, 2u);

  // The start is evaluated once and no trial point follows, yet the run reports one iteration and
  // makes one progress call.
  const outcome zero_gradient = run({1.0, 2.0, 3.0}, 10000, false, flat);
  EXPECT_EQ(zero_gradient.status, LBFGS::line_search_failed);
  EXPECT_EQ(zero_gradient.evaluations, 1);
  EXPECT_EQ(zero_gradient.progress_calls, 1);
  EXPECT_EQ(zero_gradient.iterations, 1u);

  // With no variables the run ends before either callback is called.
  const outcome nothing = run({}, 10000, false, flat);
  EXPECT_EQ(nothing.status, LBFGS::empty);
  EXPECT_EQ(nothing.evaluations, 0);
  EXPECT_EQ(nothing.progress_calls, 0);
  EXPECT_EQ(nothing.iterations, 0u);
}

TEST(lbfgs, cancel_keeps_the_first_accepted_point_and_its_value) {
  std::vector<double> x = rosenbrock_start(2);
  std::vector<double> seen_x;
  double seen_value = 0.0;
  const LBFGS::Result result = LBFGS(variant(3)).minimize(x, rosenbrock, [&](const LBFGS::IterationInfo& info) {
    // Copied here, because info.x refers to the vector being minimised.
    seen_x = info.x;
    seen_value = info.value;
    return false;
  });
  EXPECT_EQ(x, seen_x);
  EXPECT_EQ(result.value, seen_value);
  std::vector<double> g(2);
  // Evaluating again at the returned x gives the reported value exactly, so the two belong to the
  // same point and not to a later trial.
  EXPECT_EQ(rosenbrock(x, g), seen_value);
  EXPECT_LT(seen_value, 24.2);  // below the start's value: the step was accepted
}

TEST(lbfgs, an_empty_run_reports_the_largest_value) {
  std::vector<double> x;
  // The value no evaluation has replaced, so an empty run cannot pass for a good minimum.
  EXPECT_EQ(LBFGS(variant(3)).minimize(x, rosenbrock).value, DBL_MAX);
}

TEST(lbfgs, callbacks_are_released_before_minimize_returns) {
  // Each lambda holds a copy of the token. A count of 1 afterwards means that only this variable
  // is left and no callback was kept anywhere.
  auto token = std::make_shared<int>(0);
  std::vector<double> x = rosenbrock_start(2);
  LBFGS(variant(3)).minimize(
      x, [token](const std::vector<double>& v, std::vector<double>& g) { return rosenbrock(v, g); },
      [token](const LBFGS::IterationInfo&) { return true; });
  EXPECT_EQ(token.use_count(), 1);
}

// Every trial point lies on the ray from the last accepted point along the
// direction expected of the iteration.
TEST(lbfgs, first_directions_are_minus_the_gradient) {
  const struct {
    const char* name;
    int variant;
    bool every_iteration;  // gradient directions throughout
  } cases[] = {{"gradient descent", 0, true},
               {"gradient descent, combined", 1, false},
               {"combined with diagonal", 2, false},
               {"plain", 3, false},
               {"diagonal", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x = rosenbrock_start(4);
    // Moves the second pair away from the first; otherwise both valleys would run alike and the
    // check would cover only two distinct coordinates.
    x[2] = 0.5;
    std::vector<double> accepted = x, accepted_gradient(4);
    int iteration = 0, checked = 0, evaluations = 0;
    LBFGS::Parameters p(c.variant);
    p.max_iterations = 30;
    LBFGS(p).minimize(
        x,
        [&](const std::vector<double>& v, std::vector<double>& g) {
          const double f = rosenbrock(v, g);
          // The first call is at the start itself, before there is a direction. Its gradient is
          // the one the first trials must follow.
          if (evaluations++ == 0) {
            accepted_gradient = g;
            return f;
          }
          // With history or the combination only the first iteration is bound to the gradient;
          // later trials pass through unchecked.
          if (iteration > 0 && !c.every_iteration) return f;
          // v - accepted = t (-g) for one t > 0.
          double t = 0.0, gg = 0.0;
          for (int i = 0; i < 4; ++i) {
            // Projects the move on the negative gradient: if v = accepted - t g, then (accepted -
            // v).g / g.g gives t back. The loop after it checks that nothing of the move lies off
            // that ray.
            t += (accepted[i] - v[i]) * accepted_gradient[i];
            gg += accepted_gradient[i] * accepted_gradient[i];
          }
          t /= gg;
          EXPECT_GT(t, 0.0);
          for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(v[i] - accepted[i], -t * accepted_gradient[i], 1e-12 * (1.0 + std::fabs(t)));
          ++checked;
          return f;
        },
        [&](const LBFGS::IterationInfo& info) {
          // Called once a step is accepted and before the next trial, so the evaluations that
          // follow are measured from this point.
          accepted = info.x;
          accepted_gradient = info.gradient;
          ++iteration;
          return true;
        });
    // A limit of 30 lets 31 iterations through, each with at least one trial, so plain gradient
    // descent must reach more than 30 checks.
    EXPECT_GT(checked, c.every_iteration ? 30 : 0);
  }
}

// Without the minimum-norm combination an accepted step t d from x0 meets
// f <= f0 + c1 t g0.d and |g.d| <= c2 |g0.d|; t d is the move x - x0 itself.
TEST(lbfgs, every_accepted_step_meets_the_strong_wolfe_conditions) {
  for (const int number : {0, 3, 4}) {
    SCOPED_TRACE(number);
    LBFGS::Parameters p(number);
    p.max_iterations = 200;
    std::vector<double> x = rosenbrock_start(10);
    x[3] = 0.2;
    std::vector<double> previous_x, previous_g;
    double previous_f = 0.0;
    int checked = 0;
    std::vector<double> g0(x.size());
    // The progress callback does not report the start, so its value and gradient are worked out
    // here for the first step's check.
    previous_f = rosenbrock(x, g0);
    previous_x = x;
    previous_g = g0;
    const LBFGS::Result result = LBFGS(p).minimize(x, rosenbrock, [&](const LBFGS::IterationInfo& info) {
      double g0_move = 0.0, g_move = 0.0;
      for (std::size_t i = 0; i < info.x.size(); ++i) {
        // The move already contains the step length t. That gives the term t g0.d of the decrease
        // condition directly, and in the curvature condition t stands on both sides and cancels.
        const double move = info.x[i] - previous_x[i];
        g0_move += previous_g[i] * move;
        g_move += info.gradient[i] * move;
      }
      // The move has to lead downhill by the old gradient. Were this positive, the decrease
      // condition below would allow the value to rise.
      EXPECT_LT(g0_move, 0.0) << info.iteration;
      EXPECT_LE(info.value, previous_f + p.sufficient_decrease * g0_move) << info.iteration;
      EXPECT_LE(std::fabs(g_move), p.curvature * std::fabs(g0_move)) << info.iteration;
      previous_x = info.x;
      previous_g = info.gradient;
      previous_f = info.value;
      ++checked;
      return true;
    });
    EXPECT_GT(checked, 10);
    // Variant 0 has only the gradient to go by and may use up its 200 iterations in the curved
    // valley, so its success is not asked for.
    if (number != 0) { EXPECT_TRUE(result.success); }
  }
}

// A rippled landscape of six variables with many valleys: the steps the
// minimum-norm combination accepts often lower the curvature (y.s <= 0), and
// near a minimum it repeats its last direction.
double ripples(const std::vector<double>& x, std::vector<double>& g) {
  const std::size_t n = x.size();
  double f = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = x[i], b = x[(i + 1) % n];
    // The quartic term outgrows the square: 0.05 a^4 - a^2 is never below -5 and the ripple never
    // below -1, so six variables cannot bring f under -36 and no run can descend for ever.
    f += std::cos(3.0 * a) * std::sin(2.0 * b) + 0.05 * a * a * a * a - a * a;
    g[i] = -3.0 * std::sin(3.0 * a) * std::sin(2.0 * b) + 0.2 * a * a * a - 2.0 * a;
  }
  // Each variable is also the b of the term before it, which adds this part. Adding n - 1 instead
  // of taking 1 away keeps the unsigned index from wrapping at i = 0.
  for (std::size_t i = 0; i < n; ++i) g[i] += 2.0 * std::cos(3.0 * x[(i + n - 1) % n]) * std::cos(2.0 * x[i]);
  return f;
}

// Variant 2 stores no pair of non-positive curvature and never restarts
// from a repeated direction's infinite rescaling: every run stays finite and
// ends no higher than it began (before, three runs in four ended in NaN).
TEST(lbfgs, the_combination_with_diagonal_scaling_stays_finite_on_a_non_convex_function) {
  int runs_with_negative_curvature = 0;
  for (unsigned seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<double> x(6);
    // Spreads the starts over -3 to 3 by a formula, so every seed gives the same run each time
    // without a random generator.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 3.0 * std::sin(1.7 * seed + 2.3 * static_cast<double>(i));
    std::vector<double> g(x.size());
    const double start = ripples(x, g);
    LBFGS::Parameters p(2);
    p.max_iterations = 500;
    std::vector<double> previous_x = x, previous_g = g;
    bool negative_curvature = false;
    const LBFGS::Result r = LBFGS(p).minimize(x, ripples, [&](const LBFGS::IterationInfo& info) {
      // y.s, the change of the gradient along the step. An update from a pair where this is not
      // positive would lose positive definiteness, and with it the promise of a downhill
      // direction.
      double ys = 0.0;
      for (std::size_t i = 0; i < info.x.size(); ++i)
        ys += (info.x[i] - previous_x[i]) * (info.gradient[i] - previous_g[i]);
      negative_curvature |= ys <= 0.0;
      previous_x = info.x;
      previous_g = info.gradient;
      EXPECT_TRUE(std::isfinite(info.value)) << info.iteration;
      // Ends the run at the first value that is not finite, so the failure is reported where it
      // arises.
      return std::isfinite(info.value);
    });
    runs_with_negative_curvature += negative_curvature;
    ASSERT_TRUE(std::isfinite(r.value)) << r.status;
    for (const double v : x) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(r.value, start);
  }
  // Guards the test itself: unless more than 10 of the 40 runs meet such a step, the rule for
  // skipping pairs has hardly been tried.
  EXPECT_GT(runs_with_negative_curvature, 10) << "the landscape shows the fault";
}

// A bowl on a large constant: the value is flat relative to its size long
// before the gradient is small relative to x. The decrease test ends the run
// after `past` iterations that gain nothing; the step test once a step no
// longer moves x; both are off by default.
TEST(lbfgs, flat_values_and_vanishing_steps_end_the_run_when_asked) {
  const auto raised_bowl = [](const std::vector<double>& v, std::vector<double>& g) {
    // At x = 3 the bowl adds only 576 to the million. Near the minimum the fourth power is flatter
    // still: 0.05 away from 1 it gives about 6e-6 for a weight of 1.
    double f = 1e6;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double w = 1.0 + static_cast<double>(i);
      f += w * (v[i] - 1.0) * (v[i] - 1.0) * (v[i] - 1.0) * (v[i] - 1.0);
      g[i] = 4.0 * w * (v[i] - 1.0) * (v[i] - 1.0) * (v[i] - 1.0);
    }
    return f;
  };
  // The case with both tests off has to come first, as the other two compare their iteration
  // counts with its own. A decrease of 1e-9 relative to a value near 1e6 means a gain of 0.001
  // over five iterations.
  const struct {
    const char* name;
    std::uint32_t past;
    double decrease, step;
    LBFGS::Status status;
  } cases[] = {
      {"off", 0, 0.0, 0.0, LBFGS::converged},
      {"flat value", 5, 1e-9, 0.0, LBFGS::value_flat},
      {"small step", 0, 0.0, 1e-3, LBFGS::step_small},
  };
  std::uint32_t iterations_off = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LBFGS::Parameters p(3);
    p.past = c.past;
    p.relative_decrease_tolerance = c.decrease;
    p.relative_step_tolerance = c.step;
    std::vector<double> x(8, 3.0);
    std::vector<double> values;
    std::vector<std::vector<double>> points;
    const LBFGS::Result r = LBFGS(p).minimize(x, raised_bowl, [&](const LBFGS::IterationInfo& info) {
      values.push_back(info.value);
      points.push_back(info.x);
      return true;
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.success);
    // A wide margin, since the gradient shrinks with the cube of the distance and each of the end
    // tests can stop the run well short of 1.
    for (const double v : x) EXPECT_NEAR(v, 1.0, 0.05);
    if (c.status == LBFGS::converged) iterations_off = r.iterations;
    if (c.status == LBFGS::value_flat) {
      // Makes sure that the value from `past` iterations ago exists before it is indexed.
      ASSERT_GT(values.size(), c.past);
      EXPECT_LE(values[values.size() - 1 - c.past] - values.back(), c.decrease * values.back());
      EXPECT_LT(r.iterations, iterations_off);
    }
    if (c.status == LBFGS::step_small) {
      ASSERT_GE(points.size(), 2u);
      // Both are sums of squares; the roots are taken in the comparison, which is the last step's
      // length against the length of x.
      double moved = 0.0, size = 0.0;
      for (std::size_t i = 0; i < x.size(); ++i) {
        moved += std::pow(points.back()[i] - points[points.size() - 2][i], 2);
        size += x[i] * x[i];
      }
      EXPECT_LE(std::sqrt(moved), c.step * std::sqrt(size));
      EXPECT_LT(r.iterations, iterations_off);
    }
  }
}

TEST(lbfgs, the_first_trial_step_has_unit_length) {
  for (const int number : {1, 3, 4}) {
    SCOPED_TRACE(number);
    std::vector<double> x = {3.0, 4.0};
    std::vector<std::vector<double>> trials;
    LBFGS::Parameters p(number);
    // One iteration is all that is needed, and a limit of 0 ends the run after it.
    p.max_iterations = 0;
    LBFGS(p).minimize(x, [&](const std::vector<double>& v, std::vector<double>& g) {
      trials.push_back(v);
      g = {2.0 * v[0], 8.0 * v[1]};
      return v[0] * v[0] + 4.0 * v[1] * v[1];
    });
    ASSERT_GE(trials.size(), 2u);
    // trials[0] is the start and trials[1] the first trial. The gradient at (3, 4) is (6, 32),
    // about 32.6 long, so the unscaled step would be far too long; divided by its length it leads
    // to about (2.82, 3.02).
    EXPECT_NEAR(std::hypot(trials[1][0] - 3.0, trials[1][1] - 4.0), 1.0, 1e-15);
  }
}

// A bowl whose curvatures span four decades: the diagonal initial matrix
// learns them per coordinate, the scalar one cannot.
TEST(lbfgs, diagonal_scaling_solves_a_badly_scaled_bowl_in_fewer_iterations) {
  const auto bowl = [](const std::vector<double>& v, std::vector<double>& g) {
    double f = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Weights 1, 10, 100, 1000 and 10000 in turn, each on ten of the fifty variables.
      const double w = std::pow(10.0, static_cast<double>(i % 5));
      f += 0.5 * w * (v[i] - 1.0) * (v[i] - 1.0);
      g[i] = w * (v[i] - 1.0);
    }
    return f;
  };
  std::uint32_t iterations[2] = {};
  for (const bool diagonal : {false, true}) {
    LBFGS::Parameters p;
    // Fewer pairs than there are different curvatures, so the history alone cannot hold them all
    // and the initial matrix has to matter.
    p.history_size = 3;
    p.diagonal_scaling = diagonal;
    std::vector<double> x(50, 0.0);
    const LBFGS::Result r = LBFGS(p).minimize(x, bowl);
    EXPECT_TRUE(r.success) << diagonal;
    for (const double v : x) EXPECT_NEAR(v, 1.0, 1e-6);
    iterations[diagonal] = r.iterations;
  }
  EXPECT_LT(iterations[1], iterations[0]);
}

TEST(lbfgs, parallel_loops_give_the_serial_result) {
  const int threads = omp_get_max_threads();
  // Asks for three threads whatever the machine's default is, so that the parallel loops can
  // really divide their work. The former number is put back at the end, as the setting outlives
  // the test.
  omp_set_num_threads(3);
  for (const int number : {3, 4}) {
    SCOPED_TRACE(number);
    std::vector<double> results[2];
    LBFGS::Result outcome[2];
    for (const bool parallel : {false, true}) {
      LBFGS::Parameters p(number);
      p.parallel = parallel;
      p.max_iterations = 40;
      results[parallel] = rosenbrock_start(300);
      outcome[parallel] = LBFGS(p).minimize(results[parallel], rosenbrock);
    }
    EXPECT_EQ(outcome[0].iterations, outcome[1].iterations);
    // Not compared for equality: a sum divided among threads adds its terms in another order and
    // rounds differently, and such differences can grow over the iterations.
    for (std::size_t i = 0; i < results[0].size(); ++i) ASSERT_NEAR(results[0][i], results[1][i], 1e-10) << i;
  }
  omp_set_num_threads(threads);
}

TEST(lbfgs, values_said_to_stay_fixed_give_the_same_run_bit_for_bit) {
  // Six free variables before twenty held ones whose gradient is always zero;
  // the held values are large, so they weigh in the norm of x that the
  // relative gradient test divides by, and the history is longer than the
  // free part.
  const std::size_t free_count = 6, held_count = 20;
  const auto function = [&](const std::vector<double>& x, std::vector<double>& g) {
    std::vector<double> head(x.begin(), x.begin() + free_count), head_gradient(free_count);
    const double f = rosenbrock(head, head_gradient);
    // Clears the whole gradient first, so the held entries are exactly zero whatever the vector
    // contained before.
    std::fill(g.begin(), g.end(), 0.0);
    std::copy(head_gradient.begin(), head_gradient.end(), g.begin());
    return f;
  };
  for (const int number : {1, 2, 3, 4}) {
    SCOPED_TRACE(number);
    LBFGS::Parameters p(number);
    // More than the 6 free variables but fewer than all 26. Both runs must report the same size,
    // so the clamp has to count the whole vector and not just the free part.
    p.history_size = 15;
    p.relative_gradient_tolerance = 1e-7;
    std::vector<double> start = rosenbrock_start(free_count);
    // The held values alone have a norm of about 490, against about 2.4 for the free ones at their
    // minimum. Leaving them out would make the relative gradient test some 200 times stricter and
    // the run longer.
    for (std::size_t i = 0; i < held_count; ++i) start.push_back(100.0 + static_cast<double>(i));
    std::vector<double> whole = start, confined = start;
    const LBFGS::Result a = LBFGS(p).minimize(whole, function);
    // The same start and function, with no progress callback and only the first free_count values
    // said to move.
    const LBFGS::Result b = LBFGS(p).minimize(confined, function, {}, free_count);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.parameters.history_size, b.parameters.history_size);
    EXPECT_GT(a.iterations, 10u);
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(whole[i], confined[i]) << i;
    // Held values must come back untouched, not merely close.
    for (std::size_t i = free_count; i < whole.size(); ++i) ASSERT_EQ(confined[i], start[i]) << i;
  }
}

TEST(lbfgs, vector_kernels) {
  // An odd length, so loops that work on several elements at a time or share them among threads
  // are left with a remainder.
  std::vector<double> a(1001), b(1001);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Multiples of one half and small whole numbers: the products and sums below are exact in a
    // double, which is what allows the comparison for equality after axpy and scale.
    a[i] = 0.5 * static_cast<double>(i);
    b[i] = 2.0 - static_cast<double>(i % 3);
  }
  for (const bool parallel : {false, true}) {
    SCOPED_TRACE(parallel);
    double expected_dot = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) expected_dot += a[i] * b[i];
    EXPECT_NEAR(LBFGS::dot(a.data(), b.data(), a.size(), parallel), expected_dot, 1e-9);
    EXPECT_NEAR(LBFGS::norm(b.data(), b.size(), parallel), std::sqrt(LBFGS::dot(b.data(), b.data(), b.size(), false)),
                1e-12);
    std::vector<double> y = b;
    // Adds -2 a to y, and scale then halves the result: for i = 4, a = 2 and b = 1 give 1 - 4 =
    // -3, then -1.5.
    LBFGS::axpy(-2.0, a.data(), y.data(), y.size(), parallel);
    LBFGS::scale(y.data(), 0.5, y.size(), parallel);
    for (std::size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], 0.5 * (b[i] - 2.0 * a[i])) << i;
  }
  // A length of 0 gives an empty sum, in the parallel loop as well.
  EXPECT_EQ(LBFGS::dot(a.data(), b.data(), 0, true), 0.0);
}

}  // namespace
