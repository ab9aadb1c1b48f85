// The pixelize and toon shading effects against FFmpeg's pixelize and
// edgedetect filters on the same frames, at 1080p.
//   pixelize_fx/<blocks>: 8 x 8 blocks (the default) or 100 x 100, its three
//     passes into an RGBA8 target, ended by glFinish.
//   toon_shader_fx/<passes>: the default settings with 1 or 3 smoothing
//     passes, ended by glFinish.
//   ffmpeg_pixelize/<blocks>/<threads>: libavfilter's `pixelize` (average of
//     blocks of the same size: 240 x 135 or 19 x 11) in planar RGB with alpha.
//   ffmpeg_edgedetect/<threads>: libavfilter's `edgedetect` in colormix mode
//     (edges over the colours, the nearest of its modes to the toon look) in
//     planar RGB; it runs on one thread whatever the graph allows.
// Goal, at equal threads: each effect >= 0.25x the FFmpeg filter. Mesa reads
// LP_NUM_THREADS once: run the program under xvfb-run once with
// LP_NUM_THREADS=1 and once with LP_NUM_THREADS=8 and compare with the FFmpeg
// lines of the same thread count.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/av_filter_graph.h"
#include "bench/effect_run.h"
#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/pixelize_fx.h"
#include "oxel/media/fx/toon_shader_fx.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// Smooth ramps under a board of 64-pixel squares with some noise: flat
// areas, edges and texture.
const std::vector<std::uint8_t>& frame_bytes() {
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<std::uint8_t> bytes = oxel::bench::random_bytes(static_cast<std::size_t>(width) * height * 4, 5);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        const int board = ((x / 64 + y / 64) % 2) * 120;
        p[0] = static_cast<std::uint8_t>(x * 200 / width + p[0] % 16);
        p[1] = static_cast<std::uint8_t>(y * 200 / height + p[1] % 16);
        p[2] = static_cast<std::uint8_t>(board + p[2] % 16);
        p[3] = 255;
      }
    return bytes;
  }();
  return frame;
}

// args: blocks across and up.
void pixelize_fx(benchmark::State& state) {
  oxel::media::fx::pixelize_fx fx;
  fx.set_parameter_value(5, static_cast<double>(state.range(0)), false);
  fx.set_parameter_value(6, static_cast<double>(state.range(0)), true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "pixelize", "special_anisotropic_fp", GL_LINEAR);
}

// args: smoothing passes.
void toon_shader_fx(benchmark::State& state) {
  oxel::media::fx::toon_shader_fx fx;
  fx.set_parameter_value(3, static_cast<double>(state.range(0)), true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "toon shader", "toon_fp", GL_LINEAR);
}

// The frame in planar RGB, with alpha or without.
AVFrame* ffmpeg_frame(AVPixelFormat format) {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame buffer");
  const std::vector<std::uint8_t>& rgba = frame_bytes();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const std::ptrdiff_t row = y;
      frame->data[0][row * frame->linesize[0] + x] = p[1];
      frame->data[1][row * frame->linesize[1] + x] = p[2];
      frame->data[2][row * frame->linesize[2] + x] = p[0];
      if (format == AV_PIX_FMT_GBRAP) frame->data[3][row * frame->linesize[3] + x] = p[3];
    }
  return frame;
}

void run_filter(benchmark::State& state, int threads, AVPixelFormat format, const std::string& filter) {
  oxel::bench::filter_graph g(threads, width, height, format, filter);
  if (!g.is_direct()) {
    state.SkipWithError("the graph converts the frame before the filter");
    return;
  }
  AVFrame* in = ffmpeg_frame(format);
  oxel::bench::run_filter_graph(state, g, in);
  av_frame_free(&in);
  state.SetLabel("threads=" + std::to_string(threads));
}

// args: blocks across and up, threads.
void ffmpeg_pixelize(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const std::string filter = "pixelize=width=" + std::to_string((width + blocks - 1) / blocks) +
                             ":height=" + std::to_string((height + blocks - 1) / blocks) + ":mode=avg";
  run_filter(state, static_cast<int>(state.range(1)), AV_PIX_FMT_GBRAP, filter);
}

// args: threads.
void ffmpeg_edgedetect(benchmark::State& state) {
  run_filter(state, static_cast<int>(state.range(0)), AV_PIX_FMT_GBRP, "edgedetect=mode=colormix");
}

}  // namespace

BENCHMARK(pixelize_fx)->Arg(8)->Arg(100)->ArgNames({"blocks"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(toon_shader_fx)->Arg(1)->Arg(3)->ArgNames({"passes"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_pixelize)
    ->ArgsProduct({{8, 100}, {1, 8}})
    ->ArgNames({"blocks", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ffmpeg_edgedetect)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
