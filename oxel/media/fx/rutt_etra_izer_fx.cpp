/*
 * Draws a picture as a relief seen through a scene camera: the red of input 0 becomes height, and
 * input 1, when present, supplies the colour. render picks the view and hands over to draw, which
 * first paints the height picture into the target, reads it back into memory, clears the target
 * and then emits points, scan lines or quads from the stored bytes. keeps_sample decides which
 * samples take part. The camera choices are refreshed from the scene separately.
 */
#include "oxel/media/fx/rutt_etra_izer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::media::fx {

namespace {

constexpr int re_kinect_id = 3;
constexpr int re_mode_id = 4;
constexpr int re_point_size_id = 5;
constexpr int re_min_depth_id = 6;
constexpr int re_max_depth_id = 7;
constexpr int re_z_scale_id = 8;
constexpr int re_scale_id = 9;
constexpr int re_cols_skip_id = 10;
constexpr int re_line_skip_id = 11;
constexpr int re_distance_id = 12;
constexpr int re_pov_id = 14;
constexpr int re_additive_id = 15;

}  // namespace

rutt_etra_izer_fx::rutt_etra_izer_fx() : light_fx(get_display_name(), "rutt_etra_izer_fx", 2) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  };
  toggle("use_kinect_depth", re_kinect_id);
  fx_parameter mode("rendering_mode", re_mode_id, fx_parameter_type::combo, 1, 0, 3, 1, "");
  mode.add_item("render points", 0);
  mode.add_item("render lines", 1);
  mode.add_item("render polygons", 2);
  add_parameter(mode);
  add_parameter(fx_parameter("render_pov", re_pov_id, fx_parameter_type::combo, -1, -1, 100, -1, ""));
  toggle("additive_blending", re_additive_id);
  slider("point_size", re_point_size_id, 0, 100, 1);
  slider("Scale", re_scale_id, -10, 10, 1);
  slider("z_scale", re_z_scale_id, -10, 10, 1);
  slider("cols_skip", re_cols_skip_id, 1, 10, 1);
  slider("line_skip", re_line_skip_id, 1, 10, 1);
  // A minimum of 1 and a maximum of 0 are the settings at which keeps_sample skips these tests, so
  // both limits start switched off.
  slider("min_depth", re_min_depth_id, 0, 1, 1);
  slider("max_depth", re_max_depth_id, 0, 1, 0);
  slider("max_sample_distance", re_distance_id, 0, 1, 0);
}

// Heights are bytes, the limits fractions of 255. Heights 0 and 255 are refused whatever the
// limits; a min_depth of 0.25 then refuses anything below 63.75, so 63 goes and 64 stays. A
// max_distance of 0 or a negative previous leaves out the comparison with the neighbour.
bool rutt_etra_izer_fx::keeps_sample(int height, int previous, double min_depth, double max_depth,
                                     double max_distance) {
  if (height <= 0 || height >= 255) return false;
  if (min_depth < 1.0 && height < min_depth * 255.0) return false;
  if (max_depth > 0.0 && height > max_depth * 255.0) return false;
  if (max_distance > 0.0 && previous >= 0 && std::abs(height - previous) > max_distance * 255.0) return false;
  return true;
}

void rutt_etra_izer_fx::refresh_parameter_choices() {
  sg::scene_graph* scene = detail::factory_scene();
  if (scene == nullptr) return;
  for (fx_parameter& p : *get_parameters()) {
    if (p.id != re_pov_id) continue;
    p.combo_items.clear();
    const std::vector<int> ids = scene->get_virtual_camera_ids();
    const std::vector<std::string> labels = scene->get_virtual_camera_labels();
    // The cameras by label and id; adding an item widens the range to its id.
    for (std::size_t i = 0; i < ids.size() && i < labels.size(); ++i) p.add_item(labels[i], ids[i]);
    break;
  }
}

void rutt_etra_izer_fx::render(int width, int height) {
  const int pov = detail::to_int(get_parameter(re_pov_id).value);
  // The menu's starting value of -1 means no view is chosen, and nothing is drawn.
  if (pov < 0) return;
  sg::virtual_camera* camera = nullptr;
  if (sg::scene_graph* scene = detail::factory_scene()) {
    sg::primitive* p = scene->get_primitive(pov);
    if (p != nullptr && p->is_type_of(sg::virtual_camera_type)) camera = dynamic_cast<sg::virtual_camera*>(p);
  }
  if (camera != nullptr) {
    camera->push_gl_view(camera->get_current_view_control().view_aspect_ratio);
    draw(width, height);
    camera->pop_gl_view();
    return;
  }
  // No camera: the unit view of the effect render, which not every host loads.
  const gl::unit_view view;
  draw(width, height);
}

