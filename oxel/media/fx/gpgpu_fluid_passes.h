#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cg/cg.h"

namespace oxel::media::fx::fluid {

// Pass objects of the GPU fluid solver: each joins a program part with one or
// two drawing parts and holds one entry for its whole life. A pass never
// destroys its program: the owner's GL release does (release_program).

// Collects the entry of every program part as it is destroyed (null: off).
void set_destruction_log(std::vector<std::string>* log);

class fluid_program {
 public:
  static constexpr int no_profile = 6145;
  explicit fluid_program(std::string entry) : entry_(std::move(entry)) {}
  virtual ~fluid_program();
  fluid_program(const fluid_program&) = delete;
  fluid_program& operator=(const fluid_program&) = delete;

  // Compiles the entry of `source` in `context`; false (and no program) on
  // failure.
  bool load(platform::cg::context_handle context, const std::string& source, platform::cg::profile which);
  // Sets a uniform by its name; nothing without a program or such a uniform.
  void set(const std::string& name, float x);
  void set(const std::string& name, float x, float y);
  void set(const std::string& name, float x, float y, float z, float w);
  // Binds a GL texture to the sampler of that name.
  void set_texture(const std::string& name, unsigned texture_name);
  // Destroys the program when one is held and clears the texture bindings;
  // true when a program was destroyed.
  bool release_program();

  const std::string& entry() const { return entry_; }
  platform::cg::program_handle program = nullptr;
  int profile = no_profile;
  std::map<platform::cg::parameter_handle, unsigned> texture_bindings;
  std::vector<std::string> compile_args;

 private:
  platform::cg::parameter_handle parameter(const std::string& name) const;
  std::string entry_;
};

class multi_texture_quad {
 public:
  multi_texture_quad();  // reads GL_MAX_TEXTURE_UNITS: a GL context must be current
  virtual ~multi_texture_quad();
  int texture_unit_count = 0;
  float left = 0, bottom = 0, right = 1, top = 1, depth = 0.5f;
  std::vector<float> s_min, s_max, t_min, t_max;  // per texture unit
};

class single_texture_quad {
 public:
  virtual ~single_texture_quad() = default;
  float left = 0, bottom = 0, right = 1, top = 1, depth = 0.5f;
  float s_min = 0, s_max = 1, t_min = 0, t_max = 1;
};

class boundary_lines {
 public:
  virtual ~boundary_lines() = default;
  float width = 0, height = 0;
  bool left_line = true, right_line = true, bottom_line = true, top_line = true;
};

class texture_copy {
 public:
  virtual ~texture_copy() = default;
  unsigned destination = 0;
  int offset_x = 0, offset_y = 0, source_x = 0, source_y = 0, width = 0, height = 0;
  std::array<int, 4> saved_viewport{};
  bool copy_enabled = true;
};

class fluid_update_pass : public fluid_program, public multi_texture_quad, public texture_copy {
 public:
  explicit fluid_update_pass(std::string entry) : fluid_program(std::move(entry)) {}
};
class fluid_quad_pass : public fluid_program, public single_texture_quad {
 public:
  explicit fluid_quad_pass(std::string entry) : fluid_program(std::move(entry)) {}
};
class fluid_multi_quad_pass : public fluid_program, public multi_texture_quad {
 public:
  explicit fluid_multi_quad_pass(std::string entry) : fluid_program(std::move(entry)) {}
};
class fluid_boundary_pass : public fluid_program, public boundary_lines {
 public:
  explicit fluid_boundary_pass(std::string entry) : fluid_program(std::move(entry)) {}
};

// The solver's simulation record: the grid, its update passes (in this
// order), the two depth-cull passes and the boundary pass; destroyed last
// declared first.
class fluid_simulation {
 public:
  fluid_simulation(int width, int height, float scale);
  virtual ~fluid_simulation() = default;
  int width, height;
  float scale;
  unsigned textures[2] = {0, 0};
  fluid_update_pass splat{"splat"}, advect{"advect"}, divergence{"divergence"}, jacobi{"jacobi"},
      jacobi_vec2{"jacobiVec2"}, gradient{"gradient"}, vorticity{"vorticity"}, vort_force{"vortForce"},
      update_offsets{"updateOffsets"}, arbitrary_velocity_boundary{"arbitraryVelocityBoundary"},
      arbitrary_pressure_boundary{"arbitraryPressureBoundary"};
  fluid_quad_pass z_cull_setup_boundaries{"zCullSetupBoundaries"}, z_cull_setup_pressure{"zCullSetupPressure"};
  fluid_boundary_pass boundary{"boundary"};

  std::vector<fluid_update_pass*> update_passes();
  std::vector<fluid_program*> programs();
};

// The solver: its simulation record, the display passes and the vertex
// program parts of the vector-field drawing.
class fluid_solver {
 public:
  fluid_solver(int width, int height);
  virtual ~fluid_solver();
  fluid_solver(const fluid_solver&) = delete;
  fluid_solver& operator=(const fluid_solver&) = delete;

  // Compiles the simulation entries (splat first), then the display entries,
  // then (with the vector-field option) the vertex entries; sets copy_enabled
  // of the update passes; the depth and blend states are restored. The count
  // of entries that compiled.
  int initialize(platform::cg::context_handle context, bool draw_vector_field);
  // Destroys every held program and clears the bindings: how many were destroyed.
  int release_programs();
  std::vector<fluid_program*> programs();

  int width() const { return width_; }
  int height() const { return height_; }
  fluid_simulation& simulation() { return *simulation_; }

 private:
  int width_, height_;
  std::unique_ptr<fluid_simulation> simulation_;

 public:
  fluid_quad_pass display_scalar{"displayScalar"}, display_vector{"displayVector"},
      display_white_vector{"displayWhiteVector"}, display_scalar_bilerp{"displayScalarBilerp"},
      display_vector_bilerp{"displayVectorBilerp"}, display_white_vector_bilerp{"displayWhiteVectorBilerp"},
      gen_normal_map{"genNormalMap"};
  fluid_multi_quad_pass display_milk_and_metal{"displayMilkAndMetal"};
  fluid_program vector_field_vp{"vectorFieldVP"}, scalar_field_vp{"scalarFieldVP"},
      vector_field_point_size_vp{"vectorFieldPointSizeVP"}, scalar_field_point_size_vp{"scalarFieldPointSizeVP"};
  unsigned framebuffers[2] = {0, 0};
  unsigned textures[2] = {0, 0};
  std::vector<float> buffer;  // width x height x 4, zeroed
};

// What the GPU fluid effect holds of GL: its program context and its solver.
class fluid_gl_objects {
 public:
  ~fluid_gl_objects();  // drops a solver still held without any GL or program call
  // Frees what exists, then makes a context and a solver of the size and
  // initialises it without the vector-field drawing. A GL context must be current.
  void rebuild(int width, int height);
  // When a solver is held: destroys its programs, the solver, then the context.
  void free_gl_objects();
  fluid_solver* solver() { return solver_.get(); }
  platform::cg::context_handle context() const { return context_; }
  // Whether the held solver has another size than the one asked for.
  bool needs_rebuild(int width, int height) const;

 private:
  platform::cg::context_handle context_ = nullptr;
  std::unique_ptr<fluid_solver> solver_;
};

}  // namespace oxel::media::fx::fluid
