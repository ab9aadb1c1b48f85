// Fill rate of the layer programs against FFmpeg's blend filter, on the same
// frames, at 1080p and 2160p.
//   layer_program/<program>/<height>/<corrected>: one full-frame pass of a
//     layer over a background into an RGBA8 target, ended by glFinish.
//     program -1 is the straight program (no background, no correction: the
//     fast path), 0-15 the program a layer of that blend variant (normal,
//     overlay, ... luminosity) draws with over the background: at corrected 0
//     the variant's neutral blend program, reading the background from the
//     target itself where the GL can (else from the bound background), at
//     corrected 1 (on: brightness, contrast and saturation) its transform
//     program of the stages those settings use, as a layer of them draws
//     with, over the target in the same way; corrected 2 the same with the
//     corrected clips of bench/show_compositing.cpp (brightness 0.1, hue 30,
//     saturation 1.2), whose hue turn takes the HSL round trip. Counters:
//     "fps" and "Mpixel/s".
//   ffmpeg_blend/<mode>/<height>/<corrected>/<threads>: libavfilter's `blend`
//     (all_mode of the same variant) on the same two frames, planar RGB with
//     alpha; corrected 1 puts `eq` (brightness, contrast, saturation) on the
//     layer first, in planar 4:4:4 YUV, which `eq` needs. One frame pair goes
//     in per iteration; the counters count the frames that come out.
// Goals, at equal threads: straight >= 0.5x ffmpeg_blend normal (uncorrected);
// the corrected transform program >= 0.25x ffmpeg_blend normal corrected.
// Every layer_program row also times the renderer's own floor in the same
// run: the layer frame drawn as one quad through a pass-through fragment
// program into a target of the same size, ended by glFinish, one such pass
// after each of the row's ("floor ms"), and prints
// its time over that floor ("over floor"; goal: at most 1.5 for every blend
// variant).
// FFmpeg has no colour, linear burn, hue, saturation or luminosity blend: those
// variants are reported on their own. Mesa reads LP_NUM_THREADS once: run the
// program under xvfb-run once with LP_NUM_THREADS=1 and once with
// LP_NUM_THREADS=8 and compare with the FFmpeg lines of the same thread count.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"

namespace {

using oxel::bench::lp_threads;
using oxel::bench::random_bytes;
using oxel::bench::rectangle_texture;
using oxel::media::fx::blend_variant;

// FFmpeg's all_mode for each blend variant; null where FFmpeg has none.
constexpr const char* ffmpeg_modes[oxel::media::fx::blend_variant_count] = {
    "normal",   "overlay", "softlight",  "hardlight", "multiply", nullptr,  "dodge",   "burn",
    nullptr,    "divide",  "difference", "screen",    "exclusion", nullptr, nullptr,   nullptr,
};

// The layer frame (seed 1) and the background frame (seed 2), RGBA, as both
// sides use them.
const std::vector<std::uint8_t>& frame_bytes(int width, int height, unsigned seed) {
  static std::vector<std::uint8_t> frames[2][2];
  std::vector<std::uint8_t>& f = frames[height > 1080 ? 1 : 0][seed - 1];
  if (f.empty()) f = random_bytes(static_cast<std::size_t>(width) * height * 4, seed);
  return f;
}

// The corrections of the rows: 0 none; 1 brightness 0.1, contrast 0.2 and
// saturation 1.3; 2 brightness 0.1, hue 30 and saturation 1.2.
struct correction_settings {
  float brightness = 0;
  float contrast = 0;
  float hue = 0;
  float saturation = 1;
};
correction_settings correction_of(int corrected) {
  if (corrected == 1) return {0.1f, 0.2f, 0, 1.3f};
  if (corrected == 2) return {0.1f, 0, 30, 1.2f};
  return {};
}

// The 22 uniforms of the layer programs: neutral apart from the background
// and the correction.
void set_layer_uniforms(oxel::gl::cg::fragment_program& p, int width, int height, GLuint layer, GLuint back,
                        GLuint curves, bool with_back, int blend_mode, const correction_settings& c) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  p.set_texture_parameter(0, layer);
  p.set_texture_parameter(1, layer);
  p.set_parameter_4f(2, w, h, -1, -1);
  p.set_parameter_2f(3, w, h);
  p.set_parameter_4f(4, 0, 1, 1, 0);
  p.set_parameter_4f(5, 0, 0, 0, 0);
  p.set_texture_parameter(6, back);
  p.set_parameter_3f(7, with_back ? w : 0, with_back ? h : 0, static_cast<float>(blend_mode));
  p.set_parameter_4f(8, 0, 1, 1, 0);
  p.set_parameter_4f(9, 0, 0, 0, 0);
  p.set_parameter_2f(10, c.brightness, c.contrast);
  p.set_parameter_3f(11, c.hue, c.saturation, 0);
  p.set_parameter_3f(12, 1, 1, 1);
  p.set_parameter_3f(13, 1, 1, 1);
  p.set_parameter_3f(14, 0, 0, 0);
  p.set_parameter_2f(15, 0, 1);
  p.set_parameter_2f(16, 0, 1);
  p.set_parameter_2f(17, 0, 0);
  p.set_parameter_2f(18, 0, 0);
  p.set_parameter_2f(19, 0, 0);
  p.set_texture_parameter(20, curves);
  p.set_parameter_2f(21, 0, 4);
}

