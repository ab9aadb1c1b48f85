#include <GL/glew.h>

#include <cmath>

#include "oxel/assert.h"
#include "oxel/gl/engine.h"
#include "oxel/math/euler_angles.h"
#include "oxel/math/rotation.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

constexpr const char* camera_source = "oxel/sg/virtual_camera_impl";
constexpr double camera_degrees = 180.0 / 3.14159265358979323846;

template <class T>
void camera_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

template <class T>
void camera_read(std::istream& in, T& value, const char* close) {
  in >> value;
  block::expect_close(in, close, camera_source);
}

}  // namespace

virtual_camera::virtual_camera(const std::string& name) : primitive(name) {
  view_.reset();
  reset_transformation();
  set_silhouette_opacity(0.1);
}

void virtual_camera::set_linked_camera_data_id(std::int32_t id) {
  linked_camera_data_id = id;
  get_current_view_control().live_input = id != -1;
}

void virtual_camera::reset_transformation() {
  primitive::reset_transformation();
  view_control& view = get_current_view_control();
  view.reset();
  primitive::set_translation(view.get_position(), false);
  // The class's own follow-up of a new pose (a projector lays out its array).
  refresh();
}

void virtual_camera::set_translation(const vector3& t, bool update_key) {
  primitive::set_translation(t, update_key);
  get_current_view_control().set_position(t);
  refresh();
}

void virtual_camera::set_scale(const vector3& s, bool update_key) {
  vector3 scale = s;
  if (!(scale.z() > 0.0)) scale.z() = 0.01;
  primitive::set_scale(scale, update_key);
  view_control& view = get_current_view_control();
  const vector3 eye = view.get_position();
  const vector3 d = view.get_look_at_point() - eye;
  const double length = math::length(d);
  if (length != 0.0) {
    view.pyramid_length = scale.z();
    view.aim_at(eye + d * (scale.z() / length));
  } else {
    view.aim_at(eye);
  }
  refresh();
}

void virtual_camera::set_rotation(const vector3& r, bool update_key) {
  primitive::set_rotation(r, update_key);
  const vector3 reduced = get_rotation();
  get_current_view_control().set_frame_rotation_euler(reduced.x(), reduced.y(), reduced.z());
  refresh();
}

void virtual_camera::apply_view_to_transform(const view_control& view) {
  primitive::set_translation(view.get_position(), true);
  const view_control::matrix34 frame = view.get_frame();
  math::matrix<3, 3, double> rotation;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) rotation(r, c) = frame(r, c);
  const vector3 angles = math::euler_from_matrix(rotation, math::euler_order_xyz_rotating);
  primitive::set_rotation(angles * camera_degrees, true);
}

void virtual_camera::look_at(const vector3& point) {
  view_control& view = get_current_view_control();
  view.aim_at(point);
  set_scale({1.0, 1.0, math::length(point - view.get_position())}, true);
  apply_current_view_to_transform();
  refresh();
}

void virtual_camera::push_gl_view(double aspect) {
  get_current_view_control().push_gl_matrices(get_parent_world_matrix(), aspect, matrix4::identity());
}

