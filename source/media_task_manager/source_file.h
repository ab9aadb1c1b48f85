#pragma once
// A media file opened with libavformat: its first video and audio streams,
// the video stream's packets and, on request, its decoded frames.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace media_task_manager {

class source_file {
 public:
  source_file();
  ~source_file();
  source_file(const source_file&) = delete;
  source_file& operator=(const source_file&) = delete;

  // Opens the file (or the image sequence of a folder) and reads its stream
  // facts; false (with the reason in `error`) when it cannot be read or has
  // no stream at all.
  bool open(const std::string& path, std::string& error);
  AVFormatContext* format() const { return format_; }
  AVStream* video() const { return video_index_ >= 0 ? format_->streams[video_index_] : nullptr; }
  AVStream* audio() const { return audio_index_ >= 0 ? format_->streams[audio_index_] : nullptr; }

  // The next packet of the video stream; false at the end or on a read error.
  bool next_packet(AVPacket* packet);
  // Opens libavcodec's decoder of the video stream.
  bool open_decoder(std::string& error);
  // The next decoded video frame (owned by this object until the next call);
  // null at the end of the stream.
  AVFrame* next_frame();
  // Moves to the key frame at or before `timestamp` (stream time base).
  bool seek(std::int64_t timestamp);

  // The frame rate the container or the stream declares; 0 when unknown.
  double frame_rate() const;
  // Duration in microseconds; 0 when unknown.
  std::int64_t duration_us() const;
  // The frame count declared or derived from duration and rate; 0 when unknown.
  std::int64_t frame_count() const;

 private:
  bool open_sequence(const std::string& folder, std::string& error);
  bool open_input(const std::string& path, const AVInputFormat* format, AVDictionary** options, std::string& error);

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int video_index_ = -1;
  int audio_index_ = -1;
  bool draining_ = false;
};

// Scales any decoded picture into packed or planar 8-bit output through
// swscale, keeping one context for frames of the same size and format.
class scaler {
 public:
  ~scaler();
  bool scale(const std::uint8_t* const source[4], const int source_strides[4], int source_width, int source_height,
             AVPixelFormat source_format, std::uint8_t* const target[4], const int target_strides[4],
             int target_width, int target_height, AVPixelFormat target_format, int flags);

 private:
  SwsContext* context_ = nullptr;
};

// The swscale filter for the converter's resize quality (0 fastest).
int scale_flags_for_quality(std::uint32_t quality);

// The 256 x 256 RGB thumbnail of a decoded frame, top row first.
std::vector<std::uint8_t> thumbnail_of(const AVFrame* frame);

std::string av_error_text(int code);

}  // namespace media_task_manager
