#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::vision {
class light_tracker_video_decoder;
}  // namespace oxel::vision

namespace oxel::input_device {

// One bright spot the device's picture shows: its normalised position (x
// right, y up unless the picture is flipped), its level (0 to 1) and the
// tracker's id for it.
struct detected_blob {
  double x = 0.0;
  double y = 0.0;
  double level = 0.0;
  int id = -1;
};

// The kinds of input device the effects tell apart.
enum input_device_kind : int {
  unknown_device_kind = 0,
  tracking_camera_kind = 7,  // a tracking camera (optitrack_input_device), which may or may not be capturing
};

// A video input: capture hardware hands it frames on its own thread, the
// show draws its texture on the main thread. No capture driver is built yet;
// frames come through `set_frame` (BGRA rows, top row first).
class input_device {
 public:
  explicit input_device(int id, int kind = unknown_device_kind);
  input_device(const input_device&) = delete;
  input_device& operator=(const input_device&) = delete;
  virtual ~input_device();
  int get_id() const { return id_; }
  // The device's name, by which it finds its hardware again (its model
  // name); empty until the driver names it.
  std::string get_name() const;
  void set_name(const std::string& name);
  // The device's kind (input_device_kind), read under the device mutex.
  int get_kind() const;
  // Whether a tracking camera is capturing; false for the other kinds.
  bool is_capturing() const;
  void set_capturing(bool on);

  // Whether the device's picture comes upside down (its blobs' y then runs
  // downwards), under the device mutex.
  bool is_image_flipped() const;
  void set_image_flipped(bool flipped);
  // The blobs detected in the latest picture; the capture thread replaces
  // them, under the device mutex.
  std::vector<detected_blob> get_blobs() const;
  void set_blobs(std::vector<detected_blob> blobs);

  // Keeps a copy of the frame as the pending one; any thread.
  void set_frame(int width, int height, const std::uint8_t* bgra);
  // Uploads the pending frame once, under the device mutex, and returns the
  // device's texture (invalid until a frame came). Main thread, GL current.
  gl::texture_rectangle& get_texture();
  // Counts the frames received; -1 before the first.
  std::int64_t get_frame_counter() const;

  // The size in pixels of the device's latest picture; 0 before the first.
  virtual int get_width() const;
  virtual int get_height() const;

  // Light tracking of the device's picture (its "<analyze_lt>" setting).
  bool is_light_tracking() const;
  void set_light_tracking(bool on);
  // The least brightness (0 to 1; outside values are clamped) of a cell of
  // the picture for the light tracker to take it as a point.
  void set_light_threshold(double threshold);
  double get_light_threshold() const;
  // Once per application step (main thread, GL current): the device's own
  // step, then, with light tracking on, a new frame is handed to its light
  // tracker; a frame is analysed at most once.
  void update_light_tracking();
  // The beacons the light tracker identified last.
  std::vector<vision::light_tracker> get_lights() const;
  // The device's light tracker (main thread).
  const vision::light_tracker_video_decoder& get_light_tracker() const { return *decoder_; }
  // The device's step, under the device mutex.
  virtual void update() {}
  // The step of the device the manager shows.
  virtual void on_current_device_step() {}

 protected:
  // Under the device mutex: whether a frame waits for upload, and its upload
  // into the device's texture. The base keeps the frames of `set_frame`;
  // capture devices keep theirs in their own buffers.
  virtual bool has_pending_frame() const;
  virtual void upload_pending_frame(gl::texture_rectangle& texture);
  // A capture device received a frame (the frame counter goes up).
  void count_frame();

  // The device mutex: every device operation takes it.
  mutable std::mutex mutex_;

 private:
  int id_;
  int kind_;
  bool capturing_ = false;
  bool image_flipped_ = false;
  std::vector<detected_blob> blobs_;
  std::string name_;
  std::vector<std::uint8_t> pending_;
  int pending_width_ = 0;
  int pending_height_ = 0;
  bool has_pending_ = false;
  std::int64_t frame_counter_ = -1;
  gl::texture_rectangle texture_;
  bool light_tracking_ = false;
  std::int64_t analysed_frame_ = -1;
  std::unique_ptr<vision::light_tracker_video_decoder> decoder_;
};

}  // namespace oxel::input_device
