/*
 * Decides whether a projector solve is accepted, and builds the reason and advice texts when it is
 * refused. The judging function first collects the pairs the solve rests on, then counts how many
 * of the gathered pairs the projection reproduces within a tolerance, and measures spread,
 * uncertainty and throw from the pairs used. Four refusals follow in a fixed order, and the first
 * that applies returns its reason, so the more specific ones stand first. The figures are filled
 * in before any refusal, so a refused judgement carries them too.
 */
#include "oxel/calibration_tools/slac_solve_acceptance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <sstream>

#include "oxel/calibration/device_resection.h"

namespace oxel::calibration {

namespace {

using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;
using matrix4 = calibration_3d_interface::matrix4;

// Normalised units of the projector's picture in pixels of a 1024-wide
// one, as the errors are shown.
constexpr double acceptance_shown_pixels = 1024.0;

std::string acceptance_figure(double value, int digits) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(digits) << value;
  return out.str();
}

// Where `projection` puts a world point, normalised; false behind or on the
// projector's plane.
bool project_by(const matrix4& projection, const vector3& point, vector2& at) {
  double q[3];
  for (int r = 0; r < 3; ++r)
    q[r] = projection(r, 0) * point[0] + projection(r, 1) * point[1] + projection(r, 2) * point[2] + projection(r, 3);
  if (!(std::abs(q[2]) > 0.0)) return false;
  at = vector2{q[0] / q[2], q[1] / q[2]};
  // A divisor close to zero can overflow the quotients, so the result must be finite to count.
  // `at` is already written by then: use it only when this returns true.
  return std::isfinite(at[0]) && std::isfinite(at[1]);
}

// The smallest principal deviation of the points against their largest: 0
// for points on one plane (or fewer than three).
double off_plane_share(const std::vector<vector3>& points) {
  // Too few points read as flat, so with a free lens such a solve is refused below.
  if (points.size() < 3) return 0.0;
  const vector3 d = point_set_principal_axes(points).principal_deviations();
  const double largest = std::max({d[0], d[1], d[2]});
  const double smallest = std::min({d[0], d[1], d[2]});
  // Points that all coincide have a largest deviation of 0; they give 0 here instead of 0/0.
  return largest > 0.0 ? smallest / largest : 0.0;
}

}  // namespace

// Takes scene units (metres) and degrees: 0.0012 and 0.03 give "± 0.12 cm and ± 0.030 degrees".
std::string uncertainty_text(double position, double degrees) {
  return "± " + acceptance_figure(position * 100.0, 2) + " cm and ± " + acceptance_figure(degrees, 3) + " degrees";
}

// The two bounds meet at a throw of 2.5, where 0.004 * 2.5 = 0.01. A throw of 5 allows 0.02, a
// throw of 1 still 0.01, and an infinite or NaN distance falls back to 0.01.
double position_uncertainty_bound(double distance) {
  return std::isfinite(distance) ? std::max(most_position_uncertainty, most_position_uncertainty_per_throw * distance)
                                 : most_position_uncertainty;
}

