#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/io/defs.h"
#include "oxel/picture/picture.h"
#include "oxel/vision/light_tracker.h"
#include "oxel/xml_utils.h"

namespace oxel::vision {
class light_tracker_video_decoder;
}  // namespace oxel::vision

namespace oxel::oglui {
class container;
class oglui_interface;
struct event;
}  // namespace oxel::oglui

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

// The device kinds: the type of a device's description.
enum input_device_kind : int {
  unknown_device_kind = 0,
  deltacast_device_kind = 3,
  dshow_device_kind = 4,
  decklink_device_kind = 6,
  tracking_camera_kind = 7,  // a tracking camera (optitrack_input_device), which may or may not be capturing
  bluefish_device_kind = 8,
  aja_device_kind = 9,
  ndi_device_kind = 10,
};

// The model name of an empty slot's device.
inline constexpr const char* no_device_name = "No Device";

// The base of every video input: its description (kind and model name, by
// which it finds its hardware again), the options every input has (flip,
// checkerboard preview, light tracking, a label), and the device's texture,
// into which the newest frame is uploaded at most once per step, on the main
// thread. Capture threads never touch the texture: each device class hands
// its frames over through its own structures and uploads them in `upload`.
class input_device : public io::io_device {
 public:
  explicit input_device(const std::string& model_name = no_device_name, int kind = unknown_device_kind);
  input_device(const input_device&) = delete;
  input_device& operator=(const input_device&) = delete;
  ~input_device() override;

  // The device's operations, in this order.
  virtual void close() {}
  virtual void open() {}
  virtual void start() {}
  virtual void stop() {}
  virtual bool is_open() const { return false; }
  virtual void unused_slot_6() {}
  virtual void unused_slot_7() {}
  virtual void set_ui_interface(oglui::oglui_interface*) {}
  // The device's own controls, with item ids from the base id it was built with.
  virtual void on_ui_event(const oglui::event&) {}
  virtual void build_ui(oglui::container*, int /*base_id*/) {}
  virtual void update_ui() {}
  // The "<input_device>" section; device classes write theirs around or after it.
  virtual void write_xml(std::ostream& out);
  virtual void read_xml(std::istream& in);
  virtual int get_width() const { return 0; }
  virtual int get_height() const { return 0; }
  // The number of the newest frame; -1 for devices without frame numbers.
  virtual int get_frame_number() const;
  // Puts a picture the device got since its last upload into the texture;
  // whether it did. A device without a new picture answers false and leaves
  // the texture as it was: the same camera picture is never reported twice.
  virtual bool upload(gl::texture_rectangle&) { return false; }
  // A CPU copy of the newest frame.
  virtual bool get_picture(picture<3>&) { return false; }
  // The device's own step, run by `update`.
  virtual void on_frame() {}
  virtual std::vector<vision::light_tracker> get_tracked_objects(bool /*with_markers*/) { return {}; }

  // The label when there is one, else the model name.
  std::string get_name() const;
  std::string get_label() const;
  void set_label(const std::string& label);
  // The device's kind (the description's type).
  int get_kind() const;

  // Once per step (main thread, GL current): the texture counts as old, the
  // device's own step runs, and with light tracking on a new frame is
  // analysed (each frame once).
  void update();
  // The device texture with this step's frame (uploaded by the first reader
  // of the step). The copy shares the texture; with "Flip" on its flip flag
  // is the inverse of the device texture's. Main thread, GL current.
  gl::texture_rectangle get_texture();
  // The device texture itself (its flip flag untouched).
  gl::texture_rectangle get_device_texture() const;
  // Uploads that brought a new picture since the device was made: each
  // distinct camera picture counts once.
  int get_upload_count() const;
  // When the picture now in the device texture was taken, in microseconds of
  // the program's monotonic clock (timing::get_precise_time_us): the camera's
  // own moment where the device knows it, else the moment of the upload that
  // brought the picture (later uploads without a new picture leave it); -1
  // before the first picture.
  std::int64_t get_texture_time_us() const;

  bool get_flip() const;
  void set_flip(bool on);
  bool get_checkerboard() const;
  void set_checkerboard(bool on);
  // Light tracking of the device's picture ("Analyze Ostrels", "<analyze_lt>").
  bool is_light_tracking() const;
  void set_light_tracking(bool on);
  // The least brightness (0 to 1; outside values are clamped) of a cell of
  // the picture for the light tracker to take it as a point.
  void set_light_threshold(double threshold);
  double get_light_threshold() const;
  // The beacons the light tracker identified last.
  std::vector<vision::light_tracker> get_lights() const;
  const vision::light_tracker_video_decoder& get_light_tracker() const { return *decoder_; }

  // Whether a tracking camera is capturing; false for the other kinds.
  // Whether a tracking camera delivers pictures (the lighting effects take
  // only such cameras); false for the other kinds.
  virtual bool is_capturing() const;
  void set_capturing(bool on);
  // Whether the device's picture comes upside down (its blobs' y then runs downwards).
  bool is_image_flipped() const;
  void set_image_flipped(bool flipped);
  // The blobs detected in the latest picture; the capture thread replaces them.
  std::vector<detected_blob> get_blobs() const;
  // The device's blobs as records: the light tracker's while it tracks
  // lights, else with `with_markers` its detected blobs (position (x, y, 0),
  // validity the level, their ids), else none.
  void get_blobs(std::vector<vision::light_tracker>& out, bool with_markers) const;
  void set_blobs(std::vector<detected_blob> blobs);

 protected:
  // A capture device received a frame (the frame number goes up).
  void count_frame();
  // When the camera took the picture that the last upload brought; -1 for a
  // device that does not know (its upload's moment stands for it).
  virtual std::int64_t uploaded_picture_time_us() const { return -1; }
  // The record a device's saved section `<tag>` is read in: a closing tag
  // out of place in it, or in the "<input_device>" section read within it, is
  // one warning of channel "input_device" naming the device ("input device
  // <tag> \"its name\""), within the manager's slot it is read in, and
  // reading goes on. Called on the reading thread, which alone changes the
  // label while the section is read.
  xml_utils::record_scope device_record(const std::string& tag) const;

  // The device classes' own state (a mutex apart from the device mutex,
  // never held while calling into the base).
  mutable std::mutex mutex_;

 private:
  std::unique_ptr<vision::light_tracker_video_decoder> decoder_;
  bool texture_current_ = false;
  bool flip_ = false;
  bool checkerboard_ = false;
  bool analyze_lt_ = false;
  int last_analysed_frame_ = -1;
  std::string label_;
  gl::texture_rectangle texture_;
  int uploads_ = 0;
  std::int64_t texture_time_us_ = -1;
  int frame_counter_ = -1;
  bool capturing_ = false;
  bool image_flipped_ = false;
  std::vector<detected_blob> blobs_;
};

}  // namespace oxel::input_device
