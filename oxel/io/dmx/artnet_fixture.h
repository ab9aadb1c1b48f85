#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/dmx/fixture_template.h"

namespace oxel::oglui {
class container;
class widget;
struct event;
}  // namespace oxel::oglui

namespace oxel::io::dmx {

class http_request;

// What a break of a fixture does with DMX.
enum fixture_io_mode : int { io_mode_inactive = 0, io_mode_input = 1, io_mode_output = 2, io_mode_input_output = 3 };

// Where one DMX break of a fixture sits: its universe and 0-based start channel.
struct dmx_address {
  int universe = 0;
  int channel_offset = 0;
  bool operator==(const dmx_address&) const = default;
};

// A DMX fixture driven or read by the Art-Net node. The base is itself the
// kind that instantiates a user template: its channels are the controls of
// its own template copy. The built-in kinds derive from it.
class artnet_fixture {
 public:
  static constexpr const char* template_type = "fixture_template";

  // Break 1 at (universe, 0), in output mode.
  explicit artnet_fixture(std::int32_t fixture_id = -1, std::string fixture_name = "", int universe = 0);
  // The same on universe 0, holding a copy of the template when one is given.
  artnet_fixture(std::int32_t fixture_id, std::string fixture_name, const dmx::fixture_template* source);
  artnet_fixture(const artnet_fixture&) = default;
  artnet_fixture& operator=(const artnet_fixture&) = default;
  virtual ~artnet_fixture() = default;

  virtual std::string get_type_string() const { return template_type; }
  virtual std::shared_ptr<artnet_fixture> clone() const;
  // Copies every field of a fixture of the same type string; false (and no
  // change) for a null fixture or another kind.
  virtual bool copy_from(const artnet_fixture* other);
  // Whether the node must leave the universes written to a USB interface:
  // true when a control's name holds "USB".
  virtual bool is_usb_driven() const;
  // Pan and tilt in degrees, within the range of the Pan and Tilt controls.
  virtual double get_pan() const;
  virtual double get_tilt() const;
  virtual void set_pan(double degrees);
  virtual void set_tilt(double degrees);
  virtual void add_pan(double degrees);
  virtual void add_tilt(double degrees);
  virtual bool is_pan_inverted() const;
  virtual bool is_tilt_inverted() const;
  virtual bool get_clockwise_panning() const { return clockwise_panning; }
  virtual void set_clockwise_panning(bool clockwise) { clockwise_panning = clockwise; }
  // Zoom, focus and intensity as 0..1 of their controls' ranges.
  virtual double get_zoom() const;
  virtual double get_focus() const;
  virtual void set_zoom(double normalised);
  virtual void set_focus(double normalised);
  virtual double get_intensity() const;
  virtual void set_intensity(double normalised);
  // The fixture's property panel; the kinds' panels fill these.
  virtual void build_oglui(oglui::container* panel);
  virtual void update_oglui(oglui::widget* panel);
  virtual bool on_oglui_event(const oglui::event& e);
  // The string id of a break's settings (channel -1) or of a control:
  // "fixture break channel"; reading it back answers the break and channel.
  std::string make_string_id(int break_number, int channel) const;
  static bool parse_string_id(const std::string& text, int& break_number, int& channel);
  // The control of key (break - 1) * 512 + channel, or null.
  fixture_control* find_control(std::int32_t key);
  // The template fixture's panel: break 1's settings and the fixture's
  // numbers, then a section per break with the rows of its controls.
  oglui::widget* build_properties_widget(int width);
  oglui::container* build_controls_widget(int width);
  // Writes the fixture's channels into the node's send buffer (universe u,
  // channel c at byte u * 512 + c) and answers the universes written.
  virtual std::vector<int> write_dmx(std::uint8_t* buffer, int buffer_size);
  // The kind's element of the project file; a stream whose next token opens
  // another element is put back and the fixture stays as it was.
  virtual std::istream& read_xml(std::istream& in);
  virtual std::ostream& write_xml(std::ostream& out) const;

  // A break's address fields; an absent break is first created at (0, 0).
  int get_universe(int break_number);
  int get_dmx_channel_offset(int break_number);
  void set_universe(int value, int break_number);
  void set_dmx_channel_offset(int value, int break_number);
  // A break's I/O mode; reading an absent break creates it as an input.
  int get_io_mode(int break_number);
  void set_io_mode(int mode, int break_number) { io_modes[break_number] = mode; }
  // Whether the break takes DMX in (input, input & output) or sends it
  // (output, input & output); false for a break without a mode, which
  // these leave absent.
  bool is_io_input(int break_number) const;
  bool is_io_output(int break_number) const;

