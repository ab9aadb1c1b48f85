// H.264 decode through the container decoder against the ffmpeg program.
//   wmf_decode/<threads>: a 1080p60 H.264 MP4 (120 frames, made once with the
//     ffmpeg program into the temporary folder) opened and read to its end
//     through wmf_media_file_decoder, every frame converted to B, G, R, A
//     rows in memory, with 1 and 8 decoding threads (MEDIA_DECODE_CLIP names
//     another file to measure). The frames are counted as the decoder
//     delivers them, to the file's end. Counters: frames per second,
//     first_frame_ms, the time open_file takes to deliver the first frame,
//     "ffmpeg fps" (the quickest of its runs of the command below, one
//     beside each of ours at the same thread count, untimed) and "ratio",
//     our quickest run's frame rate over ffmpeg's;
//     "ratio after first" leaves out both sides' start: our open (which
//     delivers the first frame) and ffmpeg's run stopped after one frame
//     (process start, probing, first frame; also one beside each of ours,
//     the quickest) taken off its quickest whole run. Our runs last at
//     least 3 s in all.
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

// `frames` > 0 stops the command after that many frames.
std::string ffmpeg_command(const std::string& path, int threads, int frames = 0) {
  return "ffmpeg -nostdin -loglevel error -benchmark -threads " + std::to_string(threads) + " -i '" + path +
         "'" + (frames > 0 ? " -frames:v " + std::to_string(frames) : std::string()) +
         " -pix_fmt bgra -f null - > /dev/null 2>&1";
}

// One run of the command, in seconds; 0 when it fails.
double ffmpeg_seconds(const std::string& path, int threads, int frames = 0) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(ffmpeg_command(path, threads, frames).c_str()) != 0) return 0.0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  // The quickest run, both whole and after its first frame: ffmpeg's side is
  // its quickest run too, so load from other processes weighs on neither.
  double best_s = 0.0;
  double best_after_first_s = 0.0;
  double best_theirs_s = 0.0;
  double best_theirs_first_s = 0.0;
  const int threads = static_cast<int>(state.range(0));
  std::int64_t frames = 0;
  for (auto _ : state) {
    const auto run_start = std::chrono::steady_clock::now();
    oxel::video::wmf_media_file_decoder d;
    d.set_decode_threads(threads);
    const auto start = std::chrono::steady_clock::now();
    if (!d.open_file(path)) {
      state.SkipWithError("the clip did not open");
      break;
    }
    const auto first_frame = std::chrono::steady_clock::now();
    first_frame_ms += std::chrono::duration<double, std::milli>(first_frame - start).count();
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
    const auto end = std::chrono::steady_clock::now();
    const double whole = std::chrono::duration<double>(end - run_start).count();
    const double after_first = std::chrono::duration<double>(end - first_frame).count();
    best_s = best_s == 0.0 ? whole : std::min(best_s, whole);
    best_after_first_s = best_after_first_s == 0.0 ? after_first : std::min(best_after_first_s, after_first);
    sink.str({});
    // ffmpeg's runs beside each of ours, so both meet the same load.
    state.PauseTiming();
    const double theirs_whole = ffmpeg_seconds(path, threads);
    const double theirs_first = ffmpeg_seconds(path, threads, 1);
    if (theirs_whole > 0.0) best_theirs_s = best_theirs_s == 0.0 ? theirs_whole : std::min(best_theirs_s, theirs_whole);
    if (theirs_first > 0.0)
      best_theirs_first_s = best_theirs_first_s == 0.0 ? theirs_first : std::min(best_theirs_first_s, theirs_first);
    state.ResumeTiming();
  }
  std::cout.rdbuf(previous);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  const auto runs = std::max<std::int64_t>(state.iterations(), 1);
  const std::int64_t per_run = frames / runs;
  const double whole_s = best_theirs_s;
  const double theirs = whole_s > 0.0 ? static_cast<double>(per_run) / whole_s : 0.0;
  state.counters["frames"] = static_cast<double>(per_run);
  state.counters["ffmpeg fps"] = theirs;
  state.counters["ratio"] = theirs > 0.0 && best_s > 0.0 ? static_cast<double>(per_run) / best_s / theirs : 0.0;
  // Without the start: ffmpeg's run that stops after the first frame is
  // taken off its whole run (process start, probing, first frame), as the
  // open that delivers our first frame is taken off ours.
  const double first_s = best_theirs_first_s;
  const double theirs_after_first =
      whole_s > first_s && first_s > 0.0 ? static_cast<double>(per_run - 1) / (whole_s - first_s) : 0.0;
  const double ours_after_first =
      best_after_first_s > 0.0 ? static_cast<double>(per_run - 1) / best_after_first_s : 0.0;
  state.counters["ffmpeg fps after first"] = theirs_after_first;
  state.counters["ratio after first"] = theirs_after_first > 0.0 ? ours_after_first / theirs_after_first : 0.0;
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

// Several runs of the clip: one 120-frame run lasts under a second.
BENCHMARK(wmf_decode)->Arg(1)->Arg(8)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpeg_cli)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
