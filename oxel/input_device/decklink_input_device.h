#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/input_device/input_device.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/capture_decklink/capture_decklink.h"
#include "platform/window/window.h"

namespace oxel::gl {
class gl_window;
}  // namespace oxel::gl

namespace oxel::input_device {

class decklink_input_device;

// The card's callbacks, pointing back to the device. Counted references:
// the last release deletes it.
class decklink_capture_delegate : public platform::capture_decklink::input_callback {
 public:
  explicit decklink_capture_delegate(decklink_input_device* device) : device_(device) {}
  int add_ref() { return ++references_; }
  int release();

  platform::capture_decklink::result format_changed(std::uint32_t events,
                                                    const platform::capture_decklink::display_mode* mode,
                                                    std::uint32_t signal_flags) override;
  // Frames flagged without input source are dropped.
  platform::capture_decklink::result frame_arrived(const platform::capture_decklink::video_frame* frame) override;

 private:
  std::atomic<int> references_{1};
  decklink_input_device* device_;
};

// Frame memory for the card: page-locked blocks, of which at most three
// released ones are kept for reuse. A kept block is handed out again only
// when it is at least as large as asked (a larger format after a change
// gets a new block).
class pinned_memory_allocator : public platform::capture_decklink::frame_allocator {
 public:
  static constexpr std::size_t free_list_capacity = 3;

  pinned_memory_allocator() = default;
  ~pinned_memory_allocator() override;
  int add_ref() { return ++references_; }
  int release();

  platform::capture_decklink::result allocate_buffer(std::size_t size, void** buffer) override;
  platform::capture_decklink::result release_buffer(void* buffer) override;
  platform::capture_decklink::result commit() override { return platform::capture_decklink::ok; }
  platform::capture_decklink::result decommit() override;
  // Locks a buffer's pages once (from the frame handler); false for a block
  // this allocator did not hand out or one whose pages stay pageable.
  bool lock_buffer(void* buffer);
  bool is_locked(void* buffer) const;

  std::size_t free_buffers() const;
  std::size_t recorded_size(void* buffer) const;

 private:
  void free_buffer(void* buffer);

  std::atomic<int> references_{1};
  mutable std::mutex mutex_;
  std::map<void*, std::size_t> sizes_;
  std::set<void*> locked_;
  std::vector<void*> free_list_;
};

class gpu_pinned_memory_allocator;

// The video input of one capture card (kind 6), found by the name it was
// listed under. Frames are copied into system memory on the card's thread
// and converted from 4:2:2 to RGB on the main thread. A name with the "GPU "
// prefix asks for GPU transfers: the card's buffers are copied straight into
// a texture on the card's thread (in a hidden context that shares the main
// one), which the main thread converts; where the platform has no GPU
// transfers the device takes the system-memory path.
class decklink_input_device : public input_device {
 public:
  static constexpr std::uint32_t default_data_format = 0x32347073;  // "24ps", 1080p at 24 frames a second

  explicit decklink_input_device(const std::string& name);
  ~decklink_input_device() override;

  // The cards' names: each input card's model name made unique, then the
  // same names with the "GPU " prefix.
  static std::vector<std::string> get_device_names();

  void close() override;
  void open() override;
  void start() override;
  void stop() override;
  bool is_open() const override;
  // With a parent, the panel goes there and the parent is remembered;
  // without one it is rebuilt in the remembered parent.
  void build_ui(oglui::container* parent, int base_id) override;
  // Keeps the shown values in step with the device (each step).
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  void write_xml(std::ostream& out) override;
  void read_xml(std::istream& in) override;
  int get_width() const override;
  int get_height() const override;
  // A frame the card delivered since the last upload, converted into the
  // texture; false without one (the texture keeps the last).
  bool upload(gl::texture_rectangle& texture) override;
  void on_frame() override;

