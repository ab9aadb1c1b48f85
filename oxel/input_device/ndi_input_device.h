#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "oxel/input_device/input_device.h"
#include "oxel/threading/timer.h"
#include "oxel/video/yuv_hw_converter.h"
#include "platform/ndi/receive.h"

namespace oxel::input_device {

// Held while the capture sources of the machine are counted and while the
// network video runtime is initialised and its sources listed.
std::recursive_mutex& capture_source_listing_lock();

// Readies the network video runtime once per process ("NDI initialization
// failed." when it cannot run; not tried again).
void initialize_ndi();
// Forgets that the runtime was readied and shuts the finder down, as at
// process start (for a runtime that comes back, and for tests).
void reset_ndi_runtime();
// The network sources' names, for the manager's list.
std::vector<std::string> list_ndi_sources();

// The process-wide finder of network sources, shared by the device scan and
// every network device; made on first use, shut down by the manager.
class ndi_finder {
 public:
  ndi_finder();
  ~ndi_finder();
  ndi_finder(const ndi_finder&) = delete;
  ndi_finder& operator=(const ndi_finder&) = delete;

  static ndi_finder& get_instance();
  // Destroys the finder; a later use makes a new one.
  static void shutdown();

  // Waits (at least three rounds, and while the list keeps changing), then
  // the sources' names in the finder's order; empty without a finder.
  std::vector<std::string> get_source_names();
  // The source of exactly that name, when it is on the network now.
  bool find_source(const std::string& name, platform::ndi::source& found);

 private:
  std::recursive_mutex mutex_;
  platform::ndi::find_settings settings_;
  platform::ndi::finder_handle finder_ = 0;
};

// One network video source as an input device (kind 10), found by its name.
// Frames come on the receive timer's thread and wait as one held frame; the
// main thread converts that frame to RGB when the texture is asked for. A
// device that is not receiving tries to connect every second, so a source
// that appears later is taken without the operator.
class ndi_input_device : public input_device {
 public:
  explicit ndi_input_device(const std::string& source_name);
  ~ndi_input_device() override;

  void close() override;
  void open() override {}
  void start() override;
  void stop() override;
  // The frame received since the last upload; false without one.
  bool upload(gl::texture_rectangle& texture) override;
  bool is_receiving() const;
  // Whether the receive timer takes frames.
  bool is_taking_frames() const { return receive_timer_.is_running(); }

  // The receive timer's step: takes the next frame and keeps the source's tally.
  void receive();
  int get_unconsumed_frames() const;

 private:
  void free_held_frame();
  // The sender's time stamps are on its own clock: a picture counts as
  // taken when it was received.
  std::int64_t uploaded_picture_time_us() const override { return uploaded_received_us_; }

  mutable std::recursive_mutex receive_mutex_;
  platform::ndi::video_frame capture_frame_;
  platform::ndi::video_frame held_frame_;
  video::yuv_hw_converter converter_;
  timer receive_timer_{1};
  timer reconnect_timer_{1000};
  int unconsumed_frames_ = 0;
  bool frame_held_ = false;
  std::int64_t held_received_us_ = -1;
  std::int64_t uploaded_received_us_ = -1;
  platform::ndi::receiver_handle receiver_ = 0;
};

}  // namespace oxel::input_device
