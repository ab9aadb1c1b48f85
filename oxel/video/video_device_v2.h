#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/video/sample_graber_callback.h"
#include "platform/media/capture_frame_sizes.h"
#include "platform/media/capture_source.h"

namespace oxel::video {

// The program's capture graph of one live source: the source read by a
// capture source of the platform, a sample grabber that keeps its newest
// frame, and the answers the device's page asks for (formats and their
// names, the source's inputs, the pixel format). The owner thread drives it.
class video_device_v2 {
 public:
  // Pixel format codes (the converter's): 1 RGB24, 2 YV12, 3 UYVY, 4 YUYV,
  // 5 YVYU, 6 YUY2, 7 YVU9, 15 HDYC.
  static constexpr int default_code = 0;
  static constexpr int rgb24_code = 1;
  static constexpr int uyvy_code = 3;

  video_device_v2() = default;
  ~video_device_v2();
  video_device_v2(const video_device_v2&) = delete;
  video_device_v2& operator=(const video_device_v2&) = delete;

  // The sources' names made unique: an entry with k equal entries before it
  // gets "(k + 1)" appended.
  static std::vector<std::string> make_unique_names(const std::vector<std::string>& names);
  // The friendly names of the machine's sources, in order (not made unique).
  static std::vector<std::string> get_device_names();
  static int get_device_count() { return static_cast<int>(get_device_names().size()); }
  // A format's name: "PAL", "NTSC", "HD 720p @25", "HD 1080i @50", ... with
  // the bit depth's suffix; empty for 20- and 30-bit formats.
  static std::string get_format_name(int width, int height, std::int64_t frame_duration, int bits_per_pixel);
  // The formats a source offers, named at the rate and bits of the format
  // in force: one per offered size, or the format in force alone when it
  // offers none; each name once, empty names left out.
  static std::vector<std::pair<std::string, platform::media::frame_size>> name_offered_formats(
      const std::vector<platform::media::frame_size>& sizes, const platform::media::capture_format& current);

  // Binds the source at that index of the list (nothing when it is bound
  // already, unless forced); false when the source cannot be opened.
  bool build_graph(int device_index, bool force = false);
  void close_graph();
  void run();
  void stop();
  bool is_running() const { return running_; }
  bool is_callback_set() const { return callback_set_; }
  int get_device_index() const { return device_index_; }
  const std::string& get_name() const { return name_; }

  // Draws the grabber's newest frame (or field) into the texture; whether a
  // new one was drawn.
  bool fill_texture(gl::texture& texture);
  // Frames the source delivered since it was opened.
  std::int64_t get_frames_delivered() const { return source_.get_frames_delivered(); }
  // When the frame last drawn came in (sample_graber_callback::get_filled_arrival_us).
  std::int64_t get_filled_arrival_us() const { return grabber_.get_filled_arrival_us(); }
  bool get_picture(picture<3>& out);
  // Learns the frame geometry the source delivers; false while unknown.
  bool read_grabber_format();
  int get_frame_width() const { return frame_width_; }
  int get_frame_height() const { return frame_height_; }

  std::string get_current_format_str() const;
  // The names of the frame sizes the source offers (a V4L2 camera's, each
  // at the rate and layout in force); the format in force alone for a
  // source that offers none.
  void get_all_resolution(std::vector<std::string>& formats) const;
  int get_current_format_index() const;
  // Applies the format of that name: another offered frame size binds the
  // source again at that size and runs it; false when the source has none
  // such.
  bool set_format(const std::string& name);
  // The source's physical inputs (a camera's V4L2 inputs); -1 without one.
  void get_input_names(std::vector<std::string>& names) const;
  int get_current_input() const;

  // The code of the layout in force (RGB24, 1, for "Default").
  int get_pixel_format() const;
  // 0 asks for the default layout; the code in force and unknown codes are
  // ignored. Rebinds the source; a layout it cannot give falls back to RGB24.
  void set_pixel_format(int code);
  // Stops and runs the graph again.
  void restart();
  // Routes that physical input to the capture (a "Decklink" board only restarts).
  void set_input_pin(int index);
  int get_deinterlace() const { return deinterlace_; }
  void set_deinterlace(int mode) { deinterlace_ = mode; }
  bool get_frame_lock() const;
  void set_frame_lock(bool on);
  // The source's settings pages: none here, the graph restarts all the same.
  void show_filter_properties();
  void show_pin_properties();

 private:
  void install_callback();

  std::string name_;
  int device_index_ = -1;
  int deinterlace_ = 1;
  int subtype_ = uyvy_code;
  int current_input_ = -1;
  int frame_width_ = 0;
  int frame_height_ = 0;
  std::size_t frame_buffer_size_ = 0;
  sample_graber_callback grabber_;
  bool running_ = false;
  bool callback_set_ = false;
  platform::media::capture_source source_;
  // Asked of the camera when it is bound.
  std::vector<platform::media::frame_size> offered_sizes_;
  // The size set_format chose, for the source of that index.
  platform::media::frame_size requested_size_;
  int requested_index_ = -1;

  std::vector<std::pair<std::string, platform::media::frame_size>> offered_formats() const;
};

}  // namespace oxel::video