// The blend-mode value that selects a variant (10 overlay ... 25 luminosity).
int blend_mode_of(int variant) {
  static constexpr int modes[oxel::media::fx::blend_variant_count] = {1,  10, 11, 12, 13, 15, 16, 17,
                                                                      18, 19, 20, 21, 22, 23, 24, 25};
  return modes[variant];
}

// args: program (-1 straight, 0-15 variant), height, corrected (0-2).
void layer_program(benchmark::State& state) {
  oxel::bench::make_gl_context();
  oxel::media::fx::load_layer_programs();
  const int variant = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int width = height * 16 / 9;
  const bool corrected = state.range(2) != 0;
  const correction_settings correction = correction_of(static_cast<int>(state.range(2)));
  // A variant reads the pixels below from the target itself where the GL
  // can, as the show's layers do; the uniforms below have no pan, no
  // resizing crop and the whole crop window, and the layer's texels land on
  // the pixels one for one.
  const bool over_target = variant >= 0 && oxel::media::fx::can_blend_over_target();
  const auto v = static_cast<blend_variant>(std::max(variant, 0));
  // Corrected, the transform program of the stages a layer of these
  // settings draws with.
  oxel::media::fx::transform_fx corrected_layer;
  corrected_layer.brightness = correction.brightness;
  corrected_layer.contrast = correction.contrast;
  corrected_layer.hue = correction.hue;
  corrected_layer.saturation = correction.saturation;
  // Drawn texel for pixel over the whole window, as here, it needs no test
  // of the window.
  const unsigned stages =
      corrected_layer.used_transform_stages(-1, -1, true, false) & ~oxel::media::fx::transform_stage::window_test;
  oxel::gl::cg::fragment_program& program =
      variant < 0   ? oxel::media::fx::straight_program
      : corrected   ? (over_target ? oxel::media::fx::transform_over_target_program(v, stages)
                               : oxel::media::fx::transform_program(v, stages))
      : over_target ? oxel::media::fx::neutral_blend_over_target_program(v, true, true)
                    : oxel::media::fx::neutral_blend_program(v, true, true);
  if (!program.is_loaded()) {
    state.SkipWithError("the layer program did not compile");
    return;
  }
  const GLuint layer = rectangle_texture(width, height, frame_bytes(width, height, 1));
  const GLuint back = rectangle_texture(width, height, frame_bytes(width, height, 2));
  const GLuint curves = rectangle_texture(256, 1, random_bytes(256 * 4, 3));
  const oxel::bench::rgba_target target(width, height);
  oxel::bench::pixel_view(width, height);
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const oxel::bench::plain_quad plain;
  if (over_target) {
    // The background in the target, blended over by every pass.
    plain.draw(back, w, h, w, h);
    glFinish();
  }
  const auto pass = [&] {
    program.bind();
    set_layer_uniforms(program, width, height, layer, back, curves, variant >= 0, variant < 0 ? 1 : blend_mode_of(variant),
                       correction);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(w, 0);
    glVertex2f(w, 0);
    glTexCoord2f(w, h);
    glVertex2f(w, h);
    glTexCoord2f(0, h);
    glVertex2f(0, h);
    glEnd();
    program.unbind();
    glFinish();
  };
  // The floor: the layer alone through a pass-through program into a target
  // of its own, a pass after each of ours, so that both see the same load of
  // the machine (the timing is paused for it).
  const oxel::bench::rgba_target floor_target(width, height);
  const auto floor_pass = [&] {
    plain.draw(layer, w, h, w, h);
    glFinish();
  };
  target.bind();
  pass();  // the first pass sets the driver's state up
  if (plain.ready()) {
    floor_target.bind();
    floor_pass();
  }
  using clock = std::chrono::steady_clock;
  clock::duration ours{};
  clock::duration floor{};
  for (auto _ : state) {
    target.bind();
    const auto start = clock::now();
    pass();
    ours += clock::now() - start;
    if (!plain.ready()) continue;
    state.PauseTiming();
    floor_target.bind();
    const auto floor_start = clock::now();
    floor_pass();
    floor += clock::now() - floor_start;
    state.ResumeTiming();
  }
  const double passes = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  const double ours_ms = std::chrono::duration<double, std::milli>(ours).count() / passes;
  const double floor_ms = plain.ready() ? std::chrono::duration<double, std::milli>(floor).count() / passes : 0.0;
  const GLuint textures[] = {layer, back, curves};
  glDeleteTextures(3, textures);
  const double pixels = static_cast<double>(width) * height;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6,
                                                  benchmark::Counter::kIsRate);
  state.counters["floor ms"] = floor_ms;
  state.counters["over floor"] = floor_ms > 0 ? ours_ms / floor_ms : 0.0;
  state.SetLabel(std::string(variant < 0 ? "straight" : oxel::media::fx::blend_variant_name(v)) +
                 (over_target ? " over the target" : "") + " LP_NUM_THREADS=" + lp_threads());
}

