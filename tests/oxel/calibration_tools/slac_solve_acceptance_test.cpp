// The judgement of a projector's solve on the box of the synthetic scene:
// pairs spread over its faces are accepted with their pose's uncertainty,
// which bounds how far the solve truly is; pairs on one face are refused
// with the lens free and accepted with the lens known; a solve most of the
// gathered pairs disagree with and one whose pairs leave the pose loose are
// refused, each with its reason and what to change.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/calibration_report_content.h"
#include "oxel/calibration_tools/slac_pose_fit.h"
#include "oxel/calibration_tools/slac_solve_acceptance.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"

namespace {

using oxel::calibration::calibration_3d_interface;
using oxel::calibration::judge_projector_solve;
using oxel::calibration::solve_judgement;
namespace synthetic = oxel::test::slac_synthetic;
using vector3 = calibration_3d_interface::vector3;
using matrix4 = calibration_3d_interface::matrix4;

constexpr double tolerance = 2.0 / 1024.0;

// Points on a grid over a square of `half` about `centre` in the face whose
// normal is axis `axis` (the box's faces at +0.5 the projector lights).
void add_face(std::vector<vector3>& points, int axis, double u0, double v0, double half, int steps) {
  for (int i = 0; i < steps; ++i)
    for (int k = 0; k < steps; ++k) {
      const double u = u0 - half + 2.0 * half * (i + 0.5) / steps;
      const double v = v0 - half + 2.0 * half * (k + 0.5) / steps;
      vector3 p{0.0, 0.0, 0.0};
      p[axis] = 0.5;
      p[(axis + 1) % 3] = u;
      p[(axis + 2) % 3] = v;
      points.push_back(p);
    }
}

// The projector's true projection onto its normalised pixels.
matrix4 true_projection(const synthetic::pinhole& d) {
  const vector3 rows[3] = {d.right * d.focal + d.forward * 0.5, d.down * (d.focal * d.aspect) + d.forward * 0.5,
                           d.forward};
  matrix4 m = matrix4::identity();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = rows[r][c];
    m(r, 3) = -oxel::math::dot(rows[r], d.position);
  }
  return m;
}

struct judged_set {
  calibration_3d_interface solved;
  std::vector<vector3> points;
  std::vector<vector3> pixels;
  solve_judgement judgement;
};

// The projector's pixels of the points with noise of `noise` (normalised),
// the first `wrong` of them moved by `shift` (misread pairs the solve leaves
// out), solved from the others with the lens free, or judged against the
// true projection with the lens known.
judged_set judge(const std::vector<vector3>& points, double noise, unsigned seed, bool lens_known, int wrong = 0,
                 double shift = 0.0) {
  const synthetic::scene s;
  std::mt19937 random(seed);
  std::normal_distribution<double> jitter(0.0, noise);
  judged_set set;
  set.points = points;
  std::vector<bool> active;
  for (std::size_t i = 0; i < points.size(); ++i) {
    vector3 p = s.projector_model.project(points[i]);
    p[0] += jitter(random);
    p[1] += jitter(random);
    if (static_cast<int>(i) < wrong) p[0] += shift;
    set.pixels.push_back(p);
    active.push_back(static_cast<int>(i) >= wrong);
  }
  matrix4 projection = true_projection(s.projector_model);
  if (!lens_known) {
    set.solved.set_correspondences(points, set.pixels, active, true, true, false);
    oxel::calibration::refine_projection(set.solved);
    projection = set.solved.affine_matrix;
  }
  set.judgement = judge_projector_solve(set.solved, projection, set.points, set.pixels, tolerance, lens_known);
  return set;
}

std::vector<vector3> three_faces() {
  std::vector<vector3> points;
  for (int axis = 0; axis < 3; ++axis) add_face(points, axis, 0.0, 0.0, 0.4, 6);
  return points;
}

