#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The tracking cameras of the machine. No camera library runs here: the
// cameras are simulated from a script (see load_script), and without one the
// machine has no cameras. Every call a camera gets is recorded, so that tests
// read back what the program sent it.
namespace platform::camera_library {

// The lens of a camera: its centre and three radial coefficients.
struct distortion_model {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double k1 = 0.0;
  double k2 = 0.0;
  double k3 = 0.0;
};

// One call a camera was given: its name and its arguments as numbers.
struct camera_call {
  std::string name;
  std::vector<double> values;
  bool operator==(const camera_call&) const = default;
};

class camera;

// Work attached to a camera (a decoder of its compressed pictures).
class camera_module {
 public:
  virtual ~camera_module() = default;
};

// What a camera manager tells about cameras coming and going; called on the
// library's own threads.
class camera_manager_listener {
 public:
  virtual ~camera_manager_listener() = default;
  virtual void on_camera_connected() {}
  virtual void on_camera_removed() {}
};

// The script's description of one camera.
struct camera_description {
  int serial = 0;
  int revision = 21;
  bool color = false;
  int width = 640;
  int height = 480;
  bool imager_gain = true;
  distortion_model lens;
};

class camera {
 public:
  explicit camera(camera_description description);
  camera(const camera&) = delete;
  camera& operator=(const camera&) = delete;

  int serial() const { return description_.serial; }
  int revision() const { return description_.revision; }
  bool is_color() const { return description_.color; }
  int width() const { return description_.width; }
  int height() const { return description_.height; }
  bool is_imager_gain_available() const { return description_.imager_gain; }
  distortion_model get_distortion_model() const { return description_.lens; }

  void start();
  void release();
  bool is_started() const;
  void set_video_type(int type);
  void set_ir_filter(bool on);
  void set_intensity(int value);
  void set_continuous_ir(bool on);
  void set_high_power_mode(bool on);
  void set_exposure(int value);
  void set_threshold(int value);
  void set_imager_gain(int value);
  void set_frame_rate(int value);
  void set_aec(bool on);
  void set_agc(bool on);
  void set_mjpeg_quality(int value);
  void set_late_decompression(bool on);
  void set_text_overlay(bool on);
  void set_numeric(bool on, int value);
  void set_object_color(int rgb);
  void attach_module(camera_module* module);
  void remove_module(camera_module* module);

  int video_type() const;
  int mjpeg_quality() const;
  int frame_rate() const;
  // A simulated camera runs at exactly the rate it was given.
  int actual_frame_rate() const { return frame_rate(); }
  int hardware_frame_rate() const { return frame_rate(); }
  int minimum_frame_rate() const { return 30; }
  int maximum_frame_rate() const { return 1000; }
  // Unplugged: the camera stays listed as an object but answers true here.
  bool is_disconnected() const;
  void set_disconnected();
  // The modules attached now, in attaching order.
  std::vector<camera_module*> modules() const;

  // Every call so far, oldest first; clear_calls forgets them.
  std::vector<camera_call> calls() const;
  void clear_calls();

 private:
  void record(std::string name, std::vector<double> values);

  const camera_description description_;
  mutable std::mutex mutex_;
  std::vector<camera_call> calls_;
  std::vector<camera_module*> modules_;
  bool started_ = false;
  bool disconnected_ = false;
  int video_type_ = 2;
  int mjpeg_quality_ = 0;
  int frame_rate_ = 0;
};

// One entry of the camera list: the camera's serial and its identifier.
struct camera_entry {
  int serial = 0;
  int uid = 0;
};

// The library's camera manager, one per process while it is active.
namespace manager {
// Creates the manager when it is not active (and loads the script's cameras).
void start();
bool is_active();
void register_listener(camera_manager_listener* listener);
void unregister_listener(camera_manager_listener* listener);
bool are_cameras_initialized();
bool wait_for_initialization();
// The cameras, in the library's order; empty while not active.
std::vector<camera_entry> camera_list();
// The camera of an identifier; null for an unknown one or while not active.
camera* get_camera(int uid);
void shutdown();
void destroy_instance();
// Unplugs the camera of an identifier and tells every listener.
void unplug(int uid);
// The listeners registered now (tests read it).
std::vector<camera_manager_listener*> listeners();
}  // namespace manager

// The script of the simulated cameras: one line per camera,
//   camera serial=<n> [revision=<n>] [color=0|1] [width=<n>] [height=<n>]
//          [gain=0|1] [cx=<x>] [cy=<y>] [k1=<k>] [k2=<k>] [k3=<k>]
// blank lines and lines starting with '#' are skipped. The cameras reach the
// manager the next time it starts. An unreadable line is reported in `error`
// and the script is refused (false), the cameras loaded before stay.
bool load_script(const std::string& text, std::string* error);
// The script of the file named by OXEL_SIMULATED_CAMERAS, when it is set.
bool load_script_from_environment(std::string* error);
// Forgets the script: no cameras.
void clear_script();

}  // namespace platform::camera_library