// A two-input graph: [top][bottom] blend, with eq on the top input when
// corrected; frames of `format` in and out.
struct blend_graph {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* top = nullptr;
  AVFilterContext* bottom = nullptr;
  AVFilterContext* sink = nullptr;

  blend_graph(int width, int height, AVPixelFormat format, const std::string& mode, bool corrected, int threads) {
    graph = avfilter_graph_alloc();
    if (!graph) throw std::runtime_error("no filter graph");
    graph->nb_threads = threads;
    const std::string source_args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                    ":pix_fmt=" + std::to_string(static_cast<int>(format)) +
                                    ":time_base=1/30:pixel_aspect=1/1";
    if (avfilter_graph_create_filter(&top, avfilter_get_by_name("buffer"), "top", source_args.c_str(), nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&bottom, avfilter_get_by_name("buffer"), "bottom", source_args.c_str(), nullptr,
                                     graph) < 0 ||
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0)
      throw std::runtime_error("the graph's ends cannot be made");
    const std::string description =
        std::string(corrected ? "[top]eq=brightness=0.1:contrast=1.2:saturation=1.3[corrected];[corrected]"
                              : "[top]") +
        "[bottom]blend=all_mode=" + mode + "[out]";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* second = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("top");
    outputs->filter_ctx = top;
    outputs->next = second;
    second->name = av_strdup("bottom");
    second->filter_ctx = bottom;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    const int parsed = avfilter_graph_parse_ptr(graph, description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (parsed < 0 || avfilter_graph_config(graph, nullptr) < 0) throw std::runtime_error("graph: " + description);
  }
  ~blend_graph() { avfilter_graph_free(&graph); }
  blend_graph(const blend_graph&) = delete;
  blend_graph& operator=(const blend_graph&) = delete;
};

// The RGBA frame in planar form: G, B, R, A planes for gbrap; for yuv444p
// the BT.601 conversion of its colour.
AVFrame* planar_frame(int width, int height, AVPixelFormat format, const std::vector<std::uint8_t>& rgba) {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame buffer");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const auto put = [&](int plane, int value) {
        frame->data[plane][static_cast<std::ptrdiff_t>(y) * frame->linesize[plane] + x] = static_cast<std::uint8_t>(value);
      };
      if (format == AV_PIX_FMT_GBRAP) {
        put(0, p[1]);
        put(1, p[2]);
        put(2, p[0]);
        put(3, p[3]);
      } else {
        put(0, (66 * p[0] + 129 * p[1] + 25 * p[2] + 128) / 256 + 16);
        put(1, (-38 * p[0] - 74 * p[1] + 112 * p[2] + 128) / 256 + 128);
        put(2, (112 * p[0] - 94 * p[1] - 18 * p[2] + 128) / 256 + 128);
      }
    }
  return frame;
}

