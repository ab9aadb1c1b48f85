/*
 * Builds, edits, measures and draws polygon meshes stored as linked half-edges, whose arrays sit
 * in attribute sets that grow as one. An edge is two neighbouring half-edges running opposite
 * ways, and a half-edge without a facet lies on the border. Facets enter through add_polygon,
 * which joins them to existing borders or, where a vertex or edge is already enclosed, puts them
 * on copied vertices. Triangulation then splits concave facets in place by cutting off ears.
 * Adding vertices or facets does not itself touch the box, centre and radius; compute_bounding_box
 * works them out. Drawing copies the arrays to floats and passes them to OpenGL.
 */
#include "oxel/sg/mesh_model.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "oxel/gl/state_keeper.h"

namespace oxel::sg {

namespace {

using point = mesh_model::point;
constexpr double largest = std::numeric_limits<double>::max();

// Half-edges are created in pairs starting at an even index, so flipping the lowest bit finds the
// partner: 6 and 7 are twins. Removing or adding a single half-edge would break this for those
// behind it.
std::int32_t twin(std::int32_t h) { return h ^ 1; }

}  // namespace

// The working lists of add_polygon.
struct mesh_model::facet_scratch {
  // One half-edge per polygon side, from v[i] to v[i + 1]; -1 until it is found or created.
  std::vector<std::int32_t> h;
  // 1 while side i has no existing edge and needs a new one.
  std::vector<char> is_new;
  // Pairs (p, q) meaning that q shall follow p. They are queued because the steps that collect
  // them still read the old links.
  std::vector<std::pair<std::int32_t, std::int32_t>> next_links;
  // Vertices whose stored outgoing half-edge stops being a border one with this facet.
  std::vector<std::int32_t> to_adjust;
};

namespace {

std::array<float, 3> to_float(const point& p) {
  return {static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z())};
}

}  // namespace

// An invalid start makes the circulator done from the beginning, so a loop over it runs zero
// times.
mesh_model::element_circulator::element_circulator(const mesh_model& model, std::int32_t start)
    : model_(&model), current_(model.is_valid_halfedge(start) ? start : -1), start_(start) {}

void mesh_model::element_circulator::next() {
  if (current_ < 0) return;
  current_ = model_->get_links(current_).next;
  // The walk ends on returning to the start or on a broken link. A ring that never comes back to
  // its start is not noticed here, which is why several callers also limit their steps.
  if (current_ == start_ || !model_->is_valid_halfedge(current_)) current_ = -1;
}

// In the index arrays -1 means none: no half-edge, normal or texture coordinate. The edge set gets
// no array and serves as a count.
mesh_model::mesh_model()
    : vertex_half_edge_(vertices_.add_attribute<std::int32_t>(-1)),
      vertex_position_(vertices_.add_attribute<point>(point{0.0, 0.0, 0.0})),
      half_edge_link_(half_edges_.add_attribute<links>(links{})),
      half_edge_normal_index_(half_edges_.add_attribute<std::int32_t>(-1)),
      half_edge_texcoord_index_(half_edges_.add_attribute<std::int32_t>(-1)),
      face_half_edge_(faces_.add_attribute<std::int32_t>(-1)) {
  reset_box();
}

mesh_model::~mesh_model() {
  // Deleting the list needs the OpenGL context to be current when the model is destroyed.
  if (display_list_ > 0) glDeleteLists(static_cast<GLuint>(display_list_), 1);
}

void mesh_model::reset_box() {
  // The box starts inside out, so the first point it is extended by sets both corners.
  bbox_min_ = {largest, largest, largest};
  bbox_max_ = {-largest, -largest, -largest};
  center_ = {0.0, 0.0, 0.0};
  radius_ = 1.0;
}

std::int32_t mesh_model::add_vertex(const point& p) {
  const auto v = static_cast<std::int32_t>(vertices_.add_element());
  vertex_position_[static_cast<std::size_t>(v)] = p;
  return v;
}

