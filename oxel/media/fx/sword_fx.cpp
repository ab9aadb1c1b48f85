/*
 * Draws a blade segment with a fading trail and aims the first "shine" effect at the blade's
 * second point. set_blade supplies the blade, update copies it into the trail and clears its
 * tracked flag, and render or draw then paints both from the same helpers. The flag has to be set
 * again after each update for the blade itself to show. The trail is bounded by the temporal
 * setting.
 */
#include "oxel/media/fx/sword_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/scene_fx_support.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int sw_size_id = 27;
constexpr int sw_tolerance_id = 28;
constexpr int sw_point_size_id = 3;
constexpr int sw_smoothness_id = 4;
constexpr int sw_temporal_id = 5;
constexpr int sw_floor_id = 16;
constexpr int sw_draw_mode_id = 24;
constexpr int sw_camera_id = 30;

void sword_vertex(const sword_fx::vector3& p) { glVertex3d(p[0], p[1], p[2]); }

}  // namespace

sword_fx::sword_fx() : light_fx(get_display_name(), "sword_fx", 0) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  slider("Sword size in meter", sw_size_id, 0, 2, 0.5);
  slider("Tolerance in meter", sw_tolerance_id, 0, 2, 0.05);
  slider("point_size", sw_point_size_id, 0, 20, 1);
  slider("smoothness", sw_smoothness_id, 0, 20, 1);
  slider("temporal", sw_temporal_id, 0, 20, 1);
  slider("Floor Height", sw_floor_id, 0.001, 1, 0.1);
  add_parameter(fx_parameter("Draw Mode :", 23, fx_parameter_type::label, 0, 0, 1, 0, ""));
  fx_parameter mode("Draw Mode", sw_draw_mode_id, fx_parameter_type::combo, -1, 0, 50, -1, "");
  mode.add_item("Do Not Draw", -1);
  mode.add_item("Draw Polygons", 0);
  mode.add_item("Draw Lines", 1);
  mode.add_item("Draw Both", 2);
  add_parameter(mode);
  add_parameter(fx_parameter("Virtual Camera :", 29, fx_parameter_type::label, 0, 0, 1, 0, ""));
  add_parameter(fx_parameter("Virtual Cameras", sw_camera_id, fx_parameter_type::combo, -1, 0, 50, -1, ""));
}

// One table serves both apply_parameters and store_parameters, so a setting added here travels in
// both directions.
std::vector<parameter_pair> sword_fx::parameter_pairs() {
  // The trail grows by one entry a frame up to temporal: held to its range.
  return {{sw_size_id, sword_size},       {sw_point_size_id, point_size}, {sw_smoothness_id, smoothness},
          {sw_temporal_id, temporal, true}, {sw_floor_id, floor_height},    {sw_draw_mode_id, draw_mode},
          {sw_camera_id, virtual_camera_id}};
}

void sword_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void sword_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

bool sword_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  light_fx::on_panel_event(e, changed);
  return false;
}

void sword_fx::refresh_parameter_choices() { detail::list_virtual_cameras(*this, sw_camera_id); }

// Adds one entry per call even when no new blade came, so a blade that stands still gradually
// fills the trail with its last place. With temporal 3 the fourth call drops the oldest entry;
// with 0 the trail is emptied at once.
void sword_fx::update(double /*elapsed_ms*/) {
  (void)get_parameter(sw_tolerance_id);
  previous_tip_ = current_tip_;
  current_tip_ = {-1.0, -1.0, -1.0};
  blade_.tracked = false;
  trail_.push_back(blade_);
  while (static_cast<int>(trail_.size()) > temporal) trail_.pop_front();
}

