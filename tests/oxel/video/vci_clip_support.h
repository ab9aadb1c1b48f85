#pragma once

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_info.h"

namespace oxel::video::clips {

// Frame k of a generated clip: seeded bytes, different for every frame and format.
inline std::vector<std::uint8_t> generated_frame(int format, int w, int h, int k) {
  std::mt19937 generator(static_cast<unsigned>(format * 100003 + k * 7919 + w * 31 + h));
  std::vector<std::uint8_t> bytes(vci_frame_bytes(format, w, h));
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator() & 0xff);
  return bytes;
}

// Writes a clip of `frames` generated frames with the encoder; false when it refuses.
inline bool write_generated_clip(const std::string& path, int format, int w, int h, int frames, double rate = 25.0) {
  uncompressed_vci_encoder encoder;
  if (!encoder.open(path, format)) return false;
  encoder.set_frame_rate(rate);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(w, h);
  for (int k = 0; k < frames; ++k) {
    const auto frame = generated_frame(format, w, h, k);
    if (!encoder.write_frame(w, h, frame.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

inline void write_text_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// An info file of an uncompressed clip with the given layout (no data files).
inline void write_info(const std::string& path, int format, int w, int h, int frames, int per_file, double rate = 25.0) {
  vci_info info;
  info.video_format = format;
  info.video_width = w;
  info.video_height = h;
  info.frame_count = frames;
  info.video_max_block_length = per_file;
  info.frame_rate = rate;
  std::ostringstream text;
  text << info;
  write_text_file(path, text.str());
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace oxel::video::clips
