/*
 * Computes and stores a device's 3D calibration from pairs of 3D points and pixels. Stored points
 * pass through transformation_freeze into world space; the solve then derives affine_matrix from
 * the active pairs, and set_affine_matrix rebuilds the inverse, the GL matrices, the device model
 * and the intrinsics from it. An optional pose moves points ahead of that projection, and pose_inv
 * has to stay its inverse. The lists points_3d, pixels and is_active run in parallel, and the
 * solve refuses them when their lengths differ. write and read exchange the record as a tagged
 * text block.
 */
#include "oxel/calibration_tools/calibration_3d_interface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/calibration/device_resection.h"
#include "oxel/calibration/dlt_projection.h"
#include "oxel/calibration/homography_estimator.h"
#include "oxel/calibration/pan_tilt.h"
#include "oxel/io/artnet.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/math/matrix_io.h"
#include "oxel/math/rigid_transform.h"
#include "oxel/math/rotation.h"
#include "oxel/math/vector_io.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::calibration {

namespace {

constexpr const char* source = "oxel/calibration_tools/calibration_3d_interface";
constexpr double pi = 3.14159265358979323846;
constexpr double degree = 0.017453292519943295;

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix3 = calibration_3d_interface::matrix3;
using matrix34 = calibration_3d_interface::matrix34;
using matrix4 = calibration_3d_interface::matrix4;

// Replaces nan and infinity by 0 in the vectors that write puts out, because extracting a double
// from a stream need not accept them and a failed extraction would end the later read of the
// block.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

bool is_finite(const vector3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A closing tag checked by the tagged text's one rule: a file's fault is a
// warning naming the record being read, never an assertion.
bool check_close(const std::string& token, const std::string& close) { return xml_utils::record_closes(token, close); }

// The next token is `close`: it is taken; otherwise the stream stays where it was.
bool next_token_is(std::istream& in, const std::string& close) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token)) return false;
  if (token == close) return true;
  // Taking the last word of the text also sets the end-of-file state, so the stream is cleared
  // before it goes back.
  in.clear();
  in.seekg(start);
  return false;
}

void expect_close(std::istream& in, const std::string& close) { xml_utils::expect_record_close(in, close); }

template <int N>
void write_vector(std::ostream& out, const math::vector<N, double>& v) {
  for (int i = 0; i < N; ++i) out << (i == 0 ? "" : " ") << finite(v[i]);
}

template <int N>
void read_vector(std::istream& in, math::vector<N, double>& v) {
  for (int i = 0; i < N; ++i) in >> v[i];
}

void log_error_message(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, ERROR, "");
}

// Non-finite projections are reported at most once a second per operation;
// the first one only starts the clock. Shared by every record.
std::atomic<std::int64_t> project_report_stamp{-1};
std::atomic<std::int64_t> unproject_report_stamp{-1};

// The compare-and-swap lets one thread claim a report when several meet a bad point together. With
// a stamp of 5000, a call at 6000 stays silent and one at 6001 reports and moves the stamp to
// 6001. A negative stamp means that nothing was seen yet.
void report_non_finite(std::atomic<std::int64_t>& stamp, const vector3& point) {
  const std::int64_t now = timing::get_system_time_ms_64();
  std::int64_t last = stamp.load();
  if (last < 0) {
    stamp.compare_exchange_strong(last, now);
    return;
  }
  if (now - last <= 1000 || !stamp.compare_exchange_strong(last, now)) return;
  std::ostringstream text;
  text << "Point projection infinite or nan detected :  " << point;
  report_assertion(false, "0", source, __LINE__, text.str().c_str());
}

// The rows 0 to 2 of a record's projection, negated: the device model's
// convention of positive depth in front.
matrix34 model_rows(const matrix4& m) { return -m.get_block3x4(0, 0); }

}  // namespace

// Four active pairs are the least that compute_calibration solves from. In another mode than 0 the
// answer is false whatever the list holds, and then update_intrinsics leaves identity matrices and
// get_lens_parameters gives nothing.
bool calibration_3d_interface::has_enough_active_points() const {
  return calibration_mode == 0 && get_active_point_count() > 3;
}

int calibration_3d_interface::get_active_point_count() const {
  return static_cast<int>(std::count(is_active.begin(), is_active.end(), true));
}

bool calibration_3d_interface::is_current_point_active() const {
  // Lists of unequal length answer false without an assertion, while a current point out of range
  // goes through one.
  if (points_3d.size() != pixels.size() || points_3d.size() != is_active.size()) return false;
  if (!OXEL_ASSERT(current_point >= 0 && current_point < (int)points_3d.size(),
                   "current_point >= 0 && current_point < (int)points_3d.size()"))
    return false;
  return is_active[static_cast<std::size_t>(current_point)];
}

// points_3d holds local positions; transformation_freeze takes them to world space, where the
// solve and the error work. A world position from here must not go to project_point with
// apply_freeze set, or the freeze is applied twice.
std::vector<vector3> calibration_3d_interface::get_points_3d(bool world) const {
  if (!world) return points_3d;
  std::vector<vector3> out;
  out.reserve(points_3d.size());
  for (const vector3& p : points_3d) out.push_back(transformation_freeze.transform_point(p));
  return out;
}

vector3 calibration_3d_interface::get_point_3d(int index) const {
  // An index out of range gives the origin, which a caller cannot tell from a point that lies
  // there.
  if (index < 0 || index >= static_cast<int>(points_3d.size())) return {0.0, 0.0, 0.0};
  return transformation_freeze.transform_point(points_3d[static_cast<std::size_t>(index)]);
}

