// Our ProRes decoder into 2vuy against libavcodec's prores decoder followed by
// swscale to uyvy422 (2vuy's layout), on the same packets loaded into memory
// once. Clips are made with the ffmpeg program from noisy testsrc2: 1080p HQ
// (300 frames) and 2160p HQ (60 frames). Reports frames per second, input
// Gbit/s, and at the end our speed over each libavcodec configuration (goals:
// 3x its slice threads at 1 and 8 threads, 2x its frame threads at 8).
// The other formats, on the 1080p HQ clip and a 1080p 4444 clip with 16-bit
// alpha (150 frames), at 1 and 8 threads against libavcodec with slice
// threads: y416 and v216 against its native planar decode, BGRA and b64a
// against its decode and swscale to the matching packing, v210 against its
// decode and the v210 encoder (goals: y416 and v216 1.25x, the others 2x; on
// the 4444 clip at one thread y416, BGRA and b64a 1.25x).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "prores/prores_decoder.h"

namespace {

// One clip held compressed in memory, so the timed loops read no file. The width and height are
// those passed to load_clip, and both sides size their output from them.
struct clip {
  int width = 0;
  int height = 0;
  // One entry per video packet, in file order; each run decodes the whole list once per iteration.
  std::vector<std::vector<std::uint8_t>> packets;
  // Sum of the packet sizes, so it covers one pass over the clip, not the whole run.
  std::size_t bytes = 0;
};

// Makes the clip with ffmpeg only when its file is not already in the temporary folder. The file
// is found by name alone, so a change to the size, frame count, filters or codec options needs a
// new name, or a machine that has run this before keeps racing on the old clip.
clip load_clip(const std::string& name, int width, int height, int frames, bool alpha = false) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "prores_vs_lavc";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".mov")).string();
  if (!std::filesystem::exists(path)) {
    // The 4444 clip's alpha is its own luma.
    const std::string filters =
        alpha ? "\"noise=alls=20:allf=t,split[c][m];[m]format=gray[a];[c][a]alphamerge,format=yuva444p10le\""
              : "noise=alls=20:allf=t";
    const std::string codec = alpha ? "-profile:v 4 -alpha_bits 16 -pix_fmt yuva444p10le" : "-profile:v 3 -pix_fmt yuv422p10le";
    // ffmpeg writes to a ".part" file that is renamed only on success, so an interrupted encode
    // never passes the exists() test on a later run. "-f mov" is needed because the ".part" ending
    // doesn't tell ffmpeg the container.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                             std::to_string(height) + ":rate=25 -vf " + filters + " -frames:v " +
                             std::to_string(frames) + " -c:v prores_ks " + codec + " -f mov " + path +
                             ".part && mv " + path + ".part " + path;
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "prores_vs_lavc: ffmpeg could not make %s\n", path.c_str());
      std::exit(1);
    }
  }
  clip c;
  c.width = width;
  c.height = height;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) std::exit(1);
  avformat_find_stream_info(format, nullptr);
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      // Copies the bytes, since av_packet_unref below releases the demuxer's buffer before the
      // next read.
      c.packets.emplace_back(packet->data, packet->data + packet->size);
      c.bytes += static_cast<std::size_t>(packet->size);
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return c;
}

// The static is filled on the first call, so a clip is made and loaded only if a row that uses it
// runs, and is then shared by the later rows. The benchmarks call this while passing arguments,
// before their timed loop starts.
const clip& clip_1080() {
  static const clip c = load_clip("hq_1080p_300", 1920, 1080, 300);
  return c;
}
const clip& clip_4444_1080() {
  static const clip c = load_clip("x4444_alpha16_1080p_150", 1920, 1080, 150, true);
  return c;
}
const clip& clip_2160() {
  static const clip c = load_clip("hq_2160p_60", 3840, 2160, 60);
  return c;
}

