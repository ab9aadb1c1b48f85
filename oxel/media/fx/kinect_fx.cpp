/*
 * Draws a depth map as rows of line strips in 3D, or a colour picture flat, as a toggle parameter
 * says on each call. Both modes start in draw, which puts the colour picture on the target; the 3D
 * mode then clears it away, checks the stored map and hands over to draw_mesh. The map and the
 * outline stay as last set, while parameters and inputs are read afresh for each drawing.
 */
#include "oxel/media/fx/kinect_fx.h"

#include <GL/glew.h>

#include <cstddef>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"

namespace oxel::media::fx {

namespace {

constexpr int kn_render_3d_id = 3;
constexpr int kn_point_size_id = 4;
constexpr int kn_background_id = 5;
constexpr int kn_z_scale_id = 7;
constexpr int kn_scale_id = 8;
constexpr int kn_x_skip_id = 9;
constexpr int kn_line_skip_id = 10;

constexpr std::uint16_t no_depth_near = 0;
constexpr std::uint16_t no_depth_far = 65535;

// A skip of at least one sample, the slider's value truncated.
int step_of(double value) { return value >= 1.0 ? static_cast<int>(value) : 1; }

}  // namespace

kinect_fx::kinect_fx() : light_fx(get_display_name(), "kinect_fx", 2) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  // The 3D drawing is on for a new effect although the default is off.
  add_parameter(fx_parameter("3D_render", kn_render_3d_id, fx_parameter_type::toggle, 1, 0, 1, 0, ""));
  slider("point_size", kn_point_size_id, 0, 100, 1);
  slider("Scale", kn_scale_id, -10, 10, 1);
  slider("z_scale", kn_z_scale_id, -10, 10, 1);
  slider("x_skip", kn_x_skip_id, 1, 10, 1);
  slider("line_skip", kn_line_skip_id, 1, 10, 1);
  slider("background_elimination", kn_background_id, 0, 1, 0.5);
}

void kinect_fx::set_outline(double x0, double y0, double x1, double y1, bool shown) {
  outline_[0] = x0;
  outline_[1] = y0;
  outline_[2] = x1;
  outline_[3] = y1;
  outline_shown_ = shown;
}

// The base class's draw calls render, so forwarding here works only because this class overrides
// draw; without that override the two would call each other without end.
void kinect_fx::render(int width, int height) { draw(width, height); }

void kinect_fx::draw_mesh() const {
  const int x_skip = step_of(get_parameter(kn_x_skip_id).value);
  const int line_skip = step_of(get_parameter(kn_line_skip_id).value);
  const double z_scale = get_parameter(kn_z_scale_id).value;
  const double scale = get_parameter(kn_scale_id).value;
  const double background = get_parameter(kn_background_id).value;
  // At the starting 0.5 the limit is 32767.5, so samples from 32768 up are dropped; at 0 the test
  // below is skipped.
  const double far_limit = background * 65535.0;
  const double w = depth_.width;
  const double h = depth_.height;
  for (int r = 0; r < depth_.height; r += line_skip) {
    bool open = false;
    for (int c = 0; c < depth_.width; c += x_skip) {
      const std::uint16_t s = depth_.samples[static_cast<std::size_t>(r) * static_cast<std::size_t>(depth_.width) +
                                             static_cast<std::size_t>(c)];
      const bool valid = s != no_depth_near && s != no_depth_far && !(background > 0.0 && s > far_limit);
      if (!valid) {
        // Ending the strip at a gap keeps a line from bridging the missing samples.
        if (open) glEnd();
        open = false;
        continue;
      }
      if (!open) glBegin(GL_LINE_STRIP);
      open = true;
      glTexCoord2d(c / w, r / h);
      // The mesh is laid around the origin: with scale 2 and 4 columns, column 1 lies at 1 / 4 * 2
      // - 1 = -0.5 and the last column at 0.5, one step short of the edge.
      glVertex3d(c / w * scale - scale / 2.0, scale * r / h - scale / 2.0, s * scale * z_scale / 65535.0);
    }
    if (open) glEnd();
  }
}

void kinect_fx::draw(int width, int height) {
  // A usable first input is required in the 3D mode too, although the mesh takes its texture from
  // the second; without it the target is left untouched.
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr || width <= 0 || height <= 0) return;
  // Blending, depth testing, line width and smoothing come back as they were.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
  glColor4f(1, 1, 1, 1);
  gl::texture_rectangle colour = *first;
  // Both pictures are taken upright, whatever orientation their sources carry.
  colour.set_flip(false);
  // A 640 pixel wide picture in a 1280 pixel wide output gets a width of 0.5, which keeps its own
  // pixel size.
  colour.draw(0.0f, 0.0f, static_cast<float>(colour.get_width()) / static_cast<float>(width),
              static_cast<float>(colour.get_height()) / static_cast<float>(height), true, false, false);
  // Texturing goes off so that the outline is plain red and a mesh without a second input is drawn
  // untextured.
  glDisable(colour.get_target());
  glLineWidth(static_cast<GLfloat>(get_parameter(kn_point_size_id).value));
  if (get_parameter(kn_render_3d_id).value <= 0.5) {
    glEnable(GL_BLEND);
    if (outline_shown_) {
      const gl::unit_view view;
      glColor4f(1, 0, 0, 1);
      glBegin(GL_LINE_LOOP);
      glVertex2d(outline_[0], outline_[1]);
      glVertex2d(outline_[2], outline_[1]);
      glVertex2d(outline_[2], outline_[3]);
      glVertex2d(outline_[0], outline_[3]);
      glEnd();
    }
    glColor4f(1, 1, 1, 1);
    glPopAttrib();
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  // draw_mesh indexes the samples without checks of its own, so a map with too few of them must
  // stop here; the target then stays cleared.
  if (depth_.width <= 0 || depth_.height <= 0 ||
      depth_.samples.size() < static_cast<std::size_t>(depth_.width) * static_cast<std::size_t>(depth_.height)) {
    glPopAttrib();
    return;
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  const gl::texture_rectangle* given = filter::usable_input(get_inputs(), 1);
  gl::texture_rectangle second = given != nullptr ? *given : gl::texture_rectangle();
  second.set_flip(false);
  if (given != nullptr) {
    glEnable(second.get_target());
    second.bind();
    // The map's unit texture coordinates span the whole picture.
    second.set_texture_matrix(true);
  }
  glEnable(GL_LINE_SMOOTH);
  draw_mesh();
  glDisable(GL_LINE_SMOOTH);
  if (given != nullptr) {
    second.reset_texture_matrix();
    glDisable(second.get_target());
  }
  glDisable(GL_DEPTH_TEST);
  glPopAttrib();
}

}  // namespace oxel::media::fx
