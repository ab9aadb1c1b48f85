#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/gpu_fluid_solver.h"
#include "oxel/media/fx/light_fx.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

// The "Gpgpu_Fluid FX" effect: input 0 pours ink into a fluid simulated on
// the graphics card, input 1 pushes it (red and green a velocity centred on
// 0.5). Every frame the solver takes one step and the chosen field is drawn.
// The solver is made at the first frame, and again when the grid size
// changes or after release_gl; main thread only.
class gpgpu_fluid_fx : public light_fx {
 public:
  // The bounds of the grid size and of the iteration count.
  static constexpr int min_fluid_size = 64;
  static constexpr int max_fluid_size = 2048;
  static constexpr int min_iterations = 1;
  static constexpr int max_iterations = 500;

  gpgpu_fluid_fx();
  // Drops the solver object without GL calls.
  ~gpgpu_fluid_fx() override;
  static std::string get_display_name() { return "Gpgpu_Fluid FX"; }

  void init_gl() override {}
  void free_gl() override { destroy_solver(); }
  void render(int width, int height) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Makes a program context and a solver of the size (dropping any first).
  void create_solver(int width, int height);
  // Releases and drops the solver and its program context.
  void destroy_solver();

  gpu_fluid_solver* get_solver() { return solver_.get(); }
  int get_iterations() const { return iterations_; }
  int get_fluid_width() const { return fluid_width_; }
  int get_fluid_height() const { return fluid_height_; }
  int get_display_mode() const { return display_mode_; }

 private:
  std::vector<parameter_pair> parameter_pairs();
  std::vector<settings_field> settings_fields() const;

  std::unique_ptr<gpu_fluid_solver> solver_;
  platform::cg::context_handle context_ = nullptr;
  double speed_ = 0.2;
  double grid_scale_ = 1.0;
  double viscosity_ = 0.0;
  double vorticity_ = 0.0;
  double longevity_ = 0.9;
  double color_[3] = {0.4, 0.2, 0.05};
  double intensity_scale_ = 1.0;
  int iterations_ = 50;
  int display_mode_ = DISPLAY_DENSITY;
  int fluid_width_ = 640;
  int fluid_height_ = 480;
  bool box_boundaries_ = true;
  bool clear_pressure_ = true;
};

}  // namespace oxel::media::fx
