#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/graph.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwsContext;

namespace platform::media {

// One live video input the machine offers: a V4L2 camera or an FFmpeg input
// named by the capture setting. `format` is the FFmpeg input format
// ("video4linux2", "lavfi", ...), `url` what that format opens.
enum class capture_subtype;

struct capture_input {
  std::string name;
  std::string format;
  std::string url;
  // The layouts the input gives; empty for any.
  std::vector<capture_subtype> layouts = {};
  // The frame size asked of a V4L2 camera; 0 x 0 takes the camera's own.
  int requested_width = 0;
  int requested_height = 0;
};

// The environment variable that names extra inputs, as
// "Name=format:url;Name2=format:url2"; "|" and layout names after a url
// ("...|uyvy,rgb24") limit what that input gives.
inline constexpr const char* capture_inputs_variable = "OXEL_CAPTURE_INPUTS";

// The inputs of a setting text in that form; entries without a name, a
// format or a url are left out.
std::vector<capture_input> parse_capture_inputs(const std::string& setting);
// The V4L2 cameras (their descriptions as names), then the inputs of the
// capture setting.
std::vector<capture_input> list_capture_inputs();

// The pixel layouts a capture can be delivered in. rgb24 rows are B, G, R
// and bottom first; the others are top first.
enum class capture_subtype { rgb24, uyvy, yuyv, yvyu, yuy2, yv12, yvu9, hdyc };
// The layout of a name ("uyvy", "rgb24", ...); false for another name.
bool capture_subtype_from_name(const std::string& name, capture_subtype& out);

// One picture format of an input: size, frame duration in 100 ns units, bits per pixel.
struct capture_format {
  int width = 0;
  int height = 0;
  std::int64_t frame_duration = 0;
  int bits_per_pixel = 0;
};

// Bytes of one frame of that size in that layout.
std::size_t capture_frame_size(capture_subtype subtype, int width, int height);

// A live input read on a thread of its own: packets are demuxed, decoded and
// converted to the connected layout, and each frame goes to the sink. Inputs
// that do not pace themselves (generated test sources) are paced on their
// time stamps. Owner operations come from one thread.
class capture_source {
 public:
  capture_source() = default;
  ~capture_source();
  capture_source(const capture_source&) = delete;
  capture_source& operator=(const capture_source&) = delete;

  // Opens the input and its decoder; false (and closed) when it cannot.
  bool open(const capture_input& input, capture_subtype subtype);
  bool is_open() const { return context_ != nullptr; }
  // Starts delivering frames to the sink (which must outlive the delivery).
  bool run(graph_sink* sink);
  // Stops delivering; returns once no frame can reach the sink any more.
  void stop();
  bool is_running() const { return thread_.joinable(); }
  void close();

  int get_width() const { return width_; }
  int get_height() const { return height_; }
  capture_subtype get_subtype() const { return subtype_; }
  std::size_t get_sample_size() const { return capture_frame_size(subtype_, width_, height_); }
  // The input's format as opened (its frame rate and the layout's bits).
  capture_format get_format() const { return format_; }
  std::int64_t get_frames_delivered() const { return delivered_.load(); }

 private:
  void read_loop(graph_sink* sink);

  ::AVFormatContext* context_ = nullptr;
  ::AVCodecContext* decoder_ = nullptr;
  ::SwsContext* scaler_ = nullptr;
  int stream_ = -1;
  bool paced_ = false;
  int width_ = 0;
  int height_ = 0;
  capture_subtype subtype_ = capture_subtype::uyvy;
  capture_format format_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> delivered_{0};
  std::mutex wait_mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace platform::media
