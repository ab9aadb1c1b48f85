#pragma once
// ProRes test frames: clips made with the ffmpeg program into the test's
// working folder, their compressed frames, ffmpeg's own decode of them for
// comparison, and our decode into `2vuy`.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "prores/prores_decoder.h"

namespace prores_test {

// In one read: a byte at a time through the instrumented iterator, a clip
// of a few megabytes took seconds.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct clip_spec {
  std::string name;     // file stem in the working folder
  int width;
  int height;
  int profile;          // prores_ks profile: 0 proxy, 1 LT, 2 standard, 3 HQ, 4 4444
  bool interlaced;
  bool noise;
  bool top_field_first = true;
  bool alpha = false;  // 4444 with a 16-bit alpha channel that varies over the picture
};

// The planes of ffmpeg's decode of one frame, at the decoder's own depth.
struct reference_frame {
  int width = 0;
  int height = 0;
  int depth = 0;          // bits per sample
  int chroma_width = 0;
  std::vector<std::uint16_t> y, cb, cr;
  std::vector<std::uint16_t> a;  // with alpha only
};

// Compressed frames of a clip: each starts with its own size field.
inline std::vector<std::vector<std::uint8_t>> split_frames(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::vector<std::uint8_t>> frames;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const std::size_t size = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                             (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (size < 8 || at + size > bytes.size()) break;
    frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return frames;
}

// Makes the clip (once per process and name) and returns its first frame;
// empty when ffmpeg is missing or fails.
inline std::vector<std::uint8_t> make_frame(const clip_spec& spec, reference_frame* reference = nullptr) {
  const std::string stem = (std::filesystem::current_path() / spec.name).string();
  const std::string mov = stem + ".mov";
  const bool is_444 = spec.profile == 4;
  const std::string pix_in = spec.alpha ? "yuva444p10le" : (is_444 ? "yuv444p10le" : "yuv422p10le");
  const std::string pix_out = spec.alpha ? "yuva444p12le" : (is_444 ? "yuv444p12le" : "yuv422p10le");
  // The reference planes are made last: their presence means the clip is complete.
  if (!std::filesystem::exists(stem + ".yuv")) {
    std::string filters = spec.noise ? "noise=alls=24:allf=t" : "null";
    if (spec.interlaced) filters += spec.top_field_first ? ",setfield=tff" : ",setfield=bff";
    if (spec.alpha) filters += ",format=yuva444p10le,geq=lum='lum(X,Y)':cb='cb(X,Y)':cr='cr(X,Y)':a='X*16+Y*8'";
    const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                       ":rate=25 -vf \"" + filters + "\" -frames:v 1 -c:v prores_ks -profile:v " +
                       std::to_string(spec.profile) + " -pix_fmt " + pix_in;
    if (spec.interlaced) make += " -flags +ildct";
    if (spec.alpha) make += " -alpha_bits 16";
    if (!run(make + " " + mov)) return {};
    if (!run("ffmpeg -v error -y -i " + mov + " -map 0:v -c:v copy -f rawvideo " + stem + ".bin")) return {};
    if (!run("ffmpeg -v error -y -i " + mov + " -f rawvideo -pix_fmt " + pix_out + " " + stem + ".yuv")) {
      return {};
    }
  }
  if (reference) {
    const std::vector<std::uint8_t> raw = read_bytes(stem + ".yuv");
    reference->width = spec.width;
    reference->height = spec.height;
    reference->depth = is_444 ? 12 : 10;
    reference->chroma_width = is_444 ? spec.width : (spec.width + 1) / 2;
    const std::size_t luma = static_cast<std::size_t>(spec.width) * spec.height;
    const std::size_t chroma = static_cast<std::size_t>(reference->chroma_width) * spec.height;
    if (raw.size() < 2 * (luma + 2 * chroma + (spec.alpha ? luma : 0))) return {};
    const auto plane = [&](std::size_t first, std::size_t count) {
      std::vector<std::uint16_t> p(count);
      for (std::size_t i = 0; i < count; ++i) {
        p[i] = static_cast<std::uint16_t>(raw[2 * (first + i)] | (raw[2 * (first + i) + 1] << 8));
      }
      return p;
    };
    reference->y = plane(0, luma);
    reference->cb = plane(luma, chroma);
    reference->cr = plane(luma + chroma, chroma);
    if (spec.alpha) reference->a = plane(luma + 2 * chroma, luma);
  }
  const auto frames = split_frames(read_bytes(stem + ".bin"));
  return frames.empty() ? std::vector<std::uint8_t>{} : frames.front();
}

// A pixel buffer with canary bytes before it, after it and in every row's padding.
struct canary_buffer {
  static constexpr std::uint8_t canary = 0xA5;
  std::vector<std::uint8_t> storage;
  prores_pixel_buffer buffer{};
  std::size_t front = 0;
  int used_row_bytes = 0;

  canary_buffer(int width, int height, int row_bytes, int misalign = 0, int padding = 0) {
    const int stride = row_bytes + padding;
    front = 64 + static_cast<std::size_t>(misalign);
    storage.assign(front + static_cast<std::size_t>(stride) * height + 64, canary);
    // The vector's storage is 16-byte aligned for this size; the base keeps `misalign`.
    buffer = {storage.data() + front, stride, prores_format_2vuy, width, height};
    used_row_bytes = row_bytes;
  }
  // Bytes of row `y` the decoder may write.
  const std::uint8_t* row(int y) const { return buffer.base + static_cast<std::ptrdiff_t>(y) * buffer.row_bytes; }
  // True when no byte outside the rows' first `used_row_bytes` changed.
  bool canaries_intact() const {
    for (std::size_t i = 0; i < front; ++i) {
      if (storage[i] != canary) return false;
    }
    for (int y = 0; y < buffer.height; ++y) {
      for (int x = used_row_bytes; x < buffer.row_bytes; ++x) {
        if (row(y)[x] != canary) return false;
      }
    }
    const std::size_t tail = front + static_cast<std::size_t>(buffer.row_bytes) * buffer.height;
    for (std::size_t i = tail; i < storage.size(); ++i) {
      if (storage[i] != canary) return false;
    }
    return true;
  }
  // The written pixel bytes, row by row, without padding.
  std::vector<std::uint8_t> pixels(int rows, int bytes_per_row) const {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < rows; ++y) out.insert(out.end(), row(y), row(y) + bytes_per_row);
    return out;
  }
};

inline std::uint32_t crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

}  // namespace prores_test