  // The controls in key order, and the first of a type, or null.
  std::map<std::int32_t, fixture_control>& get_controls() { return fixture_template.controls; }
  const fixture_control* find_control_by_type(std::int32_t control_type) const;
  fixture_control* find_control_by_type(std::int32_t control_type);
  // A control's value kept inside its range; the normalised form maps 0..1
  // onto the range.
  static void set_control_value(fixture_control& control, double value);
  static void set_control_normalized_value(fixture_control& control, double t);
  // The Pan and Tilt controls' ranges, and the Zoom control's; 0 and 65535
  // for a missing control.
  void get_pan_tilt_range(double& pan_min, double& pan_max, double& tilt_min, double& tilt_max) const;
  void get_zoom_range(double& zoom_min, double& zoom_max) const;
  // Every control of a sending break to the level (0..255) of its range,
  // an inverted one to 255 - level; the other controls keep their values.
  void apply_dmx_fill(std::uint8_t level);

  static inline int oglui_base_id_ = -999999999;

  std::int32_t id;
  std::string name;
  std::map<int, dmx_address> dmx_addresses;
  // The user's fixture number; -1 none.
  std::int32_t fix_id = -1;
  std::map<int, int> io_modes;
  // Added to break 1's universe when DMX is read in (input) or written out.
  int uni_in_offset = 0;
  int uni_out_offset = 0;
  dmx::fixture_template fixture_template;
  // "Determines the physical device rotation for positive increments of pan
  // following the right-hand rule".
  bool clockwise_panning = true;
  bool show_invert = false;

 protected:
  // The start byte of break 1 in the send buffer, for the fixed layouts.
  std::int64_t first_break_start();
  // Gives a kind's Pan and Tilt controls their ranges in degrees.
  void add_pan_tilt_controls(double pan_min, double pan_max, double tilt_min, double tilt_max);
};

// The kinds that keep pan and tilt as 16-bit positions within the ranges of
// their Pan and Tilt controls.
class sixteen_bit_pan_tilt_fixture : public artnet_fixture {
 public:
  using artnet_fixture::artnet_fixture;
  double get_pan() const override;
  double get_tilt() const override;
  void set_pan(double degrees) override;
  void set_tilt(double degrees) override;
  void add_pan(double degrees) override;
  void add_tilt(double degrees) override;

  std::uint16_t pan = 0x8031;
  std::uint16_t tilt = 0x8031;

 protected:
  // The Barco wraps a pan outside its range by one turn first.
  virtual bool wraps_pan() const { return false; }
};

class barco_dml_1200 : public sixteen_bit_pan_tilt_fixture {
 public:
  barco_dml_1200(std::int32_t fixture_id = -1, std::string fixture_name = "", int universe = 0);
  std::string get_type_string() const override { return "barco_dml_1200"; }
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) const override;
  std::shared_ptr<artnet_fixture> clone() const override;
  bool copy_from(const artnet_fixture* other) override;
  double get_zoom() const override { return zoom / 255.0; }
  double get_focus() const override { return focus / 255.0; }
  void set_zoom(double normalised) override;
  void set_focus(double normalised) override;
  void build_oglui(oglui::container* panel) override;
  void update_oglui(oglui::widget* panel) override;
  bool on_oglui_event(const oglui::event& e) override;
  std::vector<int> write_dmx(std::uint8_t* buffer, int buffer_size) override;

  std::uint8_t zoom = 128;
  std::uint8_t focus = 128;
  std::uint8_t intensity = 255;
  std::uint8_t iris = 0;
  // 0 "Light", 32 "Video C", 64 "Video".
  std::uint8_t mode = 64;
  // 0 "No Source", 32 "RGBHV", 64 "HD-SDI", 96 "DVI".
  std::uint8_t source = 96;
  // 0 "Normal", 32 "Mirror", 64 "Flip", 96 "Rotate".
  std::uint8_t orientation = 0;
  // 0 "Shut Closed", 16 "Shut Open".
  std::uint8_t shutter = 16;
  // 0 no command, 96 "Lamp On", 128 "Lamp Off".
  std::uint8_t power = 0;

 protected:
  bool wraps_pan() const override { return true; }
};

