/*
 * Fits a rotation and a translation that carry one point list onto another, pairing points by
 * index. Both lists are centred on their centroids, the outer products of the pairs are summed,
 * and the rotation nearest to that sum gives the answer. The translation comes last because it
 * needs the rotation.
 */
#include "oxel/math/rigid_transform.h"

#include "oxel/math/cascaded_sum.h"
#include "oxel/math/nearest_rotation.h"

namespace oxel::math {

namespace {

using point = vector<3, double>;
using matrix3 = matrix<3, 3, double>;

point centroid(std::span<const point> points) {
  cascaded_sum<point> sum;
  for (const point& p : points) sum.add(p);
  return sum.get_sum() / static_cast<double>(points.size());
}

}  // namespace

bool find_rigid_transform(matrix3& rotation, point& translation, std::span<const point> source,
                          std::span<const point> target) {
  // This test must precede centroid(), which divides by the number of points.
  if (source.empty() || source.size() != target.size()) return false;
  const std::size_t count = source.size();
  const point source_centre = centroid(source);
  const point target_centre = centroid(target);

  cascaded_sum<matrix3> covariance;
  for (std::size_t i = 0; i < count; ++i)
    covariance.add(outer_product(source[i] - source_centre, target[i] - target_centre));
  matrix3 h = covariance.get_sum();

  // Two points leave the rotation about their line free; the axis of the
  // rotation between the two segments pins it.
  if (count == 2) {
    // The axis is perpendicular to both segments and is paired with itself. Parallel segments give
    // a zero axis and add nothing.
    const point axis = cross(source[1] - source[0], target[1] - target[0]);
    h += outer_product(axis, axis);
  }
  // A flat (or mirrored) covariance gets the normals of the first three points.
  if (h.determinant() < 1e-12 && count >= 3) {
    // Points in the plane z = 0 leave the third row and column of h zero; normals along z fill
    // that gap. Both cross products take the points in the same order, so the normals correspond.
    const point source_normal = cross(source[2] - source[0], source[1] - source[0]);
    const point target_normal = cross(target[2] - target[0], target[1] - target[0]);
    h += outer_product(source_normal, target_normal);
  }

  // h pairs source rows with target columns, so its nearest rotation leads from target to source;
  // the transpose turns it round.
  const matrix3 r = nearest_rotation(h).transpose();
  rotation = r;
  translation = target_centre - r.transform(source_centre);
  return true;
}

bool rigid_transform_matrix(matrix<4, 4, double>& transform, std::span<const point> source,
                            std::span<const point> target) {
  matrix3 rotation;
  point translation;
  if (!find_rigid_transform(rotation, translation, source, target)) return false;
  transform = matrix<4, 4, double>(rotation, translation);
  return true;
}

}  // namespace oxel::math
