// The editor's modelling operations: the "Align" rows (targets moved onto
// the reference model by their anchor points or their surfaces, anchor ids
// copied from the reference, a target's mesh bent onto the reference
// surface) and the triangulation of point clouds.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_manager.h"
#include "oxel/sg/mesh_model.h"
#include "oxel/sg/mesh_sampler.h"
#include "oxel/sg/mesh_warp.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/point_cloud_reconstruction.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/vision/sparse_icp.h"

namespace oxel::sg {

namespace {

// This count is asked of the sampler once per mesh, so three targets aligned together bring three
// requests of this size into the same point list.
constexpr std::size_t surface_samples = 10000;

// Compares ids by value alone, so -1 would match another -1; the caller has to rule that id out
// first.
bool has_partner(const std::vector<ps_item>& anchors, std::int32_t id) {
  return std::any_of(anchors.begin(), anchors.end(), [id](const ps_item& a) { return a.tracker_id == id; });
}

}  // namespace

// Appends world-space samples to both lists without clearing them, which lets a caller gather
// several objects into one cloud. The result tells whether the mesh has facets, not whether
// anything was appended: the points of a facetless model are added before the facet count is
// looked at.
bool sg_ui::sample_object_surface(const primitive& p, std::vector<vector3>& points, std::vector<vector3>& normals) {
  if (p.type() != default_object_type) return false;
  mesh_model* model = singleton<model_library>::get_instance()->find_model(p.get_model_name());
  if (model == nullptr) return false;
  mesh_sampler sampler(model);
  sampler.sample(surface_samples);
  std::vector<vector3> positions, directions;
  sampler.get_points_and_normals(positions, directions);
  const matrix4 world = p.get_world_matrix(false);
  // Normals go through the inverse transpose of the linear part.
  const matrix4 inverse = world.inverse();
  // Both lists grow in step, so points[i] and normals[i] keep belonging to the same sample; the
  // swap in align_to_nearest_geometry relies on that.
  for (std::size_t i = 0; i < positions.size(); ++i) {
    points.push_back(world.transform_point(positions[i]));
    vector3 n{0.0, 0.0, 0.0};
    // Reading inverse(c, r) instead of (r, c) is the transpose. With x stretched by 2 the inverse
    // holds 0.5 there, so the normal (1, 1, 0) becomes (0.5, 1, 0), still at right angles to the
    // surface direction (1, -1, 0), which becomes (2, -1, 0). The length is not kept.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) n[r] += inverse(c, r) * directions[i][c];
    normals.push_back(n);
  }
  return model->get_facet_count() > 0;
}

// Names the same rows that apply_alignment_row branches on; a row added to one has to be added to
// the other.
bool sg_ui::is_alignment_row(int id) {
  return id == align_to_anchors_row || id == anchor_answer_row || id == ids_from_reference_row ||
         id == align_to_geometry_row || id == warp_to_geometry_row;
}

// The event's payload depends on the row: i_value holds the answer for the anchor question, while
// a_data and b_data hold the search radius and the anisotropy for the two geometry rows. Without a
// reference model no row does anything.
void sg_ui::apply_alignment_row(int id, const std::vector<primitive*>& targets, const oglui::event& e) {
  primitive* reference = sg_ != nullptr ? sg_->get_primitive(selected_reference_model) : nullptr;
  if (reference == nullptr) return;
  if (id == align_to_anchors_row) {
    align_to_anchor_points(targets, *reference, e);
  } else if (id == anchor_answer_row) {
    // The value comes from the buttons of ask_anchor_alignment_method: 2 aligns by ids, 1 by
    // sequence, and the 0 of Cancel passes neither test, so no target moves.
    for (primitive* t : targets)
      if (e.i_value == 1 || e.i_value == 2) t->align_to_primitive(*reference, e.i_value == 2);
  } else if (id == ids_from_reference_row) {
    for (primitive* t : targets) t->snap_ps_items_to_model(*reference);
  } else if (id == align_to_geometry_row) {
    align_to_nearest_geometry(targets, *reference, e.a_data, e.b_data);
  } else if (id == warp_to_geometry_row) {
    // Only the first target is bent. The check for an empty list has to come first, because
    // front() on an empty vector is undefined.
    if (!targets.empty()) warp_to_nearest_geometry(*targets.front(), *reference, e.a_data, e.b_data);
  }
}

// Chooses the method for each target by how many of its anchors have an id that the reference has
// too: none gives the sequence, three or more the ids, and one or two leave the choice to the
// user.
void sg_ui::align_to_anchor_points(const std::vector<primitive*>& targets, primitive& reference,
                                   const oglui::event& e) {
  const std::vector<ps_item> theirs = reference.get_world_rigid_points(false, false);
  for (primitive* t : targets) {
    int shared = 0;
    for (const ps_item& a : t->get_rigid_points(false, false))
      if (a.tracker_id != -1 && has_partner(theirs, a.tracker_id)) ++shared;
    // A null placed on the anchor it is numbered after.
    if (auto* node = dynamic_cast<null_primitive*>(t))
      for (const ps_item& a : theirs)
        if (a.tracker_id == node->null_id) {
          // Starting from the identity drops the rotation and scale the null had, and only the
          // anchor's position is taken over. The loop runs on after a match, so the last anchor
          // with that id decides.
          matrix4 pose = matrix4::identity();
          pose(0, 3) = a.position.x();
          pose(1, 3) = a.position.y();
          pose(2, 3) = a.position.z();
          t->set_pose_matrix(pose);
        }
    if (shared == 0) {
      t->align_to_primitive(reference, false);
    } else if (shared >= 3) {
      t->align_to_primitive(reference, true);
    } else if (!e.network_event) {
      // Reached with one or two shared ids. An event that came over the network opens no box, and
      // the target is then not aligned by this call.
      ask_anchor_alignment_method(shared, e);
    }
  }
}

// Returns without a choice. Each button carries its own event for anchor_answer_row, and the
// alignment happens when apply_alignment_row is given that event.
void sg_ui::ask_anchor_alignment_method(int shared, const oglui::event& e) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  oglui::event answer(0, ui_id_base + anchor_answer_row);
  answer.string_id = e.string_id;
  // Copies of one event, so the three answers share the row and string_id and differ in i_value
  // alone.
  oglui::event by_ids = answer, by_sequence = answer, cancel = answer;
  by_ids.i_value = 2;
  by_sequence.i_value = 1;
  cancel.i_value = 0;
  const std::string text = "Only " + std::to_string(shared) +
                           " Anchor Points have the same IDs.\n"
                           "Using less than 3 Anchor Points may not properly align the models.\n"
                           "Using the Sequence in which the Anchor Points have been entered may present better "
                           "results.\n"
                           "Which method do you want to use ?";
  auto* box = new oglui::message_box("Anchor Points Alignment", text, oglui::invalid_id, ui->get_mouse_position(), true,
                                     oglui::message_box_button("Use IDs", 2, by_ids, 13),
                                     oglui::message_box_button("Use Sequence", 1, by_sequence),
                                     oglui::message_box_button("Cancel", 0, cancel, 27));
  // Centred on the editor's window.
  if (oglui::item* top = ui->get_item(ui_container_id, 0)) {
    const oglui::vector2i at = top->get_absolute_position();
    const oglui::vector2i size = top->get_size();
    const oglui::vector2i own = box->get_size();
    // Half the difference of the sizes goes on each side: a window at x 100 that is 800 wide puts
    // a box 300 wide at 100 + (800 - 300) / 2 = 350. If the item is not found, the box keeps the
    // place it was built with.
    box->set_position(at.x() + (size.x() - own.x()) / 2, at.y() + (size.y() - own.y()) / 2);
  }
  ui->push_modal_container(box, false);
}