std::vector<std::int32_t> mesh_model::duplicate_vertices(std::span<const std::int32_t> vertices) {
  std::vector<std::int32_t> copies;
  copies.reserve(vertices.size());
  for (const std::int32_t old : vertices) {
    const std::size_t v = vertices_.add_element();
    vertices_.copy_element(static_cast<std::size_t>(old), v);
    // The copy takes over every attribute, such as position and colour, but must not keep the old
    // vertex's half-edge: it belongs to no edge yet, and add_polygon would otherwise walk around
    // the wrong vertex.
    vertex_half_edge_[v] = -1;
    copies.push_back(static_cast<std::int32_t>(v));
  }
  return copies;
}

// Adds an edge and its half-edges, h from a to b and h + 1 back. Their next, previous and facet
// are left at the defaults for the caller to fill.
std::int32_t mesh_model::new_edge(std::int32_t a, std::int32_t b) {
  if (a == b) return -1;
  edges_.add_element();
  const auto h = static_cast<std::int32_t>(half_edges_.add_element());
  half_edges_.add_element();
  link(h).origin = a;
  link(h + 1).origin = b;
  return h;
}

// Keeps the rule add_polygon relies on: a vertex with a border stores an outgoing half-edge
// without a facet. It turns around the vertex and stores the first such one; when none is found
// the old entry stays, which marks the vertex as enclosed. The guard limits the walk if the links
// are damaged.
void mesh_model::adjust_outgoing_halfedge(std::int32_t vertex) {
  const std::int32_t start = get_vertex_halfedge(vertex);
  if (!is_valid_halfedge(start)) return;
  std::int32_t h = start;
  for (std::int32_t guard = get_halfedge_count(); guard > 0; --guard) {
    if (!has_facet(h)) {
      vertex_half_edge_[static_cast<std::size_t>(vertex)] = h;
      return;
    }
    h = link(twin(h)).next;
    if (!is_valid_halfedge(h) || h == start) return;
  }
}

