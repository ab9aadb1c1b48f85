#include "oxel/calibration_tools/calibration_3d_interface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/calibration/pan_tilt.h"
#include "oxel/config_singleton.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/log_stream.h"
#include "oxel/math/affine.h"
#include "oxel/math/matrix_io.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"

namespace oxel::calibration {

namespace {

constexpr const char* source = "oxel/calibration_tools/calibration_3d_interface";
constexpr double pi = 3.14159265358979323846;
constexpr double degree = 0.017453292519943295;

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix4 = calibration_3d_interface::matrix4;

double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// A file's faults are logged as ERROR entries, never asserted.
bool check_close(const std::string& token, const std::string& close) {
  if (token == close) return true;
  log_error.begin_message("xml") << source << " : token == ::std::string( \"" << close << "\" ) fails" << log_end;
  return false;
}

void expect_close(std::istream& in, const std::string& close) {
  std::string token;
  in >> token;
  check_close(token, close);
}

template <int N>
void write_vector(std::ostream& out, const math::vector<N, double>& v) {
  for (int i = 0; i < N; ++i) out << (i == 0 ? "" : " ") << finite(v[i]);
}

template <int N>
void read_vector(std::istream& in, math::vector<N, double>& v) {
  for (int i = 0; i < N; ++i) in >> v[i];
}

// The depth row of a GL projection built from a device matrix whose last
// row gives the depth along the view: -1 at the near plane, 1 at the far.
matrix4 with_depth_range(const matrix4& m, double near_plane, double far_plane) {
  matrix4 out = m;
  const double span = far_plane - near_plane;
  if (!(span != 0.0)) return out;
  const double a = (far_plane + near_plane) / span;
  const double b = -2.0 * far_plane * near_plane / span;
  for (int c = 0; c < 4; ++c) out(2, c) = a * m(3, c);
  out(2, 3) += b;
  return out;
}

}  // namespace

bool calibration_3d_interface::has_enough_active_points() const {
  return calibration_mode == 0 && count_active_points() > 3;
}

int calibration_3d_interface::count_active_points() const {
  return static_cast<int>(std::count(is_active.begin(), is_active.end(), true));
}

bool calibration_3d_interface::is_current_point_active() const {
  return lists_agree() && current_in_range() && is_active[static_cast<std::size_t>(current_point)];
}

std::vector<vector3> calibration_3d_interface::get_points_3d(bool world, const matrix4& parent) const {
  if (!world) return points_3d;
  std::vector<vector3> out;
  out.reserve(points_3d.size());
  for (const vector3& p : points_3d) out.push_back(parent.transform_point(p));
  return out;
}

bool calibration_3d_interface::add_point() {
  if (!OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()")) return false;
  if (!OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()")) return false;
  points_3d.push_back({0.0, 0.0, 0.0});
  pixels.push_back({0.0, 0.0, 1.0});
  is_active.push_back(false);
  current_point = static_cast<int>(points_3d.size()) - 1;
  return true;
}

void calibration_3d_interface::select_point(int index) {
  const int count = static_cast<int>(points_3d.size());
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;
  current_point = index;
}

bool calibration_3d_interface::set_current_point_3d(const vector3& p) {
  if (!OXEL_ASSERT(lists_agree() && current_in_range(), "lists agree and current_point in range")) return false;
  points_3d[static_cast<std::size_t>(current_point)] = p;
  return true;
}

bool calibration_3d_interface::set_current_pixel(const vector3& pixel) {
  if (!OXEL_ASSERT(lists_agree() && current_in_range(), "lists agree and current_point in range")) return false;
  pixels[static_cast<std::size_t>(current_point)] = pixel;
  return true;
}

bool calibration_3d_interface::set_current_point_active(bool active, const vector3& pixel) {
  if (!OXEL_ASSERT(lists_agree() && current_in_range(), "lists agree and current_point in range")) return false;
  is_active[static_cast<std::size_t>(current_point)] = active;
  if (active) pixels[static_cast<std::size_t>(current_point)] = pixel;
  return true;
}

vector2 calibration_3d_interface::distort_point(const vector2& point) const {
  if (!has_lens_distortion()) return point;
  const vector3 n = intrinsic_inverse_matrix.get_sub_matrix3(0, 0).transform({point.x(), point.y(), 1.0});
  if (n.z() == 0.0) return point;
  const double x = n.x() / n.z(), y = n.y() / n.z();
  const double r2 = x * x + y * y;
  const double f = 1.0 + lens_K1 * r2 + lens_K2 * r2 * r2;
  const vector3 back = intrinsic_matrix.get_sub_matrix3(0, 0).transform({x * f, y * f, 1.0});
  if (back.z() == 0.0) return point;
  return {back.x() / back.z(), back.y() / back.z()};
}

vector3 calibration_3d_interface::get_current_pixel() const {
  if (!current_in_range() || current_point >= static_cast<int>(pixels.size())) return {0.0, 0.0, 0.0};
  return pixels[static_cast<std::size_t>(current_point)];
}

bool calibration_3d_interface::set_correspondences(const std::vector<vector3>& points,
                                                   const std::vector<vector3>& pixel_list,
                                                   const std::vector<bool>& activated, bool to_local, bool recompute,
                                                   bool append) {
  if (!OXEL_ASSERT(points.size() == pixel_list.size(), "source.size() == destination.size()")) return false;
  if (!OXEL_ASSERT(points.size() == activated.size(), "source.size() == activated_points.size()")) return false;
  if (!append) {
    points_3d.clear();
    pixels.clear();
    is_active.clear();
  }
  const matrix4 local = transformation_freeze.inverse();
  for (std::size_t i = 0; i < points.size(); ++i) {
    points_3d.push_back(to_local ? local.transform_point(points[i]) : points[i]);
    pixels.push_back(pixel_list[i]);
    is_active.push_back(activated[i]);
  }
  if (recompute && !no_recompute) compute_calibration();
  return true;
}

void calibration_3d_interface::set_points(const std::vector<vector3>& points, bool reset_matrices) {
  points_3d = points;
  pixels.assign(points.size(), vector3{0.0, 0.0, 1.0});
  is_active.assign(points.size(), false);
  current_point = 0;
  if (reset_matrices) {
    affine_matrix = matrix4::identity();
    affine_inverse_matrix = matrix4::identity();
    gl_projection_matrix = matrix4::identity();
    gl_modelview_matrix = matrix4::identity();
  }
}

void calibration_3d_interface::compute_calibration() {
  // No solver yet: the attempt is counted and reported as unsolved.
  ++compute_count;
  c_err = -1.0;
  p_err = 0.0;
  is_3D = false;
}

void calibration_3d_interface::set_affine_matrix(const matrix4& m) {
  const double length = std::sqrt(m(3, 0) * m(3, 0) + m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2));
  affine_matrix = m / (length == 0.0 ? 1.0 : length);
  affine_inverse_matrix = affine_matrix.inverse();
  const config_singleton* config = singleton<config_singleton>::get_instance();
  gl_projection_matrix = with_depth_range(affine_matrix, config->get_gl_near_plane(), config->get_gl_far_plane());
  gl_modelview_matrix = matrix4::identity();
  update_intrinsics();
}

calibration_3d_interface::vector3 calibration_3d_interface::unproject(const vector2& point, double depth,
                                                                     const matrix4& parent) const {
  // u d = a0 . X + a03, v d = a1 . X + a13, d = a3 . X + a33: three equations in X.
  const int rows[3] = {0, 1, 3};
  const double targets[3] = {point[0] * depth, point[1] * depth, depth};
  matrix3 m;
  vector3 b;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m(i, j) = affine_matrix(rows[i], j);
    b[i] = targets[i] - affine_matrix(rows[i], 3);
  }
  bool regular = true;
  const matrix3 inverse = m.inverse(regular);
  const double none = std::numeric_limits<double>::quiet_NaN();
  const vector3 local = regular ? inverse.transform(b) : vector3{none, none, none};
  const vector3 world = parent.transform_point(local);
  if (!std::isfinite(world[0]) || !std::isfinite(world[1]) || !std::isfinite(world[2]))
    log_warning.begin_message("calibration") << "Point projection infinite or nan detected :  " << point[0] << " "
                                             << point[1] << " " << depth << log_end;
  return world;
}

void calibration_3d_interface::update_pose_from_fixture() {
  if (linked_fixture_id < 0) return;
  const io::dmx::artnet_fixture_manager& fixtures = *singleton<io::dmx::artnet_fixture_manager>::get_instance();
  std::int32_t pan_min = 0, pan_max = 65535, tilt_min = 0, tilt_max = 65535;
  fixtures.get_fixture_pan_tilt_dmx_range(linked_fixture_id, pan_min, pan_max, tilt_min, tilt_max);
  double pan = fixtures.get_fixture_limits_a(linked_fixture_id);
  double tilt = fixtures.get_fixture_limits_b(linked_fixture_id);
  if (fixtures.get_fixture_invert_pan(linked_fixture_id)) pan = pan_max - (pan - pan_min);
  if (fixtures.get_fixture_invert_tilt(linked_fixture_id)) tilt = tilt_max - (tilt - tilt_min);
  const math::matrix<3, 3, double> turn =
      pan_tilt_rotation(pan * degree, tilt * degree, fixtures.get_fixture_pan_direction_flag(linked_fixture_id));
  set_pose_transform(math::matrix<3, 4, double>(turn, vector3{0.0, 0.0, 0.0}).to_matrix4());
}

void calibration_3d_interface::update_intrinsics() {
  intrinsic_matrix = matrix4::identity();
  intrinsic_inverse_matrix = matrix4::identity();
  if (!has_enough_active_points()) return;
  // RQ split of the 3x3 formed by the image rows (0, 1) and the depth row (3):
  // K upper triangular times a rotation.
  const vector3 a1{affine_matrix(0, 0), affine_matrix(0, 1), affine_matrix(0, 2)};
  const vector3 a2{affine_matrix(1, 0), affine_matrix(1, 1), affine_matrix(1, 2)};
  const vector3 a3{affine_matrix(3, 0), affine_matrix(3, 1), affine_matrix(3, 2)};
  const double scale = math::length(a3);
  if (!(scale > 0.0)) return;
  const vector3 r3 = a3 / scale;
  const double cy = math::dot(a2, r3);
  const vector3 y_part = a2 - r3 * cy;
  const double fy = math::length(y_part);
  if (!(fy > 0.0)) return;
  const vector3 r2 = y_part / fy;
  const double cx = math::dot(a1, r3);
  const double skew = math::dot(a1, r2);
  const double fx = math::length(a1 - r2 * skew - r3 * cx);
  matrix4 k = matrix4::identity();
  k(0, 0) = fx / scale;
  k(0, 1) = skew / scale;
  k(0, 2) = cx / scale;
  k(1, 1) = fy / scale;
  k(1, 2) = cy / scale;
  intrinsic_matrix = k;
  intrinsic_inverse_matrix = k.inverse();
}

void calibration_3d_interface::set_pose_transform(const matrix4& m) {
  pose_transform = m;
  pose_inv = m.inverse();
}

void calibration_3d_interface::set_transformation_freeze(const matrix4& m, bool recompute) {
  transformation_freeze = m;
  if (recompute && calibration_mode == 0) compute_calibration();
}

void calibration_3d_interface::set_fovy(double degrees) {
  if (!(degrees > 0.0 && degrees < 180.0)) return;
  const double old = model.fovy;
  model.fovy = degrees;
  // The focal terms of the projection follow the new field of view.
  if (old > 0.0 && old < 180.0) {
    const double f = std::tan(old * pi / 360.0) / std::tan(degrees * pi / 360.0);
    matrix4 m = affine_matrix;
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c) m(r, c) = (m(r, c) - model.principal_point[r] * m(3, c)) * f + model.principal_point[r] * m(3, c);
    set_affine_matrix(m);
  }
}

