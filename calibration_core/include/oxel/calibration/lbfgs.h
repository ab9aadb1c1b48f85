#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Limited-memory BFGS minimiser of a smooth function of n real numbers, with a
// More-Thuente line search run in reverse communication. Optional variations:
// a diagonal initial inverse Hessian, a minimum-norm combination of successive
// directions, and OpenMP-parallel vector loops.
class LBFGS {
 public:
  struct Parameters {
    // Defaults, then the variant: 0 gradient directions, 1 gradient directions
    // with the minimum-norm combination, 2 the combination with diagonal
    // scaling, 4 diagonal scaling; any other value plain L-BFGS.
    explicit Parameters(int variant = 3);

    double sufficient_decrease = 1e-4;
    double interval_tolerance = 1e-16;
    double curvature = 0.9;
    double min_step = 1e-20;
    double max_step = 1e20;
    // Converged when norm(g) / max(norm(x), 1) is at or below it.
    double relative_gradient_tolerance = 1e-9;
    // Converged when norm(g) is below it.
    double absolute_gradient_tolerance = 1e-10;
    // Converged when the value fell by no more than this fraction of its
    // magnitude over the last `past` iterations; 0 switches the test off.
    double relative_decrease_tolerance = 0.0;
    std::uint32_t past = 0;
    // Converged when an accepted step moved x by no more than this times
    // max(norm(x), 1); 0 switches the test off.
    double relative_step_tolerance = 0.0;
    // Stored correction pairs; 0 gives gradient directions.
    std::uint32_t history_size = 7;
    std::uint32_t max_line_search_evaluations = 20;
    std::uint32_t max_iterations = 10000;
    // Not read here: callers keep their own printing switch in it.
    bool verbose = false;
    bool minimum_norm_combination = false;
    bool diagonal_scaling = false;
    bool parallel = false;
  };

  enum Status : std::int32_t {
    converged = 0,       // relative gradient test
    gradient_small = 1,  // absolute gradient test
    value_flat = 2,      // relative decrease test
    step_small = 6,      // relative step test
    too_many_iterations = 3,
    line_search_failed = 4,
    empty = 5,
    cancelled = 7,
  };

  struct IterationInfo {
    std::uint32_t iteration;  // completed iterations, from 1
    const std::vector<double>& x;
    double value;
    const std::vector<double>& gradient;
    double gradient_norm;
  };

  struct Result {
    Parameters parameters;
    bool success = true;
    Status status = converged;
    std::uint32_t iterations = 0;
    double value = 0.0;  // the last objective value; DBL_MAX when nothing was evaluated
  };

  // Returns f(x) and writes all n entries of its gradient.
  using Evaluate = std::function<double(const std::vector<double>& x, std::vector<double>& gradient)>;
  // Called once per iteration; false stops the run.
  using Progress = std::function<bool(const IterationInfo&)>;

  explicit LBFGS(const Parameters& parameters) : parameters_(parameters) {}

  // Minimises from x; x holds the last evaluated point on return. The history
  // size is clamped to the size of x, and the clamped value kept for later
  // calls. Both callbacks are called on this thread and destroyed before the
  // call returns. A caller whose gradient is zero in every entry from
  // `moving` on (values it holds fixed) may say so: the run is the same, with
  // the vector work confined to the entries before it.
  Result minimize(std::vector<double>& x, Evaluate evaluate, Progress progress = {},
                  std::size_t moving = SIZE_MAX);

  const Parameters& parameters() const { return parameters_; }

  // Vector kernels over arrays of length n; `parallel` runs them as OpenMP
  // loops (static schedule, sum reductions).
  static double dot(const double* a, const double* b, std::size_t n, bool parallel);
  static void axpy(double a, const double* x, double* y, std::size_t n, bool parallel);
  static void scale(double* x, double a, std::size_t n, bool parallel);
  static double norm(const double* x, std::size_t n, bool parallel);

 private:
  struct LineSearchState {
    Parameters parameters;
    double dg = 0.0;  // directional derivative at the trial step
    double stx = 0.0, fx = 0.0, gx = 0.0;
    double sty = 0.0, fy = 0.0, gy = 0.0;
    bool bracketed = false;
    bool stage1 = true;
    double stmin = 0.0, stmax = 0.0;
    double width = 0.0, width1 = 0.0;
    double finit = 0.0, ginit = 0.0, gtest = 0.0, ftest = 0.0;
    int usable = 1;  // 0 when the last interval update computed no step, else its case
    std::uint32_t evaluations = 0;
  };

  // One call of the search: status -1 asks for f and g at the new x and a
  // further call; 1 accepts the step; 0 and 2 to 6 end the search without it.
  // Entries from n on (of `length`) keep a zero direction and never move.
  void line_search(std::size_t n, std::size_t length, double* x, double f, const double* g, const double* d,
                   double& step, int& status, double* x0, const double* initial_slope);
  // The safeguarded step of the trial interval (stx, sty) and its update.
  void line_search_step(double& stx, double& fx, double& dx, double& sty, double& fy, double& dy, double& stp,
                        double fp, double dp, bool& bracketed, double stpmin, double stpmax);

  Parameters parameters_;
  LineSearchState search_{Parameters()};
};
