// Reading 1080p pictures back from GL, and writing recorded frames to disk.
//   glreadpixels_floor/<bgra>: plain glReadPixels of a 1920 x 1080 target
//     into memory (BGRA, or BGR with bgra 0), the floor of every read-back.
//   ndi_sender/1080: the network video sender's frame: the input drawn into
//     its picture, read back through its two pixel-pack buffers and the
//     previous frame handed to the (simulated) runtime, which copies it.
//   recorder_async/1080: the second layer recorder's frame with the
//     asynchronous read-back, the clip written into a temporary folder.
//   recorder_sync/1080: the same with the direct read-back.
//   vci_write/1080: the clip encoder alone writing 1080p BGR frames into the
//     temporary folder; dd_direct/1080: `dd oflag=direct` writing as many
//     bytes into the same folder (manual time).
// Goals: ndi_sender and recorder_async >= 0.9x glreadpixels_floor (the
// matching format); vci_write >= 0.8x dd_direct in bytes per second. Run
// under xvfb-run; the temporary folder is TMPDIR's.
#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "bench/gl_frames.h"
#include "oxel/media/fx/ndi_sender.h"
#include "oxel/media/fx/vci_recorder_v2_fx.h"
#include "oxel/timing/clock.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "platform/ndi/runtime.h"

namespace {

using oxel::bench::random_bytes;
using oxel::bench::rectangle_texture;

constexpr int width = 1920;
constexpr int height = 1080;

// A working folder of its own under the temporary folder, left again at the end.
class work_folder {
 public:
  work_folder() : previous_(std::filesystem::current_path()) {
    path_ = std::filesystem::temp_directory_path() / ("readback_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_ / "content");
    std::filesystem::current_path(path_);
  }
  ~work_folder() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

void glreadpixels_floor(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const bool bgra = state.range(0) != 0;
  oxel::bench::rgba_target target(width, height);
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (auto _ : state) {
    glReadPixels(0, 0, width, height, bgra ? GL_BGRA : GL_BGR, GL_UNSIGNED_BYTE, memory.data());
    benchmark::DoNotOptimize(memory.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(glreadpixels_floor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void ndi_sender_frame(benchmark::State& state) {
  oxel::bench::make_gl_context();
  platform::ndi::simulation::reset();
  const GLuint name = rectangle_texture(width, height, random_bytes(static_cast<std::size_t>(width) * height * 4, 1));
  const oxel::gl::texture_rectangle input(GL_RGBA8, name, width, height, 0);
  {
    oxel::bench::rgba_target target(width, height);
    oxel::media::fx::ndi_sender sender("bench");
    for (auto _ : state) sender.send(input, width, height);
    glFinish();
  }
  glDeleteTextures(1, &name);
  platform::ndi::simulation::reset();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ndi_sender_frame)->Name("ndi_sender/1080")->Unit(benchmark::kMillisecond);

void recorder_frame(benchmark::State& state, bool async) {
  oxel::bench::make_gl_context();
  const work_folder folder;
  double now_us = 1e9;
  oxel::timing::set_time_source([&now_us] { return now_us; });
  const GLuint name = rectangle_texture(width, height, random_bytes(static_cast<std::size_t>(width) * height * 4, 2));
  {
    oxel::bench::rgba_target target(width, height);
    oxel::bench::pixel_view(width, height);
    oxel::media::fx::vci_recorder_v2_fx recorder;
    recorder.set_parameter_value(oxel::media::fx::vci_recorder_v2_fx::async_id, async ? 1 : 0, true);
    recorder.set_parameter_value(oxel::media::fx::vci_recorder_v2_fx::length_id, 18000, true);
    recorder.set_input(0, oxel::gl::texture_rectangle(GL_RGBA8, name, width, height, 0));
    recorder.start_recording(1);
    for (auto _ : state) {
      recorder.process(width, height);
      now_us += 40000;  // every frame is due
    }
    recorder.stop_recording();
    recorder.release_gl_resources();
  }
  glDeleteTextures(1, &name);
  oxel::timing::set_time_source({});
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(recorder_frame, async, true)->Name("recorder_async/1080")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recorder_frame, sync, false)->Name("recorder_sync/1080")->Unit(benchmark::kMillisecond);

constexpr std::int64_t frame_bytes = static_cast<std::int64_t>(width) * height * 3;

void vci_write(benchmark::State& state) {
  const work_folder folder;
  const std::vector<std::uint8_t> frame = random_bytes(static_cast<std::size_t>(frame_bytes), 3);
  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open("content/bench.vci", oxel::video::pixel_format_bgr)) {
    state.SkipWithError("the clip cannot be written");
    return;
  }
  encoder.set_source_size(width, height);
  for (auto _ : state) encoder.write_frame(width, height, frame.data(), 0, false);
  encoder.close();
  state.SetBytesProcessed(state.iterations() * frame_bytes);
}
BENCHMARK(vci_write)->Name("vci_write/1080")->Unit(benchmark::kMillisecond);

void dd_direct(benchmark::State& state) {
  const work_folder folder;
  const std::string target = (folder.path() / "dd.bin").string();
  // Frame-sized blocks, 30 per run.
  const std::string command = "dd if=/dev/zero of='" + target + "' bs=" + std::to_string(frame_bytes) +
                              " count=30 oflag=direct status=none";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("dd failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 30.0);
  }
  state.SetBytesProcessed(state.iterations() * frame_bytes);
}
BENCHMARK(dd_direct)->Name("dd_direct/1080")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
