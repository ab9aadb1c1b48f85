/*
 * Wraps single Cg programs, groups them into a simulation and a solver, and manages the GL objects
 * around them. fluid_gl_objects creates a context, builds a solver with it and has the solver load
 * its programs; free_gl_objects undoes this in the opposite order. Releasing is explicit
 * throughout: the destructors free memory but make no GL or Cg calls themselves, so
 * free_gl_objects must run while the GL context is still current.
 */
#include "oxel/media/fx/gpgpu_fluid_passes.h"

#include <GL/glew.h>

#include <algorithm>
#include <initializer_list>

#include "oxel/log_stream.h"
#include "oxel/media/fx/fluid_shaders.h"

namespace oxel::media::fx::fluid {

namespace {
// Borrowed, not owned: the list must outlive the programs that report to it, or be reset to null,
// which turns logging off.
std::vector<std::string>* destruction_log = nullptr;
}  // namespace

void set_destruction_log(std::vector<std::string>* log) { destruction_log = log; }

// The Cg program is not destroyed here; release_program does that. The entry name is logged last,
// so the list shows the order in which programs were destroyed.
fluid_program::~fluid_program() {
  compile_args.clear();
  texture_bindings.clear();
  if (destruction_log != nullptr) destruction_log->push_back(entry_);
}

bool fluid_program::load(platform::cg::context_handle context, const std::string& source,
                         platform::cg::profile which) {
  // Overwrites the handle, so a loaded program needs release_program before a second load. After a
  // failure the handle is null, and the setters then do nothing.
  program = platform::cg::create_program(context, source, which, entry_);
  if (program == nullptr) {
    log_error.begin_message("gl.cg") << "fluid program " << entry_ << ": " << platform::cg::get_error_text(context)
                                    << log_end;
    return false;
  }
  profile = static_cast<int>(which);
  return true;
}

platform::cg::parameter_handle fluid_program::parameter(const std::string& name) const {
  if (program == nullptr) return nullptr;
  // Walks the parameter list on each call. An unknown name gives null, which the setters ignore
  // silently, so a misspelt name shows up only as a value that never arrives.
  for (platform::cg::parameter_handle p : platform::cg::get_parameters(program))
    if (platform::cg::get_parameter_name(p) == name) return p;
  return nullptr;
}

void fluid_program::set(const std::string& name, float x) {
  if (auto p = parameter(name)) platform::cg::set_parameter_1f(p, x);
}
void fluid_program::set(const std::string& name, float x, float y) {
  if (auto p = parameter(name)) platform::cg::set_parameter_2f(p, x, y);
}
void fluid_program::set(const std::string& name, float x, float y, float z, float w) {
  if (auto p = parameter(name)) platform::cg::set_parameter_4f(p, x, y, z, w);
}
void fluid_program::set_texture(const std::string& name, unsigned texture_name) {
  if (auto p = parameter(name)) {
    platform::cg::set_texture_parameter(p, texture_name);
    platform::cg::enable_texture_parameter(p);
    // Keyed by the parameter handle, which belongs to the current program; that is why
    // release_program empties this map.
    texture_bindings[p] = texture_name;
  }
}

bool fluid_program::release_program() {
  texture_bindings.clear();
  // The result tells whether there was a program to destroy, which release_programs counts. A
  // second call returns false.
  if (program == nullptr) return false;
  platform::cg::destroy_program(program);
  program = nullptr;
  profile = no_profile;
  return true;
}

multi_texture_quad::multi_texture_quad() {
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  texture_unit_count = units;
  // A negative count cast to an unsigned size would ask for an enormous vector, hence the floor at
  // 0. With 4 units, each vector gets 4 entries and each unit covers the range 0 to 1.
  const std::size_t n = static_cast<std::size_t>(std::max(units, 0));
  s_min.assign(n, 0.0f);
  s_max.assign(n, 1.0f);
  t_min.assign(n, 0.0f);
  t_max.assign(n, 1.0f);
}

multi_texture_quad::~multi_texture_quad() {
  // Freed in this order.
  std::vector<float>().swap(s_min);
  // Swapping with an empty temporary gives the memory back at once, whereas clear would keep the
  // capacity.
  std::vector<float>().swap(s_max);
  std::vector<float>().swap(t_min);
  std::vector<float>().swap(t_max);
}

fluid_simulation::fluid_simulation(int grid_width, int grid_height, float grid_scale)
    : width(grid_width), height(grid_height), scale(grid_scale) {}

// The pointers lead into this object and are valid only as long as it lives.
std::vector<fluid_update_pass*> fluid_simulation::update_passes() {
  return {&splat, &advect, &divergence, &jacobi, &jacobi_vec2, &gradient, &vorticity, &vort_force,
          &update_offsets, &arbitrary_velocity_boundary, &arbitrary_pressure_boundary};
}

std::vector<fluid_program*> fluid_simulation::programs() {
  std::vector<fluid_program*> all;
  // The eleven update passes come first, and the three programs added below bring the list to
  // fourteen.
  for (fluid_update_pass* p : update_passes()) all.push_back(p);
  all.push_back(&z_cull_setup_boundaries);
  all.push_back(&z_cull_setup_pressure);
  all.push_back(&boundary);
  return all;
}

// The buffer holds four floats per cell, 1,228,800 for a 640 by 480 grid. Widening before the
// multiplication keeps the product out of int arithmetic.
fluid_solver::fluid_solver(int width, int height)
    : width_(width),
      height_(height),
      simulation_(std::make_unique<fluid_simulation>(width, height, 1.0f)),
      buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0.0f) {}