class blizzard : public sixteen_bit_pan_tilt_fixture {
 public:
  blizzard(std::int32_t fixture_id = -1, std::string fixture_name = "", int universe = 0);
  std::string get_type_string() const override { return "blizzard"; }
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) const override;
  std::shared_ptr<artnet_fixture> clone() const override;
  bool copy_from(const artnet_fixture* other) override;
  bool is_usb_driven() const override { return true; }
  bool is_pan_inverted() const override { return pan_inverted; }
  bool is_tilt_inverted() const override { return tilt_inverted; }
  void build_oglui(oglui::container* panel) override;
  void update_oglui(oglui::widget* panel) override;
  bool on_oglui_event(const oglui::event& e) override;
  std::vector<int> write_dmx(std::uint8_t* buffer, int buffer_size) override;

  std::uint8_t intensity = 255;
  // Saved but not sent: 0 "Shut Closed", 255 "Shut Open".
  std::uint8_t shutter = 255;
  bool pan_inverted = true;
  bool tilt_inverted = false;
};

// A projector on a motorised yoke, in one of two channel layouts, with
// commands sent as timed steps on a command channel.
class zap_yoke : public artnet_fixture {
 public:
  zap_yoke(std::int32_t fixture_id = -1, std::string fixture_name = "", int universe = 0);
  std::string get_type_string() const override { return "zap_yoke"; }
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) const override;
  std::shared_ptr<artnet_fixture> clone() const override;
  bool copy_from(const artnet_fixture* other) override;
  bool is_pan_inverted() const override { return pan_inverted; }
  bool is_tilt_inverted() const override { return tilt_inverted; }
  void build_oglui(oglui::container* panel) override;
  void update_oglui(oglui::widget* panel) override;
  bool on_oglui_event(const oglui::event& e) override;
  std::vector<int> write_dmx(std::uint8_t* buffer, int buffer_size) override;
  // Starts a command (1 "Lamp On" ... 8 "Mire bar") when the yoke is idle;
  // false while another is being sent.
  bool start_command(int command);

  static constexpr int idle_step = 4;
  // 0 "Zap Yoke", 1 "Zap M-Series".
  int zap_control_mode = 0;
  std::uint16_t pan = 0x8032;
  std::uint16_t tilt = 0x8032;
  std::uint8_t zoom = 128;
  std::uint8_t focus = 128;
  std::uint8_t shutter = 255;
  std::uint8_t motor_mode = 0;
  bool pan_inverted = false;
  bool tilt_inverted = false;
  int zap_command = 0;
  int command_step = idle_step;
  std::int64_t command_step_time = 0;

 private:
  void advance_command();
  // The command channel and its value in the current step; false when idle.
  bool command_output(int& channel, int& value) const;
};

// Reads the positions of tracked moving lights: 256 16-bit controls, one per
// fixture number of the page `uni_in_offset` (numbers 256p + 1 to 256p + 256).
class ml_ostid_fixture : public artnet_fixture {
 public:
  ml_ostid_fixture(std::int32_t fixture_id = -1, std::string fixture_name = "", int universe = 0);
  std::string get_type_string() const override { return "ml_ostid_fixture"; }
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) const override;
  std::shared_ptr<artnet_fixture> clone() const override;
  bool copy_from(const artnet_fixture* other) override;
  void build_oglui(oglui::container* panel) override;
  void update_oglui(oglui::widget* panel) override;
  bool on_oglui_event(const oglui::event& e) override;
  // Break 1 as input and the 256 controls of the page, values 0.
  void rebuild_controls();
  // Shows exactly the controls whose fixture number is in `visible_ids`.
  void apply_visible_ids();

  // Fixture numbers separated by blanks; not saved.
  std::string visible_ids;
};

// A pan-tilt-zoom camera steered over HTTP on its network; it sends no DMX.
// Its own timer thread sends the targets (absolute mode) or speeds computed
// from the polled position (relative mode) and one queued control command
// per tick, on the ticks in which the node has marked it driven.
// A camera at the factory address of such cameras (a new one, or one saved
// so) sends nothing until the user sets or confirms its address.
class panasonic_camera : public artnet_fixture {
 public:
  static constexpr const char* factory_address = "192.168.0.10";
  panasonic_camera(std::int32_t fixture_id = -1, std::string fixture_name = "", std::string camera_address = factory_address,
                   int camera_port = 80);
  // A copy of the settings and of the driven flag with fresh run-time state;
  // its timer ticks every 1 ms and runs only when `start_timer` is set.
  panasonic_camera(const panasonic_camera& other, bool start_timer);
  // The fixture manager's preset copies: started.
  panasonic_camera(const panasonic_camera& other) : panasonic_camera(other, true) {}
  panasonic_camera& operator=(const panasonic_camera&) = delete;
  ~panasonic_camera() override;

