// Scaling a 3840 x 2160 RGBA picture to 256 x 256 on the processor, as the
// thumbnails and the media manager's icons are made, against libswscale's
// point and area scalers on the same bytes, one thread each.
//   scale_into/0 (nearest) against swscale/point,
//   scale_into/2 (box) and resize (3 x 3 mean) against swscale/area.
// Goal: each of ours at least 0.5x the matching swscale figure.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "oxel/picture/picture.h"

namespace {

constexpr int source_width = 3840;
constexpr int source_height = 2160;
constexpr int target_side = 256;

const oxel::picture<4>& source_picture() {
  static const oxel::picture<4> source = [] {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(source_width) * source_height * 4);
    std::mt19937 random(7);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return oxel::picture<4>(source_width, source_height, std::move(bytes));
  }();
  return source;
}

void scale_into(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const oxel::picture<4>& source = source_picture();
  oxel::picture<4> target;
  for (auto _ : state) {
    oxel::picture<4>::scale_into(source, target, target_side, target_side, method);
    benchmark::DoNotOptimize(target.data());
  }
}

// resize works in place: each round starts from a copy, whose cost is
// measured apart in copy_only and is not taken off.
void resize(benchmark::State& state) {
  for (auto _ : state) {
    oxel::picture<4> picture = source_picture();
    picture.resize(target_side, target_side);
    benchmark::DoNotOptimize(picture.data());
  }
}

void copy_only(benchmark::State& state) {
  for (auto _ : state) {
    oxel::picture<4> picture = source_picture();
    benchmark::DoNotOptimize(picture.data());
  }
}

// arg: 0 point, 1 area.
void swscale(benchmark::State& state) {
  const int flags = state.range(0) == 0 ? SWS_POINT : SWS_AREA;
  SwsContext* context = sws_getContext(source_width, source_height, AV_PIX_FMT_RGBA, target_side, target_side,
                                       AV_PIX_FMT_RGBA, flags, nullptr, nullptr, nullptr);
  if (!context) {
    state.SkipWithError("swscale refused the scaling");
    return;
  }
  const oxel::picture<4>& source = source_picture();
  std::vector<std::uint8_t> target(static_cast<std::size_t>(target_side) * target_side * 4);
  const std::uint8_t* source_planes[4] = {source.data(), nullptr, nullptr, nullptr};
  const int source_strides[4] = {source_width * 4, 0, 0, 0};
  std::uint8_t* target_planes[4] = {target.data(), nullptr, nullptr, nullptr};
  const int target_strides[4] = {target_side * 4, 0, 0, 0};
  for (auto _ : state) {
    sws_scale(context, source_planes, source_strides, 0, source_height, target_planes, target_strides);
    benchmark::DoNotOptimize(target.data());
  }
  sws_freeContext(context);
}

}  // namespace

BENCHMARK(scale_into)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(resize)->Unit(benchmark::kMillisecond);
BENCHMARK(copy_only)->Unit(benchmark::kMillisecond);
BENCHMARK(swscale)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