// `frames` must count every iteration, while c.bytes covers one pass and is therefore multiplied
// by the iterations here. Two iterations over the 300-frame clip give frames = 600 and twice
// c.bytes. kIsRate then divides both by the elapsed time, which is wall time because the rows use
// UseRealTime.
void report(benchmark::State& state, const clip& c, std::size_t frames) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["Gbit/s"] =
      benchmark::Counter(static_cast<double>(c.bytes) * 8e-9 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// libavcodec's decode of every packet, each frame then packed to uyvy422.
void lavc(benchmark::State& state, const clip& c, int threads, int thread_type) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PRORES);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  // The demuxer's codec parameters are not kept in the clip, so the size is given by hand. Size
  // and threading must both be set before avcodec_open2, which sets up the worker threads.
  context->width = c.width;
  context->height = c.height;
  context->thread_count = threads;
  context->thread_type = thread_type;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libavcodec prores cannot open");
    return;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int row_bytes = c.width * 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * c.height);
  SwsContext* scaler = nullptr;
  std::size_t frames = 0;
  // The scaler can only be built once a decoded frame shows its pixel format. sws_getCachedContext
  // builds it on the first frame and returns the same one while the parameters stay equal, so the
  // set-up cost falls once, inside the first iteration.
  const auto pack = [&] {
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  c.width, c.height, AV_PIX_FMT_UYVY422, SWS_POINT, nullptr, nullptr, nullptr);
    std::uint8_t* planes[1] = {out.data()};
    const int strides[1] = {row_bytes};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    ++frames;
  };
  for (auto _ : state) {
    for (const auto& p : c.packets) {
      // The packet only borrows the clip's bytes. It has no reference-counted buffer, so
      // libavcodec makes its own copy where it has to keep the data; the const_cast is there
      // because the field is not const.
      packet->data = const_cast<std::uint8_t*>(p.data());
      packet->size = static_cast<int>(p.size());
      avcodec_send_packet(context, packet);
      while (avcodec_receive_frame(context, frame) == 0) pack();
    }
    // A null packet starts draining: with frame threads the decoder still holds several frames
    // when the last packet has gone in, and they belong to this iteration's work and count.
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) pack();
    // After draining, the decoder takes no more packets until it is flushed; without this the
    // second iteration would decode nothing.
    avcodec_flush_buffers(context);
    benchmark::DoNotOptimize(out.data());
  }
  report(state, c, frames);
  sws_freeContext(scaler);
  av_frame_free(&frame);
  // The bytes belong to the clip, so the borrowed pointer is dropped before the packet is freed.
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

// What libavcodec's side does with each decoded frame.
enum class peer_output { planar, swscale, v210 };

// Same decode loop as lavc, always with slice threads, but the work per frame depends on `output`.
// `packing` is read only for peer_output::swscale; the other rows pass AV_PIX_FMT_NONE.
void lavc_as(benchmark::State& state, const clip& c, int threads, peer_output output, AVPixelFormat packing) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PRORES);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = c.width;
  context->height = c.height;
  context->thread_count = threads;
  context->thread_type = FF_THREAD_SLICE;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    state.SkipWithError("libavcodec prores cannot open");
    return;
  }
  AVCodecContext* encoder = nullptr;
  AVPacket* encoded = av_packet_alloc();
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  AVFrame* packed = av_frame_alloc();
  SwsContext* scaler = nullptr;
  std::size_t frames = 0;
  // For peer_output::planar neither branch runs: the frame is only counted, so the row times the
  // bare decode.
  const auto use = [&] {
    if (output == peer_output::swscale) {
      // The destination picture is allocated on the first frame and overwritten by each later one,
      // so allocation is not paid per frame.
      if (!packed->data[0]) {
        packed->format = packing;
        packed->width = c.width;
        packed->height = c.height;
        av_frame_get_buffer(packed, 64);
      }
      scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                    c.width, c.height, packing, SWS_POINT, nullptr, nullptr, nullptr);
      sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, packed->data, packed->linesize);
    } else if (output == peer_output::v210) {
      // Opened on the first frame because the encoder's pix_fmt has to be the format the decoder
      // delivers.
      if (!encoder) {
        const AVCodec* v210 = avcodec_find_encoder(AV_CODEC_ID_V210);
        encoder = avcodec_alloc_context3(v210);
        encoder->width = c.width;
        encoder->height = c.height;
        encoder->pix_fmt = static_cast<AVPixelFormat>(frame->format);
        encoder->time_base = AVRational{1, 25};
        if (avcodec_open2(encoder, v210, nullptr) < 0) avcodec_free_context(&encoder);
      }
      // Each encoded packet is released at once; the loop empties the encoder so that it can
      // accept the next frame.
      if (encoder && avcodec_send_frame(encoder, frame) == 0) {
        while (avcodec_receive_packet(encoder, encoded) == 0) av_packet_unref(encoded);
      }
    }
    ++frames;
  };
  for (auto _ : state) {
    for (const auto& p : c.packets) {
      packet->data = const_cast<std::uint8_t*>(p.data());
      packet->size = static_cast<int>(p.size());
      avcodec_send_packet(context, packet);
      while (avcodec_receive_frame(context, frame) == 0) use();
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) use();
    avcodec_flush_buffers(context);
  }
  report(state, c, frames);
  sws_freeContext(scaler);
  // Still null unless the v210 branch ran, which avcodec_free_context accepts.
  avcodec_free_context(&encoder);
  av_frame_free(&packed);
  av_frame_free(&frame);
  packet->data = nullptr;
  packet->size = 0;
  av_packet_free(&packet);
  av_packet_free(&encoded);
  avcodec_free_context(&context);
}

