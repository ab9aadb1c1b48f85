/*
 * Times singular value decomposition, nearest rotation and matrix inversion on small matrices of
 * doubles. Each benchmark builds 256 seeded inputs before its timed loop, then steps through them
 * in a cycle. The general decomposition also runs OpenCV on the same input within each pass and
 * keeps separate clocks for the two; the other benchmarks rely on the library's timing alone.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/nearest_rotation.h"
#include "oxel/math/svd.h"
#include "oxel/math/svd3x3.h"

namespace {

using oxel::math::matrix;

// A fixed set of inputs so every run times the same work.
template <int N, int C = N>
std::vector<matrix<N, C, double>> random_matrices(std::size_t count) {
  std::mt19937_64 engine(1234);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<matrix<N, C, double>> result(count);
  for (auto& m : result) {
    // Diagonal entries land in [1, 3) and the rest in [-1, 1): a draw of 0.25 gives 2.25 at (1, 1)
    // but stays 0.25 at (1, 0).
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < C; ++c) m(r, c) = value(engine) + (r == c ? 2.0 : 0.0);
  }
  return result;
}

// decompose and sort against cv::SVD::compute on the same matrices in the
// same run: "ratio" is our throughput over OpenCV's. Goal: ratio >= 0.5.
template <int M, int N>
void svd_against_opencv(benchmark::State& state) {
  const auto inputs = random_matrices<M, N>(256);
  double ours_ns = 0.0, opencv_ns = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    // The index wraps, so pass 256 reuses input 0.
    const auto& a = inputs[i++ % inputs.size()];
    const auto start = std::chrono::steady_clock::now();
    oxel::math::svd<M, N> svd(a);
    svd.decompose();
    svd.sort();
    benchmark::DoNotOptimize(svd.w);
    const auto middle = std::chrono::steady_clock::now();
    // Declared after the middle reading, so allocating OpenCV's outputs counts as its time.
    cv::Mat w, u, vt;
    // The Mat wraps the input's storage without copying, as M contiguous rows of N doubles;
    // compute only reads it, which makes the const_cast acceptable.
    cv::SVD::compute(cv::Mat(M, N, CV_64F, const_cast<double*>(a.data())), w, u, vt);
    benchmark::DoNotOptimize(w.data);
    const auto end = std::chrono::steady_clock::now();
    ours_ns += std::chrono::duration<double, std::nano>(middle - start).count();
    opencv_ns += std::chrono::duration<double, std::nano>(end - middle).count();
  }
  state.counters["ours_ns"] = ours_ns / static_cast<double>(state.iterations());
  state.counters["opencv_ns"] = opencv_ns / static_cast<double>(state.iterations());
  // Time per pass is the inverse of throughput, hence OpenCV on top: 1500 ns against our 2000 ns
  // gives 0.75.
  state.counters["ratio"] = opencv_ns / ours_ns;
}
BENCHMARK(svd_against_opencv<12, 12>);
BENCHMARK(svd_against_opencv<6, 4>);

void svd3x3_decompose_and_sort(benchmark::State& state) {
  const auto inputs = random_matrices<3>(256);
  std::size_t i = 0;
  for (auto _ : state) {
    oxel::math::svd3x3 svd(inputs[i++ % inputs.size()]);
    svd.decompose();
    svd.sort();
    benchmark::DoNotOptimize(svd.w);
  }
}
BENCHMARK(svd3x3_decompose_and_sort);

void nearest_rotation(benchmark::State& state) {
  const auto inputs = random_matrices<3>(256);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(oxel::math::nearest_rotation(inputs[i++ % inputs.size()]));
}
BENCHMARK(nearest_rotation);

void inverse_4x4(benchmark::State& state) {
  const auto inputs = random_matrices<4>(256);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(inputs[i++ % inputs.size()].inverse());
}
BENCHMARK(inverse_4x4);

void inverse_3x3(benchmark::State& state) {
  const auto inputs = random_matrices<3>(256);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(inputs[i++ % inputs.size()].inverse());
}
BENCHMARK(inverse_3x3);

}  // namespace