void rutt_etra_izer_fx::draw(int width, int height) {
  const gl::texture_rectangle* depth_ptr = detail::valid_input(get_inputs(), 0);
  if (depth_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle depth = *depth_ptr;
  const filter::draw_state_scope kept;
  // Must be popped on each way out from here on, the early one included, or GL's attribute stack
  // keeps growing.
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_COLOR_BUFFER_BIT);

  // The heights: input 0 at its own pixel size, then drawn upside down and
  // its red read back, so that row 0 of the heights is the picture's top.
  // Only the part inside the target can be read.
  const int c = std::min(depth.get_width(), width);
  const int d = std::min(depth.get_height(), height);
  glColor4f(1, 1, 1, 1);
  // The picture's size as a fraction of the target: 320 pixels on a 640 wide target give 0.5, and
  // 1280 give 2, of which only 640 columns can be read.
  const float drawn_w = static_cast<float>(depth.get_width()) / static_cast<float>(width);
  const float drawn_h = static_cast<float>(depth.get_height()) / static_cast<float>(height);
  depth.draw(0.0f, 0.0f, drawn_w, drawn_h, true, false, false);
  if (c > 0 && d > 0) {
    depth.set_flip(!depth.get_flip());
    depth.draw(0.0f, 0.0f, drawn_w, drawn_h, true, false, false);
    gl::read_channel_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, c, d, heights_, GL_RED);
  }
  glDisable(depth.get_target());

  const auto point_size = static_cast<float>(get_parameter(re_point_size_id).value);
  const double min_depth = get_parameter(re_min_depth_id).value;
  const double max_depth = get_parameter(re_max_depth_id).value;
  const double max_distance = get_parameter(re_distance_id).value;
  const int cols_skip = std::max(1, detail::to_int(get_parameter(re_cols_skip_id).value));
  const int line_skip = std::max(1, detail::to_int(get_parameter(re_line_skip_id).value));
  const double z_scale = get_parameter(re_z_scale_id).value;
  const double scale = get_parameter(re_scale_id).value;
  const int mode = detail::to_int(get_parameter(re_mode_id).value);
  const bool additive = get_parameter(re_additive_id).value > 0.5;

  // Wipes the height picture, which was drawn only to be read back.
  glClear(GL_COLOR_BUFFER_BIT);
  // sample does no range check, so heights of any other size must not reach the loops.
  if (c <= 0 || d <= 0 || heights_.width() != c || heights_.height() != d) {
    glPopAttrib();
    return;
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  if (additive) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
  }
  const gl::texture_rectangle* colour_ptr = detail::valid_input(get_inputs(), 1);
  gl::texture_rectangle colour = colour_ptr != nullptr ? *colour_ptr : gl::texture_rectangle();
  if (colour_ptr != nullptr) {
    glEnable(colour.get_target());
    colour.bind();
    // Unit texture coordinates span the whole picture.
    colour.set_texture_matrix(true);
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL applies the scale to a vertex before this move, which centres the unit cube on the origin:
  // with scale 2 and z_scale 1, x runs from -1 to 1, row 0 lands at y = 1 and a height of 255 at z
  // = 1.
  glTranslated(-scale / 2.0, scale / 2.0, -(scale / 2.0) * z_scale);
  glScaled(scale, -scale, scale * z_scale);

  const std::uint8_t* bytes = heights_.data();
  const auto sample = [&](int x, int y) {
    return static_cast<int>(bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(c) + static_cast<std::size_t>(x)]);
  };
  const auto vertex = [&](int x, int y, int g) {
    // glVertex takes the texture coordinate current at that moment, so it is set first. It is
    // turned over because row 0 of the heights is the picture's top.
    glTexCoord2d(static_cast<double>(x) / c, 1.0 - static_cast<double>(y) / d);
    glVertex3d(static_cast<double>(x) / c, static_cast<double>(y) / d, g / 255.0);
  };
  // GL takes no size below 1.
  const GLfloat size = std::max(point_size, 1.0f);
  if (mode == 2) {
    const double step = max_distance * 255.0;
    glBegin(GL_QUADS);
    // Stops one step short, so that the corner at y + line_skip exists: with 10 rows and a step of
    // 3, y takes 0, 3 and 6 and the last corner is row 9.
    for (int y = 0; y < d - line_skip; y += line_skip)
      for (int x = 0; x < c - cols_skip; x += cols_skip) {
        const int h = sample(x, y);
        const int i = sample(x + cols_skip, y);
        const int j = sample(x + cols_skip, y + line_skip);
        const int k = sample(x, y + line_skip);
        // The depth limits are tested on the first corner alone; -1 and 0.0 switch off the
        // neighbour test, which the next condition makes between corners.
        if (!keeps_sample(h, -1, min_depth, max_depth, 0.0)) continue;
        if (max_distance > 0.0 && (std::abs(h - i) > step || std::abs(i - j) > step || std::abs(j - k) > step))
          continue;
        vertex(x, y, h);
        vertex(x + cols_skip, y, i);
        vertex(x + cols_skip, y + line_skip, j);
        vertex(x, y + line_skip, k);
      }
    glEnd();
  } else {
    const bool lines = mode == 1;
    if (lines) {
      glLineWidth(size);
      glEnable(GL_LINE_SMOOTH);
    } else {
      glPointSize(size);
      glEnable(GL_POINT_SMOOTH);
    }
    // The sample taken just before, kept from row to row; 0 when the frame starts.
    int previous = 0;
    for (int y = 0; y < d; y += line_skip) {
      bool open = false;
      for (int x = 0; x < c; x += cols_skip) {
        const int g = sample(x, y);
        const bool usable = keeps_sample(g, previous, min_depth, max_depth, max_distance);
        // Stored even for a refused sample, so one jump costs one sample: with a distance of 0.1
        // (25.5 levels), the run 100, 200, 201 drops 200 and keeps 201.
        previous = g;
        if (!usable) {
          // An unusable sample ends the scan line's strip.
          if (open && lines) glEnd();
          // Points do not join, so their batch stays open across a gap.
          if (lines) open = false;
          continue;
        }
        if (!open) glBegin(lines ? GL_LINE_STRIP : GL_POINTS);
        open = true;
        vertex(x, y, g);
      }
      // Closing at the row's end keeps one scan line from joining the next.
      if (open) glEnd();
    }
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // glPopAttrib does not restore matrices, so the texture matrix is undone by hand.
  if (colour_ptr != nullptr) {
    colour.reset_texture_matrix();
    glDisable(colour.get_target());
  }
  glPopAttrib();
}

}  // namespace oxel::media::fx
