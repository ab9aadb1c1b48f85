// H.264 decode through the container decoder against the ffmpeg program.
//   wmf_decode/<threads>: a 1080p60 H.264 MP4 (120 frames, made once with the
//     ffmpeg program into the temporary folder) opened and read to its end
//     through wmf_media_file_decoder, every frame converted to B, G, R, A
//     rows in memory, with 1 and 8 decoding threads (MEDIA_DECODE_CLIP names
//     another file to measure). The frames are counted as the decoder
//     delivers them, to the file's end. Counters: frames per second,
//     first_frame_ms, the time open_file takes to deliver the first frame,
//     "ffmpeg fps" (the best of three runs of the command below, made in the
//     same run at the same thread count) and "ratio", ours over ffmpeg's.
//   ffmpeg_cli/<threads>: `ffmpeg -benchmark -threads N -i clip.mp4 -pix_fmt
//     bgra -f null -` on the same file in the same run (process start
//     included). Goal: wmf_decode at least 0.95x ffmpeg_cli at equal threads.
// Not a test: CI builds it only.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
    if (const char* other = std::getenv("MEDIA_DECODE_CLIP")) return std::string(other);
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

// The video frames the file holds, as ffprobe decodes them; 0 when it cannot tell.
std::int64_t frames_in(const std::string& path) {
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  long long count = 0;
  if (std::fscanf(pipe, "%lld", &count) != 1) count = 0;
  pclose(pipe);
  return count;
}

std::string ffmpeg_command(const std::string& path, int threads) {
  return "ffmpeg -nostdin -loglevel error -benchmark -threads " + std::to_string(threads) + " -i '" + path +
         "' -pix_fmt bgra -f null - > /dev/null 2>&1";
}

// ffmpeg's frames per second on the file, the best of three runs.
double ffmpeg_fps(const std::string& path, int threads, std::int64_t frames) {
  double best = 0.0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(ffmpeg_command(path, threads).c_str()) != 0) return 0.0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, static_cast<double>(frames) / seconds);
  }
  return best;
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
  double elapsed_s = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto run_start = std::chrono::steady_clock::now();
    oxel::video::wmf_media_file_decoder d;
    d.set_decode_threads(static_cast<int>(state.range(0)));
    const auto start = std::chrono::steady_clock::now();
    if (!d.open_file(path)) {
      state.SkipWithError("the clip did not open");
      break;
    }
    first_frame_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    d.set_play_speed(1.0);
    // Frames counted as the decoder delivers them (open gives the first),
    // to the end of the file whatever it holds; a read that fails leaves the
    // decoder playing, so the steps stop a good way past its stated length.
    std::int64_t decoded = 1;
    const std::int64_t most_steps = 2 * static_cast<std::int64_t>(std::max(d.get_duration_in_frame(), clip_frames)) + 16;
    for (std::int64_t step = 0; d.is_playing() && step < most_steps; ++step) {
      d.step_forward(1);
      if (d.is_playing()) ++decoded;
    }
    frames += decoded;
    elapsed_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start).count();
    sink.str({});
  }
  std::cout.rdbuf(previous);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  const auto runs = std::max<std::int64_t>(state.iterations(), 1);
  const double theirs = ffmpeg_fps(path, static_cast<int>(state.range(0)), frames / runs);
  state.counters["frames"] = static_cast<double>(frames / runs);
  state.counters["ffmpeg fps"] = theirs;
  state.counters["ratio"] = theirs > 0.0 ? static_cast<double>(frames) / elapsed_s / theirs : 0.0;
  state.counters["first_frame_ms"] = first_frame_ms / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void ffmpeg_cli(benchmark::State& state) {
  const std::string& path = clip_path();
  if (path.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  const std::string command = ffmpeg_command(path, static_cast<int>(state.range(0)));
  const std::int64_t per_run = frames_in(path);
  if (per_run <= 0) {
    state.SkipWithError("ffprobe could not count the clip's frames");
    return;
  }
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    frames += per_run;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(wmf_decode)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_cli)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
