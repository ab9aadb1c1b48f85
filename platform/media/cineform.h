#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/media/setup.h"

namespace platform::media {

// Output layouts of the CineForm decoder: "BGRA" (B, G, R, A) and "RG24"
// (B, G, R); rows bottom first, as the program's GL uploads expect them.
enum class cineform_format : std::uint32_t { bgra, rgb24 };

// Decodes CineForm frames (compressed samples of a "CFHD" track) one at a
// time. prepare must run before decode and again when the output changes.
class cineform_decoder {
 public:
  cineform_decoder();
  ~cineform_decoder();
  cineform_decoder(const cineform_decoder&) = delete;
  cineform_decoder& operator=(const cineform_decoder&) = delete;

  result open();
  void close();
  bool is_open() const;

  // Decodes the sample once to learn the frame's size for the format.
  result prepare(cineform_format format, const std::uint8_t* sample, std::size_t size, int& width, int& height);
  static int pixel_size(cineform_format format);
  static int pitch(int width, cineform_format format);
  // Pictures the sample carries (1; 2 for stereo pairs): only single pictures are decoded here.
  result channel_count(const std::uint8_t* sample, std::size_t size, int& channels) const;
  static std::size_t image_size(int width, int height, cineform_format format);

  // Decodes into `out`, height rows of `row_pitch` bytes, at the prepared size and format.
  result decode(const std::uint8_t* sample, std::size_t size, std::uint8_t* out, int row_pitch);

 private:
  struct state;
  result decode_frame(const std::uint8_t* sample, std::size_t size);
  std::unique_ptr<state> state_;
};

}  // namespace platform::media
