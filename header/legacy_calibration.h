#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/math/quad.h"

// The calibration records of older project files. Projector calibration used
// to live in the application's own records: each station listed projector
// entries with calibration sets, and the project listed calibration presets
// choosing one set per projector. They are only read, never written: loading
// converts them into outputs, scene projectors with state keys and scene
// presets. Each reader leaves the stream where it was when the next token is
// not its opening tag; misplaced closing tags and size mismatches are logged
// as ERROR and reading goes on.

// Colour and blending values of one projector.
struct color_correction_data {
  double brightness = 0.0;
  double contrast = 1.0;
  double proj_gamma = 1.0;
  double alpha_brightness = 0.0;
  double alpha_contrast = 1.0;
  double alpha_gamma = 2.2;
  double alpha_blend_1 = 1.0;
  double alpha_offset_x = 0.0;
  double alpha_offset_y = 0.0;
  double black_level = 0.0;
  double black_level_gamma = 2.2;

  bool read(std::istream& in);
};

// One calibration, made against one scene object.
struct calibration_data {
  oxel::calibration::calibration_3d_interface calib_interface;

  bool read(std::istream& in);
};

// The choice of one calibration set for one projector of one station.
struct calibration_preset_data {
  std::string name;
  std::int32_t id = -1;
  std::string varelo_id;          // the station's key
  std::int32_t projector_id = -1;  // the projector entry's (output's) id
  std::int32_t preset_id = -1;     // the calibration set's id
  color_correction_data cc_data;
  bool selected = false;

  bool read(std::istream& in);
};

// A calibration preset: one choice per projector.
struct calibration_preset {
  std::string name;
  std::int32_t id = -1;
  std::vector<calibration_preset_data> preset_list;

  bool read(std::istream& in);
};

// One calibration set of a projector: its calibrations by the id of the
// scene object each was made against.
struct multi_calibration_data {
  multi_calibration_data();

  std::string name;
  std::int32_t id = -1;
  std::map<std::int32_t, calibration_data> calibrations;
  std::int32_t current_calibration_data_id = -1;
  bool mode_flat = false;
  oxel::math::quad video_render_bb;
  std::int32_t view_rotation = 0;
  std::int32_t view_flip = 0;

  bool read(std::istream& in);
};

namespace Varelo {

class data;

// The last step of loading a project that held older calibration data: the
// scene presets are rebuilt from the older calibration presets, then the
// station map is read again from `map_position` (the position of its
// <varelo_data_map_list> token) up to `map_end`, where the load found the
// section to end, so that the older projector entries, now converted once
// more, fill those presets; what follows the section is never read as part of
// it. The stream ends where it was, in the same state. Does nothing when the
// load met no older projector entry.
void finish_older_calibration(data& project, std::istream& in, std::streampos map_position, std::streampos map_end,
                              int announced_stations);

// Before a save overwrites `path`: when the loaded project held converted
// older calibration data, which the scene cannot write yet, the file is
// copied once to `path` + ".legacy_backup" (an existing backup is kept) with
// a WARNING. False only when a needed copy failed (an ERROR is logged).
bool keep_legacy_backup(const data& project, const std::string& path);

}  // namespace Varelo