// Adds a facet over the vertices in the given order and returns its index, or -1 when it is
// refused. The work goes in stages: find the existing sides, queue the relinking, create the
// missing edges, then apply the links. The refusals in this call come before an edge or facet is
// created.
std::int32_t mesh_model::add_polygon(std::span<const std::int32_t> v) {
  const std::size_t n = v.size();
  if (n < 3) return -1;
  for (const std::int32_t x : v)
    if (!is_valid_vertex(x)) return -1;
  // Working lists kept per thread: building meshes adds facets by the ten
  // thousand. The retry on copies uses them afresh and returns at once.
  thread_local facet_scratch scratch;
  std::vector<std::int32_t>& h = scratch.h;
  std::vector<char>& is_new = scratch.is_new;
  std::vector<std::pair<std::int32_t, std::int32_t>>& next_links = scratch.next_links;
  std::vector<std::int32_t>& to_adjust = scratch.to_adjust;
  h.assign(n, -1);
  is_new.assign(n, 1);
  next_links.clear();
  to_adjust.clear();
  const auto on_copies = [&] {
    const std::vector<std::int32_t> copies = duplicate_vertices(v);
    return add_polygon(std::span<const std::int32_t>(copies));
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (std::find(v.begin() + static_cast<std::ptrdiff_t>(i) + 1, v.end(), v[i]) != v.end()) return -1;
    const std::int32_t start = get_vertex_halfedge(v[i]);
    // The stored half-edge is a border one whenever the vertex has any, so a facet on it means the
    // vertex is fully surrounded. The new facet then goes onto copies of all its vertices,
    // unconnected to the rest.
    if (is_valid_halfedge(start) && has_facet(start)) return on_copies();
    const std::int32_t to = v[(i + 1) % n];
    if (is_valid_halfedge(start)) {
      std::int32_t c = start;
      for (std::int32_t guard = get_halfedge_count(); guard > 0; --guard) {
        // c leaves v[i], so its twin starts at the far end; a match means the side already exists
        // as an edge. The next one after the twin again leaves v[i].
        if (link(twin(c)).origin == to) {
          h[i] = c;
          is_new[i] = 0;
          break;
        }
        c = link(twin(c)).next;
        if (!is_valid_halfedge(c) || c == start) break;
      }
    }
    // The side exists but already has a facet in this direction, which happens when a third facet
    // meets an edge or the winding is opposed to the neighbour's.
    if (!is_new[i] && has_facet(h[i])) return on_copies();
  }

  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    // Two existing sides must follow each other directly. If they do not, other facets at the
    // shared vertex sit between them and have to be moved into another gap.
    if (is_new[i] || is_new[j] || link(h[i]).next == h[j]) continue;
    // Move the patch between the two existing edges out of the way.
    std::int32_t b = twin(h[j]);
    bool found = false;
    for (std::int32_t guard = get_halfedge_count(); guard > 0; --guard) {
      // b always points into the shared vertex. The search turns around it for another border
      // half-edge, whose following gap can take the patch.
      b = twin(link(b).next);
      if (!is_valid_halfedge(b)) break;
      if (!has_facet(b) && b != h[i]) {
        found = true;
        break;
      }
    }
    if (!found || link(b).next == h[j]) return -1;
    // The first pair hangs the start of the patch behind b, the second joins its end to what
    // followed b, and the third closes the two sides up.
    next_links.emplace_back(b, link(h[i]).next);
    next_links.emplace_back(link(h[j]).previous, link(b).next);
    next_links.emplace_back(h[i], h[j]);
  }

  // Edges are created only now, after the last possible refusal, so a rejected polygon leaves none
  // behind.
  for (std::size_t i = 0; i < n; ++i)
    if (is_new[i]) h[i] = new_edge(v[i], v[(i + 1) % n]);
  const auto f = static_cast<std::int32_t>(faces_.add_element());
  face_half_edge_[static_cast<std::size_t>(f)] = h[0];

  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const std::int32_t inner = h[i];
    const std::int32_t outer = h[j];
    const std::int32_t x = v[j];
    // At the shared vertex x, a leaves along the outside of side i and c arrives along the outside
    // of side j. For a lone triangle 0, 1, 2 in an empty mesh the inner ring is 0, 2, 4 and the
    // outer ring becomes 1, 5, 3.
    const std::int32_t a = twin(inner);
    const std::int32_t c = twin(outer);
    auto& x_halfedge = vertex_half_edge_[static_cast<std::size_t>(x)];
    // The new side joins an existing one: the border that used to run into outer now turns off
    // along a.
    if (is_new[i] && !is_new[j]) {
      next_links.emplace_back(link(outer).previous, a);
      x_halfedge = a;
    } else if (!is_new[i] && is_new[j]) {
      // The mirrored case: the border arriving along c continues with what used to follow inner,
      // and x stores that border half-edge.
      next_links.emplace_back(c, link(inner).next);
      x_halfedge = link(inner).next;
    } else if (is_new[i] && is_new[j]) {
      if (!is_valid_halfedge(x_halfedge)) {
        x_halfedge = a;
        next_links.emplace_back(c, a);
      } else {
        // x already belongs to other facets but neither side exists, so the new corner is fitted
        // into the border gap before m. The facets then touch at this vertex alone.
        const std::int32_t m = x_halfedge;
        next_links.emplace_back(link(m).previous, a);
        next_links.emplace_back(c, m);
      }
    }
    if (is_new[i] || is_new[j]) {
      next_links.emplace_back(inner, outer);
    } else if (x_halfedge == outer) {
      to_adjust.push_back(x);
    }
    link(inner).facet = f;
  }
  for (const auto& [p, q] : next_links) {
    link(p).next = q;
    link(q).previous = p;
  }
  // Must come after the links and facets are set, since the search follows the new links and looks
  // for half-edges without a facet.
  for (const std::int32_t x : to_adjust) adjust_outgoing_halfedge(x);
  set_dirty();
  return f;
}