  std::string get_type_string() const override { return "panasonic_camera"; }
  // The scene's copy: its timer is not started.
  std::shared_ptr<artnet_fixture> clone() const override;
  // Another camera's settings through the setters (so changed focus, iris,
  // exposure, gain and IR mode queue their commands); the run-time state stays.
  bool copy_from(const artnet_fixture* other) override;
  bool is_usb_driven() const override { return false; }
  double get_pan() const override;
  double get_tilt() const override;
  void set_pan(double degrees) override;
  void set_tilt(double degrees) override;
  void add_pan(double degrees) override;
  void add_tilt(double degrees) override;
  double get_zoom() const override;
  double get_focus() const override;
  void set_zoom(double normalised) override;
  void set_focus(double normalised) override;
  // The address, the targets, the mode, the Relative Mode gains and the
  // camera settings; every change goes through the setters.
  void build_oglui(oglui::container* panel) override;
  void update_oglui(oglui::widget* panel) override;
  bool on_oglui_event(const oglui::event& e) override;
  std::vector<int> write_dmx(std::uint8_t* buffer, int buffer_size) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) const override;

  // Control command codes of the queue.
  enum command : int {
    command_focus = 10, command_exposure = 11, command_gain = 12, command_iris = 13, command_ir_mode = 14,
    command_auto_iris_on = 15, command_auto_iris_off = 16, command_auto_focus_on = 17, command_auto_focus_off = 18
  };

  // Also confirms the address, the same one included.
  void set_address(std::string a);
  bool is_address_confirmed() const;
  void set_port(int p);
  void set_speed(double s);
  void set_falloff(double f);
  void set_extrapolation(double seconds);
  // 0 inactive, 1 absolute, 2 relative.
  void set_position_mode(int mode);
  void set_iris(double x);
  void set_exposure(double x);
  void set_gain(double x);
  void set_ir_mode(bool on);
  std::string get_address() const;
  int get_port() const;
  double get_speed() const;
  double get_falloff() const;
  double get_extrapolation() const;
  int get_position_mode() const;
  double get_iris() const;
  double get_exposure() const;
  double get_gain() const;
  bool get_ir_mode() const;
  int get_rf() const;

  // The node's worker: Art-Net drives the camera in position modes 1 and 2.
  void update_artnet_driven();
  bool is_artnet_driven() const;
  // What the last position and zoom queries read (or absolute mode sent).
  double get_current_pan() const;
  double get_current_tilt() const;
  double get_current_zoom() const;
  std::vector<int> get_control_queue() const;
  int get_timer_period() const;
  bool is_timer_running() const;

  // One timer tick; the timer calls it, tests call it on a stopped timer.
  void timer_update();
  // Milliseconds of the tick's time stamps; the system clock unless replaced.
  void set_clock(std::function<std::int64_t()> clock);

  // What a position query's reply body ("aPC" and 8 hexadecimal digits)
  // and a zoom query's ("gz" and 3) give: degrees of pan and tilt, and the
  // zoom from 0 to 1; none when the body holds no such answer.
  static std::optional<std::pair<double, double>> read_position_reply(const std::string& body);
  static std::optional<double> read_zoom_reply(const std::string& body);

 private:
  struct link;
  void queue(int code);
  std::int64_t now() const;
  void send_absolute_pan_tilt();
  void send_absolute_zoom();
  void send_pan_tilt_speed();
  void send_zoom_speed();
  void query_pan_tilt_position();
  void query_zoom_position();
  void send_next_control_command();
  // Logs a failed request once, until a request of that channel succeeds.
  void report_result(const http_request& request, bool& failing) const;

  mutable std::recursive_mutex camera_mutex_;
  std::string address_;
  int port_;
  double pan_ = 0.0, tilt_ = 0.0, zoom_ = 0.5;
  double speed_ = 1.2, falloff_ = 0.4, extrapolation_ = 0.0;
  int rf_ = 130;
  int position_mode_ = 1;
  double focus_ = 0.5, exposure_ = 0.0, gain_ = 0.0, iris_ = 1.0;
  bool ir_mode_ = false;
  bool artnet_driven_ = false;
  bool address_confirmed_ = false;
  double current_pan_ = -1.0, current_tilt_ = -1.0, current_zoom_ = 0.0;
  std::vector<int> control_queue_;
  std::function<std::int64_t()> clock_;
  // Sockets, filter, speeds, time stamps and the timer (created last, stopped first).
  std::unique_ptr<link> link_;
};

}  // namespace oxel::io::dmx
