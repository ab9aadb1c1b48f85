#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/device/uyvy_capture_converter.h"
#include "oxel/gl/texture.h"
#include "oxel/input_device/aja_format_table.h"
#include "oxel/input_device/frame_pool.h"
#include "oxel/input_device/input_device.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/capture_aja/capture_aja.h"
#include "platform/capture_aja/aja_formats.h"

namespace oxel::input_device {

// One capture channel of a board: the frame buffer the capture thread last
// filled, at the channel's frame-buffer format and video standard, and its
// upload into a texture on the GL thread.
class aja_capture_channel {
 public:
  // `use_pixel_buffer`: the channel's frames go to the GPU packed, and
  // YCbCr frames are converted there.
  aja_capture_channel(platform::capture_aja::frame_buffer_format format, platform::capture_aja::video_standard standard,
                      int line_pitch = 0, bool use_pixel_buffer = false);

  // Capture thread: the channel's current frame buffer, rows of the
  // format's bytes (`line_pitch` apart when that is set).
  void set_frame_buffer(std::vector<std::uint8_t> bytes);
  // The same for a frame of a pool, which the channel shares, not copies.
  void set_frame_buffer(std::shared_ptr<const capture_frame> frame);
  bool has_new_frame() const;

  // GL thread: puts the current frame into the texture. YCbCr frames are
  // converted on the CPU (three bytes a pixel), or on the GPU by the capture
  // converter with a pixel buffer; RGB frames are uploaded as they are;
  // nothing happens for a format or standard without a frame size, without
  // a frame buffer or with one too short for its size. Always false: the
  // caller learns nothing from it.
  bool upload_frame(gl::texture_rectangle& texture);

  // The line pitch the converter is given at the channel's standard: the
  // standard-definition rasters carry their own, the others none.
  int get_converter_line_pitch() const;
  const device::uyvy_capture_converter& get_converter() const { return converter_; }
  int get_rgb_upload_count() const { return rgb_uploads_; }
  int get_cpu_conversion_count() const { return cpu_conversions_; }

 private:
  bool upload_bytes(gl::texture_rectangle& texture, const std::uint8_t* bytes, std::size_t size);

  platform::capture_aja::frame_buffer_format format_;
  platform::capture_aja::video_standard standard_;
  int line_pitch_;
  bool use_pixel_buffer_;
  device::uyvy_capture_converter converter_;
  int rgb_uploads_ = 0;
  int cpu_conversions_ = 0;

  mutable std::mutex frame_mutex_;
  std::shared_ptr<const capture_frame> frame_;
  bool has_frame_ = false;
  bool new_frame_ = false;
};

class aja_input_device;

// The channels of one board that feed one device (one, two or four links),
// with their capture thread: it waits for the input's signal, sets the
// channels and their routing up, then transfers each frame into a frame of
// its pool and publishes it; the main thread uploads the newest one.
class logical_input {
 public:
  explicit logical_input(platform::capture_aja::card* card) : card_(card) {}
  ~logical_input();
  logical_input(const logical_input&) = delete;
  logical_input& operator=(const logical_input&) = delete;

  void start_thread();
  void stop_thread();
  // The set-up steps of the capture thread, in their order.
  bool start();
  bool route();
  bool setup_buffers(int frames);
  void stop_capture();
  void clear_routes();
  // Direct transfer: the board frame the next transfer reads.
  int advance_dma_frame();
  int get_base_frame() const;

  // GL thread: the newest frame into the texture when the texture does not
  // hold it yet; whether it put a new one, and then when it was filled.
  bool upload(gl::texture_rectangle& texture, std::int64_t* filled_us = nullptr);
  void write_xml(std::ostream& out) const;
  void read_xml(std::istream& in);

  // Copied from the device when it starts.
  bool detect_format = true;
  bool four_links = false;
  bool prefer_psf = false;
  int deinterlace_method = 0;
  bool multi_format = false;
  bool colour_conversion = false;
  bool tsi = false;
  int vsync_channel = 8;
  int capture_method = 1;
  // How the capture thread waits for the board to switch its interleave
  // before the routing goes on (a plain sleep; tests record it instead).
  std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };

