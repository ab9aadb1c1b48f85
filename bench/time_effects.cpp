// The echo effect and the reveal effect's video loading against FFmpeg.
//   echo_fx/<height>: one frame of the echo effect holding 10 frames (delay
//     10, one capture per frame, "Mix") into an RGBA8 target: the capture of
//     the new frame and the blend of the 10, ended by glFinish. Counter "fps".
//   ffmpeg_tmix/<height>/<threads>: libavfilter's `tmix=frames=10` on the
//     same frames (planar RGB with alpha), one frame in and one out per
//     iteration.
//   reveal_video_load: the reveal effect loading a 100-frame 640 x 480 H.264
//     clip into its video volume (every frame decoded by the player, read
//     back and uploaded). Counter "fps": frames loaded per second.
//   ffmpeg_decode/<threads>: libavcodec decoding the same file, each frame
//     converted to packed RGB, as the volume holds it.
// Goals, at equal threads: echo_fx >= 0.25x ffmpeg_tmix; reveal_video_load
// >= 0.8x ffmpeg_decode. Mesa reads LP_NUM_THREADS once: run the program
// under xvfb-run once with LP_NUM_THREADS=1 and once with LP_NUM_THREADS=8.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/media/fx/echo_fx.h"
#include "oxel/media/fx/reveal_video_fx.h"

namespace {

using oxel::bench::lp_threads;
using oxel::bench::random_bytes;
using oxel::bench::rectangle_texture;

// Used for making the clip, for checking the loaded volume and for the load rate, so the three
// must agree. The file name in clip_path spells out 100 by itself and an existing file is reused,
// so another count needs another file name as well.
constexpr int clip_frames = 100;

// Ten different RGBA frames.
const std::vector<std::vector<std::uint8_t>>& frames_of(int width, int height) {
  // Filled by the first call and handed back whatever size later calls ask for, so all callers in
  // one run must use the same size. Both benchmarks that call it are registered with height 1080
  // only.
  static std::vector<std::vector<std::uint8_t>> frames;
  if (frames.empty())
    for (unsigned k = 0; k < 10; ++k)
      frames.push_back(random_bytes(static_cast<std::size_t>(width) * height * 4, k + 1));
  return frames;
}

void echo_fx_frame(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const int height = static_cast<int>(state.range(0));
  // Integer 16:9 width: 1080 * 16 / 9 = 1920.
  const int width = height * 16 / 9;
  std::vector<GLuint> inputs;
  for (const auto& f : frames_of(width, height)) inputs.push_back(rectangle_texture(width, height, f));
  const oxel::bench::rgba_target target(width, height);
  {
    // The inner block ends the effect's life before the input textures it was given are deleted
    // below.
    oxel::media::fx::echo_fx fx;
    fx.set_parameter_value(3, 10, false);
    fx.set_parameter_value(14, 0.0, true);
    std::size_t k = 0;
    const auto frame = [&] {
      // k runs on from the warm-up into the timed loop, so the inputs keep cycling in order: call
      // 11 (k = 10) shows texture 0 again.
      fx.set_input(0, oxel::gl::texture_rectangle(GL_RGBA8, inputs[k++ % inputs.size()], width, height, 0));
      fx.process(width, height);
      // GL calls may return before the drawing is done; waiting here puts the rendering itself
      // into the measured time.
      glFinish();
    };
    for (int i = 0; i < 10; ++i) frame();  // the list fills up first
    // An error set before the timed loop makes that loop end without an iteration, so no return is
    // needed and the cleanup below still runs.
    if (fx.get_stored_frame_count() != 10) state.SkipWithError("the echo does not hold 10 frames");
    for (auto _ : state) frame();
    fx.release_gl_resources();
  }
  glDeleteTextures(static_cast<GLsizei>(inputs.size()), inputs.data());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + lp_threads());
}

// Splits packed RGBA into FFmpeg's planar layout, whose planes run G, B, R, A: a pixel (10, 20,
// 30, 255) puts 20, 30, 10 and 255 into planes 0 to 3. The caller owns the frame and frees it with
// av_frame_free.
AVFrame* gbrap_frame(int width, int height, const std::vector<std::uint8_t>& rgba) {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = AV_PIX_FMT_GBRAP;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::runtime_error("no frame buffer");
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // Rows are stepped by linesize and not by width, because FFmpeg may pad each row for
      // alignment.
      const std::ptrdiff_t row = y;
      frame->data[0][row * frame->linesize[0] + x] = p[1];
      frame->data[1][row * frame->linesize[1] + x] = p[2];
      frame->data[2][row * frame->linesize[2] + x] = p[0];
      frame->data[3][row * frame->linesize[3] + x] = p[3];
    }
  return frame;
}