// The new pair starts inactive and at zero, so it has no part in a solve until
// set_current_point_active switches it on; no solve runs here. It becomes the current one, ready
// for the setters that act on current_point.
bool calibration_3d_interface::add_point() {
  if (!OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()")) return false;
  if (!OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()")) return false;
  points_3d.push_back({0.0, 0.0, 0.0});
  pixels.push_back({0.0, 0.0, 0.0});
  is_active.push_back(false);
  current_point = static_cast<int>(points_3d.size()) - 1;
  return true;
}

void calibration_3d_interface::set_current_point(int index) {
  // An index out of range is ignored here, where select_point wraps round instead.
  if (index >= 0 && index < static_cast<int>(pixels.size())) current_point = index;
}

// With 5 pixels an index of 5 becomes 0 and -1 becomes 4. On an empty list -1 stays -1 and an
// index of 0 or more gives 0.
void calibration_3d_interface::select_point(int index) {
  const int count = static_cast<int>(pixels.size());
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;
  current_point = index;
}

int calibration_3d_interface::select_nearest_point(const vector2& q) {
  if (!OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()")) return -1;
  if (!OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()")) return -1;
  // Distances are squared, so a pixel has to lie less than 100 units from q to be taken. On a tie
  // the lower index wins, and when nothing qualifies the current point stays and is returned. From
  // q (0.5, 0.5), an active pixel at (0.4, 0.5) with 0.01 beats one at (0.5, 0.8) with 0.09.
  double best = 10000.0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!is_active[i]) continue;
    const double dx = pixels[i][0] - q[0], dy = pixels[i][1] - q[1];
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      current_point = static_cast<int>(i);
    }
  }
  return current_point;
}

void calibration_3d_interface::select_next_active_point(bool forward) {
  if (!OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()")) return;
  if (!OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()")) return;
  if (!OXEL_ASSERT(current_point < (int)points_3d.size(), "current_point < (int)points_3d.size()")) return;
  // The walk ends when it comes back to its start; from -1 it might not end, since the wrapping
  // stays between 0 and count - 1.
  if (is_active.empty() || current_point < 0) return;
  const int count = static_cast<int>(pixels.size());
  const int start = current_point;
  // The start is tested last, so a lone active point is found again and a list without active
  // points ends where it began. With points 0 and 2 of four active, forward from 2 passes 3 and
  // stops at 0.
  do {
    current_point = forward ? (current_point + 1 >= count ? 0 : current_point + 1)
                            : (current_point - 1 < 0 ? count - 1 : current_point - 1);
    if (current_point < static_cast<int>(is_active.size()) && is_active[static_cast<std::size_t>(current_point)])
      return;
  } while (current_point != start);
}

bool calibration_3d_interface::set_current_point_3d(const vector3& p) {
  OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()");
  OXEL_ASSERT(current_point >= 0 && current_point < static_cast<int>(points_3d.size()),
              "current_point >= 0 && current_point < static_cast< int >( points_3d.size() )");
  if (points_3d.size() != pixels.size() || !current_in_range()) return false;
  // No solve follows: the matrices keep describing the earlier point until a recompute. The
  // position is stored as given, without passing through the inverse freeze.
  points_3d[static_cast<std::size_t>(current_point)] = p;
  return true;
}

bool calibration_3d_interface::set_current_pixel(const vector3& pixel, bool recompute) {
  OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()");
  OXEL_ASSERT(pixels.size() == is_active.size(), "pixels.size() == is_active.size()");
  OXEL_ASSERT(current_point >= 0, "current_point >= 0");
  if (current_point < 0 || current_point >= static_cast<int>(pixels.size()) ||
      current_point >= static_cast<int>(is_active.size()))
    return false;
  const auto index = static_cast<std::size_t>(current_point);
  pixels[index] = pixel;
  // An inactive pair takes no part in the solve, so moving its pixel leaves the calibration alone.
  if (recompute && is_active[index] && calibration_mode == 0) compute_calibration();
  return true;
}

vector3 calibration_3d_interface::get_current_pixel() const {
  if (!OXEL_ASSERT(current_point >= 0 && current_point < (int)pixels.size(),
                   "current_point >= 0 && current_point < (int)pixels.size()"))
    return {0.0, 0.0, 0.0};
  return pixels[static_cast<std::size_t>(current_point)];
}

bool calibration_3d_interface::set_current_point_active(bool active, const vector3& pixel) {
  if (!OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()")) return false;
  if (!OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()")) return false;
  if (!OXEL_ASSERT(current_point >= 0 && current_point < (int)points_3d.size(),
                   "current_point >= 0 && current_point < (int)points_3d.size()"))
    return false;
  // Asked before the flag changes, because it concerns the projection in force: switching on the
  // fourth pair must use the given pixel, as three pairs gave no projection.
  const bool had_enough = has_enough_active_points();
  const auto index = static_cast<std::size_t>(current_point);
  if (is_active[index] == active) return false;
  is_active[index] = active;
  if (had_enough) {
    // get_point_3d already applies the freeze, so projecting must not apply it again. The pair
    // lands on its own projection and the given pixel is ignored; the third component, a depth at
    // this stage, becomes the 1 that pixels carry.
    vector3 projected = project_point(get_point_3d(current_point), false, false);
    projected[2] = 1.0;
    pixels[index] = projected;
  } else {
    pixels[index] = {pixel[0], pixel[1], 1.0};
  }
  if (calibration_mode == 0) compute_calibration();
  return true;
}

bool calibration_3d_interface::set_correspondences(const std::vector<vector3>& points,
                                                   const std::vector<vector3>& pixel_list,
                                                   const std::vector<bool>& activated, bool to_local, bool recompute,
                                                   bool append) {
  // Lists of different lengths would leave the record's own lists at odds
  // for good: they are refused.
  if (!OXEL_ASSERT(points.size() == pixel_list.size(), "source.size() == destination.size()")) return false;
  if (!OXEL_ASSERT(points.size() == activated.size(), "source.size() == activated_points.size()")) return false;
  if (!append) {
    points_3d.clear();
    pixels.clear();
    is_active.clear();
  }
  // World positions go back through the inverse freeze, the reverse of what get_points_3d does
  // when the solve asks for world space.
  const matrix4 local = transformation_freeze.inverse();
  for (std::size_t i = 0; i < points.size(); ++i) {
    points_3d.push_back(to_local ? local.transform_point(points[i]) : points[i]);
    pixels.push_back(pixel_list[i]);
    is_active.push_back(activated[i]);
  }
  // no_recompute holds back the solve even when the caller asks for one, and the matrices then
  // still belong to the previous lists.
  if (recompute && calibration_mode == 0 && !no_recompute) compute_calibration();
  return true;
}

void calibration_3d_interface::set_points(const std::vector<vector3>& points, const std::vector<vector3>& attributes,
                                          bool reset_matrices) {
  // Sorting renumbers the points, so the current point starts over at 0. Each new pair is inactive
  // with a pixel of (0, 0, 1), and no solve runs. Attributes of another length than the points are
  // replaced by (-1, -1, -1) for each point.
  current_point = 0;
  if (reset_matrices) {
    affine_matrix = matrix4::identity();
    affine_inverse_matrix = matrix4::identity();
    gl_modelview_matrix = matrix4::identity();
    gl_projection_matrix = matrix4::identity();
  }
  points_3d = points;
  pixels.assign(points.size(), vector3{0.0, 0.0, 1.0});
  is_active.assign(points.size(), false);
  point_attributes = attributes.size() == points.size() ? attributes
                                                         : std::vector<vector3>(points.size(), vector3{-1.0, -1.0, -1.0});
  sort_points_by_azimuth();
}

void calibration_3d_interface::sort_points_by_azimuth() {
  struct entry {
    std::size_t index;
    double angle;
    double height;
  };
  // The azimuth is the angle about the y axis measured from z towards x, taken in world space. (0,
  // 0, 1) and (0, 5, 1) both have angle 0 and compare by height, and (1, 0, 0) with pi / 2 comes
  // after them. Points on either side of the -z direction end up at opposite ends, where atan2
  // jumps from pi to -pi. current_point is not carried along.
  const std::vector<vector3> world = get_points_3d(true);
  std::vector<entry> order;
  order.reserve(world.size());
  for (std::size_t i = 0; i < world.size(); ++i) order.push_back({i, std::atan2(world[i][0], world[i][2]), world[i][1]});
  // Angles closer than 0.01 compare by height. That order need not be
  // transitive, so the merge sort (which stays inside its ranges whatever
  // the comparison answers) does the work.
  std::stable_sort(order.begin(), order.end(), [](const entry& a, const entry& b) {
    const bool close = std::fabs(a.angle - b.angle) < 0.01;
    return close ? a.height < b.height : a.angle < b.angle;
  });
  const auto reorder = [&order](auto& list) {
    // The copy is needed because each entry is read from its old place while the list is being
    // overwritten.
    auto copy = list;
    for (std::size_t i = 0; i < order.size(); ++i) list[i] = copy[order[i].index];
  };
  reorder(points_3d);
  // A list of another length cannot follow the new order and stays as it is.
  if (point_attributes.size() == points_3d.size()) reorder(point_attributes);
  if (pixels.size() == points_3d.size()) reorder(pixels);
  if (is_active.size() == points_3d.size()) {
    const std::vector<bool> copy = is_active;
    for (std::size_t i = 0; i < order.size(); ++i) is_active[i] = copy[order[i].index];
  }
}

// ---- Lens ----

vector2 calibration_3d_interface::distort_pixel(const vector2& position) const {
  if (!has_lens_distortion()) return position;
  // The inverse intrinsics take the position to coordinates around the optical centre, where the
  // lens scales by radius. With lens_K1 = 0.1, lens_K2 = 0 and a normalised position of (0.5, 0),
  // r2 is 0.25, f is 1.025 and the position becomes (0.5125, 0).
  const vector3 n = intrinsic_inverse_matrix.transform_vector({position[0], position[1], 1.0});
  const double r2 = n[0] * n[0] + n[1] * n[1];
  const double f = 1.0 + lens_K1 * r2 + lens_K2 * r2 * r2;
  const vector3 back = intrinsic_matrix.transform_vector({n[0] * f, n[1] * f, 1.0});
  return {back[0], back[1]};
}

// Inverts distort_pixel by Newton steps on the radius, solving m (1 + K1 m^2 + K2 m^4) = r from
// the start m = r. For r = 0.5125 and lens_K1 = 0.1 alone, the first step gives 0.5394 / 1.0788,
// about 0.50002, where 0.5 is exact.
vector2 calibration_3d_interface::undistort_pixel(const vector2& position) const {
  if (!has_lens_distortion()) return position;
  vector3 n = intrinsic_inverse_matrix.transform_vector({position[0], position[1], 1.0});
  const double r = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  // At the centre the direction is undefined and the ratio m / r would divide by zero, so such a
  // position stays put.
  if (r > 1e-8) {
    double m = r;
    for (int step = 0; step < 5; ++step) {
      const double m2 = m * m, m4 = m2 * m2;
      const double d = 1.0 + 3.0 * lens_K1 * m2 + 5.0 * lens_K2 * m4;
      // A derivative near zero skips the step, which would otherwise throw m far away.
      if (std::fabs(d) > 1e-8) m = (2.0 * lens_K1 * m2 * m + 4.0 * lens_K2 * m4 * m + r) / d;
    }
    n[0] *= m / r;
    n[1] *= m / r;
  }
  const vector3 back = intrinsic_matrix.transform_vector({n[0], n[1], 1.0});
  return {back[0], back[1]};
}

// ---- Matrices ----

void calibration_3d_interface::set_affine_matrix(const matrix4& m) {
  // Whatever follows from the projection is renewed together here, so that project_point,
  // unproject_pixel and the GL matrices agree. update_intrinsics comes last since it reads
  // affine_matrix.
  device_model.from_projection_matrix(model_rows(m));
  double s = std::sqrt(m(3, 0) * m(3, 0) + m(3, 1) * m(3, 1) + m(3, 2) * m(3, 2));
  // A bottom row that begins with three zeros has length 0, and the matrix is then kept at its own
  // scale; a nan length is treated alike.
  if (!(s > 0.0)) s = 1.0;
  affine_matrix = m / s;
  affine_inverse_matrix = affine_matrix.inverse();
  projection_to_gl_matrices(affine_matrix, gl_projection_matrix, gl_modelview_matrix);
  update_intrinsics();
}

void calibration_3d_interface::update_intrinsics() {
  // Without enough active pairs, or outside point mode, both stay identity, and a lens distortion
  // then acts on the image position itself, measured from (0, 0).
  intrinsic_matrix = matrix4::identity();
  intrinsic_inverse_matrix = matrix4::identity();
  if (!has_enough_active_points()) return;
  double cx = 0.0, cy = 0.0, fx = 0.0, fy = 0.0;
  extract_intrinsics(affine_matrix, cx, cy, fx, fy);
  intrinsic_matrix = matrix4(fx, 0.0, cx, 0.0, 0.0, fy, cy, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  intrinsic_inverse_matrix = intrinsic_matrix.inverse();
}

void calibration_3d_interface::set_pose_transform(const matrix4& m) {
  pose_transform = m;
  pose_inv = m.inverse();
}

void calibration_3d_interface::set_transformation_freeze(const matrix4& m, bool recompute) {
  // The stored points do not change, but their world positions do. Without a recompute the
  // projection still belongs to the old world positions.
  transformation_freeze = m;
  if (recompute && calibration_mode == 0) compute_calibration();
}

// Replaces the focal length in the model of the stored projection. With an aspect ratio of 1 and
// 90 degrees, the half angle has tangent 1 and the focal becomes 0.5; get_lens_parameters then
// gives 2 (pi / 2 - atan(1)), which is 90 degrees again. An angle that is nan or not strictly
// between 0 and 180 is ignored.
void calibration_3d_interface::set_fovy(double degrees) {
  if (!(degrees > 0.0 && degrees < 180.0)) return;
  // The model of the stored projection, whatever set the model last.
  projection_model scaled;
  scaled.from_projection_matrix(model_rows(affine_matrix));
  device_model = scaled;
  const double a = scaled.get_aspect_ratio();
  if (!(a > 0.0)) return;
  // The field of view of get_lens_parameters is 2 (pi / 2 - atan(2 f a)).
  const double focal = 1.0 / (2.0 * a * std::tan(degrees * pi / 360.0));
  if (!std::isfinite(focal)) return;
  scaled.set_focal(focal);
  // model_rows negated the rows on the way into the model, so they are negated once more on the
  // way out.
  set_affine_matrix((-scaled.get_projection_matrix()).to_matrix4());
}

matrix4 calibration_3d_interface::get_depth_ranged_projection(double near_plane, double far_plane) const {
  matrix4 m = gl_projection_matrix;
  // Replaces the two depth entries for an OpenGL projection that divides by -z; the planes must
  // differ. For near 1 and far 3 they are -2 and -3: z = -1 gives (2 - 3) / 1 = -1 and z = -3
  // gives (6 - 3) / 3 = 1, the two ends of the depth range. Outside point mode, or without a
  // solved projection, the stored matrix is returned as it is.
  if (calibration_mode == 0 && is_3D) {
    m(2, 2) = -(near_plane + far_plane) / (far_plane - near_plane);
    m(2, 3) = -2.0 * far_plane * near_plane / (far_plane - near_plane);
  }
  return m;
}

matrix4* calibration_3d_interface::set_depth_range(double near_plane, double far_plane) {
  gl_projection_matrix = get_depth_ranged_projection(near_plane, far_plane);
  // The pointer leads into the record itself, so it lasts no longer than the record and sees later
  // changes of the matrix.
  return &gl_projection_matrix;
}

bool calibration_3d_interface::get_lens_parameters(double& offset_x, double& offset_y, double& fovy,
                                                   double& aspect) const {
  // On false none of the outputs is written. fovy is in degrees: a focal times aspect of 1 gives
  // 90 - atan(2) = 26.57 degrees, doubled to 53.13. It also keeps the caller's value when the
  // model gives no finite angle.
  if (!has_enough_active_points()) return false;
  projection_model model;
  model.from_projection_matrix(model_rows(affine_matrix));
  offset_x = model.get_principal_offset()[0];
  offset_y = model.get_principal_offset()[1];
  aspect = model.get_aspect_ratio();
  const double g = pi / 2.0 - std::atan(2.0 * model.get_focal() * aspect);
  if (std::isfinite(g)) fovy = g * 57.29577951308232 * 2.0;
  return true;
}

vector3 calibration_3d_interface::get_position(bool apply_pose) const {
  // The last column of the inverse is the point that the projection sends to (0, 0, 0), the
  // device's centre. The pose moves points before projecting, so the centre seen from the unmoved
  // world goes through the inverse pose.
  const vector3 centre = affine_inverse_matrix.get_column3(3);
  return apply_pose ? pose_inv.transform_point(centre) : centre;
}

vector3 calibration_3d_interface::get_optical_axis() const {
  // The difference of two points on the ray of the image centre, one unit of depth apart. It is
  // not normalised, so a caller who needs a unit vector has to divide by its length.
  return unproject_pixel({0.5, 0.5}, 1.0, true, true) - unproject_pixel({0.5, 0.5}, 0.0, true, true);
}

// Takes a point through the freeze, the pose and the projection in that order, divides by the
// depth and then bends the position with the lens, so that the result compares with a measured
// pixel. The third component is the undivided depth, negative in front of the device, the opposite
// of the device model's sign. A result that is not finite becomes (0, 0, 0) with a rate-limited
// report.
vector3 calibration_3d_interface::project_point(const vector3& point, bool apply_freeze, bool apply_pose) const {
  vector3 p = point;
  if (apply_freeze) p = transformation_freeze.transform_point(p);
  if (apply_pose) p = pose_transform.transform_point(p);
  vector3 q = affine_matrix.transform_point(p);
  // At a depth of zero the position is left undivided instead of becoming infinite.
  if (std::fabs(q[2]) > 2.220446049250313e-16) {
    q[0] /= q[2];
    q[1] /= q[2];
  }
  const vector2 d = distort_pixel({q[0], q[1]});
  const vector3 result{d[0], d[1], q[2]};
  if (is_finite(result)) return result;
  report_non_finite(project_report_stamp, point);
  return {0.0, 0.0, 0.0};
}

// Undoes project_point in reverse order. After a solve the position is scaled by the depth first,
// and the sign turns: without distortion, (0.5, 0.5) at depth 2 becomes (-1, -1, -2) ahead of the
// inverse projection, and projecting the result gives (0.5, 0.5) again with third component -2.
// The pose and freeze flags must match those used to project.
vector3 calibration_3d_interface::unproject_pixel(const vector2& position, double depth, bool apply_pose_inverse,
                                                  bool apply_inverse_freeze) const {
  const vector2 u = undistort_pixel(position);
  const vector3 h = calibration_mode == 0 && is_3D ? vector3{u[0] * depth, u[1] * depth, depth}
                                                   : vector3{u[0], u[1], depth};
  vector3 p = affine_inverse_matrix.transform_point(-h);
  if (apply_pose_inverse) p = pose_inv.transform_point(p);
  if (apply_inverse_freeze) p = transformation_freeze.inverse().transform_point(p);
  if (is_finite(p)) return p;
  report_non_finite(unproject_report_stamp, vector3{position[0], position[1], depth});
  return {0.0, 0.0, 0.0};
}

void calibration_3d_interface::update_pose_from_fixture() {
  if (linked_fixture_id < 0) return;
  const io::artnet& fixtures = *singleton<io::artnet>::get_instance();
  double pan_min = 0.0, pan_max = 65535.0, tilt_min = 0.0, tilt_max = 65535.0;
  fixtures.get_fixture_pan_tilt_dmx_range(linked_fixture_id, pan_min, pan_max, tilt_min, tilt_max);
  double pan = fixtures.get_fixture_pan(linked_fixture_id);
  double tilt = fixtures.get_fixture_tilt(linked_fixture_id);
  // An inverted axis is mirrored inside its range: with limits 0 and 540, a pan of 100 becomes 540
  // - (100 - 0) = 440.
  if (fixtures.is_fixture_pan_inverted(linked_fixture_id)) pan = pan_max - (pan - pan_min);
  if (fixtures.is_fixture_tilt_inverted(linked_fixture_id)) tilt = tilt_max - (tilt - tilt_min);
  // Without the fixture pan and tilt are 0, which no turn direction changes.
  const bool counter_clockwise = !fixtures.get_fixture_clockwise_panning(linked_fixture_id);
  const matrix3 turn = pan_tilt_rotation(pan * degree, tilt * degree, counter_clockwise);
  // The pose is a pure turn about the origin; a translation that an earlier pose fit found is
  // replaced.
  set_pose_transform(matrix34(turn, vector3{0.0, 0.0, 0.0}).to_matrix4());
}

bool calibration_3d_interface::correct_pan_tilt(double& pan, double& tilt, bool invert) const {
  if (!is_valid()) return false;
  solve_pan_tilt(pan, tilt, invert, vector2{lens_shift[0], lens_shift[1]});
  return true;
}

// ---- Solving ----

void calibration_3d_interface::compute_calibration() {
  const bool sizes_agree = OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()") &&
                           OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()");
  // The return comes before the resets, so lists at odds leave the last solution in place.
  if (!sizes_agree) {
    log_error_message(
        "calibration_3d_interface::compute_calibration : could not compute calibration, inconsistency in points "
        "lists.");
    return;
  }
  // Old results go before the new solve, so fewer than four active pairs leave identity matrices
  // and not a stale projection. The pose goes as well, since it was fitted against the former
  // projection; a caller who needs it has to set it again afterwards, as read does.
  device_model = projection_model();
  affine_matrix = matrix4::identity();
  affine_inverse_matrix = matrix4::identity();
  gl_modelview_matrix = matrix4::identity();
  gl_projection_matrix = matrix4::identity();
  pose_transform = matrix4::identity();
  pose_inv = matrix4::identity();
  p_err = 0.0;
  is_3D = false;

  const std::vector<vector3> world = get_points_3d(true);
  std::vector<vector3> points, pixel_list;
  std::vector<int> indices;
  for (std::size_t i = 0; i < world.size(); ++i) {
    if (!is_active[i]) continue;
    points.push_back(world[i]);
    pixel_list.push_back(pixels[i]);
    indices.push_back(static_cast<int>(i));
  }
  const std::size_t n = points.size();
  // A direct linear solve cannot settle a full projection from points in one plane, so six or more
  // points on a wall go to solve_planar, as do four or five points whatever their shape. Both ways
  // store the projection before compute_error reads it.
  if (n >= 6 && has_non_coplanar_points()) {
    matrix4 projection = matrix4::identity();
    build_dlt_system(points, pixel_list, projection);
    set_affine_matrix(projection);
    is_3D = true;
    c_err = compute_error();
  } else if (n >= 4) {
    solve_planar(points, pixel_list, indices);
    is_3D = true;
    c_err = compute_error();
  } else {
    c_err = -1.0;
  }
  used_point_count = static_cast<int>(n);
  const int last = static_cast<int>(pixels.size()) - 1;
  // A current point out of range moves to the last pair, which is -1 for empty lists; read
  // corrects that value at its end.
  if (current_point < 0 || current_point > last) current_point = last;
}

// The plane's homography for the in-plane coordinates and the direction of
// the image centre for the distance from the plane.
void calibration_3d_interface::solve_planar(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                                            const std::vector<int>& indices) {
  // The first two principal axes span the plane that the homography is fitted in; the third
  // coordinate is dropped below, so points off the plane are treated as if they lay on it.
  const point_set_principal_axes axes(points);
  matrix3 r = axes.axes.v;
  // Principal axes may come out left-handed; turning one axis round makes them a proper rotation.
  if (r.determinant() < 0.0)
    for (int row = 0; row < 3; ++row) r(row, 0) = -r(row, 0);
  const matrix4 plane_to_world(r, axes.centroid);
  const matrix4 world_to_plane = plane_to_world.inverse();

  homography_estimator::input input;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const vector3 local = world_to_plane.transform_point(points[k]);
    const auto id = static_cast<std::uint64_t>(indices[k]);
    input.source_points[id] = {local[0], local[1]};
    input.destination_points[id] = {pixel_list[k][0], pixel_list[k][1]};
  }
  homography_estimator estimator;
  const matrix3 h = estimator.compute(input).homography;

  const matrix3 hi = h.inverse();
  const vector3 v = hi.get_row(2);
  // w carries the homography's free scale once and the determinant three times, so d does not
  // depend on it. d is the signed plane area that a unit of image area covers at the image centre
  // (0.5, 0.5), and the root of its size is a length. If hi is diag(4, 4, 1), the image covers 4 x
  // 4 plane units, d is 16, u is 9 and l is (1/18, 1/18, 1/9).
  const double w = 0.5 * v[0] + 0.5 * v[1] + v[2];
  const double d = hi.determinant() / (w * w * w);
  const double s = d >= 0.0 ? 1.0 : -1.0;
  const double u = 2.0 * (std::sqrt(s * d) + 0.5);
  const vector3 l = vector3{0.5, 0.5, 1.0} * (s / u);
  matrix34 p;
  for (int row = 0; row < 3; ++row) {
    p(row, 0) = h(row, 0);
    p(row, 1) = h(row, 1);
    // The homography gives no third column, as it knows only points of the plane. Filling it with
    // l puts the vanishing point of the plane's normal at the image centre.
    p(row, 2) = l[row];
    p(row, 3) = h(row, 2);
  }
  // The negation gives the record's sign, which model_rows turns round again, and world_to_plane
  // on the right takes world points into the plane's own coordinates first.
  const matrix34 a = (-p) * world_to_plane;
  set_affine_matrix(a.to_matrix4());
}

// Works on directions from the first active point: one to a second point, one to a point off that
// line, and their normal, against which the points after it are tested. A sine above 0.1, close to
// 6 degrees out of the plane, is enough. With directions x and y, (1, 1, 0.2) gives 0.14 and
// counts, (1, 1, 0.1) gives 0.07 and does not. The order of the list decides which points set the
// plane.
bool calibration_3d_interface::has_non_coplanar_points() const {
  std::vector<vector3> active;
  for (std::size_t i = 0; i < points_3d.size() && i < is_active.size(); ++i)
    if (is_active[i]) active.push_back(points_3d[i]);
  const std::size_t n = active.size();
  if (n < 6) return false;
  const vector3 o = active[0];
  // Points within 0.001 of the first give no reliable direction and are passed over.
  const auto far_from_origin = [&o](const vector3& p) { return math::length(p - o) > 0.001; };
  std::size_t k = 1;
  while (k < n && !far_from_origin(active[k])) ++k;
  if (k >= n) return false;
  const vector3 d1 = math::normalized(active[k] - o);
  // At least two points must follow the one that set this direction, otherwise the search ends;
  // the same rule holds for the second direction below.
  if (k + 1 >= n - 1) return false;
  std::size_t m = k + 1;
  vector3 d2{0.0, 0.0, 0.0};
  for (; m < n; ++m) {
    if (!far_from_origin(active[m])) continue;
    d2 = math::normalized(active[m] - o);
    // A cosine of 0.99 or more, within about 8 degrees of the first direction or its opposite, is
    // still taken as the same line, whose normal would be unreliable.
    if (std::fabs(math::dot(d1, d2)) < 0.99) break;
  }
  if (m >= n) return false;
  vector3 normal = math::cross(d1, d2);
  const double length = math::length(normal);
  normal = length > 0.0 ? normal / length : vector3{0.0, 0.0, 0.0};
  if (m + 1 >= n - 1) return false;
  for (std::size_t j = m + 1; j < n; ++j) {
    if (!far_from_origin(active[j])) continue;
    if (std::fabs(math::dot(normal, math::normalized(active[j] - o))) > 0.1) return true;
  }
  return false;
}

// The error is that of affine_matrix alone, without the pose, over the active pairs in world
// space. Measured pixels are undistorted first because the plain projection has no lens in it.
// Fewer than four active pairs give 500 and lists at odds give -1, so a caller looking for the
// lowest error has to treat negative values apart.
double calibration_3d_interface::compute_error() const {
  const bool sizes_agree = OXEL_ASSERT(points_3d.size() == pixels.size(), "points_3d.size() == pixels.size()") &&
                           OXEL_ASSERT(points_3d.size() == is_active.size(), "points_3d.size() == is_active.size()");
  if (!sizes_agree) {
    log_error_message(
        "calibration_3d_interface::compute_error : could not             compute error, inconsistency in points "
        "lists.");
    return -1.0;
  }
  const std::vector<vector3> world = get_points_3d(true);
  std::vector<vector3> points, pixel_list;
  for (std::size_t i = 0; i < world.size(); ++i) {
    if (!is_active[i]) continue;
    const vector2 u = undistort_pixel({pixels[i][0], pixels[i][1]});
    points.push_back(world[i]);
    pixel_list.push_back({u[0], u[1], 1.0});
  }
  if (points.size() < 4) return 500.0;
  return compute_projection_error(points, pixel_list, affine_matrix, false);
}

void calibration_3d_interface::store_lists(const std::vector<vector3>& points, const std::vector<vector3>& pixel_list,
                                           const std::vector<bool>& active) {
  OXEL_ASSERT(points.size() == pixel_list.size(), "source.size() == destination.size()");
  OXEL_ASSERT(points.size() == active.size(), "source.size() == activated_points.size()");
  points_3d = points;
  pixels = pixel_list;
  is_active = active;
  if (calibration_mode == 0) compute_calibration();
}

double calibration_3d_interface::clean_closest_points() {
  const std::vector<vector3> world = get_points_3d(true);
  const std::vector<vector3> pixel_copy = pixels;
  std::vector<bool> active = is_active;
  log_info.begin_message("calibration") << "Clean Closest Points" << log_end;
  std::set<std::size_t> marked;
  const std::size_t n = std::min({world.size(), pixel_copy.size(), active.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!active[i]) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active[j]) continue;
      // Pixels almost in one place whose 3D points are clearly apart are doubtful, and nothing
      // here tells which of the two is wrong, so both are marked. Pixels at (0.500, 0.5) and
      // (0.505, 0.5) with points 2 units apart are such a case.
      if (math::length(pixel_copy[i] - pixel_copy[j]) < 0.01 && math::length(world[i] - world[j]) > 0.1) {
        marked.insert(i);
        marked.insert(j);
      }
    }
  }
  // Only the flag goes; the points stay in the lists and can be switched on again. The set holds
  // an index once even when it clashed with several others, so the logged number counts points.
  for (const std::size_t index : marked) active[index] = false;
  if (!marked.empty()) {
    log_info.begin_message("calibration") << "Removed : " << marked.size() << " points, " << " left : "
                                          << std::count(active.begin(), active.end(), true) << log_end;
    store_lists(world, pixel_copy, active);
  } else {
    log_info.begin_message("calibration") << "No points removed" << log_end;
  }
  return compute_error();
}

// Leaves out each pair of active entries in turn, solves from the rest and drops the two whose
// absence gives the lowest error among the remaining ones. In point mode the cost is a full solve
// per pair: 20 active entries make 190 solves.
double calibration_3d_interface::clean_bad_point_pair() {
  const std::vector<vector3> world = get_points_3d(true);
  const std::vector<vector3> pixel_copy = pixels;
  std::vector<bool> active = is_active;
  double best = -1.0;
  std::size_t best_i = 0, best_j = 0;
  const std::size_t n = std::min({world.size(), pixel_copy.size(), active.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!active[i]) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active[j]) continue;
      active[i] = active[j] = false;
      store_lists(world, pixel_copy, active);
      const double e = compute_error();
      if (best < 0.0 || e < best) {
        best = e;
        best_i = i;
        best_j = j;
      }
      // Both flags come back before the next pair is tried, so each trial lacks exactly two of the
      // active entries.
      active[i] = active[j] = true;
    }
  }
  // With fewer than two active entries nothing was tried, best is still -1 and no flag changes.
  if (best > 0.0) active[best_i] = active[best_j] = false;
  // The record holds the last trial's flags by now, so the lists are stored again even when
  // nothing is dropped.
  set_correspondences(world, pixel_copy, active, false, true, false);
  return compute_error();
}

void calibration_3d_interface::compute_pose_from_points(const std::vector<vector3>& points,
                                                        std::vector<vector3>& pixel_list, bool compute_pose_error) {
  if (!OXEL_ASSERT(points.size() == pixel_list.size(), "points_3d.size() == pixels.size()")) return;
  // The fit assumes that the device keeps its calibrated centre, so a point's distance from it is
  // kept. A point 5 units away whose pixel's ray runs along x on the point's side gets the target
  // centre + (5, 0, 0); the pose is then the rigid motion that best carries the points onto their
  // targets.
  const vector3 centre = get_position(false);
  std::vector<vector3> targets;
  targets.reserve(points.size());
  for (std::size_t a = 0; a < points.size(); ++a) {
    const double h = math::length(points[a] - centre);
    // Written into the caller's list: the third component is 1 afterwards.
    pixel_list[a][2] = 1.0;
    const vector3 r = unproject_pixel({pixel_list[a][0], pixel_list[a][1]}, 1.0, false, false);
    // A projection maps both halves of a ray onto one pixel: the target is
    // taken on the point's side of the centre. The other side would turn the
    // device half round, a pose mirrored through its centre that shows the
    // same pixels.
    vector3 direction = math::normalized(r - centre) * -1.0;
    if (math::dot(direction, points[a] - centre) < 0.0) direction = direction * -1.0;
    targets.push_back(centre + direction * h);
  }
  if (points.size() >= 3) {
    matrix3 rotation;
    vector3 translation;
    // A proper rotation only: a fit of degenerate points that comes out as a
    // reflection (or not finite) leaves the pose as it was.
    const bool fitted = math::find_rigid_transform(rotation, translation, points, targets);
    const double det = rotation.determinant();
    if (fitted && std::isfinite(det) && det > 0.0 && std::isfinite(math::length(translation)))
      set_pose_transform(matrix34(rotation, translation).to_matrix4());
  } else if (!points.empty()) {
    // One or two points cannot fix a rotation, so the pose becomes the mean shift from points to
    // targets. Shifts of (1, 0, 0) and (3, 0, 0) give (2, 0, 0). Its inverse is the opposite shift
    // and needs no matrix inversion. An empty list leaves the pose alone.
    vector3 t{0.0, 0.0, 0.0};
    for (std::size_t a = 0; a < points.size(); ++a) t += targets[a] - points[a];
    t = t / static_cast<double>(points.size());
    pose_transform = matrix4::translation(t[0], t[1], t[2]);
    pose_inv = matrix4::translation(-t[0], -t[1], -t[2]);
  }
  if (compute_pose_error) {
    p_err = -1.0;
    if (!points.empty()) p_err = compute_projection_error(points, pixel_list, affine_matrix * pose_transform, false);
  }
}

namespace {

// Steps of the pose fit, the finite-difference step of its derivatives, and
// the step (radians and world units) below which it has settled.
constexpr int pose_fit_steps = 50;
constexpr double pose_fit_delta = 1e-6;
constexpr double pose_fit_settled = 1e-13;

// The pose turned by (a, b, c) about x, y and z, then moved by (d, e, f).
matrix4 moved_by(const matrix4& pose, const std::array<double, 6>& step) {
  const matrix3 turn = math::rotation_z(step[2]) * math::rotation_y(step[1]) * math::rotation_x(step[0]);
  // The step acts on top of the pose, in the space the projection starts from, so a zero step
  // returns the pose itself.
  return matrix4(turn, vector3(step[3], step[4], step[5])) * pose;
}

// Solves the 6 x 6 system in place (partial pivoting); false when singular.
bool solve6(std::array<std::array<double, 7>, 6>& m, std::array<double, 6>& out) {
  // Column 6 holds the right-hand side. The largest entry of the column becomes the pivot, which
  // keeps the factors at 1 or below and limits rounding; the comparison is written so that a nan
  // pivot also counts as singular. m is overwritten on the way.
  for (int col = 0; col < 6; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 6; ++row)
      if (std::fabs(m[row][col]) > std::fabs(m[pivot][col])) pivot = row;
    if (!(std::fabs(m[pivot][col]) > 1e-300)) return false;
    std::swap(m[col], m[pivot]);
    for (int row = col + 1; row < 6; ++row) {
      const double f = m[row][col] / m[col][col];
      for (int k = col; k < 7; ++k) m[row][k] -= f * m[col][k];
    }
  }
  // Back substitution runs from the last row up, because a row needs the unknowns of the rows
  // below it.
  for (int row = 5; row >= 0; --row) {
    double v = m[row][6];
    for (int k = row + 1; k < 6; ++k) v -= m[row][k] * out[k];
    out[row] = v / m[row][row];
  }
  return true;
}

// From the pose in force, the pose whose projection puts the points nearest
// their pixels (least squares over the image distances, damped Gauss-Newton
// steps). The ranges-kept fit of `compute_pose_from_points` is exact only
// while the device stays at its calibrated centre; this one is exact
// wherever the device has moved.
void fit_pose_to_pixels(calibration_3d_interface& c, const std::vector<vector3>& points,
                        const std::vector<vector3>& pixel_list) {
  const std::size_t n = points.size() * 2;
  // Two residuals per point, x and y, as projected minus measured. Points at a depth of zero make
  // them infinite or nan, which shows in the cost and makes the step fail.
  const auto residual = [&](const matrix4& pose) {
    std::vector<double> r;
    r.reserve(n);
    const matrix4 m = c.affine_matrix * pose;
    for (std::size_t a = 0; a < points.size(); ++a) {
      const vector3 q = m.transform_point(points[a]);
      r.push_back(q[0] / q[2] - pixel_list[a][0]);
      r.push_back(q[1] / q[2] - pixel_list[a][1]);
    }
    return r;
  };
  const auto cost_of = [](const std::vector<double>& r) {
    double sum = 0.0;
    for (const double v : r) sum += v * v;
    return sum;
  };
  matrix4 pose = c.pose_transform;
  std::vector<double> r = residual(pose);
  double cost = cost_of(r);
  // A start that cannot be measured gives nothing to descend from, so the pose stays.
  if (!std::isfinite(cost)) return;
  double damping = 1e-3;
  std::vector<std::array<double, 6>> jacobian(n);
  for (int step = 0; step < pose_fit_steps && cost > 0.0; ++step) {
    // Central differences: each of the six motions is tried by 1e-6 both ways and the difference
    // divided by 2e-6, so the error of the slope falls with the square of the step.
    for (int k = 0; k < 6; ++k) {
      std::array<double, 6> d{};
      d[static_cast<std::size_t>(k)] = pose_fit_delta;
      const std::vector<double> plus = residual(moved_by(pose, d));
      d[static_cast<std::size_t>(k)] = -pose_fit_delta;
      const std::vector<double> minus = residual(moved_by(pose, d));
      for (std::size_t i = 0; i < n; ++i)
        jacobian[i][static_cast<std::size_t>(k)] = (plus[i] - minus[i]) / (2.0 * pose_fit_delta);
    }
    // normal and gradient are the products of the transposed jacobian with itself and with the
    // residuals, the linear system of a least-squares step.
    std::array<std::array<double, 6>, 6> normal{};
    std::array<double, 6> gradient{};
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t a = 0; a < 6; ++a) {
        gradient[a] += jacobian[i][a] * r[i];
        for (std::size_t b = 0; b < 6; ++b) normal[a][b] += jacobian[i][a] * jacobian[i][b];
      }
    bool improved = false, settled = false;
    // The derivatives stay valid while no step is accepted, so a retry after a failure changes
    // just the damping. It starts at 0.001; a failed step raises it to 0.01, which shortens the
    // next one, and an accepted step lowers it to 0.0001. Twelve tries without a gain end the fit.
    for (int attempt = 0; attempt < 12 && !improved; ++attempt) {
      std::array<std::array<double, 7>, 6> m{};
      for (std::size_t a = 0; a < 6; ++a) {
        for (std::size_t b = 0; b < 6; ++b) m[a][b] = normal[a][b];
        // The small constant keeps the diagonal positive for a motion that the points do not react
        // to at all, so that the system can still be solved.
        m[a][a] += damping * (normal[a][a] + 1e-12);
        m[a][6] = -gradient[a];
      }
      std::array<double, 6> d{};
      if (solve6(m, d)) {
        const matrix4 candidate = moved_by(pose, d);
        const std::vector<double> rc = residual(candidate);
        const double cc = cost_of(rc);
        // A step is taken only if its cost is finite and no higher, so the result never costs more
        // than the starting pose.
        if (std::isfinite(cc) && cc <= cost) {
          pose = candidate;
          r = rc;
          improved = cc < cost;
          cost = cc;
          damping = std::max(damping * 0.1, 1e-12);
          double largest = 0.0;
          for (const double v : d) largest = std::max(largest, std::fabs(v));
          // Turns in radians and shifts share one limit: once the largest of the six is at most
          // 1e-13, further steps change nothing of note.
          settled = !(largest > pose_fit_settled);
          if (settled) break;
          continue;
        }
      }
      damping *= 10.0;
    }
    if (!improved || settled) break;
  }
  c.set_pose_transform(pose);
}

}  // namespace

