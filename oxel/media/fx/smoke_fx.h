#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/fluid_solver.h"
#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "Smoke FX" effect: the red channel of its input pours smoke into a
// fluid simulated on the processor (fluid_solver, on its own worker), which
// rises by its buoyancy, swirls and fades. Every frame the render hands the
// solver the input and the parameters and draws the latest density the
// worker has finished, so the picture lags the input by at least one step.
class smoke_fx : public light_fx {
 public:
  smoke_fx();
  // Stops the solver's worker (waiting for a running step) before anything goes.
  ~smoke_fx() override;
  static std::string get_display_name() { return "Smoke FX"; }

  void init_gl() override {}
  // Drops the density texture; the simulation goes on and the next frame makes it again.
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  fluid_solver& get_solver() { return solver_; }
  const gl::texture_rectangle& get_density_texture() const { return density_texture_; }
  const oxel::picture<1>& get_picture() const { return picture_; }
  double get_speed() const { return speed_; }
  double get_buoyancy_1() const { return buoyancy_1_; }
  double get_buoyancy_2() const { return buoyancy_2_; }
  double get_viscosity() const { return viscosity_; }

 private:
  // The parameter sync and the settings block, in their saved order.
  std::vector<parameter_pair> parameter_pairs();
  std::vector<settings_field> settings_fields() const;

  oxel::picture<1> picture_;
  gl::texture_rectangle density_texture_;
  fluid_solver solver_;
  double speed_ = 0.2;
  // The solver's default weights as the settings show and save them.
  double buoyancy_1_ = -0.000625;
  double buoyancy_2_ = -0.025;
  double viscosity_ = 0.0;
};

}  // namespace oxel::media::fx
