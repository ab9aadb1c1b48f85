#include "oxel/media/fx/spot_tracker_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/media/fx/light_point_tracker_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int st_radius_id = 3;
constexpr int st_ratio_id = 4;
constexpr int st_soft_edge_id = 5;
constexpr int st_width_id = 7;
constexpr int st_filter_id = 8;

constexpr const char* spot_source = "oxel/media/fx/spot_tracker_fx";

// Degrees to radians as the spot's outline has always been computed, in
// single precision.
float spot_angle(int degrees) { return static_cast<float>(degrees) * 0.01745328f; }

// The point of the first light point tracker that has run; the origin when
// there is none.
void tracked_point(double& x, double& y) {
  x = 0.0;
  y = 0.0;
  if (!singleton<fx_gl_registry>::exists()) return;
  const std::vector<light_fx*> trackers =
      singleton<fx_gl_registry>::get_instance()->find_by_name(light_point_tracker_fx::get_display_name());
  if (trackers.empty()) return;
  auto* tracker = dynamic_cast<light_point_tracker_fx*>(trackers.front());
  if (tracker == nullptr) return;
  const auto [px, py] = tracker->get_point();
  x = px;
  y = py;
}

}  // namespace

Spot_tracker_fx::Spot_tracker_fx() : light_fx(get_display_name(), "Spot_tracker_fx", 2) {
  const auto slider = [&](const char* name, int id, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, 0, 1, value, ""));
  };
  slider("radius", st_radius_id, radius_);
  slider("ratio", st_ratio_id, ratio_);
  slider("soft_edge", st_soft_edge_id, soft_edge_);
  slider("width", st_width_id, width_);
  slider("Filter", st_filter_id, filter_);
}

void Spot_tracker_fx::follow(double x, double y) {
  if (x < 0.0 || y < 0.0) return;
  x_ = x_ * filter_ + x * (1.0 - filter_);
  y_ = y_ * filter_ + y * (1.0 - filter_);
}

void Spot_tracker_fx::draw_spot(double x, double y, double radius, double ratio, double soft_edge) {
  if (!(radius > 0.0)) return;
  glColor4f(1, 1, 1, 1);
  glBegin(GL_POLYGON);
  for (int degrees = 0; degrees < 360; degrees += 5) {
    const float a = spot_angle(degrees);
    glVertex2d(x + std::cos(a) * radius * ratio, y + std::sin(a) * radius);
  }
  glEnd();
  // The edge: a ring from the ellipse (white) out to (1 + soft_edge) times
  // its size (black).
  const double outer = (soft_edge + 1.0) * radius;
  glBegin(GL_TRIANGLE_STRIP);
  for (int degrees = 0; degrees <= 360; degrees += 5) {
    const float a = spot_angle(degrees);
    glColor4f(1, 1, 1, 1);
    glVertex2d(x + std::cos(a) * radius * ratio, y + std::sin(a) * radius);
    glColor4f(0, 0, 0, 1);
    glVertex2d(x + std::cos(a) * outer * ratio, y + std::sin(a) * outer);
  }
  glEnd();
  glColor4f(1, 1, 1, 1);
}

void Spot_tracker_fx::render(int width, int height) {
  if (filter::usable_input(get_inputs(), 0) == nullptr || width <= 0 || height <= 0) return;
  glColor4f(1, 1, 1, 1);
  double px = 0.0;
  double py = 0.0;
  tracked_point(px, py);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  follow(px, py);
  centre_x_ = x_;
  centre_y_ = y_;
  // The point's units across the output, whatever projection the host left.
  const gl::unit_view view;
  draw_spot(centre_x_, centre_y_, radius_, ratio_, soft_edge_);
}

std::vector<parameter_pair> Spot_tracker_fx::parameter_pairs() {
  return {{st_radius_id, radius_}, {st_ratio_id, ratio_}, {st_soft_edge_id, soft_edge_}, {st_width_id, width_},
          {st_filter_id, filter_}};
}

std::vector<settings_field> Spot_tracker_fx::settings_fields() const {
  // The filter has always been saved under "height".
  return {{"width", width_}, {"height", filter_},       {"radius", radius_},
          {"ratio", ratio_}, {"soft", soft_edge_}, {"resolution", resolution_}};
}

void Spot_tracker_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void Spot_tracker_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

void Spot_tracker_fx::read(std::istream& in) {
  if (read_settings_line(in, get_class_name(), settings_fields(), spot_source)) store_parameters();
}

void Spot_tracker_fx::write(std::ostream& out) const { write_settings_line(out, get_class_name(), settings_fields()); }

}  // namespace oxel::media::fx
