#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/calibration/ransac.h"
#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "oxel/calibration_tools/slac_decode_result.h"
#include "oxel/calibration_tools/slac_input_settings.h"
#include "oxel/picture/picture.h"

// The records of structured-light auto-calibration: its states, their
// camera entries and the projectors each camera sees. Plain values; the
// engine guards its list of states with its own mutex. Each record is saved
// in the project in its tagged text form.
namespace oxel::calibration {

// Light-sensor settings of a state.
struct lssd {
  bool outlier_detection = false;
  double minimal_range = 0.0;
  std::int32_t expected_count = 6;
  std::int32_t light_sensor_mode = 2;
  std::int32_t light_sensor_tolerance = 5;
  double min_inlier_distance = 0.005;
  ::oxel::calibration::ransac_options ransac_options{6, 6, 20};

  bool operator==(const lssd&) const = default;
  std::ostream& write_xml(std::ostream& out) const;
  std::istream& read_xml(std::istream& in);
};

// Reconstruction settings of a state. The unnamed values of the saved form
// are kept by the panel and the reconstruction and never saved.
struct sws {
  sws() = default;

  std::int32_t sp_id = -1;  // scene state of the reconstruction, -1 none
  std::int32_t panel_value = 0;
  double res = 30.0;  // residual of a reconstructed point, millimetres
  std::int32_t min_rc = 2;
  double min_ra = 15.0;  // degrees
  double min_rl = 1.0;
  double max_rl = 50.0;
  std::string model_name;
  std::int32_t run_state = 2;
  std::int32_t display_value = 0;
  std::int32_t mvm = 0;  // 0 "Camera Only", 1 "Camera and Projector"
  std::map<std::int32_t, std::vector<double>> reconstruction;
  // What a running reconstruction overrides, restored when it ends.
  std::int32_t saved_sp_id = -1;
  std::int32_t saved_apply_calib_mode = 1;
  std::int32_t saved_pattern_mode = 1;
  double saved_code_resolution = 64.0;
  double saved_resolution = 512.0;

  bool operator==(const sws&) const = default;
  std::ostream& write_xml(std::ostream& out) const;
  std::istream& read_xml(std::istream& in);
};

// One projector seen by a camera.
struct slac_output {
  slac_output() = default;
  slac_output(std::string varelo, std::int32_t projector, std::int32_t projector_key,
              std::array<std::int32_t, 2> resolution, bool used)
      : varelo_id(std::move(varelo)),
        projector_id(projector),
        projector_key_id(projector_key),
        output_resolution(resolution),
        ur(used) {}

  std::string varelo_id;
  std::int32_t projector_id = -1;
  std::int32_t projector_key_id = -1;  // not saved
  std::array<std::int32_t, 2> output_resolution{1920, 1080};  // not saved
  bool ur = true;

  bool operator==(const slac_output&) const = default;
};

// One camera of a state, with its capture settings per phase and what the
// decode of its pictures left.
struct slac_preset_data {
  slac_preset_data() = default;

  std::string name = "Slac Preset Data";
  std::int32_t id = -1;
  std::vector<slac_output> output_id_list;
  std::int32_t input_id = -1;         // the camera primitive
  std::int32_t input_preset_id = -1;  // the camera's state key
  std::int32_t input_li = -1;         // its capture device
  bool auto_calibrate_input = true;
  bool append_calib_points = false;
  slac_input_settings input_settings{0.0, 0.0, 150.0, 180, 500, 7, true, true};
  slac_input_settings output_settings{0.0, 0.0, 0.0, 60, 4000, 1, false, false};
  slac_input_settings recon_settings{0.0, 15.0, 150.0, 180, 500, 7, true, true};
  // Not saved: the run's bookkeeping and the decode's results.
  std::int32_t acquisition_step = 0;
  std::vector<std::vector<grid_correspondence>> stored_correspondences;
  std::vector<grid_correspondence> correspondences;
  picture<3> last_frame;
  // When the camera took the last picture the capture used (microseconds
  // of the program's monotonic clock; -1 none): each averaged picture is a
  // newer one.
  std::int64_t last_frame_taken_us = -1;
  std::array<std::int32_t, 2> float_frame_size{0, 0};
  std::vector<float> float_frame;
  std::map<std::int32_t, decoded_image> decoded_images;
  // Per output index, the grid pattern's spots: camera x, y and projector
  // x, y, each over 0 .. 1 of its picture (projector y from the bottom).
  std::map<std::int32_t, std::vector<grid_correspondence>> grid_samples;

  // The decoded image of an output index (an index into output_id_list),
  // created empty when there is none yet.
  decoded_image& get_decoded_image(std::int32_t output_index);
  // True when that output's image exists and is not empty.
  bool has_decoded_image(std::int32_t output_index) const;
  // The result's image becomes the image of that output index.
  void set_decode_result(std::int32_t output_index, const slac_decode_result& result);
  // Empties the cache of decoded images (every output index).
  void clear_decoded_images() { decoded_images.clear(); }
  // The index of the first output showing that projector, -1 when none does.
  std::int32_t get_output_index(std::int32_t projector_id) const;

  // Equal saved fields; what a run leaves behind is not compared.
  bool same_saved_fields(const slac_preset_data& other) const;
  bool operator==(const slac_preset_data& other) const { return same_saved_fields(other); }
  std::ostream& write_xml(std::ostream& out) const;
  // Empties the output list first (when the next token opens the record).
  std::istream& read_xml(std::istream& in);
};

// One auto-calibration state.
struct slac_preset {
  slac_preset() = default;

  std::string name = "Slac State";
  std::int32_t id = -1;
  std::int32_t selected_slac_data_index = -1;
  std::vector<slac_preset_data> slac_data_iter;
  std::vector<std::int32_t> kept_ids;  // never saved: the enabled projectors (empty: all)
  std::int32_t display_mode = 1;       // never saved: what the main panel shows
  // Never saved either: the main panel's step (0 initialisation, 1
  // acquisition, 2 calibration, 3 reconstruction) and the live camera
  // settings applied each frame on the first step (0 none, 1 camera, 2 projector).
  std::int32_t current_step = 0;
  std::int32_t camera_settings_mode = 0;
  double light_sep = 10.0;             // percent
  double max_error = 5.0;
  double min_d = 0.0;  // metres
  std::int32_t cam_delay = 250;  // milliseconds
  std::int32_t proj_intensity = 100;
  std::int32_t sl_window = 5;
  std::int32_t frame_exposure = 2;
  double filtering_ratio = 0.5;
  std::int32_t filtering_count = 0;
  std::int32_t resolution = 512;
  std::int32_t code_resolution = 64;
  std::int32_t calib_points_mode = 1;
  std::int32_t input_calib_mode = 2;
  std::int32_t apply_calib_mode = 1;
  bool filtering = false;
  bool use_pj_clip = true;
  bool use_cam_calib = true;
  bool async_mode = false;
  std::int32_t pattern_mode = 1;
  sws spws;
  lssd lsd;

  // Equal saved fields, cameras included.
  bool same_saved_fields(const slac_preset& other) const;
  std::ostream& write_xml(std::ostream& out) const;
  // Empties the camera list first (when the next token opens the record).
  std::istream& read_xml(std::istream& in);
};

}  // namespace oxel::calibration
