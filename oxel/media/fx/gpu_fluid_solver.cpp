/*
 * Advances a two-dimensional fluid grid on the graphics card and draws its fields. The constructor
 * only sizes CPU memory; initialize makes the working targets, field textures and passes, and must
 * run before update, display or reset have any effect. A simulation pass samples field textures,
 * draws into a working framebuffer, and copy_into then moves the result into a field, so no
 * texture is read and written by the same draw. Velocity, ink and vorticity go through the vector
 * target, divergence and pressure through the scalar one. Later passes of a step read what earlier
 * ones copied, so their order matters.
 */
#include "oxel/media/fx/gpu_fluid_solver.h"

#include <GL/glew.h>

#include <initializer_list>

#include "oxel/gl/gl_drawing.h"

namespace oxel::media::fx {

// The zero image holds four floats per cell, the layout upload_zero sends: a 256 x 128 grid takes
// 131072 floats. The casts come before the multiplication so that it is done in size_t and not in
// int.
gpu_fluid_solver::gpu_fluid_solver(int width, int height)
    : width_(width),
      height_(height),
      zero_image_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0.0f) {}

// The field textures are held as plain GL names and are not deleted here, so release has to run
// first, while the GL context is still current.
gpu_fluid_solver::~gpu_fluid_solver() {
  passes_.reset();
  std::vector<float>().swap(zero_image_);
  vector_target_.reset();
  scalar_target_.reset();
}

// Rectangle textures are addressed in texels, not from 0 to 1, which is why the drawing helpers
// pass coordinates up to the width and height. Nearest filtering hands a pass the stored cell
// value without blending in its neighbours.
unsigned gpu_fluid_solver::make_field(GLint internal_format) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_RECTANGLE, name);
  // The null pointer reserves storage with undefined contents; the reset at the end of initialize
  // gives the fields their first values.
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, internal_format, width_, height_, 0, GL_RGBA, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  return name;
}

void gpu_fluid_solver::initialize(platform::cg::context_handle context) {
  // Working targets.
  vector_color_.allocate(width_, height_, GL_RGBA16F);
  // The scalar target works in 32-bit floats while the divergence and pressure fields keep 16; the
  // copy converts.
  scalar_color_.allocate(width_, height_, GL_R32F);
  vector_target_ = std::make_unique<gl::framebuffer>();
  scalar_target_ = std::make_unique<gl::framebuffer>();
  vector_target_->bind();
  vector_target_->attach_texture(vector_color_, 0);
  vector_target_->unbind();
  scalar_target_->bind();
  scalar_target_->attach_texture(scalar_color_, 0);
  scalar_target_->attach_depth_buffer();
  scalar_target_->unbind();

  // Draw space: the unit square over the viewport.
  glMatrixMode(GL_PROJECTION);
  // The drawing helpers emit vertices from 0 to 1 at depth 0.5 and set no matrices themselves, so
  // a projection like this one must be current when they run. The matrices are replaced here, not
  // pushed.
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 0);
  glClearDepth(1);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  velocity_ = make_field(GL_RGBA16F);
  ink_ = make_field(GL_RGBA16F);
  vorticity_ = make_field(GL_RGBA16F);
  divergence_ = make_field(GL_R16F);
  pressure_ = make_field(GL_R16F);

  // Unlike the fields, this is an ordinary 2D texture, read with coordinates from 0 to 1;
  // draw_full supplies those on unit 1.
  glGenTextures(1, &normal_map_);
  glBindTexture(GL_TEXTURE_2D, normal_map_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  // The reflection of the milk-and-metal view: a white surround.
  glGenTextures(1, &environment_map_);
  glBindTexture(GL_TEXTURE_CUBE_MAP, environment_map_);
  const unsigned char white[4] = {255, 255, 255, 255};
  // The six face targets are consecutive GL constants, so adding the index reaches them. A cube
  // map is only complete when its six faces agree in size and format.
  for (int face = 0; face < 6; ++face)
    glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mipmaps, and with the single level uploaded here the cube
  // map would count as incomplete.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

  passes_ = std::make_unique<fluid::fluid_solver>(width_, height_);
  // An entry that fails to compile leaves its program null; bind handles that case.
  passes_->initialize(context, false);
  fluid::fluid_simulation& s = passes_->simulation();
  // The pressure equation averages four neighbours, hence 1/4. It does not depend on the cell
  // size, so it is set once, while alpha follows dx in set_grid_scale.
  s.jacobi.set("rBeta", 0.25f);
  s.boundary.set("scale", 0.0f);
  set_grid_scale(dx_);
  reset();
}

