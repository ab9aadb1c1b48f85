// Vertex tracking and mesh warping of a primitive: the vertex info records,
// their weights to markers or to a picked vertex, moving a vertex with a
// Gaussian fall-off, the marker operations and the point lists offered to
// the calibration tools; and aligning a primitive onto another by markers.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/math/rigid_transform.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/point_matching.h"
#include "oxel/sg/primitive.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Markers closer than this to a point are the marker at that point.
constexpr double marker_reach = 0.01;

}  // namespace

// Rebuilding starts again from the frozen model vertices, so displacements made by move_vertex are
// lost on a change of mode; the early return keeps them when the mode stays the same.
void primitive::set_v_tracking(bool v) {
  if (v == v_tracking_) return;
  v_tracking_ = v;
  rebuild_vertex_info();
}

// The argument is a distance and the result a factor: 1 at distance 0, about 0.607 at one v_sigma_
// and 0.135 at two. v_sigma_ must not be zero.
double primitive::gauss(double w) const { return std::exp(-0.5 / (v_sigma_ * v_sigma_) * w * w); }

void primitive::rebuild_vertex_info() {
  weights_valid_ = false;
  vertex_info_list_.clear();
  // Record i belongs to model vertex i, in model space; move_vertex and the drawing code rely on
  // this order.
  for (const vector3& p : get_model_vertices_frozen(false)) vertex_info_list_.push_back({p, {}});
  warped_copy_stale_ = true;
  weights_valid_ = false;
  // The mode decides what the distances are measured to: every marker, or the one picked vertex.
  // Only the marker branch ends with weights_valid_ set.
  if (v_tracking_)
    compute_marker_weights();
  else
    compute_vertex_weights({sel_vertex_index_}, false);
}

// Gives each record one item per marker, holding the marker's index, its distance and its tracker
// id. The field w is a world-space distance and not yet a weight, so the sort puts the nearest
// marker first.
void primitive::compute_marker_weights() {
  for (vertex_info& record : vertex_info_list_) {
    record.wl.clear();
    const vector3 p = to_world(record.pos, false);
    for (std::size_t j = 0; j < ps_items_.size(); ++j) {
      const vector3 m = to_world(ps_items_[j].position, false);
      record.wl.push_back({static_cast<std::int32_t>(j), math::length(m - p), ps_items_[j].tracker_id});
    }
    std::sort(record.wl.begin(), record.wl.end(), [](const weight_item& a, const weight_item& b) { return a.w < b.w; });
  }
  tracking_cache_.clear();
  weights_valid_ = true;
}

// Measures from each record to the given vertices. The first field is the marker sitting on that
// vertex, or -1, and the tracker id is always -1 here. Items stay in the order of the indices,
// unsorted, unlike those for markers. With append set, items from earlier calls are kept and add
// to the pull in move_vertex.
void primitive::compute_vertex_weights(const std::vector<std::int32_t>& indices, bool append) {
  const auto count = static_cast<std::int32_t>(vertex_info_list_.size());
  for (vertex_info& record : vertex_info_list_) {
    if (!append) record.wl.clear();
    const vector3 p = to_world(record.pos, false);
    for (const std::int32_t c : indices) {
      // A negative index or one past the records contributes nothing, so a negative
      // sel_vertex_index_ leaves the weight lists empty after a rebuild.
      if (c < 0 || c >= count) continue;
      const vector3& pos_c = vertex_info_list_[static_cast<std::size_t>(c)].pos;
      record.wl.push_back({find_ps_item_at(pos_c), math::length(to_world(pos_c, false) - p), -1});
    }
  }
}

// Here p is in model space, like the records. The index only supplies the displacement; which
// records follow, and how far, depends on their weight lists. With v_sigma_ 1 and v_radius_ 2, a
// record at distance 0 moves by all of d, one at 1 by 0.607 d, and one at 3 stays. Several items
// in reach add up. The distances are not measured again afterwards, so further moves use the same
// fall-off.
void primitive::move_vertex(std::int32_t index, const vector3& p) {
  if (vertex_info_list_.empty()) rebuild_vertex_info();
  if (index < 0 || index >= static_cast<std::int32_t>(vertex_info_list_.size())) return;
  const std::vector<vector3> vertices = get_model_vertices();
  // Records built for a model with another vertex count no longer match it by index, so nothing is
  // moved then.
  if (!OXEL_ASSERT(vertices.size() == vertex_info_list_.size())) return;
  // The displacement is taken before the loop because the loop may also move the indexed record
  // itself.
  const vector3 d = p - vertex_info_list_[static_cast<std::size_t>(index)].pos;
  for (vertex_info& record : vertex_info_list_)
    for (const weight_item& item : record.wl)
      if (item.w <= v_radius_) record.pos += gauss(item.w) * d;
  weights_valid_ = true;
  warped_copy_stale_ = true;
}

