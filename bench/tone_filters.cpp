// The equalize effect in histogram mode against FFmpeg's histeq filter on the
// same frames, at 1080p.
//   equalize_fx: one frame of the histogram equalisation (the quarter-size
//     measurement, its read-back, the table upload and the full-size remap)
//     into an RGBA8 target, ended by glFinish.
//   ffmpeg_histeq/<threads>: libavfilter's `histeq` (its defaults) on the same
//     frame in packed RGBA; one frame in and one out per iteration.
// Goal, at equal threads: the effect >= 0.25x the FFmpeg filter. Mesa reads
// LP_NUM_THREADS once: run the program under xvfb-run once with
// LP_NUM_THREADS=1 and once with LP_NUM_THREADS=8 and compare with the FFmpeg
// lines of the same thread count.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/av_filter_graph.h"
#include "bench/effect_run.h"
#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/equalize_fx.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// A dim, low-contrast picture (levels 40 to 103), so that the equalisation
// has work to do.
const std::vector<std::uint8_t>& frame_bytes() {
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<std::uint8_t> bytes = oxel::bench::random_bytes(static_cast<std::size_t>(width) * height * 4, 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(40 + bytes[i] / 4);
    return bytes;
  }();
  return frame;
}

void equalize_fx(benchmark::State& state) {
  oxel::media::fx::equalize_fx fx;
  fx.set_parameter_value(3, 1.0, true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "equalize", "equalize_histogram_fp");
}

// args: threads.
void ffmpeg_histeq(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  oxel::bench::filter_graph g(threads, width, height, AV_PIX_FMT_RGBA, "histeq");
  AVFrame* in = av_frame_alloc();
  in->width = width;
  in->height = height;
  in->format = AV_PIX_FMT_RGBA;
  if (av_frame_get_buffer(in, 0) < 0) throw std::runtime_error("no frame buffer");
  const std::vector<std::uint8_t>& rgba = frame_bytes();
  for (int y = 0; y < height; ++y)
    std::memcpy(in->data[0] + static_cast<std::ptrdiff_t>(y) * in->linesize[0],
                &rgba[static_cast<std::size_t>(y) * width * 4], static_cast<std::size_t>(width) * 4);
  oxel::bench::run_filter_graph(state, g, in);
  av_frame_free(&in);
  state.SetLabel("threads=" + std::to_string(threads));
}

}  // namespace

BENCHMARK(equalize_fx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_histeq)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