// The value is stored before the guard, so a size chosen before initialize is kept and applied
// there. It must not be zero, as it is divided by. With dx = 2, rdx is 0.5, halfrdx 0.25 and alpha
// -4.
void gpu_fluid_solver::set_grid_scale(float dx) {
  dx_ = dx;
  if (!passes_ || velocity_ == 0) return;
  fluid::fluid_simulation& s = passes_->simulation();
  s.advect.set("rdx", 1.0f / dx);
  for (fluid::fluid_program* p :
       std::initializer_list<fluid::fluid_program*>{&s.divergence, &s.gradient, &s.vorticity, &s.vort_force})
    p->set("halfrdx", 0.5f / dx);
  s.jacobi.set("alpha", -dx * dx);
}

// With no program the fragment profile is switched off, so that the draw that follows does not run
// with the program of an earlier pass.
void gpu_fluid_solver::bind(fluid::fluid_program& pass) {
  if (pass.program == nullptr) {
    platform::cg::unbind_profile(platform::cg::profile::fragment);
    return;
  }
  platform::cg::bind_program(pass.program);
}

void gpu_fluid_solver::unbind() { platform::cg::unbind_profile(platform::cg::profile::fragment); }

// Leaves out the outermost ring of cells. On a 100 x 50 grid the quad runs from (0.01, 0.02) to
// (0.99, 0.98) with texel coordinates (1, 1) to (99, 49), so a fragment samples its own cell. The
// ring keeps what the target held before, and copy_into takes it along.
void gpu_fluid_solver::draw_interior() {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  const float l = 1.0f / w, b = 1.0f / h, r = 1.0f - l, t = 1.0f - b;
  glBegin(GL_QUADS);
  glMultiTexCoord2f(GL_TEXTURE0, 1, 1);
  glVertex3f(l, b, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, w - 1, 1);
  glVertex3f(r, b, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, w - 1, h - 1);
  glVertex3f(r, t, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, 1, h - 1);
  glVertex3f(l, t, 0.5f);
  glEnd();
}

// Unit 0 runs to the given extent in texels, unit 1 from 0 to 1. Passing a source's own size
// stretches it over the grid: a source 64 texels wide on a 256-cell grid spreads each texel over
// four cells.
void gpu_fluid_solver::draw_full(float s_max, float t_max) {
  glBegin(GL_QUADS);
  glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
  glMultiTexCoord2f(GL_TEXTURE1, 0, 0);
  glVertex3f(0, 0, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, s_max, 0);
  glMultiTexCoord2f(GL_TEXTURE1, 1, 0);
  glVertex3f(1, 0, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, s_max, t_max);
  glMultiTexCoord2f(GL_TEXTURE1, 1, 1);
  glVertex3f(1, 1, 0.5f);
  glMultiTexCoord2f(GL_TEXTURE0, 0, t_max);
  glMultiTexCoord2f(GL_TEXTURE1, 0, 1);
  glVertex3f(0, 1, 0.5f);
  glEnd();
}

void gpu_fluid_solver::draw_boundary_lines() {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  // Unit 0 carries the cell position, unit 1 the offset to the inner neighbour.
  auto line = [&](float x0, float y0, float x1, float y1, float ox, float oy) {
    // A vertex takes the coordinates current when glVertex3f is called, so both units are set
    // before it.
    glMultiTexCoord2f(GL_TEXTURE1, ox, oy);
    glMultiTexCoord2f(GL_TEXTURE0, x0 * w, y0 * h);
    glVertex3f(x0, y0, 0.5f);
    glMultiTexCoord2f(GL_TEXTURE1, ox, oy);
    glMultiTexCoord2f(GL_TEXTURE0, x1 * w, y1 * h);
    glVertex3f(x1, y1, 0.5f);
  };
  glBegin(GL_LINES);
  // Half a cell inwards puts the line on the centres of the edge cells: with a width of 100, x is
  // 0.005 and the texel coordinate 0.5. The offsets point inwards, (1, 0) for the left edge and
  // (-1, 0) for the right.
  line(0.5f / w, 0, 0.5f / w, 1, 1, 0);
  line(1 - 0.5f / w, 0, 1 - 0.5f / w, 1, -1, 0);
  line(0, 0.5f / h, 1, 0.5f / h, 0, 1);
  line(0, 1 - 0.5f / h, 1, 1 - 0.5f / h, 0, -1);
  glEnd();
}

