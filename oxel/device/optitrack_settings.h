#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>

namespace oxel::device {

// The settings of one tracking camera: a plain record copied whole. The
// defaults are those of a camera that does not exist.
struct optitrack_settings {
  int mode = 2;        // video mode
  int revision = -1;   // of the attached camera; not stored
  bool filter = true;  // infrared filter
  float ir_power = 0.0f;
  bool continuous_led = false;
  bool high_power_led = false;
  float exposure = 500.0f;
  float threshold = 200.0f;  // marker detection
  int gain = 0;
  int rate = 240;  // frames per second
  bool aec = false;
  bool agc = false;
  // 0 none, 1 the camera's own lens model, 2 the polynomial of the three
  // coefficients (-10 or less: not set).
  int lens_correction = 1;
  double lens_K1 = -10.0;
  double lens_K2 = -10.0;
  double lens_K3 = -10.0;
  bool analyze = false;  // hand the markers to the light tracker
  double wsize = 0.005;
  double smooth = 0.5;
  double extra = 0.0;
  // The status ring: 0 off, 1 the first colour, 2 the second; not stored.
  int ring_light_mode = 0;
  bool status_led = false;       // not stored
  bool numeric_display = false;  // not stored
  // The number the camera shows; carried with the record; not stored.
  int display_number = 33;

  bool operator==(const optitrack_settings&) const = default;
};

// A named settings record the camera is switched to.
struct optitrack_preset {
  optitrack_preset(int preset_id, std::string preset_name) : id(preset_id), name(std::move(preset_name)) {}
  int id = -1;
  std::string name;
  optitrack_settings settings;
};

// The tagged texts of a settings record and a preset. A reader leaves a text
// that does not open with its tag where it was; tags may come in any order,
// and those missing keep the record's values.
void write_optitrack_settings(std::ostream& out, const optitrack_settings& settings);
void read_optitrack_settings(std::istream& in, optitrack_settings& settings);
void write_optitrack_preset(std::ostream& out, const optitrack_preset& preset);
void read_optitrack_preset(std::istream& in, optitrack_preset& preset);
// The body of an older project's "<optitrack>" section, after its open tag
// and through its closing tag: single tags in any order ("<correction>" is
// the lens correction mode).
void read_older_optitrack_section(std::istream& in, optitrack_settings& settings);

// One entry of a camera's video-mode list.
struct optitrack_video_mode {
  std::string name;
  int value = 0;
  bool operator==(const optitrack_video_mode&) const = default;
};

}  // namespace oxel::device
