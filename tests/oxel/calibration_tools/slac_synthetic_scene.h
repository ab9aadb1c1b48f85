#pragma once

// A synthetic scene with ground truth for the projector solves: a calibrated
// camera and a projector of known intrinsics and pose facing three faces of
// a unit box that carries rigid points. The camera's decode (the projector
// position seen at each camera pixel) is computed from the two devices,
// quantised to the code's cells and noised with a given seed.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/slac_decode_result.h"
#include "oxel/calibration_tools/slac_reference_object.h"

namespace oxel::test::slac_synthetic {

using calibration::calibration_3d_interface;
using calibration::grid_correspondence;
using calibration::slac_decode_result;
using calibration::slac_reference_object;
using vector2 = calibration_3d_interface::vector2;
using vector3 = calibration_3d_interface::vector3;

constexpr int camera_width = 160;
constexpr int camera_height = 120;
// The scene spans about 2.5 m (the devices' distance to the box).
constexpr double scene_size = 2.5;

// A pinhole device looking at a target, y up in the world; image positions
// normalised, y down.
struct pinhole {
  vector3 position;
  vector3 forward, right, down;
  double focal;   // over the image width
  double aspect;  // width / height

  pinhole(const vector3& at, const vector3& target, double f, double width_over_height)
      : position(at), focal(f), aspect(width_over_height) {
    forward = oxel::math::normalized(target - at);
    right = oxel::math::normalized(oxel::math::cross(forward, vector3{0.0, 1.0, 0.0}));
    down = oxel::math::cross(forward, right);
  }
  vector3 project(const vector3& p) const {
    const vector3 d = p - position;
    const double z = oxel::math::dot(d, forward);
    return vector3{0.5 + focal * oxel::math::dot(d, right) / z, 0.5 + focal * aspect * oxel::math::dot(d, down) / z,
                   1.0};
  }
  vector3 ray(double x, double y) const {
    return forward + right * ((x - 0.5) / focal) + down * ((y - 0.5) / (focal * aspect));
  }
};

// The rows of a calibration's projection (depth negative in front) that put
// points where the pinhole does: as the scene poses a device.
inline oxel::math::matrix<3, 4, double> projection_of(const pinhole& p) {
  const vector3 rows[3] = {(p.right * p.focal + p.forward * 0.5) * -1.0,
                           (p.down * (p.focal * p.aspect) + p.forward * 0.5) * -1.0, p.forward * -1.0};
  oxel::math::matrix<3, 4, double> m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = rows[r][c];
    m(r, 3) = -oxel::math::dot(rows[r], p.position);
  }
  return m;
}

// An axis-aligned box, its rays hit by the slab test.
class box_object : public slac_reference_object {
 public:
  box_object(const vector3& low, const vector3& high, std::vector<rigid_point> points = {})
      : low_(low), high_(high), points_(std::move(points)) {}
  std::vector<rigid_point> get_world_rigid_points() const override { return points_; }
  bool intersect_ray(const vector3& origin, const vector3& direction, vector3& hit, double min_t) const override {
    double t0 = -1e300;
    double t1 = 1e300;
    for (int a = 0; a < 3; ++a) {
      if (std::abs(direction[a]) < 1e-15) {
        if (origin[a] < low_[a] || origin[a] > high_[a]) return false;
        continue;
      }
      double ta = (low_[a] - origin[a]) / direction[a];
      double tb = (high_[a] - origin[a]) / direction[a];
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    if (t0 > t1) return false;
    const double t = t0 >= min_t ? t0 : t1;
    if (t < min_t) return false;
    hit = origin + direction * t;
    return true;
  }

 private:
  vector3 low_, high_;
  std::vector<rigid_point> points_;
};

// Rigid points (passive, id 0) on the three faces both devices see.
inline std::vector<slac_reference_object::rigid_point> face_points() {
  std::vector<slac_reference_object::rigid_point> points;
  const double steps[] = {-0.35, -0.1, 0.15, 0.4};
  for (double u : steps) {
    for (double v : steps) {
      points.push_back({0, vector3{0.5, u, v}});
      points.push_back({0, vector3{u, 0.5, v}});
      points.push_back({0, vector3{u, v, 0.5}});
    }
  }
  return points;
}

// The largest angle in degrees between a row of a solved rotation and the
// true device's axis it stands for (a projection fixes each up to its sign).
inline double degrees_off(const calibration_3d_interface& solved, const pinhole& truth) {
  const auto& rotation = solved.device_model.get_rotation();
  const vector3 axes[3] = {truth.right, truth.down, truth.forward};
  double worst = 0.0;
  for (int r = 0; r < 3; ++r) {
    const vector3 row{rotation(r, 0), rotation(r, 1), rotation(r, 2)};
    const double c = std::clamp(std::abs(oxel::math::dot(oxel::math::normalized(row), axes[r])), 0.0, 1.0);
    worst = std::max(worst, std::acos(c) * 180.0 / 3.14159265358979323846);
  }
  return worst;
}

struct scene {
  pinhole camera_model{vector3{1.4, 1.0, 1.9}, vector3{0.0, 0.0, 0.0}, 1.0, 4.0 / 3.0};
  pinhole projector_model{vector3{0.7, 1.5, 1.7}, vector3{0.05, 0.0, 0.0}, 0.9, 1.0};
  box_object box{vector3{-0.5, -0.5, -0.5}, vector3{0.5, 0.5, 0.5}, face_points()};
  calibration_3d_interface camera;