// Reads from the framebuffer bound at the time, so the working target must still be bound. The
// whole grid is copied, edge ring included. Unit 0 is left without a rectangle texture, and the
// iterating passes call bind again after each copy.
void gpu_fluid_solver::copy_into(unsigned field) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_RECTANGLE, field);
  glCopyTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, 0, 0, width_, height_);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// Draws the edge ring into the current target only; a later copy_into of the same field stores it.
// Callers pass -1 for velocity, so that the flow cancels at the wall, 1 for pressure, so that it
// has no gradient across the wall, and 0 for ink.
void gpu_fluid_solver::boundary(unsigned field, float scale) {
  fluid::fluid_boundary_pass& p = passes_->simulation().boundary;
  p.set("scale", scale);
  p.set_texture("x", field);
  bind(p);
  draw_boundary_lines();
  unbind();
}

// The velocity field is the carrier even when it is itself the field being moved. Only the
// interior is drawn, so the edge ring must already be in the target.
void gpu_fluid_solver::advect(unsigned field, float dissipation) {
  fluid::fluid_update_pass& p = passes_->simulation().advect;
  p.set("timestep", timestep);
  p.set("dissipation", dissipation);
  p.set_texture("u", velocity_);
  p.set_texture("x", field);
  bind(p);
  draw_interior();
  unbind();
  copy_into(field);
}

// The same RGBA image serves the single-channel fields too, as GL drops the surplus components on
// upload. No framebuffer is involved, so this can run while a target is bound.
void gpu_fluid_solver::upload_zero(unsigned field) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_RECTANGLE, field);
  glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, zero_image_.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// Runs advection, force, ink, vorticity, confinement and diffusion in that order, then the
