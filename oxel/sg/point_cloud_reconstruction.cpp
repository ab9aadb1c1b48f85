// The one place the computational-geometry library is used: point-cloud
// normals, smoothing and surface reconstruction, behind plain arrays.
#include "oxel/sg/point_cloud_reconstruction.h"

#include <CGAL/Advancing_front_surface_reconstruction.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/jet_estimate_normals.h>
#include <CGAL/jet_smooth_point_set.h>
#include <CGAL/mst_orient_normals.h>
#include <CGAL/property_map.h>

#include <exception>
#include <iterator>
#include <utility>

namespace oxel::sg {

namespace {

using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using point_3 = kernel::Point_3;
using vector_3 = kernel::Vector_3;
using point_with_normal = std::pair<point_3, vector_3>;

// The coefficients of the library's default jet (degree 2): each fit needs
// at least as many points.
constexpr std::size_t jet_fit_points = 6;

// Refuses every facet with an edge longer than the bound; otherwise the
// smallest Delaunay sphere decides, as the reconstruction's own priority.
struct edge_bound_priority {
  double bound = 0.0;
  template <typename AdvancingFront, typename CellHandle>
  double operator()(const AdvancingFront& front, CellHandle& cell, const int& index) const {
    if (bound > 0.0)
      for (int k = 0; k < 3; ++k) {
        const point_3& a = cell->vertex((index + 1 + k) % 4)->point();
        const point_3& b = cell->vertex((index + 1 + (k + 1) % 3) % 4)->point();
        if (CGAL::squared_distance(a, b) > bound * bound) return front.infinity();
      }
    return front.smallest_radius_delaunay_sphere(cell, index);
  }
};

point_cloud_surface reconstruct(const std::vector<std::array<double, 3>>& points, unsigned neighbours,
                                unsigned smoothing_steps, double max_edge) {
  point_cloud_surface out;
  std::vector<point_with_normal> cloud;
  cloud.reserve(points.size());
  for (const auto& p : points) cloud.emplace_back(point_3(p[0], p[1], p[2]), vector_3(0.0, 0.0, 0.0));
  const auto params = CGAL::parameters::point_map(CGAL::First_of_pair_property_map<point_with_normal>())
                          .normal_map(CGAL::Second_of_pair_property_map<point_with_normal>());
  CGAL::jet_estimate_normals<CGAL::Sequential_tag>(cloud, neighbours, params);
  for (unsigned step = 0; step < smoothing_steps; ++step)
    CGAL::jet_smooth_point_set<CGAL::Sequential_tag>(cloud, neighbours, params);
  CGAL::jet_estimate_normals<CGAL::Sequential_tag>(cloud, neighbours, params);
  CGAL::mst_orient_normals(cloud, neighbours, params);
  std::vector<point_3> surface_points;
  surface_points.reserve(cloud.size());
  for (const point_with_normal& p : cloud) {
    surface_points.push_back(p.first);
    out.positions.push_back({p.first.x(), p.first.y(), p.first.z()});
    out.normals.push_back({p.second.x(), p.second.y(), p.second.z()});
  }
  std::vector<std::array<std::size_t, 3>> facets;
  CGAL::advancing_front_surface_reconstruction(surface_points.begin(), surface_points.end(),
                                               std::back_inserter(facets), edge_bound_priority{max_edge});
  out.triangles = std::move(facets);
  return out;
}

}  // namespace

point_cloud_surface reconstruct_point_cloud_surface(const std::vector<std::array<double, 3>>& points,
                                                    unsigned neighbours, unsigned smoothing_steps, double max_edge) {
  point_cloud_surface out;
  // The library checks these only in debug builds; a release build would fit
  // a jet to too few points and give meaningless normals.
  if (points.size() < jet_fit_points || neighbours < jet_fit_points) return out;
  try {
    out = reconstruct(points, neighbours, smoothing_steps, max_edge);
  } catch (const std::exception&) {
    // A fit the library refuses (a degenerate neighbourhood): no surface.
    return point_cloud_surface{};
  }
  out.complete = true;
  return out;
}

}  // namespace oxel::sg
