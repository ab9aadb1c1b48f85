#include "oxel/calibration/lbfgs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// Runs body(i) for i in [0, n), as an OpenMP loop with static schedule when
// `parallel` is set.
template <typename Body>
void for_each_index(std::size_t n, bool parallel, Body body) {
  const auto count = static_cast<std::ptrdiff_t>(n);
  if (parallel) {
#pragma omp parallel for schedule(static)
    for (std::ptrdiff_t i = 0; i < count; ++i) body(static_cast<std::size_t>(i));
  } else {
    for (std::ptrdiff_t i = 0; i < count; ++i) body(static_cast<std::size_t>(i));
  }
}

// The serial dot product: four partial sums let the compiler use vector
// registers, which strict floating-point order forbids for a single running
// sum. Inline, as the short vectors of small problems are dominated by calls.
// `length` (at least n) is the length of vectors whose entries from n on are
// zero: the entries before n are summed in the partial sums the whole length
// would put them in, so the result has the same bits.
inline double serial_dot(const double* a, const double* b, std::size_t n, std::size_t length) {
  const std::size_t blocked = std::min(n, length - length % 4);
  double partial[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= blocked; i += 4)
    for (std::size_t k = 0; k < 4; ++k) partial[k] += a[i + k] * b[i + k];
  // i is a multiple of 4 here: at most three entries are left, for sums 0
  // to 2. Fixed indices let the sums stay in registers.
  if (i < blocked) partial[0] += a[i] * b[i], ++i;
  if (i < blocked) partial[1] += a[i] * b[i], ++i;
  if (i < blocked) partial[2] += a[i] * b[i], ++i;
  for (; i < n; ++i) partial[0] += a[i] * b[i];
  return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// d += a x, then the dot product of s with the new d, in one pass: each
// entry of d is updated before it enters the sum, in the partial sums of
// serial_dot, so both results have the bits of the two separate loops.
inline double axpy_then_dot(double a, const double* x, double* d, const double* s, std::size_t n,
                            std::size_t length) {
  const std::size_t blocked = std::min(n, length - length % 4);
  double partial[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= blocked; i += 4)
    for (std::size_t k = 0; k < 4; ++k) {
      d[i + k] += a * x[i + k];
      partial[k] += s[i + k] * d[i + k];
    }
  for (std::size_t k = 0; i < blocked; ++i, ++k) {
    d[i] += a * x[i];
    const double term = s[i] * d[i];
    if (k == 0)
      partial[0] += term;
    else if (k == 1)
      partial[1] += term;
    else
      partial[2] += term;
  }
  for (; i < n; ++i) {
    d[i] += a * x[i];
    partial[0] += s[i] * d[i];
  }
  return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

}  // namespace

LBFGS::Parameters::Parameters(int variant) {
  switch (variant) {
    case 0:
      history_size = 0;
      break;
    case 1:
      history_size = 0;
      minimum_norm_combination = true;
      break;
    case 2:
      minimum_norm_combination = true;
      diagonal_scaling = true;
      break;
    case 4:
      diagonal_scaling = true;
      break;
    default:
      break;
  }
}

double LBFGS::dot(const double* a, const double* b, std::size_t n, bool parallel) {
  const auto count = static_cast<std::ptrdiff_t>(n);
  double sum = 0.0;
  if (parallel) {
#pragma omp parallel for schedule(static) reduction(+ : sum)
    for (std::ptrdiff_t i = 0; i < count; ++i) sum += a[i] * b[i];
  } else {
    sum = serial_dot(a, b, n, n);
  }
  return sum;
}

void LBFGS::axpy(double a, const double* x, double* y, std::size_t n, bool parallel) {
  for_each_index(n, parallel, [=](std::size_t i) { y[i] += a * x[i]; });
}

void LBFGS::scale(double* x, double a, std::size_t n, bool parallel) {
  for_each_index(n, parallel, [=](std::size_t i) { x[i] *= a; });
}

double LBFGS::norm(const double* x, std::size_t n, bool parallel) { return std::sqrt(dot(x, x, n, parallel)); }

LBFGS::Result LBFGS::minimize(std::vector<double>& x, Evaluate evaluate_argument, Progress progress_argument,
                              std::size_t moving) {
  // Held here so that both callbacks die before this call returns.
  const Evaluate evaluate = std::move(evaluate_argument);
  const Progress progress = std::move(progress_argument);

  const std::size_t size = x.size();
  if (size < parameters_.history_size) parameters_.history_size = static_cast<std::uint32_t>(size);
  // The entries past `n` keep a zero gradient, so every direction, step and
  // gradient change is zero there and they never move: the vector work stops
  // at n. Only the norms of x and g (the convergence tests) see them.
  // The parallel loops split the work by length, so they keep it whole.
  const std::size_t n = parameters_.parallel ? size : std::min(moving, size);
  const std::size_t m = parameters_.history_size;
  Result result{parameters_, true, converged, 0, DBL_MAX};
  if (size == 0) {
    result.status = empty;
    result.success = false;
    return result;
  }

  const Parameters& p = parameters_;
  const bool par = p.parallel;
  // Over the first n entries, summed as over all of them (the rest are zero);
  // the norms of x and g run over all entries.
  const auto dot = [par, n, size](const double* a, const double* b, std::size_t count) {
    return par ? LBFGS::dot(a, b, count, true) : serial_dot(a, b, count, count == n ? size : count);
  };
  const auto axpy = [par](double a, const double* from, double* to, std::size_t count) {
    if (par)
      LBFGS::axpy(a, from, to, count, true);
    else
      for (std::size_t i = 0; i < count; ++i) to[i] += a * from[i];
  };
  const auto scale = [par](double* v, double a, std::size_t count) {
    if (par)
      LBFGS::scale(v, a, count, true);
    else
      for (std::size_t i = 0; i < count; ++i) v[i] *= a;
  };
  const auto norm = [&dot](const double* v, std::size_t count) { return std::sqrt(dot(v, v, count)); };
  std::vector<double> d(n), g(size), previous_x(n), previous_g(n), x0(n);
  std::vector<double> s(m * n), y(m * n), rho(m), alpha(m);
  // The newest step and gradient change, stored as a pair only when its
  // curvature y.s is positive: any other pair makes the inverse Hessian
  // indefinite, and the diagonal scaling takes roots of negative numbers.
  std::vector<double> new_s(m > 0 ? n : 0), new_y(m > 0 ? n : 0);
  std::size_t pairs = 0;
  // The values of the last `past` + 1 iterations, for the decrease test.
  std::vector<double> past_values;
  std::vector<double> diagonal(p.diagonal_scaling ? n : 0, 1.0);
  std::vector<double> raw_direction(p.minimum_norm_combination ? n : 0);
  std::vector<double> final_direction(p.minimum_norm_combination ? n : 0);
  double gamma = 1.0;
  std::size_t head = 0;
  std::uint32_t k = 0;
  double step = 1.0;
  double f = 0.0;
  search_ = LineSearchState{p};

  auto pair_s = [&](std::size_t slot) { return s.data() + slot * n; };
  auto pair_y = [&](std::size_t slot) { return y.data() + slot * n; };
  auto half_apply_initial_matrix = [&] {
    if (gamma != 1.0) {
      // The first half replaces gamma by its root; the second reuses it.
      scale(d.data(), gamma, n);
    }
    if (p.diagonal_scaling) for_each_index(n, par, [&](std::size_t i) { d[i] *= std::sqrt(diagonal[i]); });
  };

  // The slot of the j-th stored pair, oldest first (head is the next slot to write).
  auto pair_slot = [&](std::size_t j) { return (head + m - pairs + j) % m; };

  for (;;) {
    bool new_pair = false;
    if (k == 0) {
      f = evaluate(x, g);
    } else if (m > 0) {
      for_each_index(n, par, [&](std::size_t i) {
        new_s[i] = x[i] - previous_x[i];
        new_y[i] = g[i] - previous_g[i];
      });
      const double ys = dot(new_y.data(), new_s.data(), n);
      if (ys > 0.0 && std::isfinite(ys)) {
        std::copy(new_s.begin(), new_s.end(), pair_s(head));
        std::copy(new_y.begin(), new_y.end(), pair_y(head));
        rho[head] = 1.0 / ys;
        head = (head + 1) % m;
        pairs = std::min(pairs + 1, m);
        new_pair = true;
      }
    }
    const bool have_pairs = pairs > 0;
    for_each_index(n, par, [&](std::size_t i) { d[i] = -g[i]; });

    // First loop, newest pair first.
    if (have_pairs && par) {
      for (std::size_t j = pairs; j-- > 0;) {
        const std::size_t slot = pair_slot(j);
        alpha[j] = rho[slot] * dot(pair_s(slot), d.data(), n);
        axpy(-alpha[j], pair_y(slot), d.data(), n);
      }
    } else if (have_pairs) {
      // Each update of d is fused with the next pair's product.
      double sd = dot(pair_s(pair_slot(pairs - 1)), d.data(), n);
      for (std::size_t j = pairs; j-- > 0;) {
        const std::size_t slot = pair_slot(j);
        alpha[j] = rho[slot] * sd;
        if (j > 0)
          sd = axpy_then_dot(-alpha[j], pair_y(slot), d.data(), pair_s(pair_slot(j - 1)), n, size);
        else
          axpy(-alpha[j], pair_y(slot), d.data(), n);
      }
    }

    // The initial matrix from the newest pair; the diagonal takes each pair once.
    if (have_pairs) {
      const std::size_t newest = pair_slot(pairs - 1);
      const double* sb = pair_s(newest);
      const double* yb = pair_y(newest);
      const double ys = dot(yb, sb, n);
      if (!p.diagonal_scaling) {
        gamma = ys / dot(yb, yb, n);
      } else if (new_pair) {
        double sum_p = 0.0, sum_q = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          sum_p += sb[i] * sb[i] / diagonal[i];
          sum_q += yb[i] * yb[i] * diagonal[i];
        }
        for_each_index(n, par, [&](std::size_t i) {
          const double di = diagonal[i];
          diagonal[i] =
              1.0 / (sum_q / (di * ys) + yb[i] * yb[i] / ys - sum_q * sb[i] * sb[i] / (ys * sum_p * di * di));
        });
      }
      if (!p.minimum_norm_combination) {
        if (!p.diagonal_scaling)
          scale(d.data(), gamma, n);
        else
          for_each_index(n, par, [&](std::size_t i) { d[i] *= diagonal[i]; });
      }
    }

    double initial_slope = 0.0;
    if (p.minimum_norm_combination) {
      if (have_pairs) {
        if (gamma != 1.0) gamma = std::sqrt(gamma);
        half_apply_initial_matrix();
      }
      // The point of least norm on the segment between the new direction and
      // the rescaled previous one.
      const double b = k == 0 ? 0.0 : dot(d.data(), d.data(), n);
      const double bc = k == 0 ? 0.0 : dot(d.data(), raw_direction.data(), n);
      const double q = k == 0 ? 0.0 : b / std::fabs(b - bc);
      if (k == 0 || !std::isfinite(q)) {
        // The first direction, or one that repeats the last (no rescaling
        // factor exists): the combination starts again from it.
        raw_direction = d;
        final_direction = d;
      } else {
        raw_direction = d;
        if (q != 1.0) scale(final_direction.data(), q, n);
        for_each_index(n, par, [&](std::size_t i) { d[i] -= final_direction[i]; });
        const double dd = dot(d.data(), d.data(), n);
        double t = dd > 0.0 ? -dot(d.data(), final_direction.data(), n) / dd : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        for_each_index(n, par, [&](std::size_t i) { d[i] = t * d[i] + final_direction[i]; });
        final_direction = d;
      }
      initial_slope = -dot(d.data(), d.data(), n);
      if (have_pairs) half_apply_initial_matrix();
    }

    // Second loop, oldest pair first.
    if (have_pairs && par) {
      for (std::size_t j = 0; j < pairs; ++j) {
        const std::size_t slot = pair_slot(j);
        const double beta = rho[slot] * dot(pair_y(slot), d.data(), n);
        axpy(alpha[j] - beta, pair_s(slot), d.data(), n);
      }
    } else if (have_pairs) {
      double yd = dot(pair_y(pair_slot(0)), d.data(), n);
      for (std::size_t j = 0; j < pairs; ++j) {
        const std::size_t slot = pair_slot(j);
        const double beta = rho[slot] * yd;
        if (j + 1 < pairs)
          yd = axpy_then_dot(alpha[j] - beta, pair_s(slot), d.data(), pair_y(pair_slot(j + 1)), n, size);
        else
          axpy(alpha[j] - beta, pair_s(slot), d.data(), n);
      }
    }

    std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), previous_x.begin());
    std::copy(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(n), previous_g.begin());
    if (k == 0) {
      const double gradient_norm = norm(g.data(), size);
      // A zero gradient is refused by the search as no descent direction.
      step = gradient_norm > 0.0 ? 1.0 / gradient_norm : 1.0;
    } else {
      step = 1.0;
    }

    int search_status = 0;
    const double* slope = p.minimum_norm_combination ? &initial_slope : nullptr;
    line_search(n, size, x.data(), f, g.data(), d.data(), step, search_status, x0.data(), slope);
    while (search_status == -1) {
      f = evaluate(x, g);
      line_search(n, size, x.data(), f, g.data(), d.data(), step, search_status, x0.data(), slope);
    }

    const double gnorm = norm(g.data(), size);
    const double xnorm = norm(x.data(), size);
    double step_norm = 0.0;
    if (p.relative_step_tolerance > 0.0) {
      for (std::size_t i = 0; i < n; ++i) step_norm += (x[i] - previous_x[i]) * (x[i] - previous_x[i]);
      step_norm = std::sqrt(step_norm);
    }
    if (p.past > 0) past_values.push_back(f);
    ++k;
    const bool go_on = progress ? progress(IterationInfo{k, x, f, g, gnorm}) : true;
    result.iterations = k;
    result.value = f;

    if (!go_on) {
      result.status = cancelled;
      result.success = false;
      break;
    }
    if (search_status != 1) {
      result.status = line_search_failed;
      result.success = false;
      break;
    }
    if (p.relative_gradient_tolerance >= gnorm / std::max(xnorm, 1.0)) {
      result.status = converged;
      break;
    }
    if (gnorm < p.absolute_gradient_tolerance) {
      result.status = gradient_small;
      break;
    }
    // A flat objective: the value no longer falls, or the steps no longer move.
    if (p.past > 0 && past_values.size() > p.past) {
      const double before = past_values[past_values.size() - 1 - p.past];
      past_values.erase(past_values.begin());
      if (before - f <= p.relative_decrease_tolerance * std::max(std::fabs(f), DBL_MIN)) {
        result.status = value_flat;
        break;
      }
    }
    if (p.relative_step_tolerance > 0.0 && step_norm <= p.relative_step_tolerance * std::max(xnorm, 1.0)) {
      result.status = step_small;
      break;
    }
    if (k > p.max_iterations) {
      result.status = too_many_iterations;
      result.success = false;
      break;
    }
  }
  return result;
}