// Fits the pose to all pairs, then to each set that leaves one pair out (up
// to `trials` of them), and keeps the fit of the lowest error over all pairs.
// Each fit starts from the pose in force.
void calibration_3d_interface::refine_pose_robust(const std::vector<vector3>& points, std::vector<vector3>& pixel_list,
                                                  int trials) {
  const matrix4 saved_pose = pose_transform;
  const double saved_error = p_err;
  if (!OXEL_ASSERT(points.size() == pixel_list.size(), "points_3d.size() == pixels.size()")) return;
  // Three pairs or fewer are too few to drop one from, so the distance-keeping fit does the work
  // and sets p_err.
  if (points.size() <= 3) {
    compute_pose_from_points(points, pixel_list, true);
    return;
  }
  for (vector3& pixel : pixel_list) pixel[2] = 1.0;
  double best = -1.0;
  matrix4 best_pose = saved_pose;
  const auto trial = [&](std::size_t left_out) {
    std::vector<vector3> subset_points, subset_pixels;
    for (std::size_t a = 0; a < points.size(); ++a) {
      if (a == left_out) continue;
      subset_points.push_back(points[a]);
      subset_pixels.push_back(pixel_list[a]);
    }
    // Each trial starts from the saved pose and not from the last result, so one bad trial cannot
    // mislead the next.
    set_pose_transform(saved_pose);
    fit_pose_to_pixels(*this, subset_points, subset_pixels);
    // The error is over the full list, the left-out pair included, so that trials with different
    // subsets can be compared.
    const double e = compute_projection_error(points, pixel_list, affine_matrix * pose_transform, false);
    if (std::isfinite(e) && e >= 0.0 && (best < 0.0 || e < best)) {
      best = e;
      best_pose = pose_transform;
    }
  };
  // An index equal to the size matches no pair, so this trial leaves none out.
  trial(points.size());
  // Three pairs give six equations for six unknowns and no surplus to judge a fit by, so with four
  // pairs none is left out. With 8 pairs and 5 trials, pairs 0 to 4 are left out in turn, which
  // makes 6 fits with the full one.
  if (points.size() >= 5)
    for (int k = 0; k < trials && k < static_cast<int>(points.size()); ++k) trial(static_cast<std::size_t>(k));
  set_pose_transform(best_pose);
  p_err = best < 0.0 ? saved_error : best;
}

