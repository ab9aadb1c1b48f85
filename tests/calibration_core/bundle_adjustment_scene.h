#pragma once

// A synthetic calibration scene with known truth for the bundle adjusters:
// devices on a circle round the origin looking at it, points in the cube
// [-1, 1]^3 that every device sees, noisy observations and a perturbed start.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "oxel/calibration/bundle_adjustment.h"
#include "oxel/math/rotation.h"

namespace oxel::calibration::scene_test {

using vector2 = math::vector<2, double>;
using vector3 = math::vector<3, double>;
using matrix3 = math::matrix<3, 3, double>;

struct scene_settings {
  int devices = 4;
  int points = 300;
  std::uint64_t seed = 1;
  double pixel_noise = 0.5 / 1024.0;
  // The variance the observations carry: an accuracy of 4 pixels of 1024. It
  // sets the weight of the observations against the priors and, in the
  // L-BFGS adjuster, against the penalty that keeps its rotation matrices
  // rotations.
  double observation_variance = (4.0 / 1024.0) * (4.0 / 1024.0);
  double outlier_fraction = 0.0;
  double start_angle = 2.0 * M_PI / 180.0;  // radians, about a random axis
  double start_shift = 0.05;                // metres, in a random direction
  double start_focal = 0.05;                // relative
  double start_point_shift = 0.02;
};

struct scene {
  bundle_adjustment::device_map truth_devices;
  bundle_adjustment::point_map truth_points;
  bundle_adjustment::device_map start_devices;
  bundle_adjustment::point_map start_points;
  bundle_adjustment_problem problem;
};

// The rotation of a device at `centre` looking at the origin, with its image
// y axis pointing down the world's y.
inline matrix3 looking_at_origin(const vector3& centre) {
  vector3 forward = centre * -1.0;
  math::normalize(forward);
  vector3 right = math::cross(vector3(0, 1, 0), forward);
  math::normalize(right);
  const vector3 down = math::cross(forward, right);
  matrix3 r;
  for (int c = 0; c < 3; ++c) {
    r(0, c) = right[c];
    r(1, c) = down[c];
    r(2, c) = forward[c];
  }
  return r;
}

// Even devices are cameras (focal 0.8, slight barrel distortion), odd ones
// projectors (focal 0.95, none); each has a small principal offset.
inline projection_model true_device(int index, int count) {
  const double angle = 2.0 * M_PI * index / count;
  const vector3 centre(2.8 * std::sin(angle), 0.6 * std::cos(3.0 * angle), -2.8 * std::cos(angle));
  const matrix3 rotation = looking_at_origin(centre);
  const vector3 translation = rotation.transform(centre) * -1.0;
  const bool camera = index % 2 == 0;
  return projection_model(camera ? 1.0 : 1.02, camera ? 0.8 : 0.95, 0.0, vector2(0.01 * (index % 3), -0.015),
                          vector2(camera ? -0.02 : 0.0, 0.0), rotation, translation);
}

inline vector3 random_direction(std::mt19937_64& random) {
  std::normal_distribution<double> normal;
  vector3 v(normal(random), normal(random), normal(random));
  math::normalize(v);
  return v;
}

inline scene make_scene(const scene_settings& settings) {
  std::mt19937_64 random(settings.seed);
  std::uniform_real_distribution<double> cube(-1.0, 1.0);
  std::normal_distribution<double> noise(0.0, settings.pixel_noise);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  scene s;
  for (int d = 0; d < settings.devices; ++d) s.truth_devices[static_cast<std::uint64_t>(d)] = true_device(d, settings.devices);

  std::uint64_t id = 100;
  while (static_cast<int>(s.truth_points.size()) < settings.points) {
    const vector3 p(cube(random), cube(random), cube(random));
    bool seen = true;
    for (const auto& [d, device] : s.truth_devices) {
      const vector2 q = device.project(p);
      seen = seen && q[0] > 0.02 && q[0] < 0.98 && q[1] > 0.02 && q[1] < 0.98;
    }
    if (!seen) continue;
    s.truth_points[id] = p;
    for (const auto& [d, device] : s.truth_devices) {
      vector2 q = device.project(p) + vector2(noise(random), noise(random));
      if (unit(random) < settings.outlier_fraction) q = vector2(unit(random), unit(random));
      s.problem.observations[d][id] = observation{q[0], q[1], settings.observation_variance};
    }
    const vector3 shift = random_direction(random) * (settings.start_point_shift * unit(random));
    s.start_points[id] = p + shift;
    ++id;
  }

  for (const auto& [d, device] : s.truth_devices) {
    const matrix3 turn = math::rotation_axis_angle(settings.start_angle, random_direction(random));
    const vector3 centre = device.get_center() + random_direction(random) * settings.start_shift;
    const matrix3 rotation = turn * device.get_rotation();
    const vector3 translation = rotation.transform(centre) * -1.0;
    const double focal = device.get_focal() * (unit(random) < 0.5 ? 1.0 - settings.start_focal : 1.0 + settings.start_focal);
    projection_model start = with_pose(device, rotation, translation);
    start.set_focal(focal);
    start.set_distortion(vector2(0.0, 0.0));
    s.start_devices[d] = start;
  }

  // The gauge: device 0 exactly known, three points exactly known.
  const projection_model& first = s.truth_devices.at(0);
  intrinsic_prior intrinsics;
  intrinsics.aspect_ratio = first.get_aspect_ratio();
  intrinsics.focal = first.get_focal();
  intrinsics.skew = first.get_skew();
  intrinsics.principal_point = first.get_principal_offset() + vector2(0.5, 0.5);
  intrinsics.k1 = first.get_distortion()[0];
  intrinsics.k2 = first.get_distortion()[1];
  intrinsics.aspect_ratio_variance = intrinsics.focal_variance = intrinsics.skew_variance = 0.0;
  intrinsics.principal_point_variance = vector2(0.0, 0.0);
  intrinsics.k1_variance = intrinsics.k2_variance = 0.0;
  s.problem.intrinsic_priors[0] = intrinsics;
  pose_prior pose;
  pose.rotation = first.get_rotation();
  pose.rotation_variance = 0.0;
  pose.translation = first.get_translation();
  pose.translation_variance = 0.0;
  s.problem.pose_priors[0] = pose;
  // The other devices' intrinsics are known roughly, their focal lengths not
  // at all: without such priors free skew and aspect leave the scene
  // determined only up to a projective map.
  for (const auto& [d, device] : s.truth_devices) {
    if (d == 0) continue;
    intrinsic_prior rough;
    rough.aspect_ratio = device.get_aspect_ratio();
    rough.aspect_ratio_variance = 1e-6;
    rough.skew_variance = 1e-6;
    rough.focal = 1.0;
    rough.focal_variance = 1.0;
    rough.principal_point = device.get_principal_offset() + vector2(0.5, 0.5);
    rough.principal_point_variance = vector2(1e-6, 1e-6);
    rough.k1 = device.get_distortion()[0];
    rough.k2 = device.get_distortion()[1];
    rough.k1_variance = rough.k2_variance = 1e-6;
    s.problem.intrinsic_priors[d] = rough;
  }
  int fixed = 0;
  for (const auto& [point_id, p] : s.truth_points) {
    if (fixed++ == 3) break;
    s.problem.point_priors[point_id] = point_prior{p, vector3(0.0, 0.0, 0.0)};
  }
  return s;
}

// The angle of R_a R_b^T in radians.
inline double rotation_angle_between(const matrix3& a, const matrix3& b) {
  const matrix3 d = a * b.transpose();
  const double c = std::clamp(0.5 * (d(0, 0) + d(1, 1) + d(2, 2) - 1.0), -1.0, 1.0);
  return std::acos(c);
}

// The mean over every observation of the distance between the projected
// point and the observation.
inline double mean_reprojection_error(const bundle_adjustment_problem& problem,
                                      const bundle_adjustment::device_map& devices,
                                      const bundle_adjustment::point_map& points) {
  double sum = 0.0;
  int count = 0;
  for (const auto& [d, seen] : problem.observations) {
    for (const auto& [p, o] : seen) {
      const vector2 q = devices.at(d).project(points.at(p));
      sum += std::hypot(q[0] - o.x, q[1] - o.y);
      ++count;
    }
  }
  return count ? sum / count : 0.0;
}

// The root mean square over every observation of the same distance.
inline double rms_reprojection_error(const bundle_adjustment_problem& problem,
                                     const bundle_adjustment::device_map& devices,
                                     const bundle_adjustment::point_map& points) {
  double sum = 0.0;
  int count = 0;
  for (const auto& [d, seen] : problem.observations) {
    for (const auto& [p, o] : seen) {
      const vector2 q = devices.at(d).project(points.at(p));
      sum += (q[0] - o.x) * (q[0] - o.x) + (q[1] - o.y) * (q[1] - o.y);
      ++count;
    }
  }
  return count ? std::sqrt(sum / count) : 0.0;
}

}  // namespace oxel::calibration::scene_test
