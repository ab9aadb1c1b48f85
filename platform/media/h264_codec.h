#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/setup.h"

namespace platform::media {

// A picture in 8-bit planar 4:2:0: luma rows of `width` bytes, then the Cb
// and the Cr planes of (width / 2) x (height / 2).
struct yuv420_picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;
  const std::uint8_t* luma() const { return bytes.data(); }
  const std::uint8_t* cb() const { return bytes.data() + static_cast<std::size_t>(width) * height; }
  const std::uint8_t* cr() const { return cb() + static_cast<std::size_t>(width / 2) * (height / 2); }
};

// H.264 through libx264: Annex B access units without B-frames, an IDR
// picture every `gop` frames and no scene-cut pictures, so that picture k is
// decoded right after picture k - 1 and the intra pictures are exactly the
// GOP starts. Each access unit carries the parameter sets before an IDR.
class h264_encoder {
 public:
  struct settings {
    int width = 0;  // even
    int height = 0;
    int frame_rate_numerator = 25;
    int frame_rate_denominator = 1;
    int gop = 25;
    int slices = 1;
    int quantiser = 18;
    bool fast = true;  // the quickest preset
  };

  h264_encoder();
  ~h264_encoder();
  h264_encoder(const h264_encoder&) = delete;
  h264_encoder& operator=(const h264_encoder&) = delete;

  result open(const settings& s);
  // Encodes one picture of the opened size; the access units that came out
  // are appended to `units` (none while the encoder holds pictures back).
  result encode(const yuv420_picture& picture, std::vector<std::vector<std::uint8_t>>& units);
  // Drains the pictures still held back.
  result flush(std::vector<std::vector<std::uint8_t>>& units);
  void close();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// Decodes a whole Annex B stream with libavcodec's h264 decoder, pictures in
// output order at their coded size less the cropping the stream declares.
result decode_h264_stream(const std::vector<std::uint8_t>& stream, std::vector<yuv420_picture>& pictures,
                          int threads = 1);

}  // namespace platform::media