// ---- The block ----

void calibration_3d_interface::write(std::ostream& out) const {
  // Unequal lists are reported but still written; read cuts them to their common length. The size
  // is that of points_3d and stands ahead of the lists, because read uses it as the limit for each
  // of them.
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
  // read takes a block without this tag as version 1 and then passes its projection through
  // set_affine_matrix once more, which it spares a version 2 block.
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
      // Tags and other words inside an entry do not parse as numbers and are passed over.
      std::istringstream number(token);
      double value = 0.0;
      if (number >> value) numbers.push_back(value);
    }
    // An entry needs an index, three coordinates and two pixel values. The numbers 2 1 0 5 0.25
    // 0.5 grow empty lists to three entries and store point (1, 0, 5) with pixel (0.25, 0.5, 1) at
    // index 2; entries 0 and 1 stay inactive unless they come on their own.
    if (numbers.size() < 6) continue;
    const double index_value = numbers[0];
    // The limit bounds the memory a stray index can claim, and the negated form refuses nan as
    // well.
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
  // A closing tag out of place is bad input: one warning names the record,
  // and reading goes on.
  const xml_utils::record_scope record([] { return std::string("calibration record <calibration_3d_interface>"); },
                                       "calibration");
  std::string token;
  points_3d.clear();
  pixels.clear();
  is_active.clear();
  // Zero until the size tag is met, so a list ahead of that tag reads no entries.
  long long count = 0;
  int version = 1;
  bool rev = false;
  bool pose_read = false;
  bool pose_inv_read = false;
  // Stays true when the block brings none of the projection, its inverse and the GL matrices; in
  // point mode these are then solved from the points.
  bool derived_missing = true;
  // Both poses are held aside until the end, because compute_calibration resets the record's pose
  // to identity and would wipe out what the block gave.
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

  // Tags are taken in whatever order they come and a word without a branch is passed over, so a
  // block with further fields still reads. A value that does not parse fails the stream and ends
  // the loop; the fields met so far keep their values.
  while (in >> token && token != "</calibration_3d_interface>") {
    if (token == "<points_3d_size>") {
      in >> count;
      expect_close(in, "</points_3d_size>");
    } else if (token == "<points_3d_list>" || token == "<pixels_list>") {
      std::vector<vector3>& list = token == "<points_3d_list>" ? points_3d : pixels;
      const std::string close = token == "<points_3d_list>" ? "</points_3d_list>" : "</pixels_list>";
      // A list shorter than announced ends at its closing tag.
      bool closed = false;
      for (long long i = 0; i < count && in && !(closed = next_token_is(in, close)); ++i) {
        vector3 v;
        read_vector(in, v);
        if (in) list.push_back(v);
      }
      if (!closed) expect_close(in, close);
    } else if (token == "<is_active_list>") {
      bool closed = false;
      for (long long i = 0; i < count && in && !(closed = next_token_is(in, "</is_active_list>")); ++i) {
        int bit = 0;
        if (in >> bit) is_active.push_back(bit != 0);
      }
      if (!closed) expect_close(in, "</is_active_list>");
    } else if (token == "<pose_transform>") {
      read_matrix("</pose_transform>", pose);
      pose_read = true;
    } else if (token == "<pose_inv>") {
      read_matrix("</pose_inv>", pose_inverse);
      pose_inv_read = true;
    } else if (token == "<affine_matrix>") {
      matrix4 m;
      in >> m;
      // The inverse and the GL matrices are derived here as well; when the block stores its own,
      // their tags follow in the order of write and replace them.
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
  check_close(xml_utils::token_met(in, token), "</calibration_3d_interface>");

  // Repairs.
  if (rev) {
    // Negating the whole matrix also turns the sign of its corner, so the corner is put back to 1
    // in both.
    affine_matrix = -affine_matrix;
    affine_matrix(3, 3) = 1.0;
    affine_inverse_matrix = -affine_inverse_matrix;
    affine_inverse_matrix(3, 3) = 1.0;
  }
  if (points_3d.size() != pixels.size() || points_3d.size() != is_active.size()) {
    // Lists that disagree: the points they have in common are kept, the rest
    // of each list goes, and the log says how much.
    const std::size_t common = std::min({points_3d.size(), pixels.size(), is_active.size()});
    log_warning.begin_message("calibration")
        << "calibration record: " << points_3d.size() << " points, " << pixels.size() << " pixels and "
        << is_active.size() << " activity flags do not match; the first " << common << " of each are kept, "
        << points_3d.size() - common << " point(s), " << pixels.size() - common << " pixel(s) and "
        << is_active.size() - common << " flag(s) are dropped" << log_end;
    points_3d.resize(common);
    pixels.resize(common);
    is_active.resize(common);
  }
  // Runs after the lists are cut to one length, since the solve refuses unequal ones.
  if (derived_missing && calibration_mode == 0) {
    compute_calibration();
  }
  // A current point outside the list (negative included) becomes 0, last:
  // the solve above takes the last point, none (-1) for an empty list.
  if (current_point >= static_cast<long long>(points_3d.size()) || current_point < 0) current_point = 0;
  if (pose_read) pose_transform = pose;
  if (pose_inv_read) pose_inv = pose_inverse;
  // For version 1 the inverse and the GL matrices are rebuilt from the projection, with the sign
  // turned above included, and replace those read from the block.
  if (version == 1) set_affine_matrix(affine_matrix);
  // The intrinsics depend on the mode and the active count. In the order of write the projection
  // is read ahead of the lists, so set_affine_matrix could only leave identity then; here both are
  // known.
  update_intrinsics();
  return true;
}

}  // namespace oxel::calibration