  scene() {
    // The camera solved from exact pairs on the box.
    std::vector<vector3> points;
    std::vector<vector3> pixels;
    for (const auto& rp : face_points()) {
      points.push_back(rp.position);
      pixels.push_back(camera_model.project(rp.position));
    }
    camera.set_correspondences(points, pixels, std::vector<bool>(points.size(), true), true, true, false);
  }

  // The projector position lighting each camera pixel: code cells of 1/1024
  // and noise of that deviation; no light off the box or outside the projector.
  slac_decode_result decode(double noise, unsigned seed) const {
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, noise);
    slac_decode_result result;
    result.width = camera_width;
    result.height = camera_height;
    result.image.assign(static_cast<std::size_t>(camera_width * camera_height * 3), 0.0f);
    for (int y = 0; y < camera_height; ++y) {
      for (int x = 0; x < camera_width; ++x) {
        const std::size_t at = static_cast<std::size_t>((y * camera_width + x) * 3);
        result.image[at + 2] = 1.0f;
        vector3 hit;
        const vector3 direction = camera_model.ray((x + 0.5) / camera_width, (y + 0.5) / camera_height);
        if (!box.intersect_ray(camera_model.position, direction, hit, 0.0)) continue;
        // Lit only where the projector sees the same surface point.
        vector3 lit;
        if (!box.intersect_ray(projector_model.position, hit - projector_model.position, lit, 0.0) ||
            oxel::math::length(lit - hit) > 1e-6) {
          continue;
        }
        const vector3 p = projector_model.project(hit);
        if (p[0] < 0.0 || p[0] >= 1.0 || p[1] < 0.0 || p[1] >= 1.0) continue;
        const double cell_x = (std::floor(p[0] * 1024.0) + 0.5) / 1024.0;
        const double cell_y = (std::floor((1.0 - p[1]) * 1024.0) + 0.5) / 1024.0;
        result.image[at] = static_cast<float>(cell_x + jitter(random));
        result.image[at + 1] = static_cast<float>(cell_y + jitter(random));
        result.image[at + 2] = 0.0f;
      }
    }
    return result;
  }

  // The spots of a grid pattern: projector cells cast onto the box and seen by the camera.
  std::vector<grid_correspondence> grid() const {
    std::vector<grid_correspondence> spots;
    for (int j = 1; j < 16; ++j) {
      for (int i = 1; i < 16; ++i) {
        const double px = i / 16.0;
        const double py = j / 16.0;
        vector3 hit;
        if (!box.intersect_ray(projector_model.position, projector_model.ray(px, py), hit, 0.0)) continue;
        const vector3 c = camera_model.project(hit);
        vector3 seen;
        if (!box.intersect_ray(camera_model.position, hit - camera_model.position, seen, 0.0) ||
            oxel::math::length(seen - hit) > 1e-6) {
          continue;
        }
        spots.push_back({c[0], c[1], px, 1.0 - py});
      }
    }
    return spots;
  }
};

}  // namespace oxel::test::slac_synthetic
