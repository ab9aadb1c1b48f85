#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/setup.h"

// Writes H.264 video into an MP4 file: libx264 through libavcodec, the MP4
// muxer of libavformat. The file is written under a temporary name beside
// the target and renamed over it only when it is complete, so a failed or
// abandoned write leaves an earlier file of that name untouched.
namespace platform::media {

// Layouts of the pictures handed to the writer (bytes of one w x h picture).
enum class input_layout {
  yv12,   // Y plane, then V, then U, (w / 2) x (h / 2) each: w * h * 3 / 2
  nv12,   // Y plane, then interleaved U, V: w * h * 3 / 2
  bgra32  // B, G, R, A per pixel, top row first: w * h * 4
};

// Rate-control modes as the encoder settings number them.
inline constexpr int rate_control_constant_bit_rate = 0;
inline constexpr int rate_control_quality = 3;

struct video_encoding {
  int output_width = 1920;  // encoded size (even)
  int output_height = 1080;
  int input_width = 1920;  // size of the pictures handed in (even)
  int input_height = 1080;
  int frame_rate_numerator = 60;
  int frame_rate_denominator = 1;
  int pixel_aspect_numerator = 1;
  int pixel_aspect_denominator = 1;
  bool progressive = true;
  std::int64_t average_bit_rate = 8000000;  // bits per second, modes other than quality
  int rate_control_mode = rate_control_quality;
  int quality = 80;  // 0 ... 100
  int gop_size = 0;  // frames between key frames; 0: one second of frames
  input_layout input = input_layout::yv12;
  std::string preset = "medium";  // libx264's speed preset
  int threads = 0;                // encoder threads, 0: as many as processors
};

// The libx264 constant rate factor for a quality of 0 ... 100 (clamped):
// crf = 10 + (100 - quality) * 0.4, so 100 gives 10, the default 80 gives 18
// (visually lossless for most material) and 0 gives 50.
double quality_to_crf(int quality);

// Bytes of one input picture of that layout and size.
std::size_t input_picture_bytes(input_layout layout, int width, int height);

class sink_writer {
 public:
  // The step at which `open` failed.
  enum class open_step { none, encoder, create_file, container };

  sink_writer();
  ~sink_writer();  // abandons an unfinished file
  sink_writer(const sink_writer&) = delete;
  sink_writer& operator=(const sink_writer&) = delete;

  // Creates the temporary file beside `path`, the encoder and the MP4 stream
  // (H.264 High profile, level 5.1, time base = 1 / frame rate, the pixel
  // aspect, progressive) and writes the header. On failure `error` says what
  // failed and nothing is left on disk.
  result open(const std::string& path, const video_encoding& encoding, std::string& error);
  bool is_open() const;
  open_step failed_step() const { return failed_step_; }
  // Encodes one picture of the input layout and size (`size` must be the
  // layout's byte count) as the next frame.
  result write_frame(const std::uint8_t* bytes, std::size_t size, std::string& error);
  // Drains the encoder, writes the trailer and renames the file onto the
  // target path. Whatever fails, the temporary file is gone afterwards.
  result finish(std::string& error);
  // Drops an unfinished file: the temporary file is removed, the target kept.
  void abandon();

  std::int64_t frames_written() const { return frames_; }
  const std::string& temporary_path() const { return temporary_path_; }

 private:
  struct state;
  result drain(bool flush, std::string& error);

  std::unique_ptr<state> state_;
  std::string path_;
  std::string temporary_path_;
  std::int64_t frames_ = 0;
  open_step failed_step_ = open_step::none;
};

}  // namespace platform::media