// One decoder handle and one output buffer serve the whole run, each frame overwriting the last.
// Opening and allocating stay outside the timed loop.
void ours_as(benchmark::State& state, const clip& c, int threads, std::uint32_t format) {
  prores_handle handle = prores_decoder_open(threads, nullptr);
  const int row_bytes = prores_decoder_get_row_bytes(c.width, format, 0);
  std::vector<std::uint8_t> storage(static_cast<std::size_t>(row_bytes) * c.height + 16);
  // Rounds the start up to a multiple of 16. An address ending in 0x8 becomes 0x8 + 15 = 0x17,
  // masked to 0x10, so it moves by 8. The shift is at most 15 bytes, which the 16 extra bytes of
  // storage cover.
  auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 15) & ~std::uintptr_t{15});
  const prores_pixel_buffer buffer{base, row_bytes, format, c.width, c.height};
  std::size_t frames = 0;
  for (auto _ : state) {
    for (const auto& p : c.packets) {
      if (prores_decoder_decode_frame(handle, p.data(), static_cast<int>(p.size()), &buffer, 0, false) <= 0) {
        state.SkipWithError("decode refused a frame");
        break;
      }
      ++frames;
    }
    benchmark::DoNotOptimize(base);
  }
  report(state, c, frames);
  prores_decoder_close(handle);
}

// Our formats and their peers, with the speed-up each should reach.
struct format_race {
  // Part of the row names, and so of the keys the ratios are looked up by; it must be unique in
  // the table.
  const char* name;
  std::uint32_t ours;
  peer_output peer;
  AVPixelFormat packing;
  // Least wanted value of libavcodec's time divided by ours; it is only printed beside the result.
  double goal;
  double alpha_goal;  // on the 4444 clip with alpha at one thread; 0: the same goal
};
const format_race format_races[] = {
    {"y416", prores_format_y416, peer_output::planar, AV_PIX_FMT_NONE, 1.25, 1.25},
    {"v216", prores_format_v216, peer_output::planar, AV_PIX_FMT_NONE, 1.25, 0},
    {"BGRA", 0x42475241, peer_output::swscale, AV_PIX_FMT_BGRA, 2.0, 1.25},
    {"b64a", 0x62363461, peer_output::swscale, AV_PIX_FMT_RGBA64BE, 2.0, 1.25},
    {"v210", prores_format_v210, peer_output::v210, AV_PIX_FMT_NONE, 2.0, 0},
};
// Used both to register the rows and to find them again for the ratios. register_all maps
// "1080p_hq" to clip_1080 and any other name to the 4444 clip, so a further entry needs its own
// case there.
const char* const format_clips[] = {"1080p_hq", "1080p_4444_alpha"};