// Finds one rigid fit for all targets together from their pooled samples, so the targets keep
// their places relative to each other.
void sg_ui::align_to_nearest_geometry(const std::vector<primitive*>& targets, const primitive& reference,
                                      double radius, double anisotropy) {
  std::vector<vector3> source, source_normals;
  bool targets_have_facets = false;
  // The sampling call stands left of the "or" on purpose: the other way round, the first target
  // with facets would keep the later ones from being sampled.
  for (const primitive* t : targets)
    targets_have_facets = sample_object_surface(*t, source, source_normals) || targets_have_facets;
  std::vector<vector3> destination, destination_normals;
  const bool reference_has_facets = sample_object_surface(reference, destination, destination_normals);
  // The fit goes from points onto a surface: a point-cloud reference and
  // meshed targets swap roles, and the result is inverted.
  bool swapped = false;
  if (!reference_has_facets) {
    if (targets_have_facets) {
      std::swap(source, destination);
      std::swap(source_normals, destination_normals);
      swapped = true;
    } else {
      // Neither side has a surface here, so the fit is given points without normals.
      destination_normals.clear();
    }
  }
  matrix4 result = matrix4::identity();
  // A coarse pass, then a fine one that starts from the matrix the first one found. With a radius
  // of 5, sigma is 0.5 and then 0.05, while the distance limit stays 5 in both.
  for (const double share : {0.1, 0.01}) {
    vision::sparse_icp::parameters settings;
    settings.sigma = radius * share;
    settings.max_distance = radius;
    settings.plane_weight = anisotropy;
    result = vision::sparse_icp(settings).align(result, source, destination, destination_normals);
  }
  // After a swap the matrix carries the reference onto the targets, but it is the targets that
  // have to move.
  if (swapped) result = result.inverse();
  // The fit was made in world space, so it is multiplied from the left and acts after the target's
  // own pose.
  for (primitive* t : targets) t->set_pose_matrix(result * t->get_pose_matrix());
}