matrix4 calibration_3d_interface::set_depth_range(double near_plane, double far_plane) const {
  return with_depth_range(affine_matrix, near_plane, far_plane);
}

bool calibration_3d_interface::get_principal_point(vector2& point, double& fovy) const {
  if (!(has_enough_active_points() && model.computed)) return false;
  point = model.principal_point;
  fovy = model.fovy;
  return true;
}

vector3 calibration_3d_interface::get_position(bool world, const matrix4& parent) const {
  // The device sits where the pose sends the origin back: -R^T t.
  const math::matrix<3, 3, double> r = math::linear_part(model.pose);
  const vector3 t = model.pose.get_column(3);
  const vector3 position = -(r.transpose().transform(t));
  return world ? parent.transform_point(position) : position;
}

// ---- The block ----

void calibration_3d_interface::write(std::ostream& out) const {
  OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()");
  OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()");
  using math::operator<<;
  out << "<calibration_3d_interface>\n";
  out << "<points_3d_size> " << points_3d.size() << " </points_3d_size>\n";
  out << "<current_point> " << current_point << " </current_point>\n";
  out << "<pose_transform>\n" << pose_transform << "\n</pose_transform>\n";
  out << "<pose_inv>\n" << pose_inv << "\n</pose_inv>\n";
  out << "<affine_matrix>\n" << affine_matrix << "\n</affine_matrix>\n";
  out << "<affine_inverse_matrix>\n" << affine_inverse_matrix << "\n</affine_inverse_matrix>\n";
  out << "<gl_projection_matrix>\n" << gl_projection_matrix << "\n</gl_projection_matrix>\n";
  out << "<gl_modelview_matrix>\n" << gl_modelview_matrix << "\n</gl_modelview_matrix>\n";
  out << "<is_3D> " << (is_3D ? 1 : 0) << " </is_3D>\n";
  out << "<calibration_mode> " << calibration_mode << " </calibration_mode>\n";
  out << "<linked_fixture_id> " << linked_fixture_id << " </linked_fixture_id>\n";
  out << "<c_err> " << c_err << " </c_err>\n";
  out << "<p_err> " << p_err << " </p_err>\n";
  out << "<points_3d_list>\n";
  for (const vector3& p : points_3d) {
    write_vector(out, p);
    out << " ";
  }
  out << "\n</points_3d_list>\n<pixels_list>\n";
  for (const vector3& p : pixels) {
    write_vector(out, p);
    out << " ";
  }
  out << "\n</pixels_list>\n<is_active_list>\n";
  for (const bool bit : is_active) out << (bit ? 1 : 0) << " ";
  out << "\n</is_active_list>\n";
  out << "<plan_projection>\n" << plan_projection << "\n</plan_projection>\n";
  out << "<transformation_freeze>\n" << transformation_freeze << "\n</transformation_freeze>\n";
  out << "<lens_K1> " << lens_K1 << " </lens_K1>\n<lens_K2> " << lens_K2 << " </lens_K2>\n";
  out << "<has_lens_shift> " << (has_lens_shift ? 1 : 0) << " </has_lens_shift>\n";
  out << "<lens_shift> ";
  write_vector(out, lens_shift);
  out << " </lens_shift>\n";
  out << "<pixel_width> " << pixel_width << " </pixel_width>\n";
  out << "<priors_position_reference_id> " << priors_position_reference_id << " </priors_position_reference_id>\n";
  out << "<priors_transformation_selection> " << priors_transformation_selection
      << " </priors_transformation_selection>\n";
  out << "<priors_position> ";
  write_vector(out, priors_position);
  out << " </priors_position>\n";
  out << "<priors_orientation>\n" << priors_orientation << "\n</priors_orientation>\n";
  out << "<priors_position_deviation> " << priors_position_deviation << " </priors_position_deviation>\n";
  out << "<priors_orientation_deviation> " << priors_orientation_deviation << " </priors_orientation_deviation>\n";
  out << "<priors_focal_mode> " << priors_focal_mode << " </priors_focal_mode>\n";
  out << "<priors_focal_length> " << priors_focal_length << " </priors_focal_length>\n";
  out << "<priors_focal_length_deviation> " << priors_focal_length_deviation << " </priors_focal_length_deviation>\n";
  out << "<priors_use_lens_shift> " << (priors_use_lens_shift ? 1 : 0) << " </priors_use_lens_shift>\n";
  out << "<priors_lens_shift> ";
  write_vector(out, priors_lens_shift);
  out << " </priors_lens_shift>\n<priors_lens_shift_deviation> ";
  write_vector(out, priors_lens_shift_deviation);
  out << " </priors_lens_shift_deviation>\n";
  out << "<lens_distortion> " << (lens_distortion ? 1 : 0) << " </lens_distortion>\n";
  out << "<priors_lens_distortion> ";
  write_vector(out, priors_lens_distortion);
  out << " </priors_lens_distortion>\n<priors_lens_distortion_deviation> ";
  write_vector(out, priors_lens_distortion_deviation);
  out << " </priors_lens_distortion_deviation>\n";
  out << "<priors_role> " << priors_role << " </priors_role>\n";
  out << "<version> 2 </version>\n";
  out << "</calibration_3d_interface>\n";
}

