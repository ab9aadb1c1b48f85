#pragma once
// The ProRes decoder: turns one compressed ProRes frame into pixels of a
// caller-chosen format, at full or reduced resolution, on a pool of worker
// threads of its own.

#include <cstdint>

struct prores_decoder;

// The caller's destination; the decoder reads it and never writes it.
struct prores_pixel_buffer {
  std::uint8_t* base;       // first byte of the top row
  std::int32_t row_bytes;   // distance from one row to the next
  std::uint32_t pixel_format;  // four-character code, first character in the top byte
  std::int32_t width;       // pixels
  std::int32_t height;      // rows
};

// Pixel-format codes the decoder knows.
inline constexpr std::uint32_t prores_format_2vuy = 0x32767579;
inline constexpr std::uint32_t prores_format_yuvs = 0x79757673;
inline constexpr std::uint32_t prores_format_v210 = 0x76323130;
inline constexpr std::uint32_t prores_format_v216 = 0x76323136;
inline constexpr std::uint32_t prores_format_w216 = 0x77323136;
inline constexpr std::uint32_t prores_format_r408 = 0x72343038;
inline constexpr std::uint32_t prores_format_v408 = 0x76343038;
inline constexpr std::uint32_t prores_format_y408 = 0x79343038;
inline constexpr std::uint32_t prores_format_y416 = 0x79343136;
inline constexpr std::uint32_t prores_format_r4fl = 0x7234666c;

// Decode results besides the frame size (always above 20) on success.
inline constexpr std::int32_t prores_error_null_argument = -50;
inline constexpr std::int32_t prores_error_malformed_frame = -2;
inline constexpr std::int32_t prores_error_buffer_too_small = -4;
inline constexpr std::int32_t prores_error_no_output_kernel = -1;
inline constexpr std::int32_t prores_error_interlace_mode = -3;

using prores_thread_start_hook = void (*)();
// The handle: a cell holding the decoder's address.
using prores_handle = prores_decoder**;

// Starts a decoder with `thread_count` workers (0 or less: one per usable
// processor; above 64: 64). `hook`, when set, runs once on each worker before
// the call returns. Throws std::bad_alloc when the workers cannot be started.
prores_handle prores_decoder_open(std::int32_t thread_count, prores_thread_start_hook hook);

// Decodes one frame into `buffer` at `decode_mode` (0 full, 1 half height, 2
// half width and height; any other value counts as 0) and blocks until it is
// written. Returns the frame size, or a negative result with nothing written.
std::int32_t prores_decoder_decode_frame(prores_handle handle, const std::uint8_t* data,
                                         std::int32_t length, const prores_pixel_buffer* buffer,
                                         std::int32_t decode_mode, bool skip_alpha);

// Stops the workers and frees the decoder and the handle; null does nothing.
void prores_decoder_close(prores_handle handle);

// Row bytes a buffer of `width` pixels of `pixel_format` should have at
// `decode_mode`; 0 for an unknown format. Modes other than 1 and 2 count as 0.
std::int32_t prores_decoder_get_row_bytes(std::int32_t width, std::uint32_t pixel_format,
                                          std::int32_t decode_mode);
