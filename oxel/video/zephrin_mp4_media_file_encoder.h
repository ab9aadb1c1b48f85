#pragma once

#include <memory>
#include <string>
#include <utility>

#include "oxel/picture/picture.h"
#include "oxel/video/wmf_mp4_encoder.h"

namespace oxel::video {

// The MP4 output of the offline render: keeps the encoding parameters, fits
// the output size and drives one `wmf_mp4_encoder` per file. Failures are
// logged as ERROR and answered with false.
class zephrin_mp4_media_file_encoder {
 public:
  zephrin_mp4_media_file_encoder();
  ~zephrin_mp4_media_file_encoder();
  zephrin_mp4_media_file_encoder(zephrin_mp4_media_file_encoder&&) noexcept;
  zephrin_mp4_media_file_encoder& operator=(zephrin_mp4_media_file_encoder&&) noexcept;

  void set_output_path(const std::string& path) { path_ = path; }
  const std::string& get_output_path() const { return path_; }
  // 60, 50, 30, 25, 24 and the NTSC rates 59.94, 29.97, 23.976 (within
  // 0.0001); another rate is an assertion, keeps the fraction and makes the
  // next `open` fail.
  void set_frame_rate(double frames_per_second);
  void set_input_size(int width, int height);
  // The largest size within 1920 x 1080 with the aspect of (width, height),
  // never larger, each side lowered to a multiple of 8; it becomes the output
  // size.
  std::pair<int, int> fit_output_size(int width, int height);

  // A new writer for the output path (replacing an earlier one).
  bool open();
  bool start();
  // False (nothing written) for a picture whose size is not the input size.
  bool write_frame(const picture<3>& frame);
  // Completes the file; false when it could not be completed (it is dropped).
  bool finish();
  // Drops an unfinished file, keeping any earlier file of that name.
  void abandon();
  bool is_open() const { return writer_ != nullptr; }

  mp4_encoding_parameters parameters;
  const wmf_mp4_encoder* get_writer() const { return writer_.get(); }

 private:
  bool answer(const char* operation);

  std::unique_ptr<wmf_mp4_encoder> writer_;
  std::string path_;
  bool rate_refused_ = false;
};

}  // namespace oxel::video