// The older list of correspondences: each entry an index, a 3D point and a
// pixel. The lists grow to the entry's index with inactive zero points, and
// the entry's point is set and activated, so such files keep their points.
void calibration_3d_interface::read_points_list(std::istream& in) {
  points_3d.clear();
  pixels.clear();
  is_active.clear();
  current_point = 0;
  std::string token;
  while (in >> token && token != "</points_list>") {
    if (token != "<point_list_iter>") continue;
    std::vector<double> numbers;
    while (in >> token && token != "</point_list_iter>") {
      std::istringstream number(token);
      double value = 0.0;
      if (number >> value) numbers.push_back(value);
    }
    if (numbers.size() < 6) continue;
    const double index_value = numbers[0];
    if (!(index_value >= 0.0 && index_value < 100000.0)) continue;
    const auto index = static_cast<std::size_t>(index_value);
    while (points_3d.size() <= index) {
      points_3d.push_back({0.0, 0.0, 0.0});
      pixels.push_back({0.0, 0.0, 1.0});
      is_active.push_back(false);
    }
    points_3d[index] = {numbers[1], numbers[2], numbers[3]};
    pixels[index] = {numbers[4], numbers[5], numbers.size() > 6 ? numbers[6] : 1.0};
    is_active[index] = true;
  }
}

