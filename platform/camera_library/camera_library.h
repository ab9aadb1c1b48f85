#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <cstdint>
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

// The lens of a camera: its centre and three radial coefficients, over the
// distance from the centre in units of the focal length (pixels).
struct distortion_model {
  double centre_x = 0.0;
  double centre_y = 0.0;
  double k1 = 0.0;
  double k2 = 0.0;
  double k3 = 0.0;
  double focal = 0.0;  // 0: the coefficients act on pixel distances
};

// Where the lens puts an ideal pinhole pixel (distort_point), and back
// (undistort_point, iterated to well below a thousandth of a pixel).
void distort_point(const distortion_model& lens, double* x, double* y);
void undistort_point(const distortion_model& lens, double* x, double* y);

class camera_module;

// One marker the camera saw: its centre in pixels, y downwards.
struct marker_object {
  double x = 0.0;
  double y = 0.0;
  double radius = 0.0;
  double roundness = 1.0;
};

struct sensed_light;

// What a camera shows through its lens besides the markers (grayscale and
// MJPEG modes only): a BGRA picture on a plane, reached from a camera pixel
// through a homography (row-major 3 x 3, camera pixel -> picture pixel).
struct picture_source {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bgra;
  double homography[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // In place of the homography: per camera pixel the output pixel it sees
  // (NaN: none, see lit_output_map), scaled by `map_scale` onto the
  // picture's pixels and sampled between them.
  std::shared_ptr<const std::vector<float>> output_map;
  double map_scale[2] = {1, 1};
  // What a camera's optics made of the picture last, before its sensor's
  // noise: the same for every frame that shows this picture.
  mutable std::mutex sensed_mutex;
  mutable std::shared_ptr<const sensed_light> sensed;
};

// What a camera's optics and sensor make of the light (the script's
// `footprint=`, `blur=`, `texture=`, `level=`, `lamp=`, `drift=`, `bands=`,
// `band_period=`, `noise=` and `gamma=` keys), in the order light goes
// through them:
// - the surface's own texture: it reflects 1 + `texture` * t of the light
//   that falls on it, t a fixed pattern within [-1, 1] over the output's
//   pixels (features of 4, 2 and 1 pixels), the same in every picture and
//   for every camera that sees that point;
// - the exposure: white gives `level` of full scale;
// - a lamp in view: a disc of `lamp_radius` camera pixels around (`lamp_x`,
//   `lamp_y`) that adds `lamp_level`;
// - the lens, first: a Gaussian blur of the light (its deviation `blur` in
//   camera pixels, along the camera's own axes, so that a slant stretches it
//   on the surface as it stretches the pixels); by the frame's edge it
//   gathers the light the picture holds beyond it;
// - each pixel's footprint: the mean over the area of the picture the pixel
//   covers (its own width and height along each axis), or without
//   `footprint` the light at its centre;
// - the sensor, in each picture anew (drawn from `seed` and the frame's id,
//   the same however often a frame is drawn): the exposure drifts, all the
//   light times 1 + a share within +-`drift`; a rolling shutter under
//   flickering light puts bands across the rows, row y (camera pixels) times
//   1 + `bands` * sin(2 pi y / `band_period` + a phase new in each picture);
//   noise of deviation `noise` (levels of 255); the response: each level v,
//   clipped at full scale, taken as 255 (v / 255)^(1 / `gamma`) (1: linear;
//   most cameras deliver 2.2 by default); then the levels.
// A camera with none of them shows each camera pixel's point of the picture,
// as it always did; one with neither footprint nor blur takes the light at
// each pixel's centre as that camera does.
struct sensor_model {
  bool footprint = false;
  double blur = 0.0;
  double level = 1.0;
  double noise = 0.0;
  double lamp_x = 0.0;
  double lamp_y = 0.0;
  double lamp_radius = 0.0;
  double lamp_level = 255.0;
  // The sensor's draws' seed (the script gives the camera's serial).
  std::uint64_t seed = 0;
  double texture = 0.0;       // 0 to 1
  double drift = 0.0;         // 0 to 1
  double bands = 0.0;         // 0 to 1
  double band_period = 40.0;  // camera rows, above 0
  double gamma = 1.0;         // the response, 0.2 to 5
  // The room's light on the surface the projection covers, added to the
  // projector's before the texture and the exposure: grey levels of the
  // picture the camera sees (its white 255), 0 to 1000.
  double ambient = 0.0;
  bool any() const {
    return footprint || blur > 0.0 || texture > 0.0 || level != 1.0 || noise > 0.0 || lamp_radius > 0.0 ||
           drift > 0.0 || bands > 0.0 || gamma != 1.0 || ambient > 0.0;
  }
  // Whether the optics (all before the sensor's drift, bands and noise) are
  // the same.
  bool same_optics(const sensor_model& o) const {
    return footprint == o.footprint && blur == o.blur && texture == o.texture && level == o.level &&
           ambient == o.ambient &&
           lamp_x == o.lamp_x && lamp_y == o.lamp_y && lamp_radius == o.lamp_radius && lamp_level == o.lamp_level;
  }
};

// The light a camera's optics gave each pixel of a buffer (channels per
// pixel, row by row) for a frame's size and optics.
struct sensed_light {
  int width = 0, height = 0, channels = 0, frame_width = 0, frame_height = 0;
  sensor_model optics;
  std::vector<float> light;
};

// The library's clock: microseconds of the system's monotonic clock, which
// the frames' exposure times count in; a test may put a clock of its own in
// its place (an empty function gives the system's back).
std::int64_t now_us();
void set_time_source(std::function<std::int64_t()> now_us);

// One frame of a camera; shared, so that a consumer may keep it while the
// camera moves on.
class frame {
 public:
  frame(int width, int height, int id, bool grayscale, std::vector<marker_object> objects,
        std::shared_ptr<const picture_source> picture, std::int64_t exposure_us = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  int frame_id() const { return id_; }
  // When the camera took the picture (now_us), which a camera with a
  // latency delivers that much later.
  std::int64_t exposure_us() const { return exposure_us_; }
  bool is_grayscale() const { return grayscale_; }
  int object_count() const { return static_cast<int>(objects_.size()); }
  // Null for an index out of range.
  const marker_object* object(int index) const;
  // A colour frame: its picture is the packet, decoded by the module when
  // the frame is rasterised at 32 bits (black without a module).
  void set_compressed(std::vector<std::uint8_t> packet, camera_module* module);
  const std::vector<std::uint8_t>& packet() const { return packet_; }
  // Draws the frame into the buffer (8 bits: gray, 32 bits: BGRA, opaque):
  // the picture source when there is one, then each marker as a white disc;
  // the rest black. Nothing for a buffer smaller than the frame's picture.
  void rasterize(int width, int height, int pitch, int bits_per_pixel, std::uint8_t* buffer) const;
  // Makes ahead what a rasterize of that size takes from the picture source
  // that every frame showing it shares (the optics' light, the costly part
  // of a new picture), so that the thread that rasterizes later draws the
  // frame's sensor alone. Nothing for a frame without a sensor model.
  void prepare(int width, int height, int bits_per_pixel) const;
  // How the camera's optics and sensor show the picture source.
  void set_sensor(const sensor_model& sensor) { sensor_ = sensor; }
  const sensor_model& sensor() const { return sensor_; }

 private:
  // The picture source through the sensor model, into the buffer.
  void rasterize_sensed(int width, int height, int pitch, int bytes, std::uint8_t* buffer) const;
  // The optics' light of the picture source at that size, made once.
  std::shared_ptr<const sensed_light> sensed_light_for(int width, int height, int channels) const;

  int width_;
  int height_;
  int id_;
  bool grayscale_;
  std::int64_t exposure_us_;
  std::vector<marker_object> objects_;
  std::shared_ptr<const picture_source> picture_;
  std::vector<std::uint8_t> packet_;
  camera_module* module_ = nullptr;
  sensor_model sensor_;
};

// What a camera tells about its frames and its button; called on the
// library's threads.
class camera_listener {
 public:
  virtual ~camera_listener() = default;
  virtual void frame_available() {}
  virtual void frame_overflow() {}
  virtual void button_pressed() {}
};

// A point of the scene the cameras watch (metres); with a code it is a
// beacon lit in frame f when bit (bits - 1 - f mod bits) of the code is set.
struct scene_marker {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  int code = -1;  // negative: always lit
  int bits = 14;
  double radius = 3.0;  // pixels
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
  // One compressed picture of the camera into a 32-bit buffer of `height`
  // rows (output_size / height bytes each); false when it was not decoded.
  virtual bool post_video_data(const std::uint8_t* data, std::size_t size, int height, std::uint8_t* output,
                               std::size_t output_size) {
    (void)data, (void)size, (void)height, (void)output, (void)output_size;
    return false;
  }
};

class h264_encoder;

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
  distortion_model lens;  // centre and focal default to the picture's middle and width
  // Pose: position (metres) and rotation (degrees, about x, then y, then z);
  // the camera looks along its +z, x right and y down in its picture.
  double position[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
  std::vector<int> button_frames;  // frames at which its button is pressed
  int unplug_frame = -1;           // the frame at which it is unplugged
  int stall_frame = -1;            // from this frame on it hangs its reader
  // How long after taking a picture the camera delivers it (milliseconds):
  // each frame shows what the camera saw that long before it came.
  double latency_ms = 0.0;
  // Whether its frames carry the moment they came as their exposure time,
  // not the moment the camera saw what they show (a camera whose clock
  // tells only its deliveries): the latency then does not show in them.
  bool stamps_delivery = false;
  // The output the camera watches (the program names its outputs by
  // number; negative: none) and where each camera pixel sees it: row-major
  // 3 x 3, camera pixel -> output pixel.
  int watched_output = -1;
  double output_homography[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // With a `projector` line for the watched output: per pixel the output
  // pixel that lights what the camera sees there (see lit_output_map), in
  // place of the homography.
  std::shared_ptr<const std::vector<float>> output_map;
  sensor_model sensor;
};

class camera {
 public:
  explicit camera(camera_description description);
  ~camera();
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
  void attach_listener(camera_listener* listener);
  void remove_listener(camera_listener* listener);
  // The newest frame; null before the first one. While the camera is
  // stalled the call blocks until `set_stalled(false)`.
  std::shared_ptr<const frame> get_latest_frame();
  void set_stalled(bool stalled);
  // How many readers wait in get_latest_frame now.
  int stalled_readers() const;
  void set_picture_source(std::shared_ptr<const picture_source> picture);
  // The output this camera watches, -1 for none (see camera_description).
  int watched_output() const { return description_.watched_output; }
  // What the watched output shows now: a BGRA picture of `width` x `height`
  // pixels, top row first, read from an output of `output_width` x
  // `output_height` pixels (a reduced read-back is scaled back onto the
  // output's pixels). It becomes the camera's picture source through the
  // script's homography; a picture of the wrong size is refused (false).
  bool show_watched_output(int width, int height, int output_width, int output_height,
                           std::vector<std::uint8_t> bgra);

  // Status lights and health values.
  int status_ring_light_count() const { return 8; }
  void set_status_ring_lights(int count, const std::uint8_t* rgb);
  void set_led(int led, bool on);
  bool is_camera_temp_valid() const { return true; }
  float camera_temp() const { return 40.0f; }
  bool is_ringlight_temp_valid() const { return false; }
  float ringlight_temp() const { return -1.0f; }
  bool is_camera_fan_speed_valid() const { return false; }
  float camera_fan_speed() const { return -1.0f; }
  bool is_poe_plus_active() const { return false; }

  // The library's clock: one frame of the scene (frame ids count up from 1);
  // the scripted button presses, unplugging and stalling happen at their
  // frames. Tells the camera's listeners; nothing while not started or
  // unplugged. Answers whether the camera was unplugged by this frame.
  bool advance(const std::vector<scene_marker>& scene);
  // Announces the newest frame again without a new one.
  void announce_again();
  // The marker's pixel, lens included; false behind the camera.
  bool project(const scene_marker& marker, double* x, double* y) const;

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

  // The calls so far, oldest first (the newest `call_record_limit`: the
  // status lights alone send thirty a second); clear_calls forgets them.
  static constexpr std::size_t call_record_limit = 4096;
  std::vector<camera_call> calls() const;
  void clear_calls();

 private:
  void record(std::string name, std::vector<double> values);

  std::vector<camera_listener*> listeners_copy() const;
  // The picture source in force at that exposure (mutex_ held).
  std::shared_ptr<const picture_source> picture_at(std::int64_t exposure_us);

  const camera_description description_;
  mutable std::mutex mutex_;
  // Held while listeners are told: once remove_listener returns, no call to
  // that listener is under way.
  std::recursive_mutex telling_mutex_;
  std::condition_variable unstalled_;
  std::vector<camera_call> calls_;
  std::vector<camera_module*> modules_;
  std::vector<camera_listener*> listeners_;
  std::shared_ptr<const frame> latest_;
  std::unique_ptr<h264_encoder> encoder_;  // a colour camera's, from its first colour frame
  std::shared_ptr<const picture_source> picture_;
  // With a latency, the picture sources of the last `latency_ms` and the
  // moment each was set, oldest first; the first is the one in force at
  // the earliest exposure still to come.
  std::deque<std::pair<std::int64_t, std::shared_ptr<const picture_source>>> past_pictures_;
  int frame_index_ = 0;
  bool stalled_ = false;
  int stalled_readers_ = 0;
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
// One frame of every started camera (tests drive the clock with it).
void advance(int frames = 1);
// The scene's markers, from the script.
std::vector<scene_marker> scene();
// A library thread that runs each started camera at its frame rate (the
// program's clock); false stops it. Destroying the instance stops it too.
void run_frame_clock(bool on);
// The listeners registered now (tests read it).
std::vector<camera_manager_listener*> listeners();
}  // namespace manager

// The script of the simulated cameras: one line per camera, marker,
// projector or surface,
//   camera serial=<n> [revision=<n>] [color=0|1] [width=<n>] [height=<n>]
//          [gain=0|1] [cx=<x>] [cy=<y>] [f=<pixels>] [k1=<k>] [k2=<k>] [k3=<k>]
//          [px=<m>] [py=<m>] [pz=<m>] [rx=<deg>] [ry=<deg>] [rz=<deg>]
//          [button=<frame>]... [unplug=<frame>] [stall=<frame>] [latency=<ms>] [stamps_delivery=0|1]
//          [output=<n>] [h0=<h>] ... [h8=<h>] [footprint=0|1] [blur=<pixels>]
//          [texture=<0..1>] [level=<0..1>] [lamp=<pixels>] [lamp_x=<x>] [lamp_y=<y>]
//          [lamp_level=<level>] [drift=<0..1>] [bands=<0..1>] [band_period=<rows>]
//          [noise=<levels>] [gamma=<0.2..5>]
//   marker x=<m> y=<m> z=<m> [code=<n>] [bits=<n>] [radius=<pixels>]
//   projector output=<n> [width=<n>] [height=<n>] [f=<pixels>] [cx=<x>] [cy=<y>]
//          [px=<m>] [py=<m>] [pz=<m>] [rx=<deg>] [ry=<deg>] [rz=<deg>]
//   surface x0=<m> y0=<m> z0=<m> ... x3=<m> y3=<m> z3=<m>
// A camera with a latency delivers each picture that many milliseconds
// after it took it (a real camera's exposure, read-out and transfer): its
// frames show what it saw then and carry that moment as their exposure time,
// or with `stamps_delivery=1` the moment they came.
// The footprint, blur, texture, level, lamp, drift, bands, band_period,
// noise and gamma keys make its pictures of a watched output as a real
// camera's (see sensor_model). Every key's value has bounds
// (platform/README.md names them; NaN and the infinities are within none): a
// value out of them refuses the script, "out of bounds: KEY=TEXT (BOUNDS)".
// A projector line tells where the projector of that output truly stands
// (its pose as a camera's, its lens over its output's pixels); with one, a
// camera that watches the output sees it on the surfaces (flat convex
// quadrilaterals, corners in order) as the projector lights them, shadows
// included, not through its homography. Blank lines and lines starting
// with '#' are skipped. The cameras reach the manager the next time it
// starts. An unreadable line is reported in `error`
// and the script is refused (false), the cameras loaded before stay.
bool load_script(const std::string& text, std::string* error);
// The script of the file named by OXEL_SIMULATED_CAMERAS, when it is set.
bool load_script_from_environment(std::string* error);
// Forgets the script: no cameras.
void clear_script();

}  // namespace platform::camera_library