// Bends the mesh held by the model library, not a copy, so every primitive that uses the same
// model name changes with it.
void sg_ui::warp_to_nearest_geometry(primitive& target, const primitive& reference, double radius,
                                     double anisotropy) {
  model_library& library = *singleton<model_library>::get_instance();
  if (target.type() != default_object_type || reference.type() != default_object_type) return;
  mesh_model* model = library.find_model(target.get_model_name());
  mesh_model* reference_model = library.find_model(reference.get_model_name());
  if (model == nullptr || reference_model == nullptr) return;
  mesh_sampler sampler(reference_model);
  sampler.sample(surface_samples);
  // Read from right to left: reference to world, then world to target, since the warp works on the
  // target's own vertex coordinates. With the reference at x 10 and the target at x 4, both
  // unrotated and unscaled, a sample at 1 becomes 11 and then 7.
  const matrix4 into_target = target.get_inverse_world_matrix(false) * reference.get_world_matrix(false);
  std::vector<vector3> points;
  points.reserve(sampler.samples.size());
  for (const mesh_sampler::sample_refs& s : sampler.samples) points.push_back(into_target.transform_point(sampler.get_point(s)));
  warp_settings settings;
  settings.search_radius = radius;
  settings.anisotropy = anisotropy;
  settings.verbose = true;
  mesh_warp(settings).warp(*model, points);
  // Every view draws the model again from its new positions.
  model->set_dirty();
}

// Replaces the vertices of each selected model by a reconstructed surface. The smoothing steps and
// the neighbours are both unsigned and stand in the opposite order in the call to
// reconstruct_point_cloud_surface, so the compiler would not notice them exchanged.
void sg_ui::triangulate_selected_point_clouds(unsigned smoothing_steps, double search_radius, unsigned neighbours) {
  if (sg_ == nullptr) return;
  model_library& library = *singleton<model_library>::get_instance();
  for (primitive* p : sg_->get_selected_primitives()) {
    if (!p->is_type_of(default_object_type)) continue;
    mesh_model* model = library.find_model(p->get_model_name());
    if (model == nullptr) continue;
    std::vector<std::array<double, 3>> cloud;
    cloud.reserve(static_cast<std::size_t>(model->get_element_count()));
    for (std::int32_t v = 0; v < model->get_element_count(); ++v) {
      const vector3& at = model->get_vertex_position(v);
      cloud.push_back({at.x(), at.y(), at.z()});
    }
    // The radius is used as it stands, in scene units.
    const point_cloud_surface surface =
        reconstruct_point_cloud_surface(cloud, neighbours, smoothing_steps, search_radius);
    if (!surface.complete) {
      // Nothing is lost: the cloud stays as it was.
      singleton<log_manager>::get_instance()->add_message(
          "Compute Triangulation: the " + std::to_string(cloud.size()) + " points of " + p->get_label() +
              " cannot be fitted with " + std::to_string(neighbours) + " neighbours; the model is left as it is",
          WARNING, "sg.sg_ui");
      continue;
    }
    // Cleared only once a complete surface is at hand, as the old points could not be brought back
    // from here.
    model->clear();
    vector3 low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                std::numeric_limits<double>::max()};
    // The limits start inside out, so the first vertex sets both. The smallest positive double
    // would not do for high: a cloud with negative coordinates only would never lower it.
    vector3 high = -low;
    for (std::size_t i = 0; i < surface.positions.size(); ++i) {
      const vector3 at{surface.positions[i][0], surface.positions[i][1], surface.positions[i][2]};
      model->add_vertex(at);
      if (i < surface.normals.size())
        model->get_normals().push_back({surface.normals[i][0], surface.normals[i][1], surface.normals[i][2]});
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], at[k]);
        high[k] = std::max(high[k], at[k]);
      }
    }
    // Planar coordinates over the larger of the x and y extents; a cloud
    // with one x and one y for every point takes the scale 1.
    const vector3 extent = high - low;
    // One scale for both axes keeps the proportions: extents of 4 and 2 give coordinates from 0 to
    // 1 in x and from 0 to 0.5 in y.
    double scale = std::max(extent.x(), extent.y());
    if (!(scale > 0.0)) scale = 1.0;
    // Needs a loop of its own, because low and the scale are known only after the last vertex.
    for (std::int32_t v = 0; v < model->get_element_count(); ++v) {
      const vector3& at = model->get_vertex_position(v);
      model->get_texcoords().push_back({(at.x() - low.x()) / scale, (at.y() - low.y()) / scale, 0.0});
    }
    const bool has_normals = !surface.normals.empty();
    for (const std::array<std::size_t, 3>& t : surface.triangles) {
      const std::int32_t f = model->add_triangle(static_cast<std::int32_t>(t[0]), static_cast<std::int32_t>(t[1]),
                                                 static_cast<std::int32_t>(t[2]));
      // A triangle the mesh did not take has no corners to index.
      if (!model->is_valid_index(f)) continue;
      // Normals and texture coordinates are per vertex.
      std::int32_t h = model->get_mapped_index(f);
      // Three steps at most, and fewer if a link leads nowhere. The vertex number serves as the
      // index because both lists were filled with one entry per vertex, in vertex order.
      for (int corner = 0; corner < 3 && model->is_valid_halfedge(h); ++corner, h = model->get_links(h).next) {
        if (has_normals) model->set_normal_index(h, model->get_halfedge_vertex(h));
        model->set_texcoord_index(h, model->get_halfedge_vertex(h));
      }
    }
    // Comes after the refill, as the old bounds describe the cloud that was cleared.
    model->compute_bounding_box();
    model->set_dirty();
  }
}

}  // namespace oxel::sg