// Registers pairs such as "ours_y416_8/1080p_hq" and "lavc_y416_8/1080p_hq". The lambdas hold the
// clip's getter rather than the clip, so registering makes no files and rows filtered out cost
// nothing.
void register_all() {
  for (const char* clip_name : format_clips) {
    const auto get = std::string(clip_name) == "1080p_hq" ? clip_1080 : clip_4444_1080;
    for (const format_race& race : format_races) {
      for (int threads : {1, 8}) {
        const std::string suffix = std::string(race.name) + "_" + std::to_string(threads) + "/" + clip_name;
        benchmark::RegisterBenchmark(("ours_" + suffix).c_str(),
                                     [get, race, threads](benchmark::State& s) { ours_as(s, get(), threads, race.ours); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
        benchmark::RegisterBenchmark(("lavc_" + suffix).c_str(),
                                     [get, race, threads](benchmark::State& s) {
                                       lavc_as(s, get(), threads, race.peer, race.packing);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(2);
      }
    }
  }
  struct named_clip {
    const char* name;
    const clip& (*get)();
  };
  for (const named_clip& nc : {named_clip{"1080p_hq", clip_1080}, named_clip{"2160p_hq", clip_2160}}) {
    const std::string n = nc.name;
    const auto get = nc.get;
    const auto add = [](const std::string& name, auto body) {
      // Iterations(2) and UseRealTime add "/iterations:2/real_time" to the row's name.
      // print_ratios looks rows up with that exact ending, so changing either option here or above
      // means changing it there, or the ratios silently vanish.
      benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
    };
    add("lavc_slice_1/" + n, [get](benchmark::State& s) { lavc(s, get(), 1, FF_THREAD_SLICE); });
    add("lavc_slice_8/" + n, [get](benchmark::State& s) { lavc(s, get(), 8, FF_THREAD_SLICE); });
    add("lavc_frame_8/" + n, [get](benchmark::State& s) { lavc(s, get(), 8, FF_THREAD_FRAME); });
    add("ours_1/" + n, [get](benchmark::State& s) { ours_as(s, get(), 1, prores_format_2vuy); });
    add("ours_8/" + n, [get](benchmark::State& s) { ours_as(s, get(), 8, prores_format_2vuy); });
  }
}

// Keeps each run's time per iteration to print the ratios after the table.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  // Called by the library as rows finish. The base call is what prints the table, as this override
  // replaces it.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    for (const char* clip : {"1080p_hq", "2160p_hq"}) {
      // Gives 0 for a row that did not run, for instance under a filter, and the ratio is then
      // left out.
      const auto t = [&](const std::string& name) {
        const auto it = seconds_.find(name + "/" + clip + "/iterations:2/real_time");
        return it == seconds_.end() ? 0.0 : it->second;
      };
      const auto ratio = [&](const char* ours_name, const char* theirs, double goal) {
        const double o = t(ours_name);
        const double l = t(theirs);
        if (o <= 0 || l <= 0) return;
        // Both rows decode the same packets, so the ratio of times is the ratio of speeds: 600 ms
        // against our 200 ms prints 3.00x.
        std::printf("%s: %s is %.2fx %s (goal %.1fx)\n", clip, ours_name, l / o, theirs, goal);
      };
      ratio("ours_1", "lavc_slice_1", 3.0);
      ratio("ours_8", "lavc_slice_8", 3.0);
      ratio("ours_8", "lavc_frame_8", 2.0);
    }
    for (const char* clip : format_clips) {
      for (const format_race& race : format_races) {
        for (int threads : {1, 8}) {
          // Has to be built exactly as in register_all, since it forms the lookup key.
          const std::string suffix = std::string(race.name) + "_" + std::to_string(threads) + "/" + clip;
          const auto t = [&](const std::string& name) {
            const auto it = seconds_.find(name + suffix + "/iterations:2/real_time");
            return it == seconds_.end() ? 0.0 : it->second;
          };
          const double o = t("ours_");
          const double l = t("lavc_");
          if (o <= 0 || l <= 0) continue;
          // The clip with alpha: 1.25x for the formats that carry it, at one thread.
          const bool alpha_goal = std::string(clip) == "1080p_4444_alpha" && threads == 1 && race.alpha_goal > 0;
          // For BGRA on the alpha clip the goal is 1.25 at one thread and 2.0 at eight; v210 has
          // alpha_goal 0 and keeps 2.0 at both.
          std::printf("%s: ours is %.2fx libavcodec (goal %.2fx)\n", suffix.c_str(), l / o,
                      alpha_goal ? race.alpha_goal : race.goal);
        }
      }
    }
  }

 private:
  // Keyed by the full row name with its option suffixes. Values are in the row's time unit,
  // milliseconds for all rows registered here, which cancels out in the ratios.
  std::map<std::string, double> seconds_;
};

}  // namespace

// Initialize takes the library's own flags out of argv, and the rows must be registered before
// RunSpecifiedBenchmarks. The ratios need the finished runs, so they come last. A missed goal does
// not change the exit code.
int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_ERROR);
  benchmark::Initialize(&argc, argv);
  register_all();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
