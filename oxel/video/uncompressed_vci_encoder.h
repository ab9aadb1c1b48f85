#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/video/vci_info.h"
#include "oxel/video/vci_split_parameters.h"

namespace oxel::win32 {
class ofile_stream_win32;
}

namespace oxel::video {

// Writes a clip of the program's own format: the ".vci" info file and the
// numbered ".vcd" data files holding the frames back to back, each data file
// within its size bound (2 GiB). Frames whose size is a multiple of 4096 bytes
// are written past the system cache; others gather in a large write buffer.
// One thread owns an encoder.
class uncompressed_vci_encoder {
 public:
  struct frame_index_entry {
    std::uint32_t size = 0;
    bool direct = false;
  };

  // A data file holds at most `data_file_bytes` of frames of one size (the
  // whole frames that fit), and individually sized frames stay below it.
  // Only a test of the move to the next data file asks for a smaller bound.
  explicit uncompressed_vci_encoder(std::uint64_t data_file_bytes = vci_data_file_bytes);
  ~uncompressed_vci_encoder();
  uncompressed_vci_encoder(const uncompressed_vci_encoder&) = delete;
  uncompressed_vci_encoder& operator=(const uncompressed_vci_encoder&) = delete;

  // Prepares writing the clip whose info file is `path` (".vci"); no file is
  // made before the first frame. False, with a WARNING, for an empty path.
  bool open(const std::string& path, int pixel_format);
  bool is_valid() const { return valid_; }
  void set_frame_rate(double rate) { frame_rate_ = rate; }
  void set_expected_frame_count(std::int32_t count) { expected_frame_count_ = count; }
  void set_source_size(std::int32_t width, std::int32_t height);
  void set_split_parameters(const vci_split_parameters& split);
  void set_buffer_size(std::uint64_t bytes);

  // Writes one frame: `size` 0 for a frame of the pixel format's fixed size,
  // else an individually sized frame listed in the frame index. With `direct`
  // the bytes are written from the caller's memory, which must stay untouched
  // until the next call on the encoder.
  bool write_frame(std::int32_t width, std::int32_t height, const void* pixels, std::uint32_t size, bool direct);
  // Finishes the data file and rewrites the info file with the final count.
  void flush();
  // flush, then back to the state of a new encoder.
  void close();

  std::int32_t get_frames_per_data_file() const { return frames_per_file_; }
  std::int32_t get_frames_written() const { return frames_written_; }
  std::uint64_t get_frame_size() const;
  const std::vector<frame_index_entry>& get_frame_index() const { return frame_index_; }
  // True while the open data file is written past the system cache.
  bool is_direct_io() const;

 private:
  bool open_data_file(std::int32_t index);
  void finish_data_file();
  void write_info_file();
  void reset();

  std::uint64_t data_file_bytes_;
  bool valid_ = false;
  std::vector<frame_index_entry> frame_index_;
  std::unique_ptr<win32::ofile_stream_win32> stream_;
  std::uint64_t buffer_size_ = 52428800;
  std::string path_;
  std::string directory_;
  std::string name_;
  int pixel_format_ = -1;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t source_width_ = 0;
  std::int32_t source_height_ = 0;
  bool has_split_ = false;
  vci_split_parameters split_;
  double frame_rate_ = 29.97;
  std::int32_t expected_frame_count_ = 0;
  std::int32_t frames_per_file_ = 0;
  std::int32_t data_file_index_ = -1;
  std::int32_t frames_written_ = 0;
};

}  // namespace oxel::video