void ffmpeg_tmix(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const int width = height * 16 / 9;
  const int threads = static_cast<int>(state.range(1));
  AVFilterGraph* graph = avfilter_graph_alloc();
  // Has to be set before any filter is added to the graph.
  graph->nb_threads = threads;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                           ":pix_fmt=" + std::to_string(static_cast<int>(AV_PIX_FMT_GBRAP)) +
                           ":time_base=1/30:pixel_aspect=1/1";
  AVFilterContext* mix = nullptr;
  // The steps run left to right and stop at the first failure: create the three filters, link
  // source to mix to sink, then configure. Freeing the graph also frees the filters made so far.
  if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph) < 0 ||
      avfilter_graph_create_filter(&mix, avfilter_get_by_name("tmix"), "mix", "frames=10", nullptr, graph) < 0 ||
      avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0 ||
      avfilter_link(source, 0, mix, 0) < 0 || avfilter_link(mix, 0, sink, 0) < 0 ||
      avfilter_graph_config(graph, nullptr) < 0) {
    state.SkipWithError("the tmix graph cannot be made");
    avfilter_graph_free(&graph);
    return;
  }
  std::vector<AVFrame*> frames;
  for (const auto& f : frames_of(width, height)) frames.push_back(gbrap_frame(width, height, f));
  AVFrame* out = av_frame_alloc();
  std::int64_t pts = 0;
  std::int64_t produced = 0;
  const auto push = [&] {
    // pts both picks the picture and stamps it: pts 23 sends frame 3. The stamp rises by one tick
    // of the 1/30 time base with each push, though the ten pictures repeat.
    AVFrame* in = frames[static_cast<std::size_t>(pts % 10)];
    in->pts = pts++;
    // KEEP_REF leaves our reference in place; without it the source would take the frame over and
    // it could not be sent again ten pushes later.
    if (av_buffersrc_add_frame_flags(source, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) return false;
    // Takes out whatever the graph has ready, until the sink reports that it needs more input or
    // has failed. The same out frame is reused, so it is unreferenced after each picture.
    while (av_buffersink_get_frame(sink, out) >= 0) {
      benchmark::DoNotOptimize(out->data[0]);
      av_frame_unref(out);
      ++produced;
    }
    return true;
  };
  for (int i = 0; i < 10; ++i) push();  // the window fills up first
  // Only output of the timed loop counts towards fps. pts is not reset, as the timestamps must go
  // on rising.
  produced = 0;
  for (auto _ : state)
    if (!push()) {
      state.SkipWithError("the graph refused a frame");
      break;
    }
  av_frame_free(&out);
  for (AVFrame* f : frames) av_frame_free(&f);
  avfilter_graph_free(&graph);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
  state.SetLabel("threads=" + std::to_string(threads));
}

// The H.264 clip both loaders read, made once with the ffmpeg program.
const std::string& clip_path() {
  static const std::string path = [] {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "time_effects_bench";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "reveal_640x480_100.mp4").string();
    if (!std::filesystem::exists(file)) {
      // Written under a temporary name and renamed only if ffmpeg succeeds, so an interrupted run
      // leaves no partial clip that the exists check would accept. The temporary name still ends
      // in .mp4, from which ffmpeg picks the container.
      const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -frames:v " +
                               std::to_string(clip_frames) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p " +
                               file + ".part.mp4 && mv " + file + ".part.mp4 " + file;
      if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "time_effects: ffmpeg could not make %s\n", file.c_str());
        std::exit(1);
      }
    }
    return file;
  }();
  return path;
}

void reveal_video_load(benchmark::State& state) {
  oxel::bench::make_gl_context();
  oxel::media::fx::reveal_video_fx fx;
  fx.video_filename = clip_path();
  for (auto _ : state) {
    fx.load_video();
    // Includes the uploads still pending in GL in the load time.
    glFinish();
  }
  if (fx.get_video_volume().get_depth() != clip_frames) state.SkipWithError("the volume does not hold the clip");
  // Each iteration loads the whole clip, so 3 iterations count as 300 frames.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()) * clip_frames,
                                             benchmark::Counter::kIsRate);
  state.SetLabel(std::string("LP_NUM_THREADS=") + lp_threads());
}

// Each iteration opens, decodes and closes the file from scratch, so setup and teardown are part
// of the time. Only the rgb buffer outlives an iteration, which spares allocating it again.
void ffmpeg_decode(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::int64_t frames = 0;
  std::vector<std::uint8_t> rgb;
  for (auto _ : state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip_path().c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("the clip does not open");
      return;
    }
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    // The decoder sets up its threads in avcodec_open2, so the count must be in place before that
    // call.
    context->thread_count = threads;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const auto convert = [&] {
      // Returns the same scaler while size and format stay the same, so it is built on the first
      // frame of an iteration and then reused.
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr,
                                    nullptr);
      // Tightly packed RGB: 640 * 480 * 3 = 921600 bytes, with 1920 bytes per row.
      rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
      std::uint8_t* planes[1] = {rgb.data()};
      const int strides[1] = {frame->width * 3};
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
      ++frames;
    };
    while (av_read_frame(format, packet) >= 0) {
      // One packet may yield no frame or several, so the decoder is emptied after each. Packets of
      // other streams are passed over but still unreferenced.
      if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0)
        while (avcodec_receive_frame(context, frame) == 0) convert();
      av_packet_unref(packet);
    }
    // A null packet starts draining: the decoder gives up the frames it held back for reordering
    // or threading. Without this the last frames of the clip would be neither converted nor
    // counted.
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) convert();
    benchmark::DoNotOptimize(rgb.data());
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.SetLabel("threads=" + std::to_string(threads));
}

}  // namespace

// Wall time is used here and below because rendering, filtering and decoding may run on other
// threads, whose work the main thread's CPU time would miss.
BENCHMARK(echo_fx_frame)->Arg(1080)->ArgNames({"height"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_tmix)
    ->Args({1080, 1})
    ->Args({1080, 8})
    ->ArgNames({"height", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(reveal_video_load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_decode)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
