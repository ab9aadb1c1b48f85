// The projector solve's samples of a coded pattern's decode: the windows on
// one surface read at their centres (the state's 11 x 11 windows, and the
// 5 x 5 ones a sparse decode falls back to), and the camera's footprint the
// message of a failed solve measures. A decode of one tilted plane in code
// cells of 1/2048, 7 % of its pixels lost at random, at camera sizes.
// Goal: the state's windows within 0.5 s at 2448 x 2048 (a solve's share of
// a run, on the main thread).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>

#include "oxel/calibration_tools/slac_code_windows.h"

namespace {

using oxel::calibration::decoded_image;

decoded_image plane_decode(int width, int height) {
  decoded_image image;
  image.width = width;
  image.height = height;
  image.data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
  std::mt19937 random(20270103);
  std::bernoulli_distribution lost(0.07);
  const double cell = 1.0 / 2048.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
      const double u = 0.1 + 0.8 * x / width + 0.05 * y / height;
      const double v = 0.1 + 0.8 * y / height - 0.03 * x / width;
      image.data[i] = static_cast<float>((std::floor(u / cell) + 0.5) * cell);
      image.data[i + 1] = static_cast<float>((std::floor(v / cell) + 0.5) * cell);
      image.data[i + 2] = lost(random) ? 1.0f : 0.0f;
    }
  return image;
}

void windows(benchmark::State& state) {
  const decoded_image image = plane_decode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const int window = static_cast<int>(state.range(2));
  const double share = window == 5 ? oxel::calibration::own_window_share : oxel::calibration::smaller_window_share;
  std::size_t samples = 0;
  for (auto _ : state) {
    samples = oxel::calibration::sample_code_windows(image, window, {1.0, 1.0}, share).size();
    benchmark::DoNotOptimize(samples);
  }
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(windows)
    ->Args({640, 480, 5})
    ->Args({1280, 960, 5})
    ->Args({2448, 2048, 5})
    ->Args({1280, 960, 2})
    ->Unit(benchmark::kMillisecond);

void footprint(benchmark::State& state) {
  const decoded_image image = plane_decode(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(oxel::calibration::measure_code_footprint(image, {1.0, 1.0}));
}
BENCHMARK(footprint)->Args({1280, 960})->Args({2448, 2048})->Unit(benchmark::kMillisecond);

}  // namespace
