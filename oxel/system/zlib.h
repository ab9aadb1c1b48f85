#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace oxel::zlib {

// Largest inflated text kept; the inflation stops with Z_MEM_ERROR (-4) past it.
inline constexpr std::size_t max_inflated_size = std::size_t{1} << 30;

// Inflates a whole compressed text (the zlib format, or with `raw` raw
// deflate data) and appends the bytes to `out`, feeding the input in pieces
// of `chunk_size` bytes. `work_buffer` (chunk_size bytes) may be null: the
// call then makes its own. Returns 0 on success, else a zlib code: -3 for
// corrupt data, for data that needs a preset dictionary and for input that
// ends before the compressed stream does; -4 out of memory or past
// `max_size` inflated bytes. `out` keeps what was inflated before a fault.
int decompress(const std::string& compressed, std::string& out, std::uint8_t* work_buffer,
               std::uint32_t chunk_size, bool raw, std::size_t max_size = max_inflated_size);

}  // namespace oxel::zlib