void LBFGS::line_search(std::size_t n, std::size_t length, double* x, double f, const double* g, const double* d,
                        double& step, int& status, double* x0, const double* initial_slope) {
  LineSearchState& ls = search_;
  const Parameters& p = ls.parameters;
  const bool par = p.parallel;

  if (status != -1) {
    ls.usable = 1;
    if (step <= 0.0 || p.sufficient_decrease < 0.0 || p.curvature < 0.0 || p.interval_tolerance < 0.0 ||
        p.min_step < 0.0 || p.max_step < p.min_step || p.max_line_search_evaluations == 0) {
      status = 0;
      return;
    }
    ls.ginit = initial_slope ? *initial_slope : (par ? dot(g, d, n, true) : serial_dot(g, d, n, length));
    if (ls.ginit >= 0.0) {
      status = 0;
      return;
    }
    ls.bracketed = false;
    ls.stage1 = true;
    ls.finit = f;
    ls.gtest = p.sufficient_decrease * ls.ginit;
    ls.width = p.max_step - p.min_step;
    ls.width1 = 2.0 * ls.width;
    ls.evaluations = 0;
    for_each_index(n, par, [&](std::size_t i) { x0[i] = x[i]; });
    ls.stx = ls.sty = 0.0;
    ls.fx = ls.fy = ls.finit;
    ls.gx = ls.gy = ls.ginit;
  } else {
    status = 0;
    ++ls.evaluations;
    ls.dg = par ? dot(g, d, n, true) : serial_dot(g, d, n, length);
    ls.ftest = ls.finit + step * ls.gtest;
    const double dg = ls.dg;

    if ((ls.bracketed && (step <= ls.stmin || step >= ls.stmax)) || ls.usable == 0) status = 6;
    if (step == p.max_step && f <= ls.ftest && dg <= ls.gtest) status = 5;
    if (step == p.min_step && (f > ls.ftest || dg >= ls.gtest)) status = 4;
    if (ls.evaluations >= p.max_line_search_evaluations) status = 3;
    if (ls.bracketed && ls.stmax - ls.stmin <= p.interval_tolerance * ls.stmax) status = 2;
    const bool curvature_met = initial_slope
                                   ? (dg >= p.curvature * ls.ginit || dg <= (2.0 - p.curvature) * ls.ginit)
                                   : std::fabs(dg) <= -p.curvature * ls.ginit;
    if (f <= ls.ftest && curvature_met) {
      status = 1;
      return;
    }
    if (status != 0) return;

    if (ls.stage1 && f <= ls.ftest && dg >= std::min(p.sufficient_decrease, p.curvature) * ls.ginit)
      ls.stage1 = false;

    if (ls.stage1 && f <= ls.fx && f > ls.ftest) {
      // The modified function f(step) - step * gtest, while no step has
      // shown sufficient decrease with curvature.
      double fxm = ls.fx - ls.stx * ls.gtest;
      double fym = ls.fy - ls.sty * ls.gtest;
      double gxm = ls.gx - ls.gtest;
      double gym = ls.gy - ls.gtest;
      const double fm = f - step * ls.gtest;
      const double gm = dg - ls.gtest;
      line_search_step(ls.stx, fxm, gxm, ls.sty, fym, gym, step, fm, gm, ls.bracketed, ls.stmin, ls.stmax);
      ls.fx = fxm + ls.stx * ls.gtest;
      ls.fy = fym + ls.sty * ls.gtest;
      ls.gx = gxm + ls.gtest;
      ls.gy = gym + ls.gtest;
    } else {
      line_search_step(ls.stx, ls.fx, ls.gx, ls.sty, ls.fy, ls.gy, step, f, dg, ls.bracketed, ls.stmin, ls.stmax);
    }

    if (ls.bracketed) {
      if (std::fabs(ls.sty - ls.stx) >= 0.66 * ls.width1) step = ls.stx + 0.5 * (ls.sty - ls.stx);
      ls.width1 = ls.width;
      ls.width = std::fabs(ls.sty - ls.stx);
    }
  }

  // The next trial step.
  if (ls.bracketed) {
    ls.stmin = std::min(ls.stx, ls.sty);
    ls.stmax = std::max(ls.stx, ls.sty);
  } else {
    ls.stmin = ls.stx;
    ls.stmax = step + 4.0 * (step - ls.stx);
  }
  step = std::clamp(step, p.min_step, p.max_step);
  if ((ls.bracketed && (step <= ls.stmin || step >= ls.stmax)) || ls.evaluations + 1 >= p.max_line_search_evaluations ||
      ls.usable == 0 || (ls.bracketed && ls.stmax - ls.stmin <= p.interval_tolerance * ls.stmax))
    step = ls.stx;
  const double trial = step;
  for_each_index(n, par, [&](std::size_t i) { x[i] = x0[i] + trial * d[i]; });
  status = -1;
}

