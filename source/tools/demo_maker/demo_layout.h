#pragma once
// Where the demo's stage stands and what its files are called: the maker
// builds the project from these, and the demo's program test looks for the
// screen where they put it on each projector's output.

#include <array>
#include <cmath>
#include <numbers>

namespace demo {

// The screen: a 16:9 plane 3.6 units wide at the origin, facing +z.
inline constexpr double screen_width = 3.6;
inline constexpr double screen_height = 3.6 * 9.0 / 16.0;

// Two projectors 3 units in front of it, 2.4 apart, each looking straight
// at it through a 16:9 lens 40 degrees high: each lights its half of the
// screen and beyond, and they overlap on the middle 1.48 units.
inline constexpr double projector_distance = 3.0;
inline constexpr std::array<double, 2> projector_x{-1.2, 1.2};
inline constexpr double lens_degrees = 40.0;
// The scene camera of the tracking camera stands this much above projector 1.
inline constexpr double camera_height = 0.4;

// The tracking camera: 1280 x 960 pixels, looking the same way as projector
// 1 through a lens of 920 pixels' focal length (55 degrees high), which
// sees the calibration box and the screen's part that projector 1 lights.
// Each code cell of projector 1 on the box spans some 30 x 20 of its
// pixels, enough for the spot's centre to be found to a small share of one.
inline constexpr int camera_width = 1280;
inline constexpr int camera_height_pixels = 960;
inline constexpr double camera_focal_pixels = 920.0;

// The calibration box: a pillar as high as the screen, 0.8 wide and deep,
// standing on its floor line left of it and 0.6 in front, turned about the
// vertical so that projector 1 and the camera see its front and its right
// side. It fills the part of projector 1's picture left of the screen, top
// to bottom, and half a metre in depth, which the projector's solve needs
// to tell its distance from its focal length and its turn from its shift;
// it stays out of the screen's light of both projectors.
inline constexpr std::array<double, 3> box_centre{-2.35, 0.0, 0.6};
inline constexpr std::array<double, 3> box_size{0.8, screen_height, 0.8};
inline constexpr double box_turn_degrees = -20.0;

// A point of the box in world terms from its own coordinates (-1 to 1
// across each side), turned about y as the scene's rotation turns it.
inline std::array<double, 3> box_point(double x, double y, double z) {
  const double a = box_turn_degrees * std::numbers::pi / 180.0;
  const double lx = x * box_size[0] / 2.0, ly = y * box_size[1] / 2.0, lz = z * box_size[2] / 2.0;
  return {box_centre[0] + std::cos(a) * lx + std::sin(a) * lz, box_centre[1] + ly,
          box_centre[2] - std::sin(a) * lx + std::cos(a) * lz};
}

// Projector 1 starts off the pose the projector truly stands at (the pose
// above, which the simulated camera sees it light the stage from): moved by
// this much and turned to aim this far off the screen's point it faces, so
// that its auto-calibration has a pose to find.
inline constexpr std::array<double, 3> projector_1_start_offset{0.015, -0.01, 0.0};
inline constexpr std::array<double, 2> projector_1_start_aim_offset{0.018, 0.012};

// The station's outputs, side by side at the top of a 1920 x 1080 window,
// output k showing projector k.
inline constexpr int output_width = 960;
inline constexpr int output_height = 540;

// The media files, in the project's content folder (scripts/make_demo.sh
// makes them with FFmpeg before the maker runs).
inline constexpr const char* pattern_file = "demo_pattern.mp4";
inline constexpr const char* still_file = "demo_still.png";
inline constexpr const char* sound_clip_file = "demo_sound.mp4";

// The simulated devices' settings the run command exports, one NAME=VALUE
// a line, in the project folder.
inline constexpr const char* environment_file = "simulated/devices.env";
inline constexpr const char* camera_script_file = "simulated/cameras.txt";
inline constexpr const char* midi_script_file = "simulated/midi.txt";

// The project's input slots: the tracking camera in slot 0 (the scene's
// camera is linked to it), the run command's simulated capture input in
// slot 1, shown by the "Live Bars" clip in the screen's upper right.
inline constexpr const char* tracking_camera_name = "OptiTrack - 1234";
inline constexpr int tracking_camera_slot = 0;
inline constexpr const char* capture_input_name = "Demo Bars";
inline constexpr int capture_input_slot = 1;
inline constexpr double live_bars_x = 0.8, live_bars_y = 0.85, live_bars_size = 0.2;

}  // namespace demo
