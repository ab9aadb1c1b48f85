#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace oxel::sg {

// A surface made from a point cloud: the smoothed points with outward
// normals and the triangles (indices into them) that join them.
struct point_cloud_surface {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<double, 3>> normals;
  std::vector<std::array<std::size_t, 3>> triangles;
  // False, everything empty, when the cloud has too few points or the
  // neighbour count is too small for the fitting.
  bool complete = false;
};

// Normals estimated by jet fitting over `neighbours` neighbours, the points
// smoothed `smoothing_steps` times, the normals estimated again and
// oriented along a minimum spanning tree, then an advancing-front surface
// whose facets have no edge longer than `max_edge` (scene units; 0: no
// limit).
point_cloud_surface reconstruct_point_cloud_surface(const std::vector<std::array<double, 3>>& points,
                                                    unsigned neighbours, unsigned smoothing_steps, double max_edge);

}  // namespace oxel::sg