solve_judgement judge_projector_solve(const calibration_3d_interface& solved, const matrix4& projection,
                                      const std::vector<vector3>& points, const std::vector<vector3>& pixels,
                                      double tolerance, bool lens_known, double overlap) {
  solve_judgement j;
  // The pairs the solve rests on: those it kept; with the lens held, those
  // that agree with it (its pose search keeps no list of them).
  std::vector<vector3> used_points;
  std::vector<vector2> used_pixels;
  // With a free lens the solve's own active flags name its pairs. Points, pixels and flags are
  // read by the same index, so the loop stops at the shortest of the three.
  if (!lens_known) {
    const std::vector<vector3> world = solved.get_points_3d(true);
    for (std::size_t i = 0; i < world.size() && i < solved.pixels.size() && i < solved.is_active.size(); ++i) {
      if (!solved.is_active[i]) continue;
      used_points.push_back(world[i]);
      // project_by is a plain linear projection with a divide, so the measured pixel must have its
      // lens distortion removed before the two are compared.
      used_pixels.push_back(solved.undistort_pixel({solved.pixels[i][0], solved.pixels[i][1]}));
    }
    double squares = 0.0;
    std::size_t counted = 0;
    for (std::size_t i = 0; i < used_points.size(); ++i) {
      vector2 at;
      if (!project_by(projection, used_points[i], at)) continue;
      squares += (at[0] - used_pixels[i][0]) * (at[0] - used_pixels[i][0]);
      squares += (at[1] - used_pixels[i][1]) * (at[1] - used_pixels[i][1]);
      // Two residuals a pair, one for each axis, so the root below is a deviation per axis, as the
      // agreement test compares it.
      counted += 2;
    }
    // Widens the tolerance but never narrows it: with 0.002 given and residuals of 0.001, 3 *
    // 0.001 = 0.003 is used from here on.
    if (counted > 0) tolerance = std::max(tolerance, agreement_deviations * std::sqrt(squares / counted));
  }
  // Every pair gathered, against the solve, as the agreement search counts them.
  std::vector<vector3> agreeing_points;
  std::vector<vector2> agreeing_pixels;
  const std::size_t n = std::min(points.size(), pixels.size());
  // Taken before any pair is dropped, so a pair that cannot be projected still counts against the
  // agreeing share.
  j.gathered = static_cast<int>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const vector2 u = solved.undistort_pixel({pixels[i][0], pixels[i][1]});
    vector2 at;
    if (!project_by(projection, points[i], at)) continue;
    if (std::abs(at[0] - u[0]) > tolerance || std::abs(at[1] - u[1]) > tolerance) continue;
    agreeing_points.push_back(points[i]);
    agreeing_pixels.push_back(u);
  }
  j.agreeing = static_cast<int>(agreeing_points.size());

  // A held lens has no list of kept pairs, so the agreeing ones stand in. This must follow the
  // agreement loop, and the figures below depend on it.
  if (lens_known) {
    used_points = agreeing_points;
    used_pixels = agreeing_pixels;
  }
  j.used = static_cast<int>(used_points.size());
  j.off_plane_share = off_plane_share(used_points);
  const pose_uncertainty u = estimate_pose_uncertainty(projection, used_points, used_pixels, !lens_known);
  j.uncertainty_known = u.determined;
  // Errors shared by overlapping windows average out less. An overlap of 4 doubles the
  // uncertainty, so a deviation of 0.002 is reported as 2 * 2 * 0.002 = 0.008; overlaps below 1
  // count as 1.
  const double alike = std::sqrt(std::max(overlap, 1.0));
  j.position_uncertainty = uncertainty_deviations * alike * u.position;
  j.turn_uncertainty = uncertainty_deviations * alike * u.degrees;
  // The throw is the distance from the solved position to the centroid of the used points. Without
  // any, the bound keeps its default of one centimetre.
  if (!used_points.empty()) {
    vector3 centre{0.0, 0.0, 0.0};
    for (const vector3& p : used_points)
      for (int k = 0; k < 3; ++k) centre[k] += p[k] / static_cast<double>(used_points.size());
    const vector3 at = solved.get_position(false);
    j.position_bound = position_uncertainty_bound(
        std::sqrt((centre[0] - at[0]) * (centre[0] - at[0]) + (centre[1] - at[1]) * (centre[1] - at[1]) +
                  (centre[2] - at[2]) * (centre[2] - at[2])));
  }

  // A solve that kept the pairs of one surface, of the decode's on several
  // (not a few strays beside them), agrees with a part of it only.
  const bool one_of_many = !lens_known && j.off_plane_share < least_off_plane_share &&
                           j.used < least_agreeing_share * j.gathered &&
                           off_plane_share(std::vector<vector3>(points.begin(), points.begin() +
                                                                static_cast<std::ptrdiff_t>(n))) >= least_off_plane_share;
  // Such a solve would also meet the next condition, so it is tested first to get the advice that
  // fits. For example, 50 used of 100 gathered, with shares of 0.01 for the used and 0.2 for all,
  // is refused here because 50 < 60.
  if (one_of_many) {
    j.reason = "only the " + std::to_string(j.used) + " pairs of one surface agree with its solve, of " +
               std::to_string(j.gathered) + " gathered over more than one";
    j.advice = {"The decode sees the projector elsewhere on the other surfaces: check the camera's focus and "
                "exposure, and that the camera's calibration and its view's Object Reference match the scene."};
    return j;
  }
  // Skipped with a known lens, where the pose can be told from one plane. A share of 0.012 is
  // shown as 1.2 % against the 5 % needed.
  if (!lens_known && j.off_plane_share < least_off_plane_share) {
    j.reason = "the " + std::to_string(j.used) + " pairs of its solve lie on one surface (off its plane by " +
               acceptance_figure(100.0 * j.off_plane_share, 1) + " % of their extent, " +
               acceptance_figure(100.0 * least_off_plane_share, 0) +
               " % needed): pairs on one plane cannot tell the projector's distance from its lens";
    j.advice = {"Show the camera more of the object, or a second surface at another depth, where the projector "
                "lights it; or, with the projector's lens known, solve its pose alone (Compute Pose)."};
    return j;
  }
  // The comparison is strict: 60 of 100 pass, 59 do not.
  if (j.agreeing < least_agreeing_share * j.gathered) {
    // Shows the tolerance actually applied, widened or not: 0.003 reads as 3.1 px.
    j.reason = "only " + std::to_string(j.agreeing) + " of " + std::to_string(j.gathered) +
               " pairs agree with its solve (within " + acceptance_figure(tolerance * acceptance_shown_pixels, 1) + " px, " +
               acceptance_figure(100.0 * least_agreeing_share, 0) + " % needed)";
    j.advice = {"The decode sees the projector elsewhere over much of the picture: check that the camera's "
                "calibration and its view's Object Reference match the scene, and the camera's focus and "
                "exposure."};
    return j;
  }
  // An undetermined pose is refused whatever its figures say, and its text gives the number of
  // pairs instead of them.
  if (!u.determined || j.position_uncertainty > j.position_bound || j.turn_uncertainty > most_turn_uncertainty) {
    j.reason = u.determined ? "the pose is uncertain by " + uncertainty_text(j.position_uncertainty, j.turn_uncertainty) +
                                  " (at most " + uncertainty_text(j.position_bound, most_turn_uncertainty) +
                                  ")"
                            : "its " + std::to_string(j.used) + " pairs do not determine the pose";
    j.advice = {"Its pairs spread over too little of the projector's picture, or too loosely: show the camera "
                "more of the object the projector lights, or bring the camera closer."};
    return j;
  }
  // The one place that accepts; every refusal above leaves the default of false.
  j.accepted = true;
  return j;
}

}  // namespace oxel::calibration
