#pragma once

#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "movement analyzer" effect shows where its input moves. It keeps a
// short history of input frames on the GPU and shows, by analysis mode, the
// difference between the newest frame and the mean of the older ones, the
// spread of the last four frames, the difference between a recent and an
// older time window, the difference from a stored reference picture, or a
// simple optical-flow field (optionally with a grid of vectors over it).
// Reference pictures are binary PPM files "content/ma_<n>.ref.ppm".
class movement_analyzer_fx : public light_fx {
 public:
  static constexpr int offset_id = 3;
  static constexpr int scale_id = 4;
  static constexpr int time_duration_id = 5;
  static constexpr int time_offset_id = 6;
  static constexpr int analysis_mode_id = 8;
  static constexpr int oflow_distance_id = 13;
  static constexpr int grab_button_id = 14;
  static constexpr int difference_mode_id = 15;
  static constexpr int reference_id = 16;
  static constexpr int reference_count = 20;

  enum mode : int {
    difference = 0,
    variance = 1,
    motion_blur = 2,
    reference = 3,
    optical_flow = 4,
    optical_flow_vectors = 5,
  };

  movement_analyzer_fx();
  static std::string get_display_name() { return "movement analyzer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }
  // The reference file of an index 0 to 19.
  static std::string reference_path(int index);
  // The file of projects saved before references were numbered.
  static constexpr const char* legacy_reference_path = "content/movement analyzer.ref.ppm";

  void init_gl() override {}
  // Empties the history and the working textures; the next frames fill it again.
  void free_gl() override;
  void render(int width, int height) override;
  // The "reference" button asks for a grab, the reference combo for a reload
  // of the chosen file, both at the next frame in reference mode.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The frames the mode keeps: 4 for variance, offset + 2 x duration for
  // motion blur and optical flow, the duration otherwise.
  int history_length() const;
  std::size_t get_history_size() const { return history_.size(); }
  bool is_grab_requested() const { return grab_request_; }
  bool is_reload_requested() const { return reload_request_; }

  double offset = 0.05;
  double scale = 3.0;
  double oflow_distance = 1.0;
  int time_duration = 3;
  int time_offset = 1;
  int analysis_mode = motion_blur;
  int difference_mode = 0;
  int selected_reference = -1;

 private:
  // Parameter sync: apply reads the pairs in this order (the analysis mode
  // into `mode`, for the side rule), store writes them in its own order.
  std::vector<parameter_pair> apply_pairs(int& mode);
  std::vector<parameter_pair> store_pairs();
  std::vector<settings_field> settings_fields() const;
  void resize_history();
  // Mean of `count` history textures from `first` into `target` by blending.
  void average(std::size_t first, std::size_t count, double alpha, gl::texture_rectangle& target, int width,
               int height);
  void update_reference(const gl::texture_rectangle& input, int width, int height);
  void draw_flow_vectors(int width, int height);
  // Bounds the counts that size the history (a saved show or a mapping may hold any number).
  void bound_counts();

  std::deque<gl::texture_rectangle> history_;  // newest first
  gl::texture_rectangle recent_;
  gl::texture_rectangle older_;
  gl::texture_rectangle reference_;
  oxel::picture<3> readback_;
  bool reload_request_ = false;
  bool grab_request_ = false;
};

}  // namespace oxel::media::fx
