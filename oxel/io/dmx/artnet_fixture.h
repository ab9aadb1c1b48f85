#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::io::dmx {

// One control of a DMX fixture: its kind (3 pan, 4 tilt, ...), the first
// channel it drives, its DMX range and its current value. Ranges above 255
// take two channels (coarse, then fine).
struct artnet_fixture_control {
  std::int32_t type = 0;
  int channel = 0;
  std::int32_t dmx_min = 0;
  std::int32_t dmx_max = 255;
  std::int32_t value = 0;
  // The value in the control's own units (beam angle, colour, times...),
  // which the show reads (input) or sends (output).
  double level = 0.0;
  static constexpr int input = 1, output = 2, both = 3;
  int direction = output;
  // The control runs the other way within its range.
  bool is_inverted = false;
  // The control group the fixture's IO modes are set for.
  int break_group_value = 0;
};

// What a control group of a fixture does with the values.
enum fixture_io_mode : int { io_mode_inactive = 0, io_mode_input = 1, io_mode_output = 2, io_mode_input_output = 3 };

// A DMX fixture driven over Art-Net: its id, its controls in channel order,
// the current pan and tilt (normalised units of the fixture's range, 0 to
// 1), and the DMX universe bytes it last produced. A fixture made from a
// template has the type "fixture_template" and the template's raw values.
struct artnet_fixture {
  static constexpr const char* template_type = "fixture_template";

  artnet_fixture() = default;
  artnet_fixture(const artnet_fixture&) = default;
  artnet_fixture& operator=(const artnet_fixture&) = default;
  artnet_fixture(artnet_fixture&&) = default;
  artnet_fixture& operator=(artnet_fixture&&) = default;
  virtual ~artnet_fixture() = default;

  // The two values a fixture reports to the show: A the current value of its
  // first control of type 4, B the position of its first control of type 5
  // within that control's range (0 ... 1); 0 without such a control. A
  // template fixture reports its raw values through its type-4 range (A)
  // and its 8-bit raw value over 255 (B) instead.
  virtual double get_value_a() const;
  virtual double get_value_b() const;
  // Whether the pan (tilt) runs inverted: the flag of the first pan (tilt)
  // control; false without one.
  virtual bool is_pan_inverted() const;
  virtual bool is_tilt_inverted() const;
  // Whether the pan turns clockwise for positive steps ("<clockwise_panning>").
  virtual bool is_clockwise_panning() const { return clockwise_panning; }

  // One DMX patch of the fixture: its universe and 0-based first channel.
  struct patch {
    int universe = 0;
    int address = 0;
    bool operator==(const patch&) const = default;
  };

  std::int32_t id = -1;
  std::string name;
  std::string type = "artnet_fixture";
  // The patches in patch-number order (patch 1 first).
  std::vector<patch> patches;
  // The lighting desk's number of the fixture; -1 none.
  std::int32_t number = -1;
  std::vector<artnet_fixture_control> controls;
  double pan = 0.0;
  double tilt = 0.0;
  bool pan_inverted = false;
  bool tilt_inverted = false;
  // The head pans the other way round (a fixture hung upside down).
  bool pan_reversed = false;
  bool clockwise_panning = false;
  // The IO mode of each control group (fixture_io_mode).
  std::map<int, int> io_modes;
  // The head's reach in degrees, its beam angles from the narrowest zoom to
  // the widest (an empty range: no zoom), and the zoom (0 to 1) and
  // intensity (0 to 1) last driven.
  double pan_min = -270.0, pan_max = 270.0;
  double tilt_min = -135.0, tilt_max = 135.0;
  double zoom_min = 0.0, zoom_max = 0.0;
  double zoom = 0.0;
  double intensity = 1.0;
  std::vector<std::uint8_t> dmx_output = std::vector<std::uint8_t>(512, 0);
  // A template fixture's raw values.
  std::uint16_t raw_16 = 0;
  std::uint8_t raw_8 = 0;

 protected:
  // The first control of that type, or null.
  const artnet_fixture_control* first_control(std::int32_t control_type) const;
  // The two ways of reporting, shared by the fixture classes.
  double current_value_a() const;
  double range_position_b() const;
  double template_value_a() const;
  double template_value_b() const;
};

// The fixture classes that report as a plain fixture does.
struct barco_dml_1200 : artnet_fixture {};
// Its pan and tilt inversion are flags of its own ("<pani>", "<tilti>"),
// whatever its controls say.
struct blizzard : artnet_fixture {
  bool is_pan_inverted() const override { return pan_inverted; }
  bool is_tilt_inverted() const override { return tilt_inverted; }
};

// A yoke reporting its tilt as a template does and its second control as a
// plain fixture.
struct zap_yoke : artnet_fixture {
  double get_value_a() const override { return template_value_a(); }
  double get_value_b() const override { return range_position_b(); }
  bool is_pan_inverted() const override { return pan_inverted; }
  bool is_tilt_inverted() const override { return tilt_inverted; }
};

// A fixture whose two values are set from outside (any thread) and read
// under its mutex.
struct ml_ostid_fixture : artnet_fixture {
  ml_ostid_fixture() = default;
  ml_ostid_fixture(const ml_ostid_fixture&) = delete;
  ml_ostid_fixture& operator=(const ml_ostid_fixture&) = delete;

  void set_values(double a, double b);
  double get_value_a() const override;
  double get_value_b() const override;

 private:
  mutable std::mutex fixture_mutex_;
  double value_a_ = 0.0;
  double value_b_ = 0.0;
};

}  // namespace oxel::io::dmx
