// H.264 decode through the container decoder against the ffmpeg program.
//   wmf_decode/<threads>: a 1080p60 H.264 MP4 (120 frames, made once with the
//     ffmpeg program into the temporary folder) opened and read to its end
//     through wmf_media_file_decoder, every frame converted to B, G, R, A
//     rows in memory, with 1 and 8 decoding threads. Counters: frames per
//     second, and first_frame_ms, the time open_file takes to deliver the
//     first frame.
//   ffmpeg_cli/<threads>: `ffmpeg -benchmark -threads N -i clip.mp4 -pix_fmt
//     bgra -f null -` on the same file in the same run (process start
//     included). Goal: wmf_decode at least 0.95x ffmpeg_cli at equal threads.
// Not a test: CI builds it only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "oxel/log_manager.h"
#include "oxel/video/wmf_media_file_decoder.h"

namespace {

constexpr int clip_frames = 120;

const std::string& clip_path() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "oxel_bench_h264_1080p60.mp4";
    if (!std::filesystem::exists(file)) {
      const std::string command =
          "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=60 -frames:v " +
          std::to_string(clip_frames) + " -c:v libx264 -pix_fmt yuv420p '" + file.string() + "'";
      if (std::system(command.c_str()) != 0) return std::string();
    }
    return file.string();
  }();
  return path;
}

void wmf_decode(benchmark::State& state) {
  const std::string& path = clip_path();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  // The decoder's console lines are not part of the measure.
  std::ostringstream sink;
  auto* previous = std::cout.rdbuf(sink.rdbuf());
  double first_frame_ms = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    oxel::video::wmf_media_file_decoder d;
    d.set_decode_threads(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    if (!d.open_file(path)) {
      state.SkipWithError("the clip did not open");
      break;
    }
    first_frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    d.set_play_speed(1.0);
    int read = 1;
    while (d.is_playing() && read <= clip_frames) {
      d.step_forward(1);
      ++read;
    }
    frames += clip_frames;
    sink.str({});
  }
  std::cout.rdbuf(previous);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["first_frame_ms"] = first_frame_ms / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void ffmpeg_cli(benchmark::State& state) {
  const std::string& path = clip_path();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  const std::string command = "ffmpeg -nostdin -loglevel error -benchmark -threads " +
                              std::to_string(state.range(0)) + " -i '" + path + "' -pix_fmt bgra -f null - > /dev/null 2>&1";
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    frames += clip_frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(wmf_decode)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_cli)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
