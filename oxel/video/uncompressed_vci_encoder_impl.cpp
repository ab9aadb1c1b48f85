/*
 * Writes video frames back to back into numbered data files and describes the clip in an info
 * file. open records the path; the first write_frame fixes the frame dimensions, writes the info
 * file and opens data file 0, and later frames move on when the current file is full. The info
 * file is rewritten at such a move and at flush. As open begins by resetting the encoder, the
 * rate, expected count, source size, split and buffer size have to be set after it, and before the
 * first frame to count from the start.
 */
#include <iostream>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/file_stream_win32_impl.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_info.h"
#include "platform/os/atomic_file.h"

namespace oxel::video {

uncompressed_vci_encoder::uncompressed_vci_encoder(std::uint64_t data_file_bytes)
    : data_file_bytes_(data_file_bytes), stream_(std::make_unique<win32::ofile_stream_win32>()) {}

// A clip still open is flushed here, so destroying an encoder can write files.
uncompressed_vci_encoder::~uncompressed_vci_encoder() { close(); }

bool uncompressed_vci_encoder::open(const std::string& path, int pixel_format) {
  close();
  if (path.empty()) {
    log_warning.begin_message("")
        << "uncompressed_vci_encoder - Cannot write to output file : ouput_filename is empty" << log_end;
    return false;
  }
  path_ = path;
  const auto separator = path.find_last_of("/\\");
  // "clips/a.b.vci" gives the directory "clips" and the name "a.b"; "a.vci" gives "." and "a". For
  // "/a.vci" the directory is empty, and the "/" that open_data_file adds still leads to the root.
  directory_ = separator == std::string::npos ? std::string(".") : path.substr(0, separator);
  std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
  const auto dot = file.rfind('.');
  name_ = dot == std::string::npos ? file : file.substr(0, dot);
  pixel_format_ = pixel_format;
  valid_ = true;
  return true;
}

void uncompressed_vci_encoder::set_source_size(std::int32_t width, std::int32_t height) {
  source_width_ = width;
  source_height_ = height;
}

void uncompressed_vci_encoder::set_split_parameters(const vci_split_parameters& split) {
  split_ = split;
  has_split_ = true;
}

void uncompressed_vci_encoder::set_buffer_size(std::uint64_t bytes) {
  buffer_size_ = bytes;
  // The stored size serves data files opened later; one already open has to be told directly.
  if (stream_->is_open()) stream_->set_buffer_size(bytes);
}

std::uint64_t uncompressed_vci_encoder::get_frame_size() const {
  return vci_frame_bytes(pixel_format_, width_, height_);
}

bool uncompressed_vci_encoder::is_direct_io() const { return stream_->is_open() && stream_->is_direct_io(); }

bool uncompressed_vci_encoder::write_frame(std::int32_t width, std::int32_t height, const void* pixels,
                                           std::uint32_t size, bool direct) {
  if (!OXEL_ASSERT(valid_) || width <= 0 || height <= 0 || pixels == nullptr) return false;
  // A first write that failed leaves frames_written_ at 0, so the next call starts over with an
  // empty index and data file 0.
  if (frames_written_ == 0 || width_ == 0 || height_ == 0) {
    frame_index_.clear();
    width_ = width;
    height_ = height;
    const std::uint64_t frame_size = get_frame_size();
    frames_per_file_ = vci_frames_per_data_file(frame_size, data_file_bytes_);
    write_info_file();
    if (!open_data_file(0)) return false;
  }
  const std::uint64_t frame_size = size > 0 ? size : get_frame_size();
  if (frame_size == 0) return false;
  if (size > 0) {
    // Reaching the bound counts as full: with a bound of 100 bytes and 60 written, a frame of 40
    // goes to the next file and one of 39 still fits.
    if (stream_->tell(true) + size >= data_file_bytes_ && !open_data_file(data_file_index_ + 1)) return false;
    frame_index_.push_back({size, direct});
  } else if (frames_per_file_ > 0 && frames_written_ / frames_per_file_ != data_file_index_) {
    // With 100 frames a file, frame 99 gives 99 / 100 = 0 and stays in file 0; frame 100 gives 1
    // and opens file 1.
    if (!open_data_file(frames_written_ / frames_per_file_)) return false;
  }
  // After a flush the data file is closed: frames written then would be lost.
  if (!stream_->is_open()) return false;
  if (direct)
    stream_->write_async(pixels, frame_size);
  else
    stream_->write(pixels, frame_size);
  if (!stream_->good()) {
    log_error.begin_message("") << "Tavix Video codec: write failed\n " << vci_data_file_name(path_, data_file_index_)
                                << log_end;
    return false;
  }
  ++frames_written_;
  return true;
}

bool uncompressed_vci_encoder::open_data_file(std::int32_t index) {
  if (index < 0) return false;
  data_file_index_ = index;
  const std::string name = directory_ + "/" + name_ + std::to_string(index) + ".vcd";
  if (valid_ && stream_->is_open()) {
    // Moving on from an open data file: the info file is brought up to date at this point too, not
    // just at the end of the clip.
    finish_data_file();
    write_info_file();
  }
  stream_->close();
  const std::uint64_t frame_size = get_frame_size();
  std::uint32_t flags = 0;
  // Unbuffered writes need whole sectors. A frame of 1920 x 1080 x 4 = 8294400 bytes is 2025 x
  // 4096 and qualifies; at 3 bytes a pixel it is 6220800, which is no multiple.
  if (frame_size > 0 && frame_size % 4096 == 0) {
    flags = win32::file_flag_no_buffering | win32::file_flag_overlapped;
  } else if (frames_written_ == 0) {
    std::cout << "Disabling NO_BUFFERING_FLAG, not sector aligned" << std::endl;
  }
  const bool opened = stream_->open(name, 0, flags);
  if (!opened) {
    // From here write_frame refuses frames and flush does nothing until open is called again.
    valid_ = false;
    std::cerr << "Tavix Video codec: Open write file failed\n " << name << std::endl;
    return false;
  }
  if (frame_size < buffer_size_) {
    stream_->set_buffer_size(buffer_size_);
  } else if (frames_written_ == 0) {
    std::cout << "Disable internal buffering, buffer too small" << std::endl;
  }
  std::cout << "New vcd - frame = " << frames_written_ << " / " << expected_frame_count_ << std::endl;
  const std::uint64_t expected = expected_frame_count_ > 0 ? static_cast<std::uint64_t>(expected_frame_count_) : 0;
  const std::uint64_t per_file = frames_per_file_ > 0 ? static_cast<std::uint64_t>(frames_per_file_) : 0;
  // Reserves the space up front: 30 expected frames with room for 100 reserve 30 frames. Without
  // an expected count the size is 0 and the file grows as it is written.
  stream_->set_file_size(std::min(per_file, expected) * frame_size);
  stream_->seek(0, 0);
  return true;
}

void uncompressed_vci_encoder::finish_data_file() {
  if (!stream_->is_open()) return;
  stream_->flush();
  stream_->close();
}

void uncompressed_vci_encoder::write_info_file() {
  vci_info info;
  info.vci_version = 131072;
  info.vci_type = vci_kind_uncompressed;
  info.video_format = pixel_format_;
  info.video_width = width_;
  info.video_height = height_;
  info.original_video_width = source_width_;
  info.original_video_height = source_height_;
  info.frame_count = std::max(expected_frame_count_, frames_written_);
  // Rounds up, so a partly filled last file counts: 250 expected frames at 100 a file give 349 /
  // 100 = 3.
  info.vcd_count = frames_per_file_ < 1 ? 1 : (expected_frame_count_ + frames_per_file_ - 1) / frames_per_file_;
  info.video_max_block_length = frames_per_file_;
  info.frame_rate = frame_rate_;
  info.file_path = directory_;
  info.base_name = name_;
  if (has_split_) info.set_split_parameters(std::make_shared<vci_split_parameters>(split_));
  std::ostringstream text;
  text << info;
  const auto result = platform::os::write_file_atomically(path_, text.str());
  // A failure is logged and not passed on; the frames go on being written.
  if (!result) log_error.begin_message("") << "VCI info file not written: " << result.message() << log_end;
}

void uncompressed_vci_encoder::flush() {
  if (!valid_) return;
  if (stream_->is_open()) finish_data_file();
  // Nothing was written yet: no file is made.
  if (frames_written_ > 0) write_info_file();
}

void uncompressed_vci_encoder::close() {
  // flush needs the path and the counts that reset wipes, so it comes first.
  flush();
  reset();
}

void uncompressed_vci_encoder::reset() {
  // The stream object itself stays, so the other methods can use stream_ without a null test.
  // data_file_bytes_ also stays, as it belongs to the encoder and not to the clip.
  stream_->close();
  valid_ = false;
  frame_index_.clear();
  buffer_size_ = 52428800;
  path_.clear();
  directory_.clear();
  name_.clear();
  pixel_format_ = -1;
  width_ = height_ = source_width_ = source_height_ = 0;
  has_split_ = false;
  split_ = {};
  frame_rate_ = 29.97;
  expected_frame_count_ = 0;
  frames_per_file_ = 0;
  data_file_index_ = -1;
  frames_written_ = 0;
}

}  // namespace oxel::video