void LBFGS::line_search_step(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp,
                             double fp, double dp, bool& bracketed, double stpmin, double stpmax) {
  int& usable = search_.usable;
  usable = 0;
  if (bracketed && (stp <= std::min(stx, sty) || stp >= std::max(stx, sty))) return;
  if (dx * (stp - stx) >= 0.0) return;
  if (stpmax < stpmin) return;

  const double sign_dx = dx > 0.0 ? 1.0 : (dx < 0.0 ? -1.0 : 0.0);
  auto scaled_root = [](double theta, double s, double a, double b, bool clamp_at_zero) {
    double radicand = (theta / s) * (theta / s) - (a / s) * (b / s);
    if (clamp_at_zero) radicand = std::max(0.0, radicand);
    return s * std::sqrt(radicand);
  };
  double stpf = stp;
  bool bound = false;

  if (fp > fx) {
    // Case 1: a higher value; the minimum is bracketed.
    usable = 1;
    bound = true;
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    double gamma = scaled_root(theta, s, dx, dp, false);
    if (stp < stx) gamma = -gamma;
    const double r = ((gamma - dx) + theta) / (((gamma - dx) + gamma) + dp);
    const double stpc = stx + r * (stp - stx);
    const double stpq = stx + ((dx / ((fx - fp) / (stp - stx) + dx)) / 2.0) * (stp - stx);
    stpf = std::fabs(stpc - stx) < std::fabs(stpq - stx) ? stpc : stpc + (stpq - stpc) / 2.0;
    if (stp > stx)
      stpf = std::max(stpf, stx + 0.001 * (stp - stx));
    else
      stpf = std::min(stpf, stx + 0.001 * (stp - stx));
    bracketed = true;
  } else if (dp * sign_dx < 0.0) {
    // Case 2: the derivatives change sign; the minimum is bracketed.
    usable = 2;
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    double gamma = scaled_root(theta, s, dx, dp, false);
    if (stp > stx) gamma = -gamma;
    const double r = ((gamma - dp) + theta) / (((gamma - dp) + gamma) + dx);
    const double stpc = stp + r * (stx - stp);
    const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
    stpf = std::fabs(stpc - stp) > std::fabs(stpq - stp) ? stpc : stpq;
    bracketed = true;
  } else if (std::fabs(dp) < std::fabs(dx)) {
    // Case 3: the derivative shrinks in magnitude.
    usable = 3;
    bound = true;
    const double theta = 3.0 * (fx - fp) / (stp - stx) + dx + dp;
    const double s = std::max({std::fabs(theta), std::fabs(dx), std::fabs(dp)});
    double gamma = scaled_root(theta, s, dx, dp, true);
    if (stp > stx) gamma = -gamma;
    const double r = ((gamma - dp) + theta) / ((gamma + (dx - dp)) + gamma);
    double stpc;
    if (r < 0.0 && gamma != 0.0)
      stpc = stp + r * (stx - stp);
    else
      stpc = stp > stx ? stpmax : stpmin;
    const double stpq = stp + (dp / (dp - dx)) * (stx - stp);
    if (bracketed)
      stpf = std::fabs(stp - stpc) < std::fabs(stp - stpq) ? stpc : stpq;
    else
      stpf = std::fabs(stp - stpc) > std::fabs(stp - stpq) ? stpc : stpq;
  } else {
    // Case 4: the derivative does not shrink.
    usable = 4;
    if (bracketed) {
      const double theta = 3.0 * (fp - fy) / (sty - stp) + dy + dp;
      const double s = std::max({std::fabs(theta), std::fabs(dy), std::fabs(dp)});
      double gamma = scaled_root(theta, s, dy, dp, false);
      if (stp > sty) gamma = -gamma;
      const double r = ((gamma - dp) + theta) / (((gamma - dp) + gamma) + dy);
      stpf = stp + r * (sty - stp);
    } else {
      stpf = stp > stx ? stpmax : stpmin;
    }
  }

  // The new interval.
  if (fp > fx) {
    sty = stp;
    fy = fp;
    dy = dp;
  } else {
    if ((stx - stp) * dp < 0.0) {
      sty = stx;
      fy = fx;
      dy = dx;
    }
    stx = stp;
    fx = fp;
    dx = dp;
  }

  stpf = std::clamp(stpf, stpmin, stpmax);
  stp = stpf;
  if (bracketed && bound) {
    const double limit = stx + 0.66 * (sty - stx);
    stp = sty > stx ? std::min(limit, stp) : std::max(limit, stp);
  }
}