TEST(slac_solve_acceptance, pairs_over_the_faces_are_accepted_and_their_uncertainty_bounds_the_pose) {
  const synthetic::scene s;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("noise draw " + std::to_string(seed));
    const judged_set set = judge(three_faces(), 0.1 / 1024.0, seed, false);
    const solve_judgement& j = set.judgement;
    EXPECT_TRUE(j.accepted) << j.reason;
    EXPECT_TRUE(j.reason.empty());
    EXPECT_EQ(j.used, 108);
    EXPECT_EQ(j.gathered, 108);
    EXPECT_EQ(j.agreeing, 108);
    EXPECT_GT(j.off_plane_share, 0.3) << "three faces of a cube spread as much off their plane as along it";
    ASSERT_TRUE(j.uncertainty_known);
    EXPECT_GT(j.position_uncertainty, 0.0);
    EXPECT_GT(j.turn_uncertainty, 0.0);
    EXPECT_LE(j.position_uncertainty, oxel::calibration::most_position_uncertainty);
    EXPECT_LE(j.turn_uncertainty, oxel::calibration::most_turn_uncertainty);
    // Two deviations: the solve stands within three of them.
    const double off = oxel::math::length(set.solved.get_position(false) - s.projector_model.position);
    EXPECT_LT(off, 1.5 * j.position_uncertainty) << "the solve stands " << off << " off";
    EXPECT_GT(off, 0.05 * j.position_uncertainty) << "an uncertainty far beyond the solve's";
  }
}

TEST(slac_solve_acceptance, the_uncertainty_grows_with_the_pairs_noise_and_shrinks_with_their_number) {
  using oxel::calibration::estimate_pose_uncertainty;
  const synthetic::scene s;
  const matrix4 truth = true_projection(s.projector_model);
  const auto deviation = [&](double noise, int steps) {
    std::vector<vector3> points;
    for (int axis = 0; axis < 3; ++axis) add_face(points, axis, 0.0, 0.0, 0.4, steps);
    std::mt19937 random(5);
    std::normal_distribution<double> jitter(0.0, noise);
    std::vector<calibration_3d_interface::vector2> pixels;
    for (const vector3& p : points) {
      const vector3 q = s.projector_model.project(p);
      pixels.push_back({q[0] + jitter(random), q[1] + jitter(random)});
    }
    return estimate_pose_uncertainty(truth, points, pixels, true);
  };
  const auto base = deviation(0.5 / 1024.0, 6);
  const auto noisier = deviation(2.0 / 1024.0, 6);
  const auto more = deviation(0.5 / 1024.0, 12);
  ASSERT_TRUE(base.determined && noisier.determined && more.determined);
  EXPECT_NEAR(base.residual * 1024.0, 0.5, 0.1);
  // Four times the noise, four times the deviation; four times the pairs, half.
  EXPECT_NEAR(noisier.position / base.position, 4.0, 0.6);
  EXPECT_NEAR(noisier.degrees / base.degrees, 4.0, 0.6);
  EXPECT_NEAR(more.position / base.position, 0.5, 0.1);
  EXPECT_NEAR(more.degrees / base.degrees, 0.5, 0.1);
  // Exact pairs fix the pose exactly; too few leave it open.
  const auto exact = deviation(0.0, 6);
  EXPECT_TRUE(exact.determined);
  EXPECT_LT(exact.position, 1e-9);
  const std::vector<vector3> all = three_faces();
  const std::vector<vector3> five(all.begin(), all.begin() + 5);
  std::vector<calibration_3d_interface::vector2> five_pixels(5, {0.5, 0.5});
  EXPECT_FALSE(estimate_pose_uncertainty(truth, five, five_pixels, true).determined);
}

