// Tile reads of VC4 clips: the tiles of a visible region read straight from
// disk the way a render starts them (one batch of direct reads per frame,
// one read per tile row of a partial region), without drawing, beside
// `dd iflag=direct bs=4M` reading the same file in the same run. Counters:
// MB/s and "ratio" = tile MB/s over dd's (goal: at least 0.8). The clip
// (4096 x 4096 RGB, tiles of 512, 3 levels, VC4_BENCH_FRAMES frames, 8 by
// default) is written once into "vc4_bench_clips" under the working folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/media/tables/media_extensions.h"
#include "oxel/video/vc4_media_file_decoder.h"

namespace {

using clock_type = std::chrono::steady_clock;

const std::string& clip_path() {
  static const std::string path = [] {
    const char* text = std::getenv("VC4_BENCH_FRAMES");
    const std::uint64_t frames = text ? static_cast<std::uint64_t>(std::max(1, std::atoi(text))) : 8;
    std::filesystem::create_directories("vc4_bench_clips");
    const std::string file = "vc4_bench_clips/tiles_" + std::to_string(frames) + ".vc4";
    oxel::video::vc4_parameters p;
    p.first_word = 1;
    p.tile_size = 512;
    p.level_count = 3;
    p.pixel_format = 9;
    p.bits_per_pixel = 24;
    for (int l = 0; l < 3; ++l) {
      const std::uint32_t side = 4096u >> l;
      p.width[static_cast<std::size_t>(l)] = p.height[static_cast<std::size_t>(l)] = side;
      p.padded_width[static_cast<std::size_t>(l)] = p.padded_height[static_cast<std::size_t>(l)] = side;
      p.frame_bytes += p.level_bytes(l);
    }
    p.frame_rate_milli = 25000;
    p.frame_count = frames;
    if (std::filesystem::exists(file) && std::filesystem::file_size(file) == 4096 + p.frame_bytes * frames) return file;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    auto header = oxel::video::write_vc4_header(4096, p);
    header.resize(4096, 0);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<char> chunk(1 << 22);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
    for (std::uint64_t left = p.frame_bytes * frames; left > 0;) {
      const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    return file;
  }();
  return path;
}

void drop_page_cache(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

double dd_mb_per_s(const std::string& name) {
  drop_page_cache(name);
  const auto start = clock_type::now();
  const std::string command = "dd if='" + name + "' of=/dev/null iflag=direct bs=4M status=none 2>/dev/null";
  if (std::system(command.c_str()) != 0) return 0.0;
  return static_cast<double>(std::filesystem::file_size(name)) / 1e6 /
         std::chrono::duration<double>(clock_type::now() - start).count();
}

// Argument: 0 the whole frame at level 0 (one read per frame), 1 the
// quadrant (0.5, 0.5)-(1, 1) (four reads of four tiles).
void BM_vc4_tiles(benchmark::State& state) {
  const std::string& path = clip_path();
  const double reference = dd_mb_per_s(path);
  oxel::video::vc4_media_file_decoder d;
  if (!d.open_file(path)) {
    state.SkipWithError("the clip does not open");
    return;
  }
  if (state.range(0) == 1) d.set_visible_area(0.5, 0.5, 1.0, 1.0);
  drop_page_cache(path);
  double bytes = 0;
  std::int64_t frame = 0;
  const auto start = clock_type::now();
  for (auto _ : state) bytes += static_cast<double>(d.fetch_region(frame++));
  const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
  const double mb_per_s = bytes / 1e6 / seconds;
  state.counters["MB/s"] = mb_per_s;
  state.counters["dd MB/s"] = reference;
  state.counters["ratio"] = reference > 0 ? mb_per_s / reference : 0.0;
  state.counters["direct"] = d.is_read_direct() ? 1 : 0;
}
BENCHMARK(BM_vc4_tiles)->Arg(0)->Arg(1)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
