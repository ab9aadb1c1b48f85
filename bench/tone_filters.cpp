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

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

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
  oxel::bench::make_gl_context();
  const GLuint input = oxel::bench::rectangle_texture(width, height, frame_bytes());
  oxel::media::fx::equalize_fx fx;
  fx.set_parameter_value(3, 1.0, true);
  fx.set_input(0, oxel::gl::texture_rectangle(GL_RGBA8, input, width, height, 0));
  const oxel::bench::rgba_target target(width, height);
  oxel::bench::pixel_view(width, height);
  const auto pass = [&] {
    glClear(GL_COLOR_BUFFER_BIT);
    fx.process(width, height);
    glFinish();
  };
  pass();  // compiles the programs and sets the driver's state up
  const oxel::gl::cg::fragment_program* p =
      oxel::media::fx::effect_fragment_program("equalize", "equalize_histogram_fp");
  if (p == nullptr || !p->is_loaded()) {
    state.SkipWithError("the effect's program did not compile");
  } else {
    for (auto _ : state) pass();
  }
  fx.release_gl_resources();
  glDeleteTextures(1, &input);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + oxel::bench::lp_threads());
}

// buffer -> histeq -> buffersink.
struct filter_graph {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  filter_graph(int threads, const std::string& filter) {
    graph = avfilter_graph_alloc();
    if (!graph) throw std::runtime_error("no filter graph");
    graph->nb_threads = threads;
    const std::string source_args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                    ":pix_fmt=" + std::to_string(static_cast<int>(AV_PIX_FMT_RGBA)) +
                                    ":time_base=1/30:pixel_aspect=1/1";
    if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", source_args.c_str(), nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0)
      throw std::runtime_error("the graph's ends cannot be made");
    const std::string description = "[in]" + filter + "[out]";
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
  ~filter_graph() { avfilter_graph_free(&graph); }
  filter_graph(const filter_graph&) = delete;
  filter_graph& operator=(const filter_graph&) = delete;
};

// args: threads.
void ffmpeg_histeq(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  filter_graph g(threads, "histeq");
  AVFrame* in = av_frame_alloc();
  in->width = width;
  in->height = height;
  in->format = AV_PIX_FMT_RGBA;
  if (av_frame_get_buffer(in, 0) < 0) throw std::runtime_error("no frame buffer");
  const std::vector<std::uint8_t>& rgba = frame_bytes();
  for (int y = 0; y < height; ++y)
    std::memcpy(in->data[0] + static_cast<std::ptrdiff_t>(y) * in->linesize[0],
                &rgba[static_cast<std::size_t>(y) * width * 4], static_cast<std::size_t>(width) * 4);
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

BENCHMARK(equalize_fx)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_histeq)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