std::int32_t mesh_model::get_facet_degree(std::int32_t facet) const {
  if (!is_valid_index(facet) || !is_valid_halfedge(get_mapped_index(facet))) return 0;
  std::int32_t count = 0;
  // The limit stops the count when damaged links form a ring that misses the start.
  for (element_circulator c(*this, get_mapped_index(facet)); !c.done() && count <= get_halfedge_count(); c.next())
    ++count;
  return count;
}

std::vector<std::int32_t> mesh_model::get_facet_vertices(std::int32_t facet) const {
  std::vector<std::int32_t> out;
  if (!is_valid_index(facet)) return out;
  for (element_circulator c(*this, get_mapped_index(facet));
       !c.done() && out.size() <= static_cast<std::size_t>(get_halfedge_count()); c.next())
    out.push_back(get_halfedge_vertex(*c));
  return out;
}

// The colour array is created on first use, black for the vertices there are, and from then on
// grows with the vertex set. Drawing divides by 255, so the channels run from 0 to 255.
mesh_attribute<point>& mesh_model::get_vertex_colours() {
  if (!vertex_colour_)
    vertex_colour_ = std::make_unique<mesh_attribute_handle<point>>(vertices_.add_attribute<point>(point{0.0, 0.0, 0.0}));
  return **vertex_colour_;
}

// Half the cross product at the corner where h starts: its length is the area of the triangle with
// both neighbours, and its direction agrees with the facet normal at a convex corner. Corner (1,
// 0, 0) between (0, 0, 0) and (1, 1, 0) gives (0, 0, 0.5).
point mesh_model::get_corner_area_vector(std::int32_t h) const {
  const point& p = get_vertex_position(link(link(h).previous).origin);
  const point& c = get_vertex_position(link(h).origin);
  const point& n = get_vertex_position(link(link(h).next).origin);
  return 0.5 * math::cross(c - p, n - p);
}

point mesh_model::get_facet_normal(std::int32_t facet) const {
  const std::vector<std::int32_t> ring = get_facet_vertices(facet);
  point sum{0.0, 0.0, 0.0};
  if (ring.size() < 3) return sum;
  const point& p0 = get_vertex_position(ring[0]);
  // Sums a fan of triangles from the first vertex. In a concave facet some triangles count
  // negatively, so the sum still points the right way where a single corner could point backwards.
  for (std::size_t k = 1; k + 1 < ring.size(); ++k)
    sum += math::cross(get_vertex_position(ring[k]) - p0, get_vertex_position(ring[k + 1]) - p0);
  math::normalize(sum);
  return sum;
}

bool mesh_model::is_facet_concave(std::int32_t facet) const {
  if (get_facet_degree(facet) == 3) return false;
  const point n = get_facet_normal(facet);
  if (!is_valid_index(facet)) return false;
  // A corner turning against the normal makes the facet concave. The small tolerance lets straight
  // corners pass, and the negated test counts a result that is not a number as concave.
  for (element_circulator c(*this, get_mapped_index(facet)); !c.done(); c.next())
    if (!(math::dot(n, get_corner_area_vector(*c)) >= -1e-8)) return true;
  return false;
}

