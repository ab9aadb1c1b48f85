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

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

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
  oxel::bench::make_gl_context();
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

  const GLuint input = oxel::bench::rectangle_texture(width, height, frame_bytes(), GL_LINEAR);
  fx.set_input(0, oxel::gl::texture_rectangle(GL_RGBA8, input, width, height, 0));

  const oxel::bench::rgba_target target(width, height);
  oxel::bench::pixel_view(width, height);
  const auto pass = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    fx.process(width, height);
    glFinish();
  };
  pass();  // compiles the program and sets the driver's state up
  if (oxel::media::fx::effect_fragment_program("keystone", "projector_homography_fp") == nullptr ||
      !oxel::media::fx::effect_fragment_program("keystone", "projector_homography_fp")->is_loaded()) {
    state.SkipWithError("the keystone program did not compile");
  } else {
    for (auto _ : state) pass();
  }
  fx.release_gl_resources();
  glDeleteTextures(1, &input);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + oxel::bench::lp_threads());
}

// buffer -> perspective -> buffersink, planar RGB with alpha.
struct perspective_graph {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  explicit perspective_graph(int threads) {
    graph = avfilter_graph_alloc();
    if (!graph) throw std::runtime_error("no filter graph");
    graph->nb_threads = threads;
    const std::string source_args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                    ":pix_fmt=" + std::to_string(static_cast<int>(AV_PIX_FMT_GBRAP)) +
                                    ":time_base=1/30:pixel_aspect=1/1";
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", source_args.c_str(), nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0)
      throw std::runtime_error("the graph's ends cannot be made");
    // FFmpeg counts rows from the top: top left, top right, bottom left, bottom right.
    const auto x = [](int c) { return std::to_string(corners[c][0] / 100.0 * width); };
    const auto y = [](int c) { return std::to_string((1.0 - corners[c][1] / 100.0) * height); };
    const std::string description = "[in]perspective=x0=" + x(1) + ":y0=" + y(1) + ":x1=" + x(2) + ":y1=" + y(2) +
                                    ":x2=" + x(0) + ":y2=" + y(0) + ":x3=" + x(3) + ":y3=" + y(3) +
                                    ":interpolation=linear:sense=destination[out]";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const int parsed = avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(graph, nullptr) < 0) throw std::runtime_error("graph: " + description);
  }
  ~perspective_graph() { avfilter_graph_free(&graph); }
  perspective_graph(const perspective_graph&) = delete;
  perspective_graph& operator=(const perspective_graph&) = delete;
};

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
  perspective_graph g(threads);
  AVFrame* in = planar_frame();
  AVFrame* out = av_frame_alloc();
  std::int64_t pts = 0;
  std::int64_t produced = 0;
  for (auto _ : state) {
    in->pts = pts++;
    if (av_buffersrc_add_frame_flags(g.source, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      state.SkipWithError("the graph refused a frame");
      break;
    }
    while (av_buffersink_get_frame(g.sink, out) >= 0) {
      benchmark::DoNotOptimize(out->data[0]);
      av_frame_unref(out);
      ++produced;
    }
  }
  av_frame_free(&out);
  av_frame_free(&in);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
  state.SetLabel("threads=" + std::to_string(threads));
}

}  // namespace

BENCHMARK(keystone_fx)->Arg(0)->Arg(10)->ArgNames({"soft_edge"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_perspective)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
