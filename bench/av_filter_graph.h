#pragma once
// One libavfilter filter between a buffer source and a buffer sink, for the
// benchmarks that measure an effect against an FFmpeg filter.
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace oxel::bench {

// buffer -> filter -> buffersink, frames of width x height in `format`.
struct filter_graph {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;

  filter_graph(int threads, int width, int height, AVPixelFormat format, const std::string& filter) {
    graph = avfilter_graph_alloc();
    if (!graph) throw std::runtime_error("no filter graph");
    graph->nb_threads = threads;
    const std::string source_args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                    ":pix_fmt=" + std::to_string(static_cast<int>(format)) +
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

  // Whether the graph holds only its ends and the filter: no format
  // conversion was added in front of it.
  bool is_direct() const { return graph->nb_filters == 3; }
};

// Pushes `in` through the graph once per iteration and counts the frames out.
inline void run_filter_graph(benchmark::State& state, filter_graph& g, AVFrame* in) {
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
  state.counters["fps"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}

}  // namespace oxel::bench
