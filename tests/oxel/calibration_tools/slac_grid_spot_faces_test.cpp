// Which of the grid's spots the camera sees on one face of the reference
// object, against where the synthetic scene's camera truly looks: a spot
// whose light spans a fold of the box or runs off it is left out, a spot
// seen on one face kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "oxel/calibration_tools/slac_grid_spot_faces.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"

namespace {

using oxel::calibration::grid_correspondence;
using oxel::calibration::spots_on_one_face;
namespace synthetic = oxel::test::slac_synthetic;
using vector3 = synthetic::vector3;

constexpr int cells = 32;

// The spots at the centres of a grid of `cells` x `cells` code cells where
// the projector lights the box and the camera sees it, as the decode finds
// them: camera positions normalised, y down, code positions from the bottom.
std::vector<grid_correspondence> spots_of(const synthetic::scene& s) {
  std::vector<grid_correspondence> spots;
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const double px = (i + 0.5) / cells;
      const double py = (j + 0.5) / cells;
      vector3 hit;
      if (!s.box.intersect_ray(s.projector_model.position, s.projector_model.ray(px, py), hit, 0.0)) continue;
      vector3 seen;
      if (!s.box.intersect_ray(s.camera_model.position, hit - s.camera_model.position, seen, 0.0) ||
          oxel::math::length(seen - hit) > 1e-6)
        continue;
      const vector3 c = s.camera_model.project(hit);
      spots.push_back({c[0], c[1], px, 1.0 - py});
    }
  return spots;
}

// The face of the box the camera sees at normalised point (x, y): the axis
// and side of the coordinate at the box's half size, none off the box.
std::optional<int> face_at(const synthetic::scene& s, double x, double y) {
  vector3 hit;
  if (!s.box.intersect_ray(s.camera_model.position, s.camera_model.ray(x, y), hit, 0.0)) return std::nullopt;
  int face = 0;
  for (int a = 1; a < 3; ++a)
    if (std::abs(hit[a]) > std::abs(hit[face])) face = a;
  return hit[face] > 0.0 ? face : face + 3;
}

// Whether every camera point from the spot's centre to `reach` of the way
// to its neighbouring spot along each axis of the code, on both sides (the
// neighbour on the other side where one is missing), sees the centre's
// face.
bool one_face_within(const synthetic::scene& s, const std::vector<grid_correspondence>& spots, std::size_t k,
                     double reach) {
  const grid_correspondence& g = spots[k];
  const std::optional<int> face = face_at(s, g.camera_x, g.camera_y);
  if (!face) return false;
  const double step = 1.0 / cells;
  for (const auto& [ax, ay] : {std::pair{1, 0}, std::pair{0, 1}}) {
    const grid_correspondence* neighbour = nullptr;
    for (const int side : {1, -1})
      for (const grid_correspondence& n : spots)
        if (neighbour == nullptr && std::abs(n.projector_x - g.projector_x - side * ax * step) < 1e-9 &&
            std::abs(n.projector_y - g.projector_y - side * ay * step) < 1e-9)
          neighbour = &n;
    if (neighbour == nullptr) continue;
    for (int t = -8; t <= 8; ++t) {
      const double f = reach * 0.5 * t / 8.0;
      if (face_at(s, g.camera_x + f * (neighbour->camera_x - g.camera_x),
                  g.camera_y + f * (neighbour->camera_y - g.camera_y)) != face)
        return false;
    }
  }
  return true;
}

TEST(slac_grid_spot_faces, spots_across_a_fold_or_off_the_box_are_left_out_and_those_on_one_face_kept) {
  const synthetic::scene s;
  const std::vector<grid_correspondence> spots = spots_of(s);
  ASSERT_GT(spots.size(), 200u);
  const std::vector<bool> flat = spots_on_one_face(s.camera, s.box, spots, 0.0);
  ASSERT_EQ(flat.size(), spots.size());
  int on_one_face = 0;
  int across = 0;
  for (std::size_t k = 0; k < spots.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "the spot of code position " << spots[k].projector_x << ", "
                                      << spots[k].projector_y << " at camera " << spots[k].camera_x << ", "
                                      << spots[k].camera_y);
    // Its cell up to its edges on one face: kept.
    if (one_face_within(s, spots, k, 1.0)) {
      ++on_one_face;
      EXPECT_TRUE(flat[k]);
    }
    // Another face, or none, within half the way to its cell's edge, where
    // its core lies: left out.
    if (!one_face_within(s, spots, k, 0.5)) {
      ++across;
      EXPECT_FALSE(flat[k]);
    }
  }
  // The scene holds both kinds.
  EXPECT_GT(on_one_face, 100);
  EXPECT_GT(across, 20);
}

TEST(slac_grid_spot_faces, without_the_cameras_rays_or_a_neighbour_every_spot_is_kept) {
  const synthetic::scene s;
  const std::vector<grid_correspondence> spots = spots_of(s);
  const std::vector<bool> unsolved =
      spots_on_one_face(oxel::calibration::calibration_3d_interface(), s.box, spots, 0.0);
  EXPECT_EQ(unsolved, std::vector<bool>(spots.size(), true)) << "a camera with no solved projection";
  // Each spot alone has no neighbour to tell a fold by.
  for (const grid_correspondence& g : spots) {
    if (!face_at(s, g.camera_x, g.camera_y)) continue;
    EXPECT_EQ(spots_on_one_face(s.camera, s.box, {g}, 0.0), std::vector<bool>{true});
  }
  EXPECT_TRUE(spots_on_one_face(s.camera, s.box, {}, 0.0).empty());
}

}  // namespace
