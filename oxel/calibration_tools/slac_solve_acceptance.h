#pragma once

// Whether a projector's solve may replace its calibration: evidence the
// solve did not choose itself. A solve of few pairs can fit them to a small
// error and still stand far off: pairs on one plane, with the lens free,
// trade the projector's distance against its focal length; a solve that
// only a part of the decode agrees with rests on that part; pairs that
// spread over little of the picture leave the pose loose. Each check says
// what to change.
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_pose_fit.h"

namespace oxel::calibration {

// The pairs a solve rests on must spread off their best plane (the smallest
// principal deviation of their points) by at least this share of their
// extent (the largest): the depth a solve with a free lens reads from the
// perspective across the pairs grows with that spread, and below a
// twentieth the pixels' noise already lets the distance and the focal
// length trade by many per cent (the same bound the multi-view solve takes
// for a plane).
inline constexpr double least_off_plane_share = 0.05;
// Of the pairs gathered (all the decode gave, not only those the solve
// kept), at least this share must lie within the solve's tolerance: the
// agreement search holds where a fifth of the pairs are wrong, and a solve
// that leaves out more than two in five is one that a part of the decode
// chose, the rest of it seeing the projector elsewhere.
inline constexpr double least_agreeing_share = 0.6;
// A pair agrees within the solve's tolerance or, where the pairs the solve
// rests on are coarser than that (a point's code read from the decoded
// pixel nearest it is off by up to half a camera pixel), within this many
// deviations of their own residuals: a pair the solve fits as well as its
// own pairs is one it agrees with.
inline constexpr double agreement_deviations = 3.0;
// The pose's uncertainty is given as this many deviations, along its least
// certain direction: the pose lies within it but for a chance of one in
// twenty.
inline constexpr double uncertainty_deviations = 2.0;
// Bounds of that uncertainty, scene units (metres) and degrees: a projected
// picture of some 2 m at 2.5 m moves by about a centimetre (a pixel or
// two) at either. A move of the projector shifts its picture by the move
// over the throw, so a longer throw allows as much of it (0.4 % of the
// distance from the projector to what it lights), never less than the
// centimetre; a turn shifts it alike at any throw.
inline constexpr double most_position_uncertainty = 0.01;
inline constexpr double most_position_uncertainty_per_throw = 0.004;
inline constexpr double most_turn_uncertainty = 0.2;
// The position bound at a throw of `distance` scene units.
double position_uncertainty_bound(double distance);

struct solve_judgement {
  bool accepted = false;
  // Why it was refused (after "was unable to auto-calibrate : ") and what to
  // change, whole sentences.
  std::string reason;
  std::vector<std::string> advice;
  // The figures the checks took.
  double off_plane_share = 0.0;
  int used = 0;
  int gathered = 0;
  int agreeing = 0;
  // The uncertainty as shown (`uncertainty_deviations` deviations).
  bool uncertainty_known = false;
  double position_uncertainty = 0.0;  // scene units
  double turn_uncertainty = 0.0;      // degrees
  // The position bound it was held to, at the solve's throw.
  double position_bound = most_position_uncertainty;
};

// Judges the solved projection of `solved`, whose active pairs are those it
// rests on, against every pair gathered (`points` in the world, `pixels`
// normalised as the solve's), `tolerance` normalised as the agreement search
// takes it (or, where larger, `agreement_deviations` of the residuals of the
// pairs the solve rests on). With `lens_known` the solve held the projector's own lens and
// moved only its pose (`projection` then the lens times the pose), where
// one plane tells the pose too. `overlap` is how many of the pairs share
// each decoded pixel (windows that overlap): their errors are that much
// alike, and the pose that much less certain than as many independent
// pairs would make it.
solve_judgement judge_projector_solve(const calibration_3d_interface& solved,
                                      const calibration_3d_interface::matrix4& projection,
                                      const std::vector<calibration_3d_interface::vector3>& points,
                                      const std::vector<calibration_3d_interface::vector3>& pixels, double tolerance,
                                      bool lens_known, double overlap = 1.0);

// The uncertainty as the report and the log show it: "± 0.12 cm and ± 0.03 degrees".
std::string uncertainty_text(double position, double degrees);

}  // namespace oxel::calibration