// An empty list is the sign for move_vertex, get_vertex_weight_colours and
// get_selected_vertex_world to rebuild the records on their next call.
void primitive::clear_vertex_info() {
  weights_valid_ = false;
  vertex_info_list_.clear();
}

// Returns one RGBA colour per record, in record order. The picked vertex is opaque yellow; the
// others run from red to green, with the weight also serving as alpha.
std::vector<std::array<float, 4>> primitive::get_vertex_weight_colours() {
  if (vertex_info_list_.empty()) rebuild_vertex_info();
  std::vector<std::array<float, 4>> colours;
  colours.reserve(vertex_info_list_.size());
  for (std::size_t i = 0; i < vertex_info_list_.size(); ++i) {
    if (static_cast<std::int32_t>(i) == sel_vertex_index_) {
      colours.push_back({1.0f, 1.0f, 0.0f, 1.0f});
      continue;
    }
    // Contributions are summed as in a move: one item with factor 0.6 gives (0.4, 0.6, 0, 0.6),
    // and a vertex out of reach gives red with alpha 0. Several items in reach can bring the sum
    // above 1.
    double s = 0.0;
    for (const weight_item& item : vertex_info_list_[i].wl)
      if (item.w < v_radius_) s += gauss(item.w);
    const auto f = static_cast<float>(s);
    colours.push_back({1.0f - f, f, 0.0f, f});
  }
  return colours;
}

void primitive::draw_vertex_weights() {
  // This call comes first because it may rebuild vertex_info_list_, which the loop below reads by
  // the same index.
  const std::vector<std::array<float, 4>> colours = get_vertex_weight_colours();
  if (colours.empty()) return;
  std::vector<float> points;
  points.reserve(colours.size() * 7);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    for (const float c : colours[i]) points.push_back(c);
    for (int k = 0; k < 3; ++k) points.push_back(static_cast<float>(vertex_info_list_[i].pos[k]));
  }
  // Saves the array enables and pointers that are changed below, so the caller's vertex array
  // state comes back with the pop.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_VERTEX_ARRAY);
  // Each point takes seven floats, four of colour and then three of position, hence the shared
  // stride and the offset of 4. The pointers refer to client memory: no array buffer may be bound,
  // and points must live until the draw call. Positions go out in model space, so the modelview
  // matrix must already place the primitive.
  glColorPointer(4, GL_FLOAT, 7 * sizeof(float), points.data());
  glVertexPointer(3, GL_FLOAT, 7 * sizeof(float), points.data() + 4);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(colours.size()));
  glPopClientAttrib();
}

std::vector<vector3> primitive::get_vertex_info_positions() const {
  std::vector<vector3> positions;
  positions.reserve(vertex_info_list_.size());
  for (const vertex_info& record : vertex_info_list_) positions.push_back(record.pos);
  return positions;
}

// Keeps each index once, in the order first selected: adding {5, 7} to {3, 5} gives {3, 5, 7}. In
// marker mode the weights are left as they are.
void primitive::select_points(const std::vector<std::int32_t>& indices, bool add) {
  if (!add) selected_vertex_indices_.clear();
  for (const std::int32_t index : indices)
    if (std::find(selected_vertex_indices_.begin(), selected_vertex_indices_.end(), index) ==
        selected_vertex_indices_.end())
      selected_vertex_indices_.push_back(index);
  // Moving a point carries the points weighted to the selection.
  if (!v_tracking_) compute_vertex_weights(indices, add);
}

// The origin stands for no valid selection, so a caller cannot tell it from a vertex that really
// lies there. The animation offsets are left out.
vector3 primitive::get_selected_vertex_world() {
  if (vertex_info_list_.empty()) rebuild_vertex_info();
  if (sel_vertex_index_ < 0 || sel_vertex_index_ >= static_cast<std::int32_t>(vertex_info_list_.size()))
    return {0.0, 0.0, 0.0};
  return to_world(vertex_info_list_[static_cast<std::size_t>(sel_vertex_index_)].pos, false);
}

