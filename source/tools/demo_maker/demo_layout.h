#pragma once
// Where the demo's stage stands and what its files are called: the maker
// builds the project from these, and the demo's program test looks for the
// screen where they put it on each projector's output.

#include <array>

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

// The tracking camera: 640 x 480 pixels, looking the same way as projector
// 1 through a lens of 460 pixels' focal length (55 degrees high), which
// sees the calibration cube and the screen's part that projector 1 lights.
inline constexpr int camera_width = 640;
inline constexpr int camera_height_pixels = 480;
inline constexpr double camera_focal_pixels = 460.0;

// The calibration cube: its centre and side, below and right of projector
// 1's axis, so that projector 1 and the camera both see its front, top and
// left faces (a projector is solved from points that span space, which the
// flat screen alone cannot give).
inline constexpr std::array<double, 3> cube_centre{-0.5, -0.45, 0.55};
inline constexpr double cube_side = 0.5;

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

}  // namespace demo
