// Frames per second of the offline render's MP4 output against FFmpeg.
//   mp4_encode/ours: a 1080p bottom-up BGR frame from memory converted to
//     YV12 (convert_bgr_to_yv12) and handed to the MP4 encoder (libx264,
//     preset medium, automatic threads, muxed into a file).
//   mp4_encode/peer: what `ffmpeg -f rawvideo -pix_fmt bgr24 -s 1920x1080 -i
//     frames.bgr -c:v libx264 -profile:v high -pix_fmt yuv420p -f null -`
//     does per frame: swscale bgr24 -> yuv420p, then libx264 with the same
//     preset and threads, packets dropped. Goal: ours at least 0.9x.
//   convert/ours against convert/swscale: the BGR to planar 4:2:0 conversion
//     alone, swscale on one thread. Goal: at least 1x.
// Not a test: CI builds it only.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_ratios.h"
#include "oxel/picture/picture.h"
#include "oxel/video/zephrin_mp4_media_file_encoder.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

oxel::picture<3> source_frame(int index) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + index * 13) >> 3);
  return oxel::picture<3>(width, height, std::move(bytes));
}

void mp4_encode_ours(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "bench_mp4_encode.mp4").string();
  oxel::video::zephrin_mp4_media_file_encoder encoder;
  encoder.set_output_path(path);
  encoder.set_frame_rate(25.0);
  encoder.set_input_size(width, height);
  encoder.fit_output_size(width, height);
  if (!encoder.open() || !encoder.start()) {
    state.SkipWithError("the encoder did not start");
    return;
  }
  const oxel::picture<3> frames[2] = {source_frame(0), source_frame(1)};
  oxel::picture<3> yv12;
  int n = 0;
  for (auto _ : state) {
    yv12.convert_bgr_to_yv12(frames[n++ & 1]);
    if (!encoder.write_frame(yv12)) state.SkipWithError("write_frame failed");
  }
  encoder.finish();
  std::filesystem::remove(path);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void mp4_encode_peer(benchmark::State& state) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* c = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
  if (c == nullptr) {
    state.SkipWithError("no libx264");
    return;
  }
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->thread_count = 0;
  av_opt_set(c->priv_data, "profile", "high", 0);
  av_opt_set(c->priv_data, "preset", "medium", 0);
  avcodec_open2(c, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = c->pix_fmt;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
  const oxel::picture<3> frames[2] = {source_frame(0), source_frame(1)};
  std::int64_t n = 0;
  for (auto _ : state) {
    const std::uint8_t* planes[1] = {frames[n & 1].data()};
    const int strides[1] = {width * 3};
    av_frame_make_writable(frame);
    sws_scale(sws, planes, strides, 0, height, frame->data, frame->linesize);
    frame->pts = n++;
    avcodec_send_frame(c, frame);
    while (avcodec_receive_packet(c, packet) == 0) av_packet_unref(packet);
  }
  avcodec_send_frame(c, nullptr);
  while (avcodec_receive_packet(c, packet) == 0) av_packet_unref(packet);
  sws_freeContext(sws);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void convert_ours(benchmark::State& state) {
  const oxel::picture<3> frame = source_frame(0);
  oxel::picture<3> yv12;
  for (auto _ : state) {
    yv12.convert_bgr_to_yv12(frame);
    benchmark::DoNotOptimize(yv12.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void convert_swscale(benchmark::State& state) {
  SwsContext* sws = sws_alloc_context();
  av_opt_set_int(sws, "srcw", width, 0);
  av_opt_set_int(sws, "srch", height, 0);
  av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGR24, 0);
  av_opt_set_int(sws, "dstw", width, 0);
  av_opt_set_int(sws, "dsth", height, 0);
  av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
  av_opt_set_int(sws, "sws_flags", SWS_POINT, 0);
  av_opt_set_int(sws, "threads", 1, 0);
  if (sws_init_context(sws, nullptr, nullptr) < 0) {
    state.SkipWithError("swscale refused");
    return;
  }
  const oxel::picture<3> frame = source_frame(0);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 3 / 2);
  std::uint8_t* planes[3] = {out.data(), out.data() + width * height, out.data() + width * height * 5 / 4};
  const int out_strides[3] = {width, width / 2, width / 2};
  for (auto _ : state) {
    // Bottom-up rows: start at the last row with a negative stride.
    const std::uint8_t* in[1] = {frame.data() + static_cast<std::size_t>(height - 1) * width * 3};
    const int in_strides[1] = {-width * 3};
    sws_scale(sws, in, in_strides, 0, height, planes, out_strides);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(sws);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(mp4_encode_ours)->Name("mp4_encode/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(mp4_encode_peer)->Name("mp4_encode/peer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convert_ours)->Name("convert/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(convert_swscale)->Name("convert/swscale")->Unit(benchmark::kMillisecond);

// The goals' ratios after the table: the peer's time over ours (our speed over the peer's).
int main(int argc, char** argv) {
  return oxel::bench::run_with_ratios(
      argc, argv,
      {{"mp4 encode: ours over the peer encoder", "mp4_encode/peer", "mp4_encode/ours", ">= 0.9"},
       {"BGR conversion: ours over swscale", "convert/swscale", "convert/ours", ">= 1"}});
}
