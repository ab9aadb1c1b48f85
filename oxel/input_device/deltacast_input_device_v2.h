#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/device/uyvy_capture_converter.h"
#include "oxel/gl/texture.h"
#include "oxel/input_device/input_device.h"
#include "oxel/threading/thread.h"
#include "platform/capture_deltacast/capture_deltacast.h"

namespace oxel::input_device {

// The capture thread of one board input: it opens the board and the input's
// channel, copies each frame into a picture and, when the channel cannot be
// opened, tries again once a second. The main thread's upload converts the
// picture and restarts the thread when the input's format changed.
class deltacast_device : public threading::thread {
 public:
  // The waits of the channel opening (the DVI input's settling, its
  // properties) and between retries; tests shorten them.
  struct timing {
    int dvi_settle_ms = 1000;
    int dvi_properties_ms = 200;
    int retry_ms = 1000;
  };
  static timing& get_timing();

  deltacast_device();
  ~deltacast_device() override;

  bool close();
  // Sets width, height, interlacing and clock divisor from the standard's row; false outside 0 to 7.
  bool set_standard(std::uint32_t standard);
  void stop();
  // Stops, stores the source and restarts when it differs from the current one.
  bool set_source(int board, int input, int board_type);
  void restart();
  void get_source(int& board, int& input, int& board_type) const;

  // Main thread, GL current: a picture copied since the last upload into
  // the texture (see the upload of the class's file); whether there was one,
  // and then when it was copied (microseconds of timing::get_precise_time_us).
  bool upload(gl::texture_rectangle& texture, std::int64_t* copied_us = nullptr);
  bool is_channel_open() const;
  bool get_use_deinterlacing() const;
  void set_use_deinterlacing(bool on);
  void request_edid_load();
  bool is_running() const;
  int get_width() const;
  int get_height() const;
  bool is_interlaced() const;
  std::uint32_t get_standard() const;

 protected:
  void on_start() override;
  void run(void* argument) override;

 private:
  bool open_board();
  bool open_sdi_channel();
  bool open_dvi_channel();
  bool capture_sdi_frame();
  bool capture_dvi_frame();
  void close_stream_and_board();

  int board_index_ = -1;
  int input_index_ = -1;
  int board_type_ = -1;
  platform::capture_deltacast::handle board_ = 0;
  platform::capture_deltacast::handle stream_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool interlaced_ = false;
  bool use_deinterlacing_ = true;
  std::uint32_t clock_divisor_ = 1;
  std::uint32_t video_standard_ = 3;
  std::uint32_t reported_standard_ = 3;
  bool format_changed_ = false;
  bool new_frame_ = false;
  std::int64_t picture_copied_us_ = -1;
  int picture_width_ = 0;
  int picture_height_ = 0;
  std::vector<std::uint8_t> picture_;
  bool load_edid_ = false;
  mutable std::recursive_mutex state_mutex_;
  bool channel_open_ = false;
  device::uyvy_capture_converter converter_;
  gl::texture_rectangle kept_texture_;
  bool running_ = false;
  bool capture_finished_ = true;
  mutable std::recursive_mutex device_mutex_;
};

// A board input (kind 3), found by its listed name "Delta HD #b-i",
// "Delta SD #b-i" or "Delta DVI #b-i".
class deltacast_input_device_v2 : public input_device {
 public:
  explicit deltacast_input_device_v2(const std::string& name);
  ~deltacast_input_device_v2() override;

  // The names of every input of every board, on every listing.
  static std::vector<std::string> get_device_names();

  void close() override;
  void open() override;
  void start() override;
  void stop() override;
  bool is_open() const override;
  void build_ui(oglui::container* parent, int base_id) override;
  void on_ui_event(const oglui::event& e) override;
  void write_xml(std::ostream& out) override;
  void read_xml(std::istream& in) override;
  int get_width() const override;
  int get_height() const override;
  // A frame the board delivered since the last upload; false without one.
  bool upload(gl::texture_rectangle& texture) override;

  deltacast_device* get_thread() const { return thread_.get(); }

 private:
  // The board's frames carry no moment on the program's clock: a picture
  // counts as taken when the capture thread copied it.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_copied_us_; }

  std::unique_ptr<deltacast_device> thread_;
  std::int64_t uploaded_copied_us_ = -1;
  int menu_base_id_ = -1;
};

}  // namespace oxel::input_device