// The returned reference is to a member that is refilled on the first call after a move or
// rebuild, so copy it if the old positions are still needed.
const std::vector<vector3>& primitive::get_warped_positions() {
  if (warped_copy_stale_) {
    warped_positions_.clear();
    for (const vertex_info& record : vertex_info_list_) warped_positions_.push_back(record.pos);
    warped_copy_stale_ = false;
  }
  return warped_positions_;
}

// Compares in model space, so the reach does not follow the primitive's scale. The first marker
// within reach wins, even if a later one is nearer.
std::int32_t primitive::find_ps_item_at(const vector3& p) const {
  for (std::size_t i = 0; i < ps_items_.size(); ++i)
    if (math::length(ps_items_[i].position - p) < marker_reach) return static_cast<std::int32_t>(i);
  return -1;
}

// Selecting at a place without a marker clears the selection. Otherwise an empty place receives a
// new, selected marker, whose id -1 means no tracker, and an occupied one loses its marker.
void primitive::toggle_ps_item(const vector3& p, bool select_only) {
  const std::int32_t found = find_ps_item_at(p);
  selected_ps_item_ = found;
  if (select_only) return;
  if (found < 0) {
    ps_items_.push_back({-1, p, 0.0, 0.0});
    selected_ps_item_ = static_cast<std::int32_t>(ps_items_.size()) - 1;
  } else {
    ps_items_.erase(ps_items_.begin() + found);
  }
}

void primitive::pick_ps_item(double x, double y, int event_kind, bool modifier, int tool_mode) {
  if (tool_mode != marker_tool_mode || modifier) return;
  if (event_kind != 1 && event_kind != 4) return;
  const std::vector<vector3> vertices = get_model_vertices_frozen(false);
  if (vertices.empty()) return;
  double modelview[16];
  double projection[16];
  int viewport[4];
  // The picking projects with the matrices current at this moment, so the context must be current
  // and still hold the transform the model is shown with.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  constexpr double reach_pixels = 10.0;
  const int picked = pick_nearest_projected_point(x, y, reach_pixels, vertices, modelview, projection, viewport);
  // A miss leaves the selection alone, whereas event kind 1 on a vertex without a marker sets it
  // to -1.
  if (picked < 0) return;
  const vector3& at = vertices[static_cast<std::size_t>(picked)];
  if (event_kind == 4) toggle_ps_item(at, false);
  else selected_ps_item_ = find_ps_item_at(at);
}

// Assigning the id the marker already has causes no rebuild, so moved vertices survive it; a real
// change restarts the records.
void primitive::set_selected_ps_item_tracker_id(std::int32_t id) {
  if (selected_ps_item_ < 0 || selected_ps_item_ >= static_cast<std::int32_t>(ps_items_.size())) return;
  ps_item& item = ps_items_[static_cast<std::size_t>(selected_ps_item_)];
  const bool changed = item.tracker_id != id;
  item.tracker_id = id;
  // Built tracking data follow the marker's new id.
  if (changed && (v_tracking_ || !vertex_info_list_.empty())) rebuild_vertex_info();
}

// Positions stay in the model space of the primitive each marker belongs to, so markers of
// different primitives are not comparable here; get_world_rigid_points is for that.
std::vector<ps_item> primitive::get_rigid_points(bool recursive, bool skip_own) const {
  std::vector<ps_item> out;
  if (!skip_own) out = ps_items_;
  if (!recursive) return out;
  std::vector<primitive*> descendants;
  flatten(descendants);
  for (const primitive* p : descendants) {
    // Descendants with zero opacity are left out, but the primitive's own opacity is not tested.
    if (!(p->get_opacity() > 0.0)) continue;
    const std::vector<ps_item> theirs = p->get_rigid_points(false, false);
    out.insert(out.end(), theirs.begin(), theirs.end());
  }
  return out;
}