// args: variant (0-15, those FFmpeg has), height, corrected, threads.
void ffmpeg_blend(benchmark::State& state) {
  const int variant = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int width = height * 16 / 9;
  const bool corrected = state.range(2) != 0;
  const int threads = static_cast<int>(state.range(3));
  const AVPixelFormat format = corrected ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_GBRAP;
  blend_graph g(width, height, format, ffmpeg_modes[variant], corrected, threads);
  AVFrame* top = planar_frame(width, height, format, frame_bytes(width, height, 1));
  AVFrame* bottom = planar_frame(width, height, format, frame_bytes(width, height, 2));
  AVFrame* out = av_frame_alloc();
  std::int64_t pts = 0;
  std::int64_t produced = 0;
  for (auto _ : state) {
    top->pts = bottom->pts = pts++;
    if (av_buffersrc_add_frame_flags(g.top, top, AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        av_buffersrc_add_frame_flags(g.bottom, bottom, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
      state.SkipWithError("the graph refused a frame");
      break;
    }
    // The blend syncs its inputs and may hold a pair until the next one
    // comes: from then on one frame comes out per pair.
    while (av_buffersink_get_frame(g.sink, out) >= 0) {
      benchmark::DoNotOptimize(out->data[0]);
      av_frame_unref(out);
      ++produced;
    }
  }
  av_frame_free(&out);
  av_frame_free(&top);
  av_frame_free(&bottom);
  const double pixels = static_cast<double>(width) * height;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(produced) * pixels / 1e6,
                                                  benchmark::Counter::kIsRate);
  state.SetLabel(std::string(ffmpeg_modes[variant]) + (corrected ? " after eq" : "") + " threads=" +
                 std::to_string(threads));
}

void layer_program_args(benchmark::internal::Benchmark* b) {
  for (int height : {1080, 2160}) {
    b->Args({-1, height, 0});
    for (int variant = 0; variant < oxel::media::fx::blend_variant_count; ++variant) b->Args({variant, height, 0});
    b->Args({0, height, 1});
    b->Args({0, height, 2});
  }
}

void ffmpeg_blend_args(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 8})
    for (int height : {1080, 2160}) {
      for (int variant = 0; variant < oxel::media::fx::blend_variant_count; ++variant)
        if (ffmpeg_modes[variant]) b->Args({variant, height, 0, threads});
      b->Args({0, height, 1, threads});
    }
}

}  // namespace

BENCHMARK(layer_program)
    ->Apply(layer_program_args)
    ->ArgNames({"program", "height", "corrected"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ffmpeg_blend)
    ->Apply(ffmpeg_blend_args)
    ->ArgNames({"mode", "height", "corrected", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