  // Finds the card by the device's name and enables its input.
  void create_input();
  // The size of the frame copy (row bytes x height); 0 before a frame.
  std::uint32_t get_frame_buffer_size() const;
  const std::uint8_t* get_frame_buffer_address() const;
  // From the card's thread: the mode is applied at the next step.
  void on_format_changed(const platform::capture_decklink::display_mode& mode);
  void on_frame_arrived(const platform::capture_decklink::video_frame& frame);

  bool is_gpu_direct_mode() const;
  bool has_capture_delegate() const;
  std::uint32_t get_data_format() const;
  bool get_auto_format_detection() const;
  int get_deinterlacing_mode() const;
  std::map<std::uint32_t, std::string> get_display_modes() const;
  pinned_memory_allocator* get_allocator() const { return pinned_memory_allocator_; }
  gpu_pinned_memory_allocator* get_gpu_allocator() const { return gpu_pinned_memory_allocator_; }
  // The texture the GPU transfers fill (half the frame's width, four bytes a texel).
  gl::texture_2d get_gpu_texture() const;

 private:
  void build_display_modes();
  void apply_format_change(std::uint32_t code);
  // The hidden context's bracket for the GPU allocator.
  bool make_gpu_context_current();
  void give_back_context();
  // On the main thread: the transfer texture at the size of the card's frames.
  void fit_gpu_texture();
  void frame_arrived_gpu(const platform::capture_decklink::video_frame& frame);
  bool upload_gpu(gl::texture_rectangle& texture);
  // After a conversion (frame_mutex_ held): whether it was of a new frame,
  // which then counts, and its arrival becomes the texture's.
  bool take_new_frame();
  // The card's frames carry no moment on the program's clock: a picture
  // counts as taken when the card delivered it.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_arrival_us_; }

  bool initialised_ = false;
  // The panel is rebuilt at the next step (a new mode, detection switched).
  bool panel_refresh_ = false;
  bool gpu_direct_mode_ = false;
  std::unique_ptr<platform::capture_decklink::input> decklink_input_;
  decklink_capture_delegate* capture_delegate_ = nullptr;
  pinned_memory_allocator* pinned_memory_allocator_ = nullptr;
  gpu_pinned_memory_allocator* gpu_pinned_memory_allocator_ = nullptr;
  // Made at the first opening with GPU transfers, kept until the device goes.
  std::unique_ptr<gl::gl_window> gpu_window_;
  // The thread's context before the hidden one was made current (one
  // bracket at a time: the allocator's calls are serialised).
  platform::window::window_handle given_back_window_ = nullptr;
  platform::window::context_handle given_back_context_ = nullptr;
  mutable std::recursive_mutex decklink_mutex_;
  std::map<std::uint32_t, std::string> display_modes_;
  bool auto_format_detection_ = true;
  std::uint32_t data_format_ = default_data_format;
  // The last frame the card delivered, handed over under frame_mutex_: the
  // card's thread never waits for the device mutex, which a close holds
  // while it waits for the card's deliveries to end.
  mutable std::mutex frame_mutex_;
  std::vector<std::uint8_t> frame_buffer_;
  std::uint32_t frame_buffer_size_ = 0;
  std::uint32_t frame_width_ = 0;
  std::uint32_t frame_height_ = 0;
  bool new_frame_ = false;
  // When the newest frame came (microseconds of timing::get_precise_time_us),
  // and when the one the texture holds came.
  std::int64_t arrival_us_ = -1;
  std::int64_t uploaded_arrival_us_ = -1;
  // GPU transfers: the texture, re-made on the main thread when the frames'
  // size changes, and whether a frame of its size has been copied into it.
  gl::texture_2d gpu_texture_;
  bool gpu_frame_copied_ = false;
  bool mode_change_pending_ = false;
  std::uint32_t pending_mode_ = 0;
  int deinterlacing_mode_ = 0;
  video::yuv_hw_converter yuv_converter_;
  int menu_base_id_ = -999999999;
  int panel_container_id_ = -999999999;
};

}  // namespace oxel::input_device