// Returns the half-edge starting at the tip of the best-shaped ear, or -1 when no corner
// qualifies. The caller passes the normal so that turns are judged against one direction while the
// facet shrinks.
std::int32_t mesh_model::find_best_ear(std::int32_t facet, const point& n) const {
  double best_ratio = largest;
  std::int32_t best = -1;
  if (!is_valid_index(facet)) return best;
  const std::vector<std::int32_t> ring = get_facet_vertices(facet);
  std::int32_t steps = static_cast<std::int32_t>(ring.size());
  for (element_circulator it(*this, get_mapped_index(facet)); !it.done() && steps-- > 0; it.next()) {
    const std::int32_t c = *it;
    if (!(math::dot(get_corner_area_vector(c), n) > 1e-8)) continue;
    const point& p = get_vertex_position(link(link(c).previous).origin);
    const point& cc = get_vertex_position(link(c).origin);
    const point& q = get_vertex_position(link(link(c).next).origin);
    bool rejected = false;
    for (const std::int32_t v : ring) {
      const point& x = get_vertex_position(v);
      // Strictly inside all three sides means that cutting here would cover another vertex. The
      // ear's own corners give zero on a side they touch and so do not reject it.
      if (math::dot(math::cross(cc - p, x - p), n) > 1e-8 && math::dot(math::cross(q - cc, x - cc), n) > 1e-8 &&
          math::dot(math::cross(p - q, x - q), n) > 1e-8) {
        rejected = true;
        break;
      }
    }
    if (rejected) continue;
    const double a = math::length(cc - p);
    const double b = math::length(q - cc);
    const double d = math::length(p - q);
    const double s = (a + b + d) * 0.5;
    // With s half the perimeter, the ratio is circumradius over twice the inradius: 1 for an
    // equilateral triangle, 60 / 48 = 1.25 for sides 3, 4, 5. The smallest wins, which avoids
    // slivers; flat triangles have nothing positive to divide by and are passed over.
    const double below = 8.0 * (s - a) * (s - b) * (s - d);
    if (!(below > 0.0)) continue;
    const double ratio = a * b * d / below;
    if (ratio < best_ratio) {
      best_ratio = ratio;
      best = c;
    }
  }
  return best;
}

void mesh_model::triangulate_facet(std::int32_t f) {
  if (!is_valid_index(f)) return;
  const point n = get_facet_normal(f);
  const std::int32_t degree = get_facet_degree(f);
  // Each cut takes one corner off, so a facet of degree n needs n - 3 cuts: a pentagon takes two,
  // and the facet itself remains as the last triangle.
  for (std::int32_t step = 0; step < degree - 3; ++step) {
    const std::int32_t b = find_best_ear(f, n);
    if (b < 0) continue;
    const std::int32_t c = link(b).next;
    const std::int32_t d = link(b).previous;
    const std::int32_t e = link(d).previous;
    const std::int32_t u = link(d).origin;
    const std::int32_t w = link(c).origin;
    if (u == w) continue;  // no diagonal between one vertex and itself
    const std::int32_t g = new_edge(u, w);
    const std::int32_t g2 = twin(g);
    const auto t = static_cast<std::int32_t>(faces_.add_element());
    // The diagonal's halves start at the same vertices as d and c, so they take over those
    // corners' normal and texture indices. The copy also overwrites the links, so it has to
    // precede the relinking below.
    half_edges_.copy_element(static_cast<std::size_t>(d), static_cast<std::size_t>(g));
    half_edges_.copy_element(static_cast<std::size_t>(c), static_cast<std::size_t>(g2));
    faces_.copy_element(static_cast<std::size_t>(f), static_cast<std::size_t>(t));
    // The ear becomes facet t with the ring b, g2, d, while f closes its gap with e, g, c. Both
    // halves of the diagonal have facets, so no vertex's border half-edge changes.
    link(b).next = g2;
    link(g2).previous = b;
    link(g2).next = d;
    link(d).previous = g2;
    link(d).facet = t;
    link(b).facet = t;
    link(g2).facet = t;
    face_half_edge_[static_cast<std::size_t>(t)] = b;
    link(e).next = g;
    link(g).previous = e;
    link(g).next = c;
    link(c).previous = g;
    link(g).facet = f;
    // The half-edge f stored before may have been b or d, which now belong to t.
    face_half_edge_[static_cast<std::size_t>(f)] = g;
  }
  set_dirty();
}

void mesh_model::triangulate_concave_faces() {
  for (mesh_model* child : get_children()) child->triangulate_concave_faces();
  // The facet count is read anew on each pass, so triangles appended by a cut are visited too;
  // they are never concave. Convex facets keep their sides.
  for (std::int32_t f = 0; f < get_facet_count(); ++f)
    if (is_facet_concave(f)) triangulate_facet(f);
}

