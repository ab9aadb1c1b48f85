/*
 * Blurs input 0 by the aperture in two or three draws on the host's own target: a reduction for
 * larger radii, the filter pass, and a full-size draw over which the original is mixed back.
 * Results travel between the draws through work_texture, which is copied from the target's corner,
 * so the target is overwritten several times in a frame and the order of draw and copy matters.
 * The aperture is input 1 or a picture that is kept between frames and drawn anew when another
 * shape is chosen. Without both inputs nothing is drawn, even when the shape does not come from
 * the second one.
 */
#include "oxel/media/fx/defocus_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int radius_id = 3;
constexpr int mix_id = 4;
constexpr int glow_threshold_id = 5;
constexpr int glow_power_id = 6;
constexpr int shape_id = 7;
// Shares the combo's ids with the drawn shapes, so it has to stay clear of the corner counts that
// build_pattern accepts.
constexpr int second_input_shape = 100;
constexpr int pattern_side = 100;

// A fan from the centre (0.5, 0.5) through count + 1 rim points, the first
// at angle 0 (to the right), in the current colour.
void draw_fan(int count, double radius) {
  // The last point, at i == count, falls on the first again and closes the fan; without it one
  // wedge would be missing. A count of 4 with radius 0.5 gives (1, 0.5), (0.5, 1), (0, 0.5) and
  // (0.5, 0), a square standing on its corner.
  glBegin(GL_TRIANGLE_FAN);
  glVertex2d(0.5, 0.5);
  for (int i = 0; i <= count; ++i) {
    const double a = 2.0 * std::numbers::pi * i / count;
    glVertex2d(0.5 + radius * std::cos(a), 0.5 + radius * std::sin(a));
  }
  glEnd();
}

// The viewports of this effect start at the target's corner, and so do its copies.
void copy_corner(gl::texture& texture, int width, int height, GLint format) {
  const GLint internal = filter::carries_alpha(format) ? GL_RGBA : GL_RGB;
  texture.copy_from_framebuffer(0, 0, width, height, internal, static_cast<GLenum>(internal), GL_UNSIGNED_BYTE);
}

}  // namespace

