// The Gaussian blur and the colour keying effects against FFmpeg's gblur and
// chromakey filters on the same frames, at 1080p.
//   blur_gauss_fx: radius 10 across and up (fixed kernel), one frame into an
//     RGBA8 target, ended by glFinish.
//   chroma_keying_fx: the default green key, tolerance 0.15, feather 0.08,
//     with and without one pixel of edge thinning, ended by glFinish.
//   ffmpeg_gblur/<threads>: libavfilter's `gblur` (sigma 10 / 3, the share
//     of the kernel our radius 10 covers) on the same frame in planar RGB
//     with alpha; one frame in and one out per iteration.
//   ffmpeg_chromakey/<threads>: libavfilter's `chromakey` (green, similarity
//     0.15, blend 0.08) on the same frame in YUVA 4:2:0.
// Goal, at equal threads: each effect >= 0.25x its FFmpeg filter. Mesa reads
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
#include "oxel/media/fx/blur_gauss_fx.h"
#include "oxel/media/fx/chroma_keying_fx.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

const std::vector<std::uint8_t>& frame_bytes() {
  static const std::vector<std::uint8_t> frame = [] {
    std::vector<std::uint8_t> bytes = oxel::bench::random_bytes(static_cast<std::size_t>(width) * height * 4, 2);
    // A green backdrop on the left half, so that the key has work to do.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width / 2; ++x) {
        std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
        p[0] = static_cast<std::uint8_t>(p[0] / 8);
        p[1] = static_cast<std::uint8_t>(200 + p[1] % 56);
        p[2] = static_cast<std::uint8_t>(p[2] / 8);
      }
    for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    return bytes;
  }();
  return frame;
}

void blur_gauss_fx(benchmark::State& state) {
  oxel::media::fx::blur_gauss_fx fx;
  fx.set_parameter_value(3, 10, false);
  fx.set_parameter_value(4, 10, true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "blur_gauss", "gauss_x_fp");
}

// args: edge thinning.
void chroma_keying_fx(benchmark::State& state) {
  oxel::media::fx::chroma_keying_fx fx;
  fx.set_parameter_value(14, static_cast<double>(state.range(0)), true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "Color Keying", "chroma_keying_fp");
}

// The frame in planar RGB with alpha, or in YUVA 4:2:0 (BT.601, limited range).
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
      if (format == AV_PIX_FMT_GBRAP) {
        frame->data[0][row * frame->linesize[0] + x] = p[1];
        frame->data[1][row * frame->linesize[1] + x] = p[2];
        frame->data[2][row * frame->linesize[2] + x] = p[0];
        frame->data[3][row * frame->linesize[3] + x] = p[3];
        continue;
      }
      const int r = p[0], g = p[1], b = p[2];
      frame->data[0][row * frame->linesize[0] + x] = static_cast<std::uint8_t>(16 + (66 * r + 129 * g + 25 * b) / 256);
      frame->data[3][row * frame->linesize[3] + x] = p[3];
      if (y % 2 == 0 && x % 2 == 0) {
        const std::ptrdiff_t half = y / 2;
        frame->data[1][half * frame->linesize[1] + x / 2] =
            static_cast<std::uint8_t>(128 + (-38 * r - 74 * g + 112 * b) / 256);
        frame->data[2][half * frame->linesize[2] + x / 2] =
            static_cast<std::uint8_t>(128 + (112 * r - 94 * g - 18 * b) / 256);
      }
    }
  return frame;
}

void run_filter(benchmark::State& state, AVPixelFormat format, const std::string& filter) {
  const int threads = static_cast<int>(state.range(0));
  oxel::bench::filter_graph g(threads, width, height, format, filter);
  AVFrame* in = ffmpeg_frame(format);
  oxel::bench::run_filter_graph(state, g, in);
  av_frame_free(&in);
  state.SetLabel("threads=" + std::to_string(threads));
}

// args: threads.
void ffmpeg_gblur(benchmark::State& state) { run_filter(state, AV_PIX_FMT_GBRAP, "gblur=sigma=3.33:steps=1"); }

// args: threads.
void ffmpeg_chromakey(benchmark::State& state) {
  run_filter(state, AV_PIX_FMT_YUVA420P, "chromakey=color=0x00FF00:similarity=0.15:blend=0.08");
}

}  // namespace

BENCHMARK(blur_gauss_fx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(chroma_keying_fx)->Arg(0)->Arg(1)->ArgNames({"edge_thin"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_gblur)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_chromakey)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