TEST(slac_solve_acceptance, a_solve_is_refused_with_its_reason_and_what_to_change) {
  // One face, a corner of two faces of 10 cm.
  std::vector<vector3> one_face;
  add_face(one_face, 0, 0.0, 0.0, 0.4, 8);
  std::vector<vector3> small_corner;
  add_face(small_corner, 0, 0.45, 0.45, 0.05, 4);
  add_face(small_corner, 1, 0.45, 0.45, 0.05, 4);
  struct refusal_case {
    const char* what;
    std::vector<vector3> points;
    double noise;
    int wrong;
    std::string reason;
    std::string advice;
  };
  const std::vector<refusal_case> cases = {
      {"pairs on one face, lens free", one_face, 0.3 / 1024.0, 0, "the 64 pairs of its solve lie on one surface",
       "Show the camera more of the object, or a second surface at another depth"},
      {"a solve of one face of three", three_faces(), 0.3 / 1024.0, 72,
       "only the 36 pairs of one surface agree with its solve, of 108 gathered over more than one",
       "The decode sees the projector elsewhere on the other surfaces"},
      {"half the gathered pairs misread", three_faces(), 0.3 / 1024.0, 54,
       "only 54 of 108 pairs agree with its solve (within 2.0 px, 60 % needed)", "check that the camera's calibration"},
      {"a corner of 10 cm under a pixel's noise", small_corner, 1.0 / 1024.0, 0, "the pose is uncertain by ± ",
       "show the camera more of the object the projector lights"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    const judged_set set = judge(c.points, c.noise, 3, false, c.wrong, 20.0 / 1024.0);
    const solve_judgement& j = set.judgement;
    EXPECT_FALSE(j.accepted);
    EXPECT_NE(j.reason.find(c.reason), std::string::npos) << j.reason;
    ASSERT_EQ(j.advice.size(), 1u);
    EXPECT_NE(j.advice[0].find(c.advice), std::string::npos) << j.advice[0];
  }
  // The corner's uncertainty is given against its bounds.
  const solve_judgement corner = judge(small_corner, 1.0 / 1024.0, 3, false).judgement;
  EXPECT_GT(corner.off_plane_share, oxel::calibration::least_off_plane_share) << "two faces";
  EXPECT_TRUE(corner.position_uncertainty > corner.position_bound ||
              corner.turn_uncertainty > oxel::calibration::most_turn_uncertainty);
  EXPECT_NE(corner.reason.find("(at most ± 1.00 cm and ± 0.200 degrees)"), std::string::npos) << corner.reason;
}

TEST(slac_solve_acceptance, one_face_tells_the_pose_when_the_lens_is_the_projectors_own) {
  std::vector<vector3> one_face;
  add_face(one_face, 0, 0.0, 0.0, 0.4, 8);
  const solve_judgement j = judge(one_face, 0.3 / 1024.0, 2, true).judgement;
  EXPECT_TRUE(j.accepted) << j.reason;
  EXPECT_LT(j.off_plane_share, 1e-9);
  EXPECT_TRUE(j.uncertainty_known);
  EXPECT_EQ(j.agreeing, 64);
  // With the lens free the same pairs leave the pose open.
  const solve_judgement free = judge(one_face, 0.3 / 1024.0, 2, false).judgement;
  EXPECT_FALSE(free.accepted);
  EXPECT_FALSE(free.uncertainty_known && free.position_uncertainty <= free.position_bound);
}

// A move of the projector shifts its picture by the move over the throw: the
// position's bound grows with the throw, from a centimetre at 2.5 m, and is
// never below the centimetre.
TEST(slac_solve_acceptance, the_position_bound_grows_with_the_throw_from_a_centimetre) {
  const struct {
    double throw_distance, bound;
  } rows[] = {{0.5, 0.01}, {2.5, 0.01}, {5.0, 0.02}, {30.0, 0.12}, {std::nan(""), 0.01}};
  for (const auto& row : rows)
    EXPECT_NEAR(oxel::calibration::position_uncertainty_bound(row.throw_distance), row.bound, 1e-12)
        << row.throw_distance;
  // The report's detail names the bound the solve was held to.
  oxel::calibration::projector_solve_outcome outcome;
  outcome.device = "Projector \"P1\"";
  outcome.solved = true;
  outcome.uncertainty_known = true;
  outcome.position_uncertainty = 0.015;
  outcome.turn_uncertainty = 0.05;
  outcome.position_bound = 0.02;
  EXPECT_NE(describe_projector_solve(outcome).detail.find("at most ± 2.00 cm and ± 0.200 degrees"), std::string::npos);
}

// The report gives a solved pose's uncertainty beside its error, and the
// bounds it met in the line's detail; without one, the error alone.
TEST(slac_solve_acceptance, the_report_shows_the_pose_uncertainty_beside_the_error) {
  oxel::calibration::projector_solve_outcome outcome;
  outcome.device = "Projector \"P1\"";
  outcome.solved = true;
  outcome.error = 0.25;
  outcome.used = 120;
  outcome.left_out = 4;
  EXPECT_EQ(describe_projector_solve(outcome).title, "Projector \"P1\": 0.25 px, 120 points used, 4 left out");
  outcome.uncertainty_known = true;
  outcome.position_uncertainty = 0.0042;
  outcome.turn_uncertainty = 0.061;
  const oxel::calibration::report_finding found = describe_projector_solve(outcome);
  EXPECT_EQ(found.title,
            "Projector \"P1\": 0.25 px, 120 points used, 4 left out, pose ± 0.42 cm and ± 0.061 degrees");
  EXPECT_NE(found.detail.find("at most ± 1.00 cm and ± 0.200 degrees"), std::string::npos) << found.detail;
  EXPECT_EQ(found.severity, 0);
}

}  // namespace
