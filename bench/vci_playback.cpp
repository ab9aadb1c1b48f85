// Sustained playback of own-format UYVY clips from disk (1920 x 1080 and
// 3840 x 2160) through the player, in pixel-buffer and memory modes, with a
// cold page cache (the data files' pages dropped before the run) and a warm
// one, beside `dd iflag=direct bs=4M` reading the same ".vcd" files in the
// same run. Counters: frames/s, MB/s, and "ratio" = playback MB/s over the
// direct read's MB/s (goal: at least 0.8). The clips are written once into
// "vci_bench_clips" under the working folder; VCI_BENCH_FRAMES sets the
// frame count (default 120 at 1080p, a quarter of it at 2160p).
// Needs a display: run it under xvfb-run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/gl_context.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/log_manager.h"
#include "oxel/media/player_impl.h"
#include "oxel/singleton.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_info.h"
#include "platform/window/window.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int option_vci_dual_pbo = 32;

struct clip {
  std::string path;
  std::vector<std::string> data_files;
  int frames = 0;
  std::uint64_t frame_bytes = 0;
};

int frame_count(int height) {
  const char* text = std::getenv("VCI_BENCH_FRAMES");
  const int base = text ? std::max(1, std::atoi(text)) : 120;
  return height > 1080 ? std::max(1, base / 4) : base;
}

const clip& clip_of(int width, int height) {
  static std::vector<std::unique_ptr<clip>> made;
  for (const auto& c : made)
    if (c->path.find(std::to_string(height) + ".vci") != std::string::npos) return *c;
  auto c = std::make_unique<clip>();
  const std::string folder = (std::filesystem::current_path() / "vci_bench_clips").string();
  std::filesystem::create_directories(folder);
  c->path = folder + "/uyvy" + std::to_string(height) + ".vci";
  c->frames = frame_count(height);
  c->frame_bytes = oxel::video::vci_frame_bytes(3, width, height);
  std::vector<std::uint8_t> frame(c->frame_bytes);
  oxel::video::uncompressed_vci_encoder encoder;
  encoder.open(c->path, 3);
  encoder.set_expected_frame_count(c->frames);
  for (int k = 0; k < c->frames; ++k) {
    for (std::size_t i = 0; i < frame.size(); i += 4096) frame[i] = static_cast<std::uint8_t>(k + i);
    encoder.write_frame(width, height, frame.data(), 0, false);
  }
  const int per_file = encoder.get_frames_per_data_file();
  encoder.close();
  for (int f = 0; f * per_file < c->frames; ++f) c->data_files.push_back(oxel::video::vci_data_file_name(c->path, f));
  made.push_back(std::move(c));
  return *made.back();
}

void drop_page_cache(const clip& c) {
  for (const auto& name : c.data_files) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// MB/s of dd reading the data files past the cache.
double direct_read_mb_per_s(const clip& c) {
  double bytes = 0.0;
  const auto start = clock_type::now();
  for (const auto& name : c.data_files) {
    const std::string command = "dd if='" + name + "' of=/dev/null iflag=direct bs=4M status=none 2>/dev/null";
    if (std::system(command.c_str()) != 0) return 0.0;
    bytes += static_cast<double>(std::filesystem::file_size(name));
  }
  return bytes / 1e6 / std::chrono::duration<double>(clock_type::now() - start).count();
}

// Arguments: frame height (1080 or 2160), pixel-buffer mode (1) or memory mode (0), cold cache (1) or warm (0).
void BM_vci_playback(benchmark::State& state) {
  oxel::bench::make_gl_context();
  const int height = static_cast<int>(state.range(0));
  const int width = height > 1080 ? 3840 : 1920;
  const bool pixel_buffer = state.range(1) != 0;
  const bool cold = state.range(2) != 0;
  oxel::config_singleton::set_static_menu_state(option_vci_dual_pbo, pixel_buffer);
  const clip& c = clip_of(width, height);
  const double reference = direct_read_mb_per_s(c);
  double seconds = 0.0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) drop_page_cache(c);
    oxel::media::player p(true);
    if (!p.open(c.path, false, true)) {
      state.SkipWithError("the clip does not open");
      return;
    }
    oxel::gl::texture_rectangle target;
    state.ResumeTiming();
    const auto start = clock_type::now();
    for (int k = 0; k < c.frames; ++k) p.draw_frame_exact(target, k);
    glFinish();
    seconds += std::chrono::duration<double>(clock_type::now() - start).count();
    frames += c.frames;
  }
  const double mb = static_cast<double>(frames) * static_cast<double>(c.frame_bytes) / 1e6;
  state.counters["frames/s"] = seconds > 0 ? frames / seconds : 0.0;
  state.counters["MB/s"] = seconds > 0 ? mb / seconds : 0.0;
  state.counters["dd MB/s"] = reference;
  state.counters["ratio"] = reference > 0 && seconds > 0 ? mb / seconds / reference : 0.0;
  oxel::singleton<oxel::gl::tex_manager>::get_instance()->gc();
}

BENCHMARK(BM_vci_playback)
    ->ArgsProduct({{1080, 2160}, {1, 0}, {1, 0}})
    ->ArgNames({"height", "pixel_buffer", "cold"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