void mesh_model::compute_bounding_box() {
  if (get_element_count() > 0) {
    bbox_min_ = {largest, largest, largest};
    bbox_max_ = {-largest, -largest, -largest};
    for (std::int32_t v = 0; v < get_element_count(); ++v) {
      const point& p = get_vertex_position(v);
      for (int axis = 0; axis < 3; ++axis) {
        bbox_min_[axis] = std::min(bbox_min_[axis], p[axis]);
        bbox_max_[axis] = std::max(bbox_max_[axis], p[axis]);
      }
    }
  } else {
    bbox_min_ = {0.0, 0.0, 0.0};
    bbox_max_ = {0.0, 0.0, 0.0};
  }
  center_ = (bbox_min_ + bbox_max_) * 0.5;
  // Half the box diagonal: a box of 2 by 2 by 1 gives 1.5. An empty model or a single point would
  // give 0 and gets 1 instead, so the radius can be divided by.
  radius_ = math::length((bbox_max_ - bbox_min_) * 0.5);
  if (radius_ == 0.0) radius_ = 1.0;
  texcoord_bounds_ = math::quad();
  for (const point& t : texcoords_) texcoord_bounds_.extend({t.x(), t.y()});
  // Children work out their own boxes, which are not merged into this one.
  for (mesh_model* child : get_children()) child->compute_bounding_box();
}

void mesh_model::clear() {
  composite<mesh_model>::clear();
  normals_.clear();
  texcoords_.clear();
  // Destroying the handle takes the colour array out of the vertex set; the fixed arrays stay
  // attached and are merely emptied.
  vertex_colour_.reset();
  faces_.resize(0);
  edges_.resize(0);
  half_edges_.resize(0);
  vertices_.resize(0);
  reset_box();
  set_dirty();
}

void mesh_model::append_transformed(const mesh_model& source, const math::matrix<4, 4, double>& m) {
  // Source vertex v becomes offset + v. All vertices are added before the first facet because
  // add_polygon may append copies, which would shift the numbering if the two loops were mixed.
  const std::int32_t offset = get_element_count();
  for (std::int32_t v = 0; v < source.get_element_count(); ++v) {
    const point& p = source.get_vertex_position(v);
    const math::vector<4, double> h = m.transform(math::vector<4, double>(p.x(), p.y(), p.z(), 1.0));
    // Dividing by the fourth component makes projective matrices work as well as affine ones.
    add_vertex(point{h[0], h[1], h[2]} / h[3]);
  }
  for (std::int32_t f = 0; f < source.get_facet_count(); ++f) {
    std::vector<std::int32_t> ring = source.get_facet_vertices(f);
    for (std::int32_t& v : ring) v += offset;
    add_polygon(ring);
  }
}

void mesh_model::assign_geometry(const mesh_model& source) {
  // Clearing first would wipe the source if it were this same model.
  if (&source == this) return;
  clear();
  // The sets are resized before the arrays are assigned, because assign replaces values without
  // changing the set's element count.
  vertices_.resize(source.vertices_.size());
  half_edges_.resize(source.half_edges_.size());
  edges_.resize(source.edges_.size());
  faces_.resize(source.faces_.size());
  vertex_half_edge_->assign(*source.vertex_half_edge_);
  vertex_position_->assign(*source.vertex_position_);
  half_edge_link_->assign(*source.half_edge_link_);
  half_edge_normal_index_->assign(*source.half_edge_normal_index_);
  half_edge_texcoord_index_->assign(*source.half_edge_texcoord_index_);
  face_half_edge_->assign(*source.face_half_edge_);
  normals_ = source.normals_;
  texcoords_ = source.texcoords_;
  compute_bounding_box();
}

std::vector<point> mesh_model::get_vertex_positions() const { return vertex_position_->values(); }

