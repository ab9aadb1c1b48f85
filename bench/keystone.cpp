// The keystone effect against FFmpeg's perspective filter, with the same
// corners on the same frames, at 1080p.
//   keystone_fx/<soft edge>: one frame through the keystone effect (fitted
//     homography, fragment program) into an RGBA8 target, ended by glFinish.
//   ffmpeg_perspective/<threads>: libavfilter's `perspective` (sense
//     destination, linear interpolation) on the same frame in planar RGB with
//     alpha; one frame in and one out per iteration.
// Goal, at equal threads: keystone_fx >= 0.25x ffmpeg_perspective. Mesa reads
// LP_NUM_THREADS once: run the program under xvfb-run once with
// LP_NUM_THREADS=1 and once with LP_NUM_THREADS=8 and compare with the FFmpeg
// line of the same thread count.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/av_filter_graph.h"
#include "bench/effect_run.h"
#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/keystone_fx.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

// The corners in percent, (0, 0) bottom left: left down, left up, right up, right down.
constexpr double corners[4][2] = {{5.0, 3.0}, {2.0, 95.0}, {97.0, 92.0}, {94.0, 6.0}};

const std::vector<std::uint8_t>& frame_bytes() {
  static const std::vector<std::uint8_t> frame = [] {
    return oxel::bench::random_bytes(static_cast<std::size_t>(width) * height * 4, 1);
  }();
  return frame;
}

// args: soft edge.
void keystone_fx(benchmark::State& state) {
  oxel::media::fx::keystone_fx fx;
  fx.set_parameter_value(9, corners[0][0], false);
  fx.set_parameter_value(10, corners[0][1], false);
  fx.set_parameter_value(3, corners[1][0], false);
  fx.set_parameter_value(4, corners[1][1], false);
  fx.set_parameter_value(5, corners[2][0], false);
  fx.set_parameter_value(6, corners[2][1], false);
  fx.set_parameter_value(7, corners[3][0], false);
  fx.set_parameter_value(8, corners[3][1], false);
  fx.set_parameter_value(13, static_cast<double>(state.range(0)), true);
  oxel::bench::run_effect(state, fx, frame_bytes(), width, height, "keystone", "projector_homography_fp",
                          GL_LINEAR);
}

// libavfilter's perspective with the effect's corners. FFmpeg counts rows
// from the top: top left, top right, bottom left, bottom right.
std::string perspective_filter() {
  const auto x = [](int c) { return std::to_string(corners[c][0] / 100.0 * width); };
  const auto y = [](int c) { return std::to_string((1.0 - corners[c][1] / 100.0) * height); };
  return "perspective=x0=" + x(1) + ":y0=" + y(1) + ":x1=" + x(2) + ":y1=" + y(2) + ":x2=" + x(0) + ":y2=" + y(0) +
         ":x3=" + x(3) + ":y3=" + y(3) + ":interpolation=linear:sense=destination";
}

AVFrame* planar_frame() {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_GBRAP;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame buffer");
  const std::vector<std::uint8_t>& rgba = frame_bytes();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y);
      frame->data[0][at * frame->linesize[0] + x] = p[1];
      frame->data[1][at * frame->linesize[1] + x] = p[2];
      frame->data[2][at * frame->linesize[2] + x] = p[0];
      frame->data[3][at * frame->linesize[3] + x] = p[3];
    }
  return frame;
}

// args: threads.
void ffmpeg_perspective(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  oxel::bench::filter_graph g(threads, width, height, AV_PIX_FMT_GBRAP, perspective_filter());
  AVFrame* in = planar_frame();
  oxel::bench::run_filter_graph(state, g, in);
  av_frame_free(&in);
  state.SetLabel("threads=" + std::to_string(threads));
}

}  // namespace

BENCHMARK(keystone_fx)->Arg(0)->Arg(10)->ArgNames({"soft_edge"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_perspective)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