defocus_fx::defocus_fx() : light_fx(get_display_name(), "defocus_fx", 2) {
  add_parameter(fx_parameter("radius", radius_id, fx_parameter_type::slider, 10.0, 0.0, 100.0, 10.0, ""));
  add_parameter(fx_parameter("mix", mix_id, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(
      fx_parameter("glow_threshold", glow_threshold_id, fx_parameter_type::slider, 0.95, 0.0, 1.0, 0.95, ""));
  add_parameter(fx_parameter("glow_power", glow_power_id, fx_parameter_type::slider, 2.0, 0.0, 5.0, 2.0, ""));
  fx_parameter& shape = add_parameter(fx_parameter("defocus shape", shape_id, fx_parameter_type::combo, 0.0, 0.0,
                                                   100.0, 0.0, ""));
  // The ids of the polygons are their corner counts, which build_pattern hands to draw_fan as they
  // are.
  for (const auto& [name, id] : {std::pair<const char*, int>{"Disk", 0},
                                 {"Circle", 1},
                                 {"Triangle", 3},
                                 {"Square", 4},
                                 {"Pentagon", 5},
                                 {"Hexogon", 6},
                                 {"Octogon", 8},
                                 {"Tex source #2", second_input_shape}})
    shape.add_item(name, id);
}

// Splits the blur between the reduction and the filter so that the product stays the same: radius
// 16 gives factor 0.25 and radius 4, radius 100 meets the cap of 5 and gives factor 0.2 and radius
// 20.
defocus_fx::reduction defocus_fx::reduction_for(double radius) {
  reduction r{1.0, radius};
  // Written as a negation so that a NaN radius also returns here, with no reduction.
  if (!(radius > 1.0)) return r;
  const double q = std::sqrt(radius);
  r.factor = 1.0 / std::min(q, 5.0);
  r.radius = radius * r.factor;
  return r;
}

light_fx* defocus_fx::shared_rescale() {
  // Never released: it lives until the process ends, shared by every defocus.
  static auto* const holder = new std::shared_ptr<light_fx>();
  // While the factory is absent or does not know the effect the holder stays empty, and the next
  // call tries again.
  if (!*holder && singleton<light_fx_factory>::exists()) {
    light_fx_factory& factory = *singleton<light_fx_factory>::get_instance();
    if (factory.knows("rescale")) *holder = factory.create_fx("rescale");
  }
  return holder->get();
}

void defocus_fx::build_pattern(int shape) {
  pattern_shape = shape;
  ++pattern_builds_;
  // The shape gets a target of its own: drawn into the host's, it would be cut
  // to that target's size (and overwrite it) whenever the host is smaller.
  pattern_texture.allocate(pattern_side, pattern_side, GL_RGB);
  gl::framebuffer target;
  target.bind();
  target.attach_texture(pattern_texture, 0);
  target.push_viewport(0, 0, pattern_side, pattern_side);
  {
    // The shapes are drawn on black in their own unit view, whatever the
    // host's projection is.
    const gl::unit_view view;
    // glClear obeys the scissor box, so a host's scissor would leave part of the new texture
    // undefined. This attribute group holds the scissor state but not the clear colour, which is
    // therefore read and put back by hand.
    glPushAttrib(GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glPopAttrib();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    if (shape == 0 || shape == 1) draw_fan(100, 0.5);
    // A black disk over the white one leaves a ring from 0.3 to 0.5, that is 20 of the picture's
    // 100 pixels wide on each side.
    if (shape == 1) {
      glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
      draw_fan(100, 0.3);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (shape >= 3 && shape <= 8) draw_fan(shape, 0.5);
  }
  target.pop_viewport();
  target.detach_texture(0);
  target.unbind();
}

void defocus_fx::render(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* second = filter::usable_input(inputs, 1);
  if (first == nullptr || second == nullptr) return;
  load_shaders();
  const detail::depth_test_off no_depth;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  gl::texture_rectangle image = *first;
  gl::texture_rectangle pattern = *second;
  const int shape = detail::to_int(get_parameter(shape_id).value);
  if (shape != second_input_shape) {
    if (shape != pattern_shape || !pattern_texture.is_valid()) build_pattern(shape);
    pattern = pattern_texture;
  }
  light_fx* rescale = shared_rescale();
  reduction r = reduction_for(get_parameter(radius_id).value);
  gl::texture_rectangle source = image;
  // Taken only when a reduction is wanted and the shared effect exists; the copy that follows
  // reads what that effect drew into the target's corner.
  if (r.factor < 1.0 && rescale != nullptr) {
    // Held to the target's size, because copy_corner can read no further than that. An image 1920
    // wide at radius 16 becomes 480 wide.
    const int w = std::min(width, static_cast<int>(image.get_width() * r.factor));
    const int h = std::min(height, static_cast<int>(image.get_height() * r.factor));
    rescale->set_parameter_value(3, w, true);
    rescale->set_parameter_value(4, h, true);
    if (rescale->get_input_count() > 0) rescale->set_input(0, image);
    rescale->process(width, height);
    copy_corner(work_texture, w, h, image.get_format());
    source = work_texture;
  } else {
    // Back to the full radius: the reduced one belongs to the reduced copy. On the unreduced image
    // a radius of 16 would otherwise be filtered as 4.
    r = {1.0, get_parameter(radius_id).value};
  }
  const int w = std::min(width, source.get_width());
  const int h = std::min(height, source.get_height());
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // One target pixel for each source pixel, unless the target is smaller; the host's viewport
  // comes back before the final draw.
  glViewport(0, 0, w, h);
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "defocus_fp");
  if (program != nullptr && program->is_loaded()) {
    program->set_texture_parameter(0, source.get_id());
    program->set_parameter_2f(1, static_cast<float>(source.get_width()), static_cast<float>(source.get_height()));
    program->set_texture_parameter(2, pattern.get_id());
    program->set_parameter_2f(3, static_cast<float>(pattern.get_width()), static_cast<float>(pattern.get_height()));
    program->set_parameter_1f(4, static_cast<float>(r.radius));
    program->set_parameter_1f(5, static_cast<float>(get_parameter(glow_threshold_id).value));
    program->set_parameter_1f(6, static_cast<float>(get_parameter(glow_power_id).value + 1.0));
    program->bind();
    gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
    program->unbind();
  }
  // work_texture may be the source the pass has just sampled, so it can be overwritten only after
  // the quad is drawn.
  copy_corner(work_texture, w, h, source.get_format());
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);

  // The filtered picture must replace what the passes left in the target, not blend with it.
  glDisable(GL_BLEND);
  work_texture.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  const double mix = get_parameter(mix_id).value;
  // Lays the original over the blur with weight 1 - mix: a mix of 0.75 gives a quarter original
  // and three quarters blur. At 1 the draw would add nothing and is skipped.
  if (mix < 1.0) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1.0f, 1.0f, 1.0f, static_cast<float>(1.0 - mix));
    image.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

}  // namespace oxel::media::fx