std::vector<ps_item> primitive::get_world_rigid_points(bool recursive, bool skip_own) const {
  std::vector<ps_item> out;
  if (!skip_own) {
    const matrix4 world = get_world_matrix(false);
    // Only the id and the position are carried over; the two remaining fields are zeroed.
    for (const ps_item& item : ps_items_) out.push_back({item.tracker_id, world.transform_point(item.position), 0.0, 0.0});
  }
  if (!recursive) return out;
  std::vector<primitive*> descendants;
  flatten(descendants);
  for (const primitive* p : descendants) {
    if (!(p->get_opacity() > 0.0)) continue;
    const std::vector<ps_item> theirs = p->get_world_rigid_points(false, false);
    out.insert(out.end(), theirs.begin(), theirs.end());
  }
  return out;
}

// Own markers come first, in list order. align_to_primitive pairs by this order when it does not
// go by id.
std::vector<vector3> primitive::get_ps_item_positions_world(bool recursive) const {
  std::vector<vector3> out;
  const matrix4 world = get_world_matrix(false);
  for (const ps_item& item : ps_items_) out.push_back(world.transform_point(item.position));
  if (!recursive) return out;
  std::vector<primitive*> descendants;
  flatten(descendants);
  for (const primitive* p : descendants) {
    if (!(p->get_opacity() > 0.0)) continue;
    const std::vector<vector3> theirs = p->get_ps_item_positions_world(false);
    out.insert(out.end(), theirs.begin(), theirs.end());
  }
  return out;
}

void primitive::snap_ps_items_to_model(const primitive& other) {
  const std::vector<vector3> vertices = get_model_vertices_world();
  // Taken as a copy before the own list is cleared, so passing this same primitive still works.
  const std::vector<ps_item> theirs = other.get_world_rigid_points(false, false);
  ps_items_.clear();
  const matrix4 inverse = get_inverse_world_matrix(false);
  const double tolerance = singleton<config_singleton>::get_instance()->get_update_ids_ref_point_precision();
  for (const ps_item& marker : theirs) {
    double best = std::numeric_limits<double>::max();
    std::size_t index = vertices.size();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const double d = math::length(vertices[i] - marker.position);
      if (d < best) {
        best = d;
        index = i;
      }
    }
    // The index is still at the end when the model has no vertices. A marker whose nearest vertex
    // is beyond the tolerance, a world-space distance, is dropped; one exactly at it is kept.
    if (index == vertices.size() || best > tolerance) continue;
    ps_items_.push_back({marker.tracker_id, inverse.transform_point(vertices[index]), 0.0, 0.0});
  }
}

// The new model has vertices but no facets, and vertex i is marker i.
void primitive::make_model_from_ps_items() {
  mesh_model* model = get_model();
  if (model == nullptr) return;
  model->clear();
  for (const ps_item& item : ps_items_) model->add_vertex(item.position);
}

// Moves only this primitive. The current local transformation is frozen first and the init pose
// cleared, so the markers are measured without it. Without a parent the init pose is the leftmost
// factor of the world matrix, so a fit between world positions can be stored there directly. The
// former init pose is gone even if the fit fails.
bool primitive::align_to_primitive(const primitive& other, bool by_id) {
  set_init_pose(matrix4::identity());
  freeze_transformation();
  std::vector<vector3> source;
  std::vector<vector3> target;
  if (by_id) {
    const std::vector<ps_item> mine = get_world_rigid_points(false, false);
    const std::vector<ps_item> theirs = other.get_world_rigid_points(false, false);
    for (const ps_item& m : mine) {
      // Markers without an id pair with nothing by id.
      if (m.tracker_id == -1) continue;
      // The first marker with the same id is the partner; later duplicates in the other primitive
      // are ignored.
      const auto partner = std::find_if(theirs.begin(), theirs.end(),
                                        [&m](const ps_item& t) { return t.tracker_id == m.tracker_id; });
      if (partner == theirs.end()) continue;
      source.push_back(m.position);
      target.push_back(partner->position);
    }
  } else {
    source = get_ps_item_positions_world(false);
    target = other.get_ps_item_positions_world(false);
    // Pairs by position in the lists and drops the surplus: with 5 and 3 markers, the first 3 of
    // each are used.
    const std::size_t pairs = std::min(source.size(), target.size());
    source.resize(pairs);
    target.resize(pairs);
  }
  matrix4 fit = matrix4::identity();
  const bool fitted = math::rigid_transform_matrix(fit, source, target);
  set_init_pose(fit);
  return fitted;
}

}  // namespace oxel::sg
