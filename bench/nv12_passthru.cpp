// The CPU launcher copying one decoded NV12 frame, as the clip decoder does
// for every H.264 frame. Goal: well under a 60 Hz frame period at 1920 × 1080.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "platform/cuda/launch.h"
#include "platform/cuda/module.h"

namespace cu = platform::cuda;

// Times a kernel launch that copies a pitched NV12 surface into a tightly packed frame, with
// buffers, module and arguments prepared once so that the loop holds just the launch.
static void nv12_passthru(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  // Rounds the row up to a multiple of 512 bytes: 1920 gives 2048, 3840 gives 4096.
  const int surface_pitch = (width + 511) / 512 * 512;
  std::vector<std::uint8_t> surface(static_cast<std::size_t>(surface_pitch * (height + height / 2)), 0x40);
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width * (height + height / 2)));

  cu::context ctx = nullptr;
  cu::module m = nullptr;
  cu::function f = nullptr;
  if (cu::init(0) != cu::result::success || cu::gl_ctx_create(ctx, 0, 0) != cu::result::success ||
      cu::module_load(m, "NV12ToARGB_drvapi64.ptx") != cu::result::success ||
      cu::module_get_function(f, m, "Passthru_drvapi") != cu::result::success) {
    state.SkipWithError("the passthru kernel is not available");
    return;
  }
  std::uint64_t src = reinterpret_cast<std::uint64_t>(surface.data());
  std::uint64_t dst = reinterpret_cast<std::uint64_t>(frame.data());
  int src_pitch = surface_pitch, dst_pitch = width, w = width, h = height;
  // Holds addresses, not values, so the six variables must outlive the loop.
  void* params[] = {&src, &src_pitch, &dst, &dst_pitch, &w, &h};
  // Rounds up so partial blocks still cover the edges: 1920 x 1080 gives 30 x 68 blocks. Each is
  // 32 threads wide for 64 pixels, so one thread spans two pixels across.
  const cu::dim3 grid{(static_cast<std::uint32_t>(width) + 63) >> 6, (static_cast<std::uint32_t>(height) + 15) >> 4, 1};
  for (auto _ : state) {
    cu::launch_kernel(f, grid, {32, 16, 1}, 0, nullptr, params, nullptr);
    benchmark::DoNotOptimize(frame.data());
  }
  // Counts the packed output, without the source's row padding.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
  cu::module_unload(m);
  cu::ctx_destroy(ctx);
}
BENCHMARK(nv12_passthru)->Args({1920, 1080})->Args({3840, 2160})->UseRealTime();
