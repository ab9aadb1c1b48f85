// Fuzz entry point of the image readers: any input must be refused or read
// without a crash or a read outside the buffer, and what a reader accepts
// must come back unchanged through the matching writer. Built as a plain
// program it replays the saved inputs given on its command line (files or
// folders); built with -DOXEL_LIBFUZZER and -fsanitize=fuzzer it is a
// libFuzzer target.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/picture/picture.h"
#include "oxel/picture/picture_codec_internal.h"
#include "oxel/singleton.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <int depth>
bool same_pixels(const oxel::picture<depth>& a, const oxel::picture<depth>& b) {
  return a.width() == b.width() && a.height() == b.height() && a.byte_count() == b.byte_count() &&
         std::memcmp(a.data(), b.data(), a.byte_count()) == 0;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "picture_fuzz: %s\n", what);
  std::abort();
}

template <int depth>
void check_png(const std::uint8_t* data, std::size_t size, bool flip) {
  oxel::picture<depth> read;
  if (!oxel::detail::decode_png<depth>(data, size, "fuzz", read, flip)) return;
  std::vector<std::uint8_t> written;
  require(oxel::detail::encode_png(read, "fuzz", written), "an accepted PNG cannot be written");
  oxel::picture<depth> again;
  // The writer puts the last row first, so reading with flip restores the rows.
  require(oxel::detail::decode_png<depth>(written.data(), written.size(), "fuzz", again, true),
          "a written PNG cannot be read");
  require(same_pixels(read, again), "a PNG changed through a write and a read");
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(picture)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  oxel::picture<3> ppm;
  if (oxel::detail::decode_ppm(data, size, "fuzz", ppm)) {
    const std::vector<std::uint8_t> written = oxel::detail::encode_ppm(ppm);
    oxel::picture<3> again;
    require(oxel::detail::decode_ppm(written.data(), written.size(), "fuzz", again),
            "a written PPM cannot be read");
    require(same_pixels(ppm, again), "a PPM changed through a write and a read");
  }

  oxel::png_file_info info;
  oxel::detail::decode_png_info(data, size, "fuzz", info);
  check_png<3>(data, size, size % 2 == 0);
  check_png<4>(data, size, size % 2 == 1);

  oxel::picture<3> jpeg;
  oxel::detail::decode_jpeg(data, size, "fuzz", jpeg, false);

  // The TGA reader prints a line per file; a fuzzing run would flood stdout.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  oxel::picture<4> tga;
  if (oxel::detail::decode_tga(data, size, "fuzz", tga))
    require(tga.byte_count() == static_cast<std::size_t>(tga.width()) * tga.height() * 4,
            "an accepted TGA holds other than width x height pixels");
  return 0;
}
