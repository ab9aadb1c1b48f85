// Fuzz entry point of the VC4 clip header: any bytes must parse and check
// without a crash; a header that passes the rules and the limits for a file
// of the size it claims keeps its levels inside the read buffer cap and its
// frames inside the file, and writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "oxel/video/vc4_media_file_decoder.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(vc4_header)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::uint32_t offset = 0;
  oxel::video::vc4_parameters p;
  if (!oxel::video::parse_vc4_header(std::span<const std::uint8_t>(data, size), offset, p)) return 0;
  const auto again = oxel::video::write_vc4_header(offset, p);
  for (std::size_t i = 0; i < again.size(); ++i)
    if (again[i] != data[i]) std::abort();
  if (!oxel::video::check_vc4_parameters(p)) return 0;
  for (const std::uint64_t file_size : {std::uint64_t{size}, std::uint64_t{1} << 30, ~std::uint64_t{0}}) {
    if (!oxel::video::check_vc4_limits(p, offset, file_size)) continue;
    if (p.level_bytes(0) > oxel::video::vc4_max_buffer_bytes) std::abort();
    if (offset + p.frame_bytes * p.frame_count > file_size || p.frame_count == 0) std::abort();
    for (std::uint32_t l = 0; l < p.level_count; ++l)
      if (p.padded_width[l] > oxel::video::vc4_max_side || p.padded_width[l] % p.tile_size != 0) std::abort();
  }
  return 0;
}