// projection: divergence, pressure, and subtraction of the pressure gradient. The projection comes
// last because the earlier steps can leave the velocity with divergence.
void gpu_fluid_solver::update(gl::texture* ink_source, gl::texture* force_source) {
  if (!passes_ || velocity_ == 0) return;
  fluid::fluid_simulation& s = passes_->simulation();
  fluid::fluid_quad_pass& copy_add = passes_->display_vector;
  // Diffusion and pressure share this count; zero or a negative value still gives one pass.
  const int steps = iterations < 1 ? 1 : iterations;

  vector_target_->bind();
  // The viewport is context state, not part of a framebuffer. It is popped only after the last
  // pass, so the scalar passes in between use it as well.
  vector_target_->push_viewport(0, 0, width_, height_);
  if (box_boundaries) boundary(velocity_, -1.0f);
  // Velocity goes first, so the ink is carried by the velocity already advanced in this step.
  advect(velocity_, 1.0f);
  // Drawn even without box_boundaries: the target still holds velocity, and its edge ring would
  // otherwise be copied into the ink.
  boundary(ink_, 0.0f);
  advect(ink_, ink_longevity);

  // The target holds ink at this point, so the velocity is first redrawn unchanged and the force
  // is then blended on top.
  if (force_source != nullptr && force_source->is_valid()) {
    copy_add.set("bias", 0, 0, 0, 0);
    copy_add.set("scale", 1, 1, 1, 1);
    copy_add.set_texture("texture", velocity_);
    bind(copy_add);
    draw_full(static_cast<float>(width_), static_cast<float>(height_));
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(1, 1, 1, 1);
    // Maps the 0 to 1 range of an image to signed forces: 0 adds -1, 0.5 adds nothing and 1 adds
    // 1. The float target keeps negative sums.
    copy_add.set("bias", -1, -1, -1, -1);
    copy_add.set("scale", 2, 2, 2, 2);
    copy_add.set_texture("texture", force_source->get_id());
    bind(copy_add);
    draw_full(static_cast<float>(force_source->get_width()), static_cast<float>(force_source->get_height()));
    unbind();
    glDisable(GL_BLEND);
    copy_into(velocity_);
  }

  if (ink_source != nullptr && ink_source->is_valid()) {
    copy_add.set("bias", 0, 0, 0, 0);
    copy_add.set("scale", 1, 1, 1, 1);
    copy_add.set_texture("texture", ink_);
    bind(copy_add);
    draw_full(static_cast<float>(width_), static_cast<float>(height_));
    // The source is drawn by the fixed pipeline, where GL_MODULATE multiplies it by the ink
    // colour; a fragment program left bound would bypass that.
    unbind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(ink_color[0], ink_color[1], ink_color[2], 1.0f);
    glActiveTexture(GL_TEXTURE0);
    ink_source->bind();
    ink_source->enable();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBegin(GL_QUADS);
    ink_source->draw(0, 0, 1, 1, false, true, false);
    glEnd();
    ink_source->disable();
    glDisable(GL_BLEND);
    // The source covered the edge ring too. Blending has to be off by now, since adding zero would
    // not clear it.
    boundary(ink_, 0.0f);
    copy_into(ink_);
  }

  if (compute_vorticity) {
    s.vorticity.set_texture("u", velocity_);
    bind(s.vorticity);
    draw_interior();
    unbind();
    copy_into(vorticity_);
  }
  // Confinement reads the stored vorticity even when compute_vorticity is off; it then works with
  // the last field computed, or zeros after a reset.
  if (vorticity_confinement) {
    s.vort_force.set("timestep", timestep);
    s.vort_force.set("dxscale", vorticity_scale * dx_, vorticity_scale * dx_);
    s.vort_force.set_texture("u", velocity_);
    s.vort_force.set_texture("vort", vorticity_);
    bind(s.vort_force);
    draw_interior();
    unbind();
    copy_into(velocity_);
  }
  // Cleared in each step, so the count reads 0 when diffusion is skipped.
  diffusion_passes_ = 0;
  if (viscosity > 0.0f) {
    // The guard keeps a zero viscosity out of the division; the timestep must not be zero either.
    // With dx 1, viscosity 0.5 and timestep 1, alpha is 2 and rBeta 1/6.
    const float alpha = dx_ * dx_ / (viscosity * timestep);
    s.jacobi_vec2.set("alpha", alpha);
    s.jacobi_vec2.set("rBeta", 1.0f / (alpha + 4.0f));
    s.jacobi_vec2.set_texture("x", velocity_);
    s.jacobi_vec2.set_texture("b", velocity_);
    for (int i = 0; i < steps; ++i) {
      bind(s.jacobi_vec2);
      draw_interior();
      unbind();
      copy_into(velocity_);
      ++diffusion_passes_;
    }
  }
  vector_target_->unbind();

  scalar_target_->bind();
  s.divergence.set_texture("w", velocity_);
  bind(s.divergence);
  draw_interior();
  unbind();
  copy_into(divergence_);
  // Without clearing, the iteration starts from the pressure of the previous step.
  if (clear_pressure) upload_zero(pressure_);
  s.jacobi.set_texture("x", pressure_);
  s.jacobi.set_texture("b", divergence_);
  for (int i = 0; i < steps; ++i) {
    // The edge depends on its inner neighbours, which the previous iteration changed, so it is
    // redrawn each time.
    if (box_boundaries) boundary(pressure_, 1.0f);
    bind(s.jacobi);
    draw_interior();
    unbind();
    copy_into(pressure_);
  }
  scalar_target_->unbind();

  vector_target_->bind();
  // The vector target takes over again; its edge ring is renewed before the gradient pass fills
  // the interior.
  if (box_boundaries) boundary(velocity_, -1.0f);
  s.gradient.set_texture("p", pressure_);
  s.gradient.set_texture("w", velocity_);
  bind(s.gradient);
  draw_interior();
  unbind();
  copy_into(velocity_);
  vector_target_->pop_viewport();
  vector_target_->unbind();
  // The normal map is derived from the ink, so it is only marked here and rebuilt when the
  // milk-and-metal view next needs it.
  normal_map_outdated_ = true;
}

