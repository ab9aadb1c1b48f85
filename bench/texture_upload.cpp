// Texture upload of 1920 x 1080 RGBA frames through the pixel-buffer stream
// beside a plain glTexSubImage2D of the same frames, with two buffers
// (orphaned on each map) and with three ("Tex PBO Optimize"). Counters: MB/s
// of each path and "ratio" = streaming over plain (goal: at least 1).
//   frames_in_memory: the frames are ready in memory; streaming copies each
//     into the mapped buffer, then put_data copies it into the texture.
//   frames_as_decoded: each path also writes the frame where its upload reads
//     it (a staging block for the plain upload, the mapped buffer for the
//     stream), as a decoder does; a frame is written once on both paths.
// Needs a display: run it under xvfb-run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/gl_context.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/pbo.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frame_bytes = width * height * 4;
constexpr int distinct_frames = 4;
constexpr int frames_per_path = 60;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double mb_per_s(clock_type::time_point start) {
  return frames_per_path * static_cast<double>(frame_bytes) / 1e6 / seconds_since(start);
}

// One hidden window whose context stays current for the whole run.
// Distinct frames, so no path can profit from uploading one frame over and over.
const std::vector<std::vector<std::uint8_t>>& frames() {
  static const auto all = [] {
    std::vector<std::vector<std::uint8_t>> f(distinct_frames);
    for (int i = 0; i < distinct_frames; ++i) {
      f[i].resize(frame_bytes);
      for (std::size_t b = 0; b < f[i].size(); ++b)
        f[i][b] = static_cast<std::uint8_t>((b * 7 + static_cast<std::size_t>(i) * 31) & 0xff);
    }
    return f;
  }();
  return all;
}

const std::uint8_t* frame(int i) { return frames()[i % distinct_frames].data(); }

double plain_upload(oxel::gl::texture_rectangle& tex, std::vector<std::uint8_t>* staging) {
  const auto start = clock_type::now();
  for (int i = 0; i < frames_per_path; ++i) {
    const std::uint8_t* source = frame(i);
    if (staging != nullptr) {
      std::memcpy(staging->data(), source, frame_bytes);
      source = staging->data();
    }
    tex.create(width, height, source, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  glFinish();
  return mb_per_s(start);
}

double streaming_upload(oxel::gl::pbo& stream) {
  const auto start = clock_type::now();
  for (int i = 0; i < frames_per_path; ++i) {
    void* memory = stream.get_write_buffer();
    if (memory == nullptr) throw std::runtime_error("the pixel buffer could not be mapped");
    std::memcpy(memory, frame(i), frame_bytes);
    stream.release_write_buffer();
    stream.put_data(width, height, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  }
  glFinish();
  return mb_per_s(start);
}

// state.range(0): number of stream buffers (2 or 3); `as_decoded`: see the top.
void run_comparison(benchmark::State& state, bool as_decoded) {
  oxel::bench::make_gl_context();
  oxel::config_singleton::set_static_menu_state(oxel::gl::option_tex_pbo_optimize,
                                                state.range(0) == 3);
  std::vector<std::uint8_t> staging(frame_bytes);
  oxel::gl::texture_rectangle plain_texture;
  plain_texture.allocate(width, height, GL_RGBA8);
  oxel::gl::pbo stream;
  stream.init(width, height, frame_bytes, GL_RGBA8);
  // A warm-up batch each: the first uploads fault pages in.
  plain_upload(plain_texture, as_decoded ? &staging : nullptr);
  streaming_upload(stream);
  double plain = 0;
  double streaming = 0;
  for (auto _ : state) {
    plain = plain_upload(plain_texture, as_decoded ? &staging : nullptr);
    streaming = streaming_upload(stream);
  }
  state.counters["plain_MBps"] = plain;
  state.counters["streaming_MBps"] = streaming;
  state.counters["ratio"] = plain > 0 ? streaming / plain : 0;
  stream.destroy();
  oxel::singleton<oxel::gl::tex_manager>::get_instance()->gc();
}

void BM_upload_1080p_rgba_frames_in_memory(benchmark::State& state) {
  run_comparison(state, false);
}
void BM_upload_1080p_rgba_frames_as_decoded(benchmark::State& state) {
  run_comparison(state, true);
}

BENCHMARK(BM_upload_1080p_rgba_frames_in_memory)
    ->ArgName("buffers")
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_upload_1080p_rgba_frames_as_decoded)
    ->ArgName("buffers")
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
