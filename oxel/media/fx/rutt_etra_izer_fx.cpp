#include "oxel/media/fx/rutt_etra_izer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>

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
  slider("min_depth", re_min_depth_id, 0, 1, 1);
  slider("max_depth", re_max_depth_id, 0, 1, 0);
  slider("max_sample_distance", re_distance_id, 0, 1, 0);
}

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
    for (std::size_t i = 0; i < ids.size() && i < labels.size(); ++i) p.add_item(labels[i], ids[i]);
    break;
  }
}

void rutt_etra_izer_fx::render(int width, int height) {
  const int pov = detail::to_int(get_parameter(re_pov_id).value);
  if (pov < 0) return;
  sg::virtual_camera* camera = nullptr;
  if (sg::scene_graph* scene = detail::factory_scene()) {
    sg::primitive* p = scene->get_primitive(pov);
    if (p != nullptr && p->is_type_of(sg::virtual_camera_type)) camera = dynamic_cast<sg::virtual_camera*>(p);
  }
  if (camera != nullptr) camera->push_gl_view(height > 0 ? static_cast<double>(width) / height : 1.0);
  draw(width, height);
  if (camera != nullptr) camera->pop_gl_view();
}

void rutt_etra_izer_fx::draw(int width, int height) {
  const gl::texture_rectangle* depth_ptr = detail::valid_input(get_inputs(), 0);
  if (depth_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle depth = *depth_ptr;
  const gl::texture_rectangle* colour_ptr = detail::valid_input(get_inputs(), 1);
  const filter::draw_state_scope kept;
  GLfloat line_width = 1.0f;
  GLfloat point_size = 1.0f;
  glGetFloatv(GL_LINE_WIDTH, &line_width);
  glGetFloatv(GL_POINT_SIZE, &point_size);
  const bool depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;

  // The heights: input 0's red channel at the output size.
  glColor4f(1, 1, 1, 1);
  detail::draw_full(depth);
  gl::read_channel_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, heights_, GL_RED);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const bool additive = get_parameter(re_additive_id).value > 0.5;
  if (additive) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
  }
  const int mode = detail::to_int(get_parameter(re_mode_id).value);
  const auto size = static_cast<float>(get_parameter(re_point_size_id).value);
  const double scale = get_parameter(re_scale_id).value;
  const double z_scale = get_parameter(re_z_scale_id).value;
  const int cols_skip = std::max(1, detail::to_int(get_parameter(re_cols_skip_id).value));
  const int line_skip = std::max(1, detail::to_int(get_parameter(re_line_skip_id).value));
  const double min_depth = get_parameter(re_min_depth_id).value;
  const double max_depth = get_parameter(re_max_depth_id).value;
  const double max_distance = get_parameter(re_distance_id).value;
  glPointSize(std::max(size, 1.0f));
  glLineWidth(std::max(size, 1.0f));
  gl::texture_rectangle colour;
  if (colour_ptr != nullptr) colour = *colour_ptr;
  // Texture coordinates in texels for a rectangle texture, 0 to 1 for a 2-D one.
  const bool texels = colour_ptr != nullptr && colour.get_target() == GL_TEXTURE_RECTANGLE;
  const float cw = colour_ptr == nullptr ? 0.0f
                   : texels              ? static_cast<float>(colour.get_width()) / width
                                         : 1.0f / width;
  const float ch = colour_ptr == nullptr ? 0.0f
                   : texels              ? static_cast<float>(colour.get_height()) / height
                                         : 1.0f / height;
  if (colour_ptr != nullptr) {
    colour.enable();
    colour.bind();
  }
  const std::uint8_t* bytes = heights_.data();
  const auto byte_at = [&](int x, int y) { return static_cast<int>(bytes[static_cast<std::size_t>(y) * width + x]); };
  const auto vertex = [&](int x, int y, int b) {
    glTexCoord2f(static_cast<float>(x) * cw, static_cast<float>(y) * ch);
    glVertex3d(static_cast<double>(x) / width * scale, static_cast<double>(y) / height * scale,
               b / 255.0 * scale * z_scale);
  };
  for (int y = 0; y < height; y += line_skip) {
    if (mode == 1) glBegin(GL_LINE_STRIP);
    else if (mode == 2) glBegin(GL_QUADS);
    else glBegin(GL_POINTS);
    int previous = -1;
    for (int x = 0; x < width; x += cols_skip) {
      const int b = byte_at(x, y);
      const bool kept_sample = keeps_sample(b, previous, min_depth, max_depth, max_distance);
      previous = b;
      if (!kept_sample) {
        if (mode == 1) {
          // A dropped sample breaks the scan line.
          glEnd();
          glBegin(GL_LINE_STRIP);
        }
        continue;
      }
      if (mode == 2) {
        const int x2 = std::min(x + cols_skip, width - 1);
        const int y2 = std::min(y + line_skip, height - 1);
        vertex(x, y, b);
        vertex(x2, y, byte_at(x2, y));
        vertex(x2, y2, byte_at(x2, y2));
        vertex(x, y2, byte_at(x, y2));
      } else {
        vertex(x, y, b);
      }
    }
    glEnd();
  }
  if (colour_ptr != nullptr) colour.disable();
  glPointSize(point_size);
  glLineWidth(line_width);
  if (depth_test) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

}  // namespace oxel::media::fx
