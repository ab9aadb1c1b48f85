#pragma once

#include <memory>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/gpgpu_fluid_passes.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

// What gpu_fluid_solver::display draws; 1 and every unnamed value draw the ink.
enum fluid_display_mode {
  DISPLAY_DENSITY = 0,
  DISPLAY_VELOCITY = 2,
  DISPLAY_PRESSURE = 3,
  DISPLAY_VORTICITY = 4,
  DISPLAY_MILK_AND_METAL = 5,
};

// A two-dimensional incompressible fluid carrying a coloured ink, simulated on
// the graphics card by stable fluids: semi-Lagrangian advection, optional
// viscous diffusion, vorticity confinement and a Jacobi pressure projection.
// Every step is one fragment-program pass drawn into a grid-sized working
// framebuffer and copied into a field texture. Main thread only, with the GL
// context current.
class gpu_fluid_solver {
 public:
  // Stores the size and the initial parameters; touches no GL state.
  gpu_fluid_solver(int width, int height);
  ~gpu_fluid_solver();
  gpu_fluid_solver(const gpu_fluid_solver&) = delete;
  gpu_fluid_solver& operator=(const gpu_fluid_solver&) = delete;

  // Creates every GL object and program in `context` (owned by the caller)
  // and ends with reset. The caller saves and restores the depth test, the
  // depth write mask and blending around the call.
  void initialize(platform::cg::context_handle context);
  // The cell size of the difference operators.
  void set_grid_scale(float dx);
  // One simulation step; either source may be null. The force source's
  // channels add 2 x value - 1 to the velocity, stretched over the grid.
  void update(gl::texture* ink_source, gl::texture* force_source);
  // Draws the selected field over the unit square into the current target.
  void display(int mode, float intensity);
  // Clears every field to zero.
  void reset();
  // Deletes the GL objects and programs; the owner destroys the context after.
  void release();

  int width() const { return width_; }
  int height() const { return height_; }
  float grid_scale() const { return dx_; }
  bool is_initialized() const { return passes_ != nullptr; }
  bool is_normal_map_outdated() const { return normal_map_outdated_; }
  // The GL names of the field textures (0 before initialisation).
  unsigned velocity_texture() const { return velocity_; }
  unsigned ink_texture() const { return ink_; }
  unsigned vorticity_texture() const { return vorticity_; }
  unsigned divergence_texture() const { return divergence_; }
  unsigned pressure_texture() const { return pressure_; }
  // How many viscous diffusion passes the last step ran.
  int get_diffusion_passes() const { return diffusion_passes_; }

  // Step parameters, overwritten by the owner before each step.
  float timestep = 1.0f;
  int iterations = 50;
  float ink_color[3] = {1.0f, 1.0f, 1.0f};
  float ink_longevity = 0.9995f;
  float viscosity = 0.0f;
  bool box_boundaries = false;
  bool clear_pressure = true;
  bool compute_vorticity = true;
  bool vorticity_confinement = true;
  float vorticity_scale = 0.035f;

 private:
  void bind(fluid::fluid_program& pass);
  void unbind();
  void draw_interior();
  void draw_full(float s_max, float t_max);
  void draw_boundary_lines();
  void copy_into(unsigned field);
  void boundary(unsigned field, float scale);
  void advect(unsigned field, float dissipation);
  void upload_zero(unsigned field);
  unsigned make_field(GLint internal_format);

  int width_, height_;
  float dx_ = 1.0f;
  std::vector<float> zero_image_;
  // The pass objects; made at initialisation, because their geometry reads
  // the texture unit count of the current GL context.
  std::unique_ptr<fluid::fluid_solver> passes_;
  unsigned velocity_ = 0, ink_ = 0, vorticity_ = 0, divergence_ = 0, pressure_ = 0;
  unsigned normal_map_ = 0, environment_map_ = 0;
  bool normal_map_outdated_ = true;
  int diffusion_passes_ = 0;
  std::unique_ptr<gl::framebuffer> vector_target_, scalar_target_;
  gl::texture_rectangle vector_color_, scalar_color_;
};

}  // namespace oxel::media::fx