void virtual_camera::pop_gl_view() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void virtual_camera::write_camera_elements(std::ostream& out) const {
  out << "<vc_object>\n";
  write_primitive_block(out);
  out << "</vc_object>\n";
  out << "<vc_view_control>\n";
  view_.save_xml(out);
  out << "</vc_view_control>\n";
  out << "<linked_camera_data_id>\n" << linked_camera_data_id << "\n</linked_camera_data_id>\n";
  camera_value(out, "enable_shading", enable_shading);
  out << "<projection_color>\n"
      << xml::finite(projection_color[0]) << " " << xml::finite(projection_color[1]) << " "
      << xml::finite(projection_color[2]) << "\n</projection_color>\n";
  camera_value(out, "texture_projection_mix", xml::finite(texture_projection_mix));
  camera_value(out, "texture_colorize", xml::finite(texture_colorize));
  camera_value(out, "enable_shadow_map", enable_shadow_map);
  out << "<shadow_map_resolution>\n"
      << shadow_map_resolution.first << " " << shadow_map_resolution.second << "\n</shadow_map_resolution>\n";
  camera_value(out, "shadow_map_z_offset", xml::finite(shadow_map_z_offset));
  camera_value(out, "beam_opacity", xml::finite(beam_opacity));
  camera_value(out, "beam_noise_scale", xml::finite(beam_noise_scale));
  camera_value(out, "portal_density", xml::finite(portal_density));
  camera_value(out, "portal_intensity", xml::finite(portal_intensity));
  camera_value(out, "projector_power", xml::finite(projector_power));
  out << "<projector_resolution>\n"
      << projector_resolution.first << " " << projector_resolution.second << "\n</projector_resolution>\n";
  camera_value(out, "blend_channel", blend_channel);
  camera_value(out, "light_channel", light_channel);
}

bool virtual_camera::read_camera_element(std::istream& in, const std::string& token, const char* source) {
  const auto close = [&](const char* tag) { block::expect_close(in, tag, source); };
  if (token == "<vc_object>") {
    read_primitive_block(in);
    close("</vc_object>");
  } else if (token == "<vc_view_control>") {
    view_.load_xml(in);
    close("</vc_view_control>");
  } else if (token == "<linked_camera_data_id>") {
    in >> linked_camera_data_id;
    close("</linked_camera_data_id>");
  } else if (token == "<enable_shading>") {
    in >> enable_shading;
    close("</enable_shading>");
  } else if (token == "<projection_color>") {
    in >> projection_color[0] >> projection_color[1] >> projection_color[2];
    close("</projection_color>");
  } else if (token == "<texture_projection_mix>") {
    in >> texture_projection_mix;
    close("</texture_projection_mix>");
  } else if (token == "<texture_colorize>") {
    in >> texture_colorize;
    close("</texture_colorize>");
  } else if (token == "<enable_shadow_map>") {
    in >> enable_shadow_map;
    close("</enable_shadow_map>");
  } else if (token == "<shadow_map_resolution>") {
    in >> shadow_map_resolution.first >> shadow_map_resolution.second;
    close("</shadow_map_resolution>");
  } else if (token == "<shadow_map_z_offset>") {
    in >> shadow_map_z_offset;
    close("</shadow_map_z_offset>");
  } else if (token == "<beam_opacity>") {
    in >> beam_opacity;
    close("</beam_opacity>");
  } else if (token == "<beam_noise_scale>") {
    in >> beam_noise_scale;
    close("</beam_noise_scale>");
  } else if (token == "<portal_density>") {
    in >> portal_density;
    close("</portal_density>");
  } else if (token == "<portal_intensity>") {
    in >> portal_intensity;
    close("</portal_intensity>");
  } else if (token == "<projector_power>") {
    in >> projector_power;
    close("</projector_power>");
  } else if (token == "<projector_resolution>") {
    in >> projector_resolution.first >> projector_resolution.second;
    close("</projector_resolution>");
  } else if (token == "<blend_channel>") {
    in >> blend_channel;
    close("</blend_channel>");
  } else if (token == "<light_channel>") {
    in >> light_channel;
    close("</light_channel>");
  } else {
    return false;
  }
  return true;
}

std::ostream& virtual_camera::save(std::ostream& out) const {
  out << "<virtual_camera>\n";
  write_camera_elements(out);
  out << "\n</virtual_camera>\n";
  return out;
}

std::istream& virtual_camera::load(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<virtual_camera>") {
    block::rewind(in, start);
    return in;
  }
  while (in >> token && token != "</virtual_camera>") read_camera_element(in, token, camera_source);
  xml::check_close(token, "</virtual_camera>", camera_source);
  return in;
}

}  // namespace oxel::sg