  std::vector<int> channels;
  int input_format = 0;
  int pixel_format = 1;
  std::atomic<int> format_changed{1};
  std::atomic<int> frame_counter{-1};
  int width = 0;
  int height = 0;
  std::atomic<bool> capturing{false};
  int dma_frame = 0;

 private:
  void capture_loop();
  void transfer_frame();

  platform::capture_aja::card* card_;
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<frame_pool> pool_;
  std::unique_ptr<aja_capture_channel> upload_channel_;  // RGB frames
  video::yuv_hw_converter yuv_converter_;
  // The fill number of the frame the texture holds; -1 before the first.
  std::int64_t converted_fill_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// A video input (kind 9) fed by a logical input of a capture board. The
// board comes from the last digits of the device's name; what the devices
// of one board share (its link class, free channels and logical inputs,
// reference source) lives in the process-wide board table.
class aja_input_device : public input_device {
 public:
  explicit aja_input_device(const std::string& name);
  ~aja_input_device() override;

  // The boards' names, scanned once per process (until a scan finds one).
  static std::vector<std::string> get_device_names();
  static bool aja_hardware_valid();
  // Forgets the scanned names and the board table, for a new set of boards.
  static void forget_boards();

  void close() override;
  void open() override;
  void start() override;
  void stop() override;
  bool is_open() const override;
  void build_ui(oglui::container* parent, int base_id) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  void write_xml(std::ostream& out) override;
  void read_xml(std::istream& in) override;
  int get_width() const override;
  int get_height() const override;
  bool upload(gl::texture_rectangle& texture) override;
  void on_frame() override;
  virtual int get_frame_counter() const;

  bool open_board();
  void assign_logical_input(const std::vector<int>& channels, int index);
  std::vector<int> take_channels(int index, int link_class);
  void release_logical_input();
  void assign_vsync_master();

  // Board-table accessors.
  int get_board_index() const;
  int get_link_class() const;
  int get_sdi_input_count() const;
  int get_board_device_count() const;
  int get_reference_source() const;
  bool is_multi_format() const;
  bool is_board_dirty() const;
  std::vector<int> get_free_channels() const;
  std::vector<int> get_free_logical_inputs() const;
  std::size_t get_logical_input_slots() const;
  // Device accessors.
  bool get_detect_input_format() const;
  bool get_rgb_input_mode() const;
  bool get_tsi_mode() const;
  int get_deinterlace_method() const;
  int get_vsync_master() const;
  int get_capture_method() const;
  int get_logical_input_index() const;
  int get_input_format() const;
  std::vector<int> get_channels() const;
  const std::vector<int>& get_supported_formats() const { return supported_formats_; }
  const aja_format_table& get_format_table() const { return format_table_; }

  void set_link_class(int link_class);
  void set_detect_input_format(bool on);
  void set_rgb_input_mode(bool on);
  void set_deinterlace_method(int method);
  void set_tsi_mode(bool on);
  void set_reference_source(int source);
  void set_prefer_psf(bool on);
  void set_capture_method(int method);
  void set_input_format(int format);
  void set_board_dirty(bool changed);

 private:
  void setup_board();
  // Fills the page's input choice, references and input formats from the board.
  void refill_panel(oglui::container& parent);
  // The page again after a change of the board (the device's step).
  void refresh_panel();
  bool board_supports_quad_link() const;

  std::shared_ptr<logical_input> logical_input_;
  mutable std::recursive_mutex aja_mutex_;
  int menu_base_id_ = -999999999;
  int panel_container_id_ = -999999999;
  bool changed_ = true;
  std::vector<int> supported_formats_;
  aja_format_table format_table_;
  platform::capture_aja::card card_;
  int device_id_ = -1;
  int board_index_ = -1;
  int my_logical_input_index_ = -1;
  bool rgb_input_ = false;
  bool prefer_psf_ = false;
  bool tsi_ = false;
  bool detect_input_format_ = true;
  int deinterlace_method_ = 0;
  int vsync_master_ = 8;
  int capture_method_ = 1;
  // The input has no clock of its own: a picture counts as taken when the
  // capture thread filled its frame.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_filled_us_; }
  std::int64_t uploaded_filled_us_ = -1;
};

}  // namespace oxel::input_device
