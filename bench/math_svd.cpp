#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "oxel/math/matrix.h"
#include "oxel/math/nearest_rotation.h"
#include "oxel/math/svd3x3.h"

namespace {

using oxel::math::matrix;

// A fixed set of inputs so every run times the same work.
template <int N>
std::vector<matrix<N, N, double>> random_matrices(std::size_t count) {
  std::mt19937_64 engine(1234);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<matrix<N, N, double>> result(count);
  for (auto& m : result) {
    for (int i = 0; i < N * N; ++i) m.data()[i] = value(engine);
    for (int i = 0; i < N; ++i) m(i, i) += 2.0;
  }
  return result;
}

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