// Each piece of the trail joins two neighbouring entries, so fewer than two entries, as with
// temporal 1, draw no trail. The entries run from oldest to newest.
void sword_fx::draw_trail_and_blade() const {
  const auto count = static_cast<int>(trail_.size());
  if (draw_mode == 0 || draw_mode == 2) {
    for (int i = 0; i + 1 < count; ++i) {
      const blade& a = trail_[static_cast<std::size_t>(i)];
      const blade& b = trail_[static_cast<std::size_t>(i + 1)];
      const double t = static_cast<double>(i) / count;
      // The cube makes old pieces fade quickly. With four entries t is 0, 0.25 and 0.5, giving a
      // brightness of 0, about 0.016 and 0.125.
      const double c = t * t * t;
      glBegin(GL_POLYGON);
      // Red takes the full brightness while green and blue are scaled by shade: 0 gives pure red,
      // 1 gives grey to white.
      glColor3d(c, a.shade * c, a.shade * c);
      sword_vertex(a.first);
      sword_vertex(a.second);
      glColor3d(c, b.shade * c, b.shade * c);
      // The second entry's points go in reverse order, so that the outline runs round the strip
      // instead of crossing itself.
      sword_vertex(b.second);
      sword_vertex(b.first);
      glEnd();
    }
  }
  if (draw_mode == 1 || draw_mode == 2) {
    glBegin(GL_LINES);
    // Lines follow only the second point of each blade, and fade linearly rather than by the cube.
    // GL_LINES takes vertices in pairs, so one glBegin can hold the whole loop.
    for (int i = 0; i + 1 < count; ++i) {
      const blade& a = trail_[static_cast<std::size_t>(i)];
      const blade& b = trail_[static_cast<std::size_t>(i + 1)];
      const double c = static_cast<double>(i) / count;
      glColor3d(c, a.shade * c, a.shade * c);
      sword_vertex(a.second);
      glColor3d(c, b.shade * c, b.shade * c);
      sword_vertex(b.second);
    }
    glEnd();
  }
  if (blade_.tracked && draw_mode != -1) {
    // The width has to be set before glBegin, as OpenGL does not accept it between glBegin and
    // glEnd.
    glLineWidth(static_cast<GLfloat>(point_size));
    glBegin(GL_LINES);
    glColor3d(1.0, blade_.shade, blade_.shade);
    sword_vertex(blade_.first);
    sword_vertex(blade_.second);
    glEnd();
  }
}

// Projects the blade's second point with the matrices current at the call, so render calls it
// before popping the camera's view. It depends on neither the draw mode nor the tracked flag: an
// untracked blade keeps aiming from its last place.
void sword_fx::steer_shine() const {
  if (!singleton<fx_gl_registry>::exists()) return;
  const std::vector<light_fx*> shines = singleton<fx_gl_registry>::get_instance()->find_by_name("shine");
  if (shines.empty() || shines.front() == nullptr) return;
  GLdouble modelview[16];
  GLdouble projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const double p[4] = {blade_.second[0], blade_.second[1], blade_.second[2], 1.0};
  double eye[4] = {0, 0, 0, 0};
  double clip[4] = {0, 0, 0, 0};
  // OpenGL returns matrices column by column, so row r of column k is at k * 4 + r. The point
  // passes through modelview first, then projection.
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) eye[r] += modelview[k * 4 + r] * p[k];
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) clip[r] += projection[k * 4 + r] * eye[k];
  // A tip in the eye's plane (w 0) has no place on screen: the shine keeps
  // its place rather than taking infinities into its settings.
  const double x = (clip[0] / clip[3] + 1.0) * 0.5;
  // Maps -1..1 to 0..1 after the division by w: a clip y of -1 with w 2 gives -0.5, then 0.25.
  const double y = (clip[1] / clip[3] + 1.0) * 0.5;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  shines.front()->set_parameter_value(1, x, true);
  shines.front()->set_parameter_value(2, y, true);
}

void sword_fx::render(int /*width*/, int /*height*/) {
  // Only a plain virtual camera lends its view; projectors, cameras and
  // other primitives leave the current one.
  sg::virtual_camera* camera = nullptr;
  if (sg::scene_graph* scene = detail::factory_scene()) {
    sg::primitive* p = scene->get_primitive(virtual_camera_id);
    if (p != nullptr && p->type() == sg::virtual_camera_type) camera = dynamic_cast<sg::virtual_camera*>(p);
  }
  if (camera != nullptr) camera->push_gl_view(camera->get_current_view_control().view_aspect_ratio);
  draw_trail_and_blade();
  steer_shine();
  if (camera != nullptr) camera->pop_gl_view();
}

void sword_fx::draw(int /*width*/, int /*height*/) {
  glClear(GL_COLOR_BUFFER_BIT);
  // Blending and depth testing are noted before the drawing so that the end of the method can put
  // them back as the host had them.
  const GLboolean blending = glIsEnabled(GL_BLEND);
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // glColor3d sets alpha to 1, so each piece adds its full colour and overlapping parts of the
  // trail grow brighter.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_TEXTURE_2D);
  draw_trail_and_blade();
  steer_shine();
  // Drawing the blade leaves the line width at point_size, so it is set back to OpenGL's default.
  glLineWidth(1.0f);
  if (blending == GL_FALSE) glDisable(GL_BLEND);
  if (depth == GL_TRUE) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
}

}  // namespace oxel::media::fx