bool calibration_3d_interface::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "calibration_3d_interface")) return false;
  std::string token;
  points_3d.clear();
  pixels.clear();
  is_active.clear();
  long long count = 0;
  int version = 1;
  bool rev = false;
  bool pose_read = false;
  bool pose_inv_read = false;
  bool derived_missing = true;
  matrix4 pose;
  matrix4 pose_inverse;

  const auto read_int = [&](const char* close, int& field) {
    in >> field;
    expect_close(in, close);
  };
  const auto read_double = [&](const char* close, double& field) {
    in >> field;
    expect_close(in, close);
  };
  const auto read_flag = [&](const char* close, bool& field) {
    double value = 0.0;
    in >> value;
    field = value != 0.0;
    expect_close(in, close);
  };
  const auto read_matrix = [&](const char* close, matrix4& field) {
    in >> field;
    expect_close(in, close);
  };

  while (in >> token && token != "</calibration_3d_interface>") {
    if (token == "<points_3d_size>") {
      in >> count;
      expect_close(in, "</points_3d_size>");
    } else if (token == "<points_3d_list>" || token == "<pixels_list>") {
      std::vector<vector3>& list = token == "<points_3d_list>" ? points_3d : pixels;
      for (long long i = 0; i < count && in; ++i) {
        vector3 v;
        read_vector(in, v);
        if (in) list.push_back(v);
      }
      expect_close(in, token == "<points_3d_list>" ? "</points_3d_list>" : "</pixels_list>");
    } else if (token == "<is_active_list>") {
      for (long long i = 0; i < count && in; ++i) {
        int bit = 0;
        if (in >> bit) is_active.push_back(bit != 0);
      }
      expect_close(in, "</is_active_list>");
    } else if (token == "<pose_transform>") {
      read_matrix("</pose_transform>", pose);
      pose_read = true;
    } else if (token == "<pose_inv>") {
      read_matrix("</pose_inv>", pose_inverse);
      pose_inv_read = true;
    } else if (token == "<affine_matrix>") {
      matrix4 m;
      in >> m;
      set_affine_matrix(m);
      expect_close(in, "</affine_matrix>");
      derived_missing = false;
    } else if (token == "<affine_inverse_matrix>") {
      read_matrix("</affine_inverse_matrix>", affine_inverse_matrix);
      derived_missing = false;
    } else if (token == "<gl_projection_matrix>") {
      read_matrix("</gl_projection_matrix>", gl_projection_matrix);
      derived_missing = false;
    } else if (token == "<gl_modelview_matrix>") {
      read_matrix("</gl_modelview_matrix>", gl_modelview_matrix);
      derived_missing = false;
    } else if (token == "<transformation_freeze>") {
      read_matrix("</transformation_freeze>", transformation_freeze);
    } else if (token == "<is_3D>") {
      read_flag("</is_3D>", is_3D);
    } else if (token == "<c_err>") {
      read_double("</c_err>", c_err);
    } else if (token == "<p_err>") {
      read_double("</p_err>", p_err);
    } else if (token == "<calibration_mode>") {
      read_int("</calibration_mode>", calibration_mode);
    } else if (token == "<linked_fixture_id>") {
      read_int("</linked_fixture_id>", linked_fixture_id);
    } else if (token == "<current_point>") {
      read_int("</current_point>", current_point);
    } else if (token == "<lens_K1>") {
      read_double("</lens_K1>", lens_K1);
    } else if (token == "<lens_K2>") {
      read_double("</lens_K2>", lens_K2);
    } else if (token == "<has_lens_shift>") {
      read_flag("</has_lens_shift>", has_lens_shift);
    } else if (token == "<lens_shift>") {
      read_vector(in, lens_shift);
      expect_close(in, "</lens_shift>");
    } else if (token == "<pixel_width>") {
      read_double("</pixel_width>", pixel_width);
    } else if (token == "<priors_position_reference_id>") {
      read_int("</priors_position_reference_id>", priors_position_reference_id);
    } else if (token == "<priors_transformation_selection>") {
      read_int("</priors_transformation_selection>", priors_transformation_selection);
    } else if (token == "<priors_position>") {
      read_vector(in, priors_position);
      expect_close(in, "</priors_position>");
    } else if (token == "<priors_orientation>") {
      math::read_matrix3(in, priors_orientation);
      expect_close(in, "</priors_orientation>");
    } else if (token == "<priors_position_deviation>") {
      read_double("</priors_position_deviation>", priors_position_deviation);
    } else if (token == "<priors_orientation_deviation>") {
      read_double("</priors_orientation_deviation>", priors_orientation_deviation);
    } else if (token == "<priors_focal_mode>") {
      read_int("</priors_focal_mode>", priors_focal_mode);
    } else if (token == "<priors_focal_length>") {
      read_double("</priors_focal_length>", priors_focal_length);
    } else if (token == "<priors_focal_length_deviation>") {
      read_double("</priors_focal_length_deviation>", priors_focal_length_deviation);
    } else if (token == "<priors_use_lens_shift>") {
      read_flag("</priors_use_lens_shift>", priors_use_lens_shift);
    } else if (token == "<priors_lens_shift>") {
      read_vector(in, priors_lens_shift);
      expect_close(in, "</priors_lens_shift>");
    } else if (token == "<priors_lens_shift_deviation>") {
      read_vector(in, priors_lens_shift_deviation);
      expect_close(in, "</priors_lens_shift_deviation>");
    } else if (token == "<lens_distortion>") {
      read_flag("</lens_distortion>", lens_distortion);
    } else if (token == "<priors_lens_distortion>") {
      read_vector(in, priors_lens_distortion);
      expect_close(in, "</priors_lens_distortion>");
    } else if (token == "<priors_lens_distortion_deviation>") {
      read_vector(in, priors_lens_distortion_deviation);
      expect_close(in, "</priors_lens_distortion_deviation>");
    } else if (token == "<priors_role>") {
      read_int("</priors_role>", priors_role);
    } else if (token == "<version>") {
      read_int("</version>", version);
    } else if (token == "<rev>") {
      int flag = 0;
      in >> flag;
      rev = flag != 0;
      expect_close(in, "</rev>");
    } else if (token == "<points_list>") {
      read_points_list(in);
    }
  }
  check_close(token, "</calibration_3d_interface>");

  // Repairs. A current point outside the list (negative included) becomes 0.
  if (current_point >= static_cast<long long>(points_3d.size()) || current_point < 0) current_point = 0;
  if (rev) {
    affine_matrix = -affine_matrix;
    affine_matrix(3, 3) = 1.0;
    affine_inverse_matrix = -affine_inverse_matrix;
    affine_inverse_matrix(3, 3) = 1.0;
  }
  if (points_3d.size() != pixels.size() || points_3d.size() != is_active.size()) {
    // Lists that disagree cannot be matched up: all three are emptied, so
    // that points can be added again.
    points_3d.clear();
    pixels.clear();
    is_active.clear();
    current_point = 0;
  } else if (derived_missing && calibration_mode == 0) {
    compute_calibration();
  }
  if (pose_read) pose_transform = pose;
  if (pose_inv_read) pose_inv = pose_inverse;
  if (version == 1) set_affine_matrix(affine_matrix);
  update_intrinsics();
  return true;
}

}  // namespace oxel::calibration
