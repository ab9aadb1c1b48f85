#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/input_device/input_device.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/capture_bluefish/capture_bluefish.h"

namespace oxel::input_device {

// One card object, attached to card `number` (from 1; 0 only counts the
// cards), released with the handle. Empty when the card refused the attach.
class bluefish_card_handle {
 public:
  explicit bluefish_card_handle(int number);
  ~bluefish_card_handle();
  bluefish_card_handle(const bluefish_card_handle&) = delete;
  bluefish_card_handle& operator=(const bluefish_card_handle&) = delete;
  platform::capture_bluefish::card_object* get() const { return object_; }
  bool empty() const { return object_ == nullptr; }

 private:
  platform::capture_bluefish::card_object* object_ = nullptr;
};

struct bluefish_card_info {
  std::uint32_t product_id = 0;
  std::uint32_t input_streams = 0;
  std::uint32_t input_connectors = 0;
};

// One input of a device: which card and connector feed it (0: not set) and
// the mode of its signal.
struct bluefish_input {
  std::unique_ptr<bluefish_card_handle> handle;
  int card = 0;
  int connector = 0;  // 5 to 8: the card's first to fourth input connector
  int channel = 2;
  bool changed = true;
  std::uint32_t signal_mode = platform::capture_bluefish::no_signal_mode;
  std::uint32_t invalid_mode = platform::capture_bluefish::no_signal_mode;
};

// The buffers of one video mode and the queues between the threads: free ->
// captured (capture thread) -> ready (transfer thread) -> free (upload).
class bluefish_frame_pool {
 public:
  bluefish_frame_pool(bool latest_only, int buffers, std::size_t frame_size);
  bool is_latest_only() const { return latest_only_; }
  std::size_t get_frame_size() const { return frame_size_; }
  std::size_t get_buffer_count() const;

  // The oldest free buffer (after recycling all but the newest ready one);
  // null when none came within the wait.
  std::uint8_t* acquire_free();
  // A buffer the capture thread filled, and when (microseconds of timing::get_precise_time_us).
  void push_captured(std::uint8_t* buffer);
  // When the buffer was last pushed as captured; -1 for one never captured.
  std::int64_t get_captured_us(const std::uint8_t* buffer) const;
  // The oldest captured buffer (the newest with `latest_only`, older ones freed); null after the wait.
  std::uint8_t* take_captured();
  void push_ready(std::uint8_t* buffer);
  // Without waiting: the oldest ready buffer (the newest with `latest_only`).
  std::uint8_t* take_ready();
  void release_frame(std::uint8_t* buffer);
  // Wakes the threads waiting on the queues.
  void wake();

 private:
  bool latest_only_;
  std::size_t frame_size_;
  std::vector<std::vector<std::uint8_t>> memory_;
  std::deque<std::uint8_t*> free_, captured_, ready_;
  std::map<const std::uint8_t*, std::int64_t> captured_us_;
  std::counting_semaphore<1024> free_count_;
  std::counting_semaphore<1024> captured_count_{0};
  mutable std::mutex mutex_;
};

struct bluefish_capture_settings {
  std::unique_ptr<bluefish_card_handle> probe;
  int capture_mode = 0;  // 0 "Single link", 1 "4K"
  bool gpu_direct = false;
  int buffering = 2;
  bool low_latency = false;
  std::uint32_t update_type = 1;
  std::uint32_t routing_link = 0x3000;
  int ring_id = 0, previous_id = 0, before_previous_id = 0;
  std::uint32_t invalid_mode = platform::capture_bluefish::no_signal_mode;
  std::uint32_t current_mode = platform::capture_bluefish::no_signal_mode;
  int pixels = 0, lines = 0, bytes_per_line = 0, line_pitch = 0;
  std::size_t frame_size = 0;
  std::shared_ptr<bluefish_frame_pool> pool;

  // The geometry of the mode and a new pool for it.
  void set_video_mode(std::uint32_t mode);
  // GPU-direct stays off where it cannot be initialised (always, here).
  void set_gpu_direct(bool on);
};

// Inputs of SDI cards (kind 8, "Bluefish444"): one input, or four making one
// picture of twice the width and height ("4K"), each fed by a card connector
// no other input holds. A capture thread reads the frames into the pool's
// buffers; a transfer thread hands them on; the main thread converts the
// newest to RGB.
class bluefish_input_device : public input_device {
 public:
  static constexpr const char* device_name = "Bluefish444";

  explicit bluefish_input_device(const std::string& name = device_name);
  ~bluefish_input_device() override;

  static int get_card_count();
  static std::vector<std::string> get_device_names();
  // Whether no input of any device but `own` takes this card and connector.
  static bool is_input_free(int card, int connector, const bluefish_input* own);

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
  // A frame transferred since the last upload, converted into the texture;
  // false without one (the texture keeps the last).
  bool upload(gl::texture_rectangle& texture) override;

  void scan_cards();
  void build_video_modes();
  // The name of a video mode the card reports ("No valid signal" for an unknown one).
  std::string video_mode_name(std::uint32_t mode) const;
  void reset_inputs();
  void set_capture_mode(int mode);
  // Sets an input's card and connector (the panel's choice).
  void set_input_source(int index, int card, int connector);

  const bluefish_input& get_input(int index) const { return inputs_[static_cast<std::size_t>(index)]; }
  int get_inputs_in_use() const;
  const bluefish_capture_settings& get_settings() const { return settings_; }
  std::uint32_t get_current_mode() const;
  int get_line_pitch() const;
  const std::vector<bluefish_card_info>& get_cards() const { return cards_; }
  const std::map<int, std::string>& get_video_modes() const { return video_modes_; }

 private:
  void attach_input(bluefish_input& input);
  void capture_loop();
  void transfer_loop();
  void read_frame(bluefish_frame_pool& pool, std::uint8_t* buffer, std::uint32_t mode);
  // The cards have no clock the device reads: a picture counts as taken
  // when its buffer was captured.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_captured_us_; }

  mutable std::recursive_mutex bluefish_mutex_;
  int menu_base_id_ = -999999999;
  int panel_container_id_ = -999999999;
  bluefish_capture_settings settings_;
  bluefish_input inputs_[4];
  int inputs_in_use_ = 1;
  std::thread capture_thread_;
  std::thread transfer_thread_;
  std::atomic<bool> capture_running_{false};
  std::atomic<bool> transfer_running_{false};
  video::yuv_hw_converter yuv_converter_;
  gl::texture_rectangle output_;
  std::int64_t uploaded_captured_us_ = -1;
  std::vector<bluefish_card_info> cards_;
  std::map<int, std::string> video_modes_;
};

}  // namespace oxel::input_device
