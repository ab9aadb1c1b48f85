// The "Sliding Pattern" decode (mode 1) of a camera's pictures drawn as a
// real camera's (a lens blur before each pixel's footprint, vignetting, a
// dim exposure, noise), code 32 at Total Resolution 2048 over a 1920 x 1080
// output: 128 slides an axis, 268 pictures.
//   sliding_decode/1920/1080: decode_sliding_pattern, plain decode included.
//   sliding_decode/2448/2048: the same on a camera wider than this GL's 3D
//     texture limit (2048 here), which the plain decode takes in tiles.
// Each row prints the pictures' own size, the decode's kept pixels and how
// many lie more than 2 output pixels from where the camera looks. Goals:
// within 1.5x the time of the decode before its slide scores were banded
// (measure that build beside this one), and the process's peak memory at
// most the pictures' own plus a quarter (/usr/bin/time -v; run one row a
// process with --benchmark_filter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/gl_context.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "tests/calibration_core/sliding_camera.h"
#include "tests/calibration_core/structured_light_scene.h"

namespace {

using oxel::calibration::structured_light_test::make_code;
using oxel::calibration::structured_light_test::sliding_camera;

void sliding_decode(benchmark::State& state) {
  oxel::bench::make_gl_context();
  sliding_camera camera;
  camera.camera_width = static_cast<int>(state.range(0));
  camera.camera_height = static_cast<int>(state.range(1));
  // The view spans most of the output.
  camera.across = 0.8 * camera.output_width / camera.camera_width;
  camera.down = 0.8 * camera.output_height / camera.camera_height;
  camera.blur = 1.0;
  camera.white = 0.6 * 255;
  camera.noise = 1.5;
  const auto code = make_code(32, oxel::structured_light::binary_code::sliding_pattern, 2048);
  const std::vector<oxel::picture<3>> pictures = camera.pictures(code);
  oxel::calibration::sliding_decode_parameters parameters;
  parameters.output_width = camera.output_width;
  parameters.output_height = camera.output_height;
  oxel::calibration::decoded_image image;
  for (auto _ : state) {
    image = oxel::calibration::decode_sliding_pattern(parameters, pictures, code);
    benchmark::DoNotOptimize(image.data.data());
  }
  if (image.empty()) {
    state.SkipWithError("the decode gave nothing");
    return;
  }
  std::size_t bytes = 0;
  for (const auto& p : pictures) bytes += p.byte_count();
  const auto placed = camera.check(image, 2.0);
  std::printf("%d x %d: %zu pictures of %.0f MiB in all; %d of %d pixels kept, %d more than 2 output pixels off\n",
              camera.camera_width, camera.camera_height, pictures.size(), static_cast<double>(bytes) / (1 << 20),
              placed.kept, camera.camera_width * camera.camera_height, placed.beyond);
}
BENCHMARK(sliding_decode)->Args({1920, 1080})->Args({2448, 2048})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