// Selects a pass, a field and a bias and scale, shown as bias + scale x value. The default case
// keeps the initial choice, the ink unchanged.
void gpu_fluid_solver::display(int mode, float intensity) {
  (void)intensity;  // the bias and scale of each mode are fixed
  if (!passes_ || velocity_ == 0) return;
  fluid::fluid_quad_pass* pass = &passes_->display_vector_bilerp;
  unsigned field = ink_;
  float bias[4] = {0, 0, 0, 0}, scale[4] = {1, 1, 1, 1};
  auto set4 = [](float* to, std::initializer_list<float> v) {
    int i = 0;
    for (float x : v) to[i++] = x;
  };
  switch (mode) {
    case DISPLAY_VELOCITY:
      field = velocity_;
      // Velocity is signed: -1 shows as 0, 0 as 0.5 and 1 as 1. The zero scales fix blue at 0.5
      // and alpha at 1.
      set4(bias, {0.5f, 0.5f, 0.5f, 1});
      set4(scale, {0.5f, 0.5f, 0, 0});
      break;
    case DISPLAY_PRESSURE:
      pass = &passes_->display_scalar_bilerp;
      field = pressure_;
      // The signs split the colours: positive pressure raises red, negative pressure green and
      // blue.
      set4(scale, {2, -1, -2, 1});
      break;
    case DISPLAY_VORTICITY:
      pass = &passes_->display_scalar_bilerp;
      field = vorticity_;
      set4(scale, {1, 1, -1, 1});
      break;
    case DISPLAY_MILK_AND_METAL: {
      // The map is drawn into the caller's target, copied out and then painted over by the view
      // itself. That target must be at least as large as the grid, because pixels copied from
      // outside it are undefined.
      if (normal_map_outdated_) {
        gl::unit_view view;
        glPushAttrib(GL_VIEWPORT_BIT);
        glViewport(0, 0, width_, height_);
        passes_->gen_normal_map.set_texture("ink", ink_);
        bind(passes_->gen_normal_map);
        draw_full(static_cast<float>(width_), static_cast<float>(height_));
        unbind();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, normal_map_);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width_, height_);
        glBindTexture(GL_TEXTURE_2D, 0);
        glPopAttrib();
        normal_map_outdated_ = false;
      }
      fluid::fluid_multi_quad_pass& m = passes_->display_milk_and_metal;
      m.set("bias", 0, 0, 0, 0);
      m.set("scale", 1, 1, 1, 1);
      m.set_texture("texture", ink_);
      m.set_texture("normalMap", normal_map_);
      m.set_texture("envMap", environment_map_);
      bind(m);
      draw_full(static_cast<float>(width_), static_cast<float>(height_));
      unbind();
      // This view has its own pass type with three textures, so it skips the shared ending below.
      return;
    }
    default:
      break;
  }
  pass->set("bias", bias[0], bias[1], bias[2], bias[3]);
  pass->set("scale", scale[0], scale[1], scale[2], scale[3]);
  pass->set_texture("texture", field);
  bind(*pass);
  draw_full(static_cast<float>(width_), static_cast<float>(height_));
  unbind();
}

void gpu_fluid_solver::reset() {
  if (!passes_ || velocity_ == 0) return;
  for (unsigned field : {velocity_, ink_, vorticity_, divergence_, pressure_}) upload_zero(field);
}

// Zeroing the names makes a second call skip the deletions, and makes update, display and reset
// return early although passes_ still exists. The GL context must be current.
void gpu_fluid_solver::release() {
  for (unsigned* field : {&velocity_, &ink_, &vorticity_, &divergence_, &pressure_, &normal_map_, &environment_map_}) {
    if (*field != 0) glDeleteTextures(1, field);
    *field = 0;
  }
  if (vector_target_) vector_target_->destroy();
  if (scalar_target_) scalar_target_->destroy();
  vector_color_.reset();
  scalar_color_.reset();
  if (passes_) passes_->release_programs();
}

}  // namespace oxel::media::fx

