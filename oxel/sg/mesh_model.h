#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "oxel/composite.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/math/matrix.h"
#include "oxel/math/quad.h"
#include "oxel/math/vector.h"
#include "oxel/sg/mesh_attribute.h"

namespace oxel::sg {

// A polygon mesh held as halfedges over four element sets (vertices,
// halfedges, edges, facets), with per-corner normal and texture-coordinate
// lists, an optional vertex colour (0 to 255), its bounding box and a GL
// display list. Halfedges 2k and 2k + 1 are the two sides of edge k (twin =
// index XOR 1). Models form a tree: the library's root holds the loaded
// models and a model may hold sub-models. A model has no lock of its own.
class mesh_model : public composite<mesh_model> {
 public:
  using point = math::vector<3, double>;
  // Per halfedge: facet (-1 on the border), origin vertex, next, previous.
  struct links {
    std::int32_t facet = -1;
    std::int32_t origin = -1;
    std::int32_t next = -1;
    std::int32_t previous = -1;
  };
  // A coloured vertex of the ribbon and point drawings (RGBA, position).
  struct coloured_vertex {
    std::array<float, 4> colour;
    std::array<float, 3> position;
  };

  // Walks the halfedge ring of one facet; current becomes -1 when the walk
  // comes back to its start (or at once for an invalid halfedge).
  class element_circulator {
   public:
    element_circulator(const mesh_model& model, std::int32_t start);
    std::int32_t operator*() const { return current_; }
    bool done() const { return current_ < 0; }
    void next();
    element_circulator operator++(int) {
      element_circulator before = *this;
      next();
      return before;
    }

   private:
    const mesh_model* model_;
    std::int32_t current_;
    std::int32_t start_;
  };

  mesh_model();
  mesh_model(const mesh_model&) = delete;
  mesh_model& operator=(const mesh_model&) = delete;
  ~mesh_model() override;

  std::string name;
  std::string file_name;

  // ---- Building ----
  std::int32_t add_vertex(const point& p);
  std::int32_t add_triangle(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::array<std::int32_t, 3> v{a, b, c};
    return add_polygon(v);
  }
  std::int32_t add_quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    const std::array<std::int32_t, 4> v{a, b, c, d};
    return add_polygon(v);
  }
  // The new facet, or -1 with nothing added (fewer than 3 vertices, a repeated
  // vertex, a border that cannot be relinked). A facet that would make the
  // mesh non-manifold is added on fresh copies of its vertices.
  std::int32_t add_polygon(std::span<const std::int32_t> vertices);
  std::int32_t add_polygon(const std::vector<std::int32_t>& vertices) {
    return add_polygon(std::span<const std::int32_t>(vertices));
  }
  std::vector<std::int32_t> duplicate_vertices(std::span<const std::int32_t> vertices);
  std::vector<std::int32_t> duplicate_vertices(const std::vector<std::int32_t>& vertices) {
    return duplicate_vertices(std::span<const std::int32_t>(vertices));
  }
  // Halfedge 2k from a to b (its twin from b to a); -1 when a equals b.
  std::int32_t new_edge(std::int32_t a, std::int32_t b);
  void adjust_outgoing_halfedge(std::int32_t vertex);

