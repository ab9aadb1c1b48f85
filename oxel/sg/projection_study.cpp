// The planning tools of the projectors and cameras: where their image
// lands on the scene (the extension) and how large and bright it is there
// (the projection study and its table).
#include <array>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

namespace {

// The image centre and its corners in device coordinates at the near plane,
// in the order the extension keeps them.
const std::array<vector3, 5> extension_rays = {
    vector3{0.0, 0.0, -1.0}, vector3{-1.0, -1.0, -1.0}, vector3{-1.0, 1.0, -1.0}, vector3{1.0, 1.0, -1.0},
    vector3{1.0, -1.0, -1.0}};

// A zero vector comes back unchanged, because dividing by its length would give NaN components.
vector3 normalized_or_zero(const vector3& v) {
  const double l = math::length(v);
  return l > 0.0 ? v / l : v;
}

// The degree sign of the table's code page.
constexpr char degree_sign = static_cast<char>(0xB0);

void write_triple(std::ostream& out, const vector3& v, const char* separator) {
  out << v.x() << separator << v.y() << separator << v.z();
}

// Infinity and NaN become 0, so a camera's lens cells hold plain numbers.
double finite_lens_component(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

// Unprojects the near-plane corners, moves them onto the plane at the throw distance and measures
// the rectangle they form there. The early returns hand back a default projection_study, so a
// caller gets a result in every case.
projection_study virtual_camera::compute_projection_study() {
  projection_study out;
  view_control& view = get_current_view_control();
  const calibration::calibration_3d_interface& calib = view.get_calib_interface();
  // With enough active points but no solution there is no solved pose to measure, so the study
  // stays at its defaults.
  if (calib.has_enough_active_points() && !calib.has_computed_calibration()) return out;
  const matrix4& inverse = view.get_inverse_view_projection();
  vector3 eye = view.get_position();
  vector3 target = view.get_look_at_point();
  // A custom matrix replaces the view's own position and look-at point with two points on the
  // image's centre line, at device depths 0 and 0.9, so the axis d follows that matrix.
  if (view.use_custom_matrix) {
    eye = inverse.transform_point({0.0, 0.0, 0.0});
    target = inverse.transform_point({0.0, 0.0, 0.9});
  }
  // Written as a negated comparison so that a NaN field of view is turned away along with zero and
  // negative ones.
  if (!(view.view_fovy > 0.0) || view.projection_mode != 0) return out;
  // Bottom-left, bottom-right, top-right, top-left at the near plane.
  std::array<vector3, 4> corners = {inverse.transform_point({-1.0, -1.0, -1.0}),
                                    inverse.transform_point({1.0, -1.0, -1.0}),
                                    inverse.transform_point({1.0, 1.0, -1.0}),
                                    inverse.transform_point({-1.0, 1.0, -1.0})};
  vector3 d = target - eye;
  std::array<vector3, 4> c;
  // The axis and the four corner rays are normalised together or not at all. One zero length
  // leaves them all as they are, which avoids a division by zero here.
  bool all_long = math::length(d) > 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    c[i] = corners[i] - eye;
    all_long = all_long && math::length(c[i]) > 0.0;
  }
  if (all_long) {
    d = d / math::length(d);
    for (vector3& v : c) v = v / math::length(v);
  }
  // The corners moved along their rays onto the plane at the throw distance.
  const double throw_distance = view.pyramid_length;
  // With unit vectors the dot product is the cosine between corner ray and axis, so dividing by it
  // gives each corner the same depth along d. At a throw distance of 4, a ray with cosine 0.8 is
  // followed for 4 / 0.8 = 5 units.
  for (std::size_t i = 0; i < 4; ++i) corners[i] = eye + c[i] * (throw_distance / math::dot(c[i], d));
  const vector3 &bl = corners[0], &br = corners[1], &tr = corners[2], &tl = corners[3];
  const double width = math::length(bl - br);
  const double height = math::length(bl - tl);
  out.throw_distance = throw_distance;
  out.area = width * height;
  out.cone_base_width = width;
  out.cone_base_height = height;
  out.diagonal = math::length(bl - tr);
  const auto [resolution_x, resolution_y] = get_projector_resolution();
  // In portrait mode the resolution's first number runs along the image height, so the two sides
  // swap before the division.
  const double across_x = view.portrait_mode ? height : width;
  const double across_y = view.portrait_mode ? width : height;
  // Pixel sizes are in thousandths of a scene unit. In landscape, a width of 4 over 1920 pixels
  // gives 4 / 1920 * 1000 = 2.083.
  out.pixel_width = across_x / resolution_x * 1000.0;
  out.pixel_height = across_y / resolution_y * 1000.0;
  // The power is held in thousands of lumens, as the table's header says, hence the factor: 10
  // over an area of 20 gives 500 lux.
  out.lux = projector_power * 1000.0 / out.area;
  out.fov_y = view.view_fovy;
  out.fov_x = view.get_view_fovx();
  // This is the throw ratio, distance over image width, for an aspect given as width over height.
  // A vertical field of view of 53.13 degrees and an aspect of 1.6 give 0.3125 / 0.5 = 0.625.
  out.lens = (0.5 / view.view_aspect_ratio) / std::tan(view.view_fovy * std::numbers::pi / 180.0 * 0.5);
  const vector3 u = normalized_or_zero(view.get_view_direction());
  // Azimuth is 0 along -z and grows towards +x, so +x is 90 degrees. Altitude is measured from the
  // horizontal xz plane, positive towards +y.
  out.azimuth = std::atan2(u.x(), -u.z()) * 180.0 / std::numbers::pi;
  out.altitude = std::atan2(u.y(), std::sqrt(u.x() * u.x() + u.z() * u.z())) * 180.0 / std::numbers::pi;
  out.lens_shift_x = view.c_offset.x();
  out.lens_shift_y = view.c_offset.y();
  return out;
}

// Casts five rays from each selected device, through the image centre and the four corners, and
// keeps the nearest surface point of each in extension_points. These are the points the table
// prints, so extend first to have current ones there.
void sg_ui::extend_selected_projectors() {
  std::cout << "Extending selected PJs" << std::endl;
  if (sg_ == nullptr) return;
  std::vector<primitive*> objects;
  for (primitive* p : sg_->get_primitive_list())
    if (p->is_type_of(default_object_type)) objects.push_back(p);
  for (primitive* selected : sg_->get_primitive_list()) {
    if (!selected->sel || !selected->is_type_of(virtual_camera_type)) continue;
    auto* device = dynamic_cast<virtual_camera*>(selected);
    if (device == nullptr) continue;
    sg::view_control& view = device->get_current_view_control();
    const vector3 eye = view.get_position();
    const matrix4& inverse = view.get_inverse_view_projection();
    std::vector<vector3> points;
    for (std::size_t ray = 0; ray < extension_rays.size(); ++ray) {
      // The unprojected near-plane point only fixes the direction; the ray itself starts at the
      // eye.
      const vector3 direction = normalized_or_zero(inverse.transform_point(extension_rays[ray]) - eye);
      // A negative distance stands for no hit so far. A ray that meets nothing keeps the eye as
      // its point and reports -1.
      double best = -1.0;
      vector3 best_point = eye;
      for (primitive* object : objects) {
        // Hidden and decorative objects take no light.
        if (!(object->get_opacity() > 0.0)) continue;
        if (const auto* o = dynamic_cast<const sg::object*>(object); o != nullptr && o->is_decorative()) continue;
        vector3 hit;
        if (!object->intersect_ray(eye, direction, hit, 0.1)) continue;
        const double distance = math::length(hit - eye);
        // A hit at the eye itself is ignored. Of two objects at the same distance, the first in
        // the list wins.
        if (distance > 0.0 && (best < 0.0 || distance < best)) {
          best = distance;
          best_point = hit;
        }
      }
      std::cout << "Extending : " << device->get_label() << " to : " << best << std::endl;
      // The drawn throw ends on the surface the image centre meets.
      if (ray == 0 && best > 0.0) device->set_scale({1.0, 1.0, best}, true);
      // Misses are stored too, so the list has five entries in the order of extension_rays, which
      // is the order of the table's lens columns.
      points.push_back(best_point);
    }
    device->extension_points = std::move(points);
  }
}

void sg_ui::write_projection_study_csv(const std::string& path) {
  if (path.empty() || sg_ == nullptr) return;
  // Binary mode keeps the line ends as written on every platform, and an existing file is
  // replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cout << "error: \nunable to find file : " << path << std::endl;
    return;
  }
  out << std::fixed << std::setprecision(3);
  const std::vector<primitive*> selected = sg_->get_selected_primitives();
  // Empty names make the spacer columns. The order here has to match what device_row writes, since
  // nothing else ties a value to its heading.
  static const char* const header =
      ",Name,,Position X,Position Y,Position Z,,"
      "Target X,Target Y,Target Z,,"
      "Azimuth,Altitude,,"
      "Power (K lum),Resolution X,Resolution Y,,"
      "Throw Distance,Area,Cone Base Width,Cone Base Height,Diagonal,FOVx,FOVy,,"
      "Portrait,,"
      "Pixel Width (at throw distance),Pixel Height (at throw distance),,"
      "Lux (at throw distance),Lens,Lens Shift X (%),Lens Shift Y(%),,Meta Data,,"
      ",,Lens Center X,Y,Z,,Lens B-L Corner X,Y,Z,,Lens T-L Corner X,Y,Z,,Lens T-R Corner X,Y,Z,,Lens B-R Corner "
      "X,Y,Z"
      "\n\n";
  const auto device_row = [&](virtual_camera& device, bool camera) {
    const projection_study s = device.compute_projection_study();
    sg::view_control& view = device.get_current_view_control();
    out << "," << device.get_label() << ",,";
    write_triple(out, device.get_translation(), ",");
    out << ",,";
    write_triple(out, view.get_look_at_point(), ",");
    out << ",,";
    out << s.azimuth << degree_sign << "," << s.altitude << degree_sign << ",,";
    const auto [width, height] = device.get_projector_resolution();
    out << device.projector_power << "," << width << "," << height << ",,";
    out << s.throw_distance << "," << s.area << "," << s.cone_base_width << "," << s.cone_base_height << ","
        << s.diagonal;
    // Both angles come from the view and not from the study, so they are filled in even when the
    // study returned early.
    out << "," << view.get_view_fovx() << "," << view.view_fovy << ",,";
    out << (view.portrait_mode ? "true,," : "false,,");
    out << s.pixel_width << "," << s.pixel_height << ",,";
    out << s.lux << "," << s.lens << "," << s.lens_shift_x * 100.0 << "," << s.lens_shift_y * 100.0 << ",,";
    out << device.get_smd();
    // Without stored points the row ends after the metadata. A camera's point goes into one cell
    // with spaces between its numbers, a projector's into three cells after a spacer.
    for (const vector3& p : device.extension_points) {
      if (camera) {
        write_triple(out, {finite_lens_component(p.x()), finite_lens_component(p.y()), finite_lens_component(p.z())}, " ");
        out << ",";
      } else {
        out << ",,";
        write_triple(out, p, ",");
      }
    }
    out << "\n\n";
  };
  out << "Projector\n" << header;
  for (primitive* p : selected)
    if (p->is_type_of(projector_type))
      if (auto* device = dynamic_cast<virtual_camera*>(p)) device_row(*device, false);
  out << "Camera\n" << header;
  for (primitive* p : selected)
    if (p->is_type_of(camera_type))
      if (auto* device = dynamic_cast<virtual_camera*>(p)) device_row(*device, true);
  out << "\n\nObject List\n"
      << ",Name,,TX,TY,TZ,,"
      << "RX,RY,RZ,,"
      << "SX,SY,Sz\n\n";
  for (primitive* p : selected) {
    // Projectors, cameras and moving lights all answer to virtual_camera_type, so none of them
    // appears in the object list.
    if (p->is_type_of(virtual_camera_type)) continue;
    out << "," << p->get_label() << ",,";
    write_triple(out, p->get_translation(), ",");
    out << ",,";
    write_triple(out, p->get_rotation(), ",");
    out << ",,";
    write_triple(out, p->get_scale(), ",");
    out << "\n";
  }
}

}  // namespace oxel::sg
