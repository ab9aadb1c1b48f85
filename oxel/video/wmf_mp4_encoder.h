#pragma once

#include <cstdint>
#include <string>

#include "oxel/picture/picture.h"
#include "platform/media/sink_writer.h"

namespace oxel::video {

// Pixel layouts of the pictures handed to the MP4 encoder.
enum class mp4_input_subtype { yv12, nv12, rgb32, argb32 };

// Whether the hardware H.264 encoder can be made (here: libavcodec's libx264).
bool is_nvenc_available();

// Bytes per pixel of an input layout (1.5 for the planar 4:2:0 ones).
double mp4_bytes_per_pixel(mp4_input_subtype subtype);

// What the MP4 encoder is asked to make.
struct mp4_encoding_parameters {
  std::int32_t output_width = 1920;
  std::int32_t output_height = 1080;
  std::int32_t input_width = 1920;
  std::int32_t input_height = 1080;
  std::int32_t frame_rate_numerator = 60;
  std::int32_t frame_rate_denominator = 1;
  std::int32_t pixel_aspect_numerator = 1;
  std::int32_t pixel_aspect_denominator = 1;
  std::int32_t interlace_mode = 2;  // 2: progressive
  std::int32_t average_bit_rate = 8000000;
  std::int32_t quality = 80;  // 0 ... 100
  // One second of frames at the frame rate when not set (0).
  std::int32_t gop_size = 0;
  mp4_input_subtype input_subtype = mp4_input_subtype::yv12;
};

// Writes H.264 in an MP4 file through the platform's sink writer. Every step
// records a status (negative on failure) and its message; the first failure
// sticks. The file appears under its name only once `finish` succeeds; until
// then an earlier file of that name is kept.
class wmf_mp4_encoder {
 public:
  static constexpr int rate_control_quality = 3;

  explicit wmf_mp4_encoder(std::string path);
  ~wmf_mp4_encoder();  // an unfinished file is dropped
  wmf_mp4_encoder(const wmf_mp4_encoder&) = delete;
  wmf_mp4_encoder& operator=(const wmf_mp4_encoder&) = delete;

  bool valid() const { return status_ >= 0; }
  int get_status() const { return status_; }
  const std::string& get_status_message() const { return status_message_; }

  // Checks and keeps the output and input descriptions.
  void configure(const mp4_encoding_parameters& parameters);
  // Creates the file and begins writing.
  void start();
  // Encodes one picture (its first bytes in the input layout).
  void write_frame(const picture<3>& frame);
  // Completes the file under its name.
  void finish();
  // Drops the unfinished file; the earlier file of that name stays.
  void abandon();

  // Running time of the next sample and the duration of one (100 ns units).
  std::int64_t get_time_stamp() const { return time_stamp_; }
  std::int64_t get_sample_duration() const;
  std::int64_t get_frames_written() const { return writer_.frames_written(); }
  const std::string& get_temporary_path() const { return writer_.temporary_path(); }

 private:
  void fail(int code, const std::string& message);

  int status_ = 0;
  std::string status_message_;
  mp4_encoding_parameters parameters_;
  bool configured_ = false;
  int rate_control_mode_ = rate_control_quality;
  std::string path_;
  std::int64_t time_stamp_ = 0;
  platform::media::sink_writer writer_;
};

}  // namespace oxel::video