void mesh_model::draw_points(const std::vector<point>* replacement) const {
  const std::vector<point>& source = replacement != nullptr ? *replacement : vertex_position_->values();
  std::vector<float> positions;
  std::vector<float> colours;
  std::vector<float> uvs;
  positions.reserve(source.size() * 3);
  // Texture coordinates belong to the vertices only when there is exactly one for each; they then
  // take the place of the vertex colours.
  const bool textured = static_cast<std::size_t>(get_element_count()) == texcoords_.size();
  for (std::size_t i = 0; i < source.size(); ++i) {
    for (const float c : to_float(source[i])) positions.push_back(c);
    if (textured && i < texcoords_.size()) {
      uvs.push_back(static_cast<float>(texcoords_[i].x()));
      uvs.push_back(static_cast<float>(texcoords_[i].y()));
    } else if (!textured && vertex_colour_ && i < (*vertex_colour_)->size()) {
      const point& c = (**vertex_colour_)[i];
      for (int k = 0; k < 3; ++k) colours.push_back(static_cast<float>(c[k] / 255.0));
      colours.push_back(1.0f);
    }
  }
  if (positions.empty()) return;
  const GLboolean smooth = glIsEnabled(GL_POINT_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, positions.data());
  // An array is enabled only when it covers every point. Replacement positions can outnumber the
  // vertices, and OpenGL would then read past the end.
  if (!colours.empty() && colours.size() / 4 == positions.size() / 3) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, colours.data());
  }
  if (!uvs.empty() && uvs.size() / 2 == positions.size() / 3) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
  }
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(positions.size() / 3));
  glPopClientAttrib();
  // Point smoothing is server state, which the client attribute stack does not restore, so it is
  // put back by hand.
  if (smooth == GL_FALSE) glDisable(GL_POINT_SMOOTH);
}

// Makes two black triangles for each edge lacking a facet on at least one side, fading from alpha
// on the edge to 0 at a distance of width.
std::vector<mesh_model::coloured_vertex> mesh_model::make_border_ribbons(float width, float alpha) const {
  using fvec = math::vector<3, float>;
  std::vector<coloured_vertex> out;
  const auto as_f = [](const point& p) {
    return fvec(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()));
  };
  const auto put = [&out](const fvec& p, float a) {
    out.push_back({{0.0f, 0.0f, 0.0f, a}, {p.x(), p.y(), p.z()}});
  };
  for (std::int32_t k = 0; k < get_edge_count(); ++k) {
    const std::int32_t h = 2 * k;
    if (has_facet(h) && has_facet(h + 1)) continue;
    point normal{0.0, 0.0, 0.0};
    const std::int32_t ni = get_normal_index(h);
    if (ni >= 0 && ni < static_cast<std::int32_t>(normals_.size())) {
      normal = normals_[static_cast<std::size_t>(ni)];
    } else {
      // A corner without a normal entry takes the normal of its edge's facet.
      normal = get_facet_normal(has_facet(h) ? link(h).facet : link(h + 1).facet);
    }
    const fvec a = as_f(get_vertex_position(link(h).origin));
    const fvec b = as_f(get_vertex_position(link(h + 1).origin));
    const fvec d = math::normalized(fvec(b - a));
    // The offset is at right angles to both edge and normal: an edge along x with normal (0, 0, 1)
    // and width 0.1 gives (0, 0.1, 0).
    const fvec o = math::normalized(math::cross(as_f(normal), d)) * width;
    put(a, alpha);
    put(b, alpha);
    put(a + o, 0.0f);
    put(b, alpha);
    put(a + o, 0.0f);
    put(b + o, 0.0f);
  }
  return out;
}

void mesh_model::draw_border_ribbons(float width, float alpha) const {
  const std::vector<coloured_vertex> ribbons = make_border_ribbons(width, alpha);
  if (ribbons.empty()) return;
  const gl::value_keeper depth_func(GL_DEPTH_FUNC);
  // The ribbons lie in the surface they border, so equal depth must pass, and the negative offset
  // pulls them slightly towards the viewer. Blending is not set here; the fade needs it enabled by
  // the caller.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0.0f, -4.0f);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // Colour and position are interleaved in one array, hence the stride of a whole coloured_vertex.
  glColorPointer(4, GL_FLOAT, sizeof(coloured_vertex), ribbons.front().colour.data());
  glVertexPointer(3, GL_FLOAT, sizeof(coloured_vertex), ribbons.front().position.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ribbons.size()));
  glPopClientAttrib();
  glPolygonOffset(0.0f, 0.0f);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

}  // namespace oxel::sg