  // ---- Queries ----
  std::int32_t get_facet_count() const { return static_cast<std::int32_t>(faces_.size()); }
  // The facet set, for attributes of its own (the samplers' facet normals).
  mesh_attribute_set& facet_attributes() { return faces_; }
  mesh_attribute_set& vertex_attributes() { return vertices_; }
  mesh_attribute_set& edge_attributes() { return edges_; }
  std::int32_t get_element_count() const { return static_cast<std::int32_t>(vertices_.size()); }
  std::int32_t get_halfedge_count() const { return static_cast<std::int32_t>(half_edges_.size()); }
  std::int32_t get_edge_count() const { return static_cast<std::int32_t>(edges_.size()); }
  bool is_valid_index(std::int32_t facet) const { return facet >= 0 && facet < get_facet_count(); }
  bool is_valid_vertex(std::int32_t v) const { return v >= 0 && v < get_element_count(); }
  bool is_valid_halfedge(std::int32_t h) const { return h >= 0 && h < get_halfedge_count(); }
  std::int32_t get_mapped_index(std::int32_t facet) const { return face_half_edge_[static_cast<std::size_t>(facet)]; }
  std::int32_t get_halfedge_vertex(std::int32_t h) const { return link(h).origin; }
  const links& get_links(std::int32_t h) const { return link(h); }
  std::int32_t get_vertex_halfedge(std::int32_t v) const { return vertex_half_edge_[static_cast<std::size_t>(v)]; }
  std::int32_t get_facet_degree(std::int32_t facet) const;
  // The origins of the facet's ring, from its first halfedge.
  std::vector<std::int32_t> get_facet_vertices(std::int32_t facet) const;
  const point& get_vertex_position(std::int32_t v) const { return vertex_position_[static_cast<std::size_t>(v)]; }
  void set_vertex_position(std::int32_t v, const point& p) { vertex_position_[static_cast<std::size_t>(v)] = p; }
  mesh_attribute<point>& positions() { return *vertex_position_; }
  const std::vector<point>& get_normals() const { return normals_; }
  std::vector<point>& get_normals() { return normals_; }
  const std::vector<point>& get_texcoords() const { return texcoords_; }
  std::vector<point>& get_texcoords() { return texcoords_; }
  std::int32_t get_normal_index(std::int32_t h) const { return half_edge_normal_index_[static_cast<std::size_t>(h)]; }
  void set_normal_index(std::int32_t h, std::int32_t i) { half_edge_normal_index_[static_cast<std::size_t>(h)] = i; }
  std::int32_t get_texcoord_index(std::int32_t h) const { return half_edge_texcoord_index_[static_cast<std::size_t>(h)]; }
  void set_texcoord_index(std::int32_t h, std::int32_t i) { half_edge_texcoord_index_[static_cast<std::size_t>(h)] = i; }
  const point& get_halfedge_texcoord(std::int32_t h) const {
    return texcoords_[static_cast<std::size_t>(get_texcoord_index(h))];
  }
  bool has_texcoord(std::int32_t h) const {
    const std::int32_t i = get_texcoord_index(h);
    return i >= 0 && i < static_cast<std::int32_t>(texcoords_.size());
  }
  const point& get_bbox_min() const { return bbox_min_; }
  const point& get_bbox_max() const { return bbox_max_; }
  const point& get_center() const { return center_; }
  double get_radius() const { return radius_; }
  math::quad get_texcoord_bounds() const { return texcoord_bounds_; }
  bool has_color_attribute() const { return vertex_colour_ != nullptr; }
  // Created (every vertex (0, 0, 0)) on first request.
  mesh_attribute<point>& get_vertex_colours();
  // 0.5 ((c - p) x (n - p)) over the corner where the halfedge starts.
  point get_corner_area_vector(std::int32_t h) const;
  // Unit normal of the facet's fan from its first corner; zero when degenerate.
  point get_facet_normal(std::int32_t facet) const;
  bool is_facet_concave(std::int32_t facet) const;
  std::int32_t find_best_ear(std::int32_t facet, const point& direction) const;
  void triangulate_facet(std::int32_t facet);
  // Sub-models first, then every concave facet of this model.
  void triangulate_concave_faces();
  void compute_bounding_box();
  void set_dirty() { display_list_dirty_ = true; }
  bool is_display_list_dirty() const { return display_list_dirty_; }
  std::int32_t get_display_list() const { return display_list_; }
  // Empties the mesh and the sub-models; the display list name and the
  // texture-coordinate bounds stay.
  void clear();
  // Adds the source's vertices through m (as points) and its facets.
  void append_transformed(const mesh_model& source, const math::matrix<4, 4, double>& m);
  // Clears the model, then gives it the vertices, edges, facets, normals and
  // texture coordinates of `source` as they stand (not its children, name,
  // colours or display list): the same mesh without building it facet by facet.
  void assign_geometry(const mesh_model& source);
  // Every vertex position, in vertex order.
  std::vector<point> get_vertex_positions() const;

  // ---- Drawing ----
  // The facets as triangles, else the vertices as points, else nothing;
  // positions from `replacement` where it has them.
  virtual void draw(const std::vector<point>* replacement = nullptr) const;
  // Each facet as the fan (c0, c1, c2), (c0, c2, c3), ... of its corners,
  // with the corners' normals and texture coordinates when every corner of
  // the facet has valid ones (else (0, 0, 1) and (0, 0)).
  std::vector<gl::vertex_t2f_n3f_v3f> make_facet_vertices(const std::vector<point>* replacement = nullptr) const;
  void draw_facets(const std::vector<point>* replacement = nullptr) const;
  // The display list, compiled from draw() when dirty, then called.
  void draw_display_list();
  // Vertices as smoothed GL points, from `replacement` when given.
  void draw_points(const std::vector<point>* replacement = nullptr) const;
  // The ribbons along the border edges that draw_border_ribbons draws:
  // two triangles per border edge, fading from `alpha` at the edge to 0.
  std::vector<coloured_vertex> make_border_ribbons(float width, float alpha) const;
  void draw_border_ribbons(float width, float alpha) const;

 private:
  struct facet_scratch;
  links& link(std::int32_t h) { return half_edge_link_[static_cast<std::size_t>(h)]; }
  const links& link(std::int32_t h) const { return half_edge_link_[static_cast<std::size_t>(h)]; }
  bool has_facet(std::int32_t h) const { return is_valid_index(link(h).facet); }
  void reset_box();

  mesh_attribute_set vertices_;
  mesh_attribute_set half_edges_;
  mesh_attribute_set edges_;
  mesh_attribute_set faces_;
  mesh_attribute_handle<std::int32_t> vertex_half_edge_;
  mesh_attribute_handle<point> vertex_position_;
  std::unique_ptr<mesh_attribute_handle<point>> vertex_colour_;
  mesh_attribute_handle<links> half_edge_link_;
  mesh_attribute_handle<std::int32_t> half_edge_normal_index_;
  mesh_attribute_handle<std::int32_t> half_edge_texcoord_index_;
  std::vector<point> normals_;
  std::vector<point> texcoords_;
  mesh_attribute_handle<std::int32_t> face_half_edge_;
  point bbox_min_;
  point bbox_max_;
  point center_;
  double radius_ = 1.0;
  bool display_list_dirty_ = true;
  std::int32_t display_list_ = -1;
  math::quad texcoord_bounds_;
};

}  // namespace oxel::sg