fluid_solver::~fluid_solver() {
  // The simulation record first, then the float buffer; the textures, the
  // framebuffers and the passes follow, last declared first.
  simulation_.reset();
  std::vector<float>().swap(buffer);
}

int fluid_solver::initialize(platform::cg::context_handle context, bool draw_vector_field) {
  // Paired with glPopAttrib below, so a return added in between would leave the attribute stack
  // unbalanced.
  glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  const auto fragment = platform::cg::profile::fragment;
  int loaded = 0;
  fluid_simulation& s = *simulation_;
  // Loaded apart from the others because its source text is a different one.
  loaded += s.splat.load(context, splat_shader_source, fragment) ? 1 : 0;
  for (fluid_program* p : std::initializer_list<fluid_program*>{
           &s.advect, &s.divergence, &s.jacobi, &s.jacobi_vec2, &s.gradient, &s.vorticity, &s.vort_force, &s.boundary,
           &s.update_offsets, &s.arbitrary_velocity_boundary, &s.arbitrary_pressure_boundary,
           &s.z_cull_setup_boundaries, &s.z_cull_setup_pressure, &display_vector, &display_white_vector,
           &display_vector_bilerp, &display_white_vector_bilerp, &display_scalar, &display_scalar_bilerp,
           &gen_normal_map, &display_milk_and_metal})
    loaded += p->load(context, fluid_shader_source, fragment) ? 1 : 0;
  // The vertex programs are optional. When everything loads, the result is 22 without them and 26
  // with them, so a lower count reveals failures.
  if (draw_vector_field)
    for (fluid_program* p : {&vector_field_vp, &scalar_field_vp, &vector_field_point_size_vp,
                             &scalar_field_point_size_vp})
      loaded += p->load(context, fluid_shader_source, platform::cg::profile::vertex) ? 1 : 0;
  for (fluid_update_pass* p : s.update_passes()) p->copy_enabled = true;
  glPopAttrib();
  return loaded;
}

// Has to list each program that initialize can load, since release_programs works from this list.
// Programs that were not loaded are harmless here: they have a null handle and count as 0.
std::vector<fluid_program*> fluid_solver::programs() {
  std::vector<fluid_program*> all = simulation_->programs();
  for (fluid_program* p : std::initializer_list<fluid_program*>{
           &display_scalar, &display_vector, &display_white_vector, &display_scalar_bilerp, &display_vector_bilerp,
           &display_white_vector_bilerp, &gen_normal_map, &display_milk_and_metal, &vector_field_vp,
           &scalar_field_vp, &vector_field_point_size_vp, &scalar_field_point_size_vp})
    all.push_back(p);
  return all;
}

int fluid_solver::release_programs() {
  int destroyed = 0;
  for (fluid_program* p : programs()) destroyed += p->release_program() ? 1 : 0;
  return destroyed;
}

// Drops the solver object without deleting its textures, framebuffers or programs, or context_.
fluid_gl_objects::~fluid_gl_objects() { solver_.reset(); }

bool fluid_gl_objects::needs_rebuild(int width, int height) const {
  return !solver_ || solver_->width() != width || solver_->height() != height;
}

void fluid_gl_objects::rebuild(int width, int height) {
  // Frees the old set first, because both context_ and solver_ are replaced below.
  if (solver_) free_gl_objects();
  context_ = platform::cg::create_context();
  solver_ = std::make_unique<fluid_solver>(width, height);
  solver_->initialize(context_, false);
}

void fluid_gl_objects::free_gl_objects() {
  if (!solver_) return;
  fluid_simulation& s = solver_->simulation();
  // The texture and framebuffer names are stored in the solver, so they are deleted before solver_
  // is reset. The programs are released before the context they were created in.
  glDeleteTextures(2, s.textures);
  glDeleteTextures(2, solver_->textures);
  glDeleteFramebuffers(2, solver_->framebuffers);
  solver_->release_programs();
  solver_.reset();
  platform::cg::destroy_context(context_);
  context_ = nullptr;
}

}  // namespace oxel::media::fx::fluid
