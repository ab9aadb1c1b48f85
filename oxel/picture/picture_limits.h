#pragma once

#include <cstdint>

namespace oxel::picture_limits {

// The widest and tallest picture any reader accepts: the largest texture side
// a GL driver takes.
inline constexpr std::int64_t max_dimension = 32768;
// At most this many pixels (1 GiB as RGBA), whatever the sides.
inline constexpr std::int64_t max_pixels = std::int64_t{1} << 28;
// Image files larger than this are not read into memory.
inline constexpr std::int64_t max_file_size = std::int64_t{1} << 30;
// Deflate never expands data more than this (1032:1), so a PNG whose rows
// would need more than this many bytes per byte of file is corrupt.
inline constexpr std::int64_t max_deflate_expansion = 1032;
// Output bytes a JPEG may claim per byte of file: beyond what Huffman-coded
// baseline and progressive files reach (about 1400:1 for a flat image).
inline constexpr std::int64_t max_jpeg_expansion = 4096;

}  // namespace oxel::picture_limits
