/*
 * Builds, fills, empties and queries the tree of primitives under the embedded root. An addition
 * gives a primitive its id, invalidates it and registers it in the presets before it joins the
 * tree; removal by id runs the other way, dropping ids from visibility lists and presets while the
 * subtree can still be walked. Two caches, the selected primitives and the camera-family devices,
 * are tied to counters: a stamp equal to the current count means the cache is whole, anything else
 * leads to a walk of the tree. View references are compared with the base matrices of the previous
 * check, so calibrations follow a primitive that moved.
 */
#include "oxel/sg/scene_graph.h"

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/notification_center.h"
#include "oxel/sg/automation_primitive.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/primitive_factory.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_real_time_link.h"
#include "oxel/sg/scene_slac_link.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

calibration::structured_light_auto_calibration* slac() {
  return singleton<calibration::structured_light_auto_calibration>::get_instance();
}

}  // namespace

// The root takes id 0, which the id counter, starting at 1, does not hand out. Both links have to
// exist before attach_auto_calibration, which passes their raw pointers to the calibration
// service.
scene_graph::scene_graph() : notifier("SCENE_GRAPH"), root_primitive_("") {
  root_primitive_.set_id(0);
  root_primitive_.invalidate();
  sg_ui_.set_scene_graph(this);
  slac_link_ = std::make_unique<scene_slac_link>(*this);
  real_time_link_ = std::make_unique<scene_real_time_link>(*this);
  attach_auto_calibration();
  sg_animation_key_interface_.set_scene_graph(this);
  primary_manipulator_.set_scene_graph(this);
  secondary_manipulator_.set_scene_graph(this);
}

scene_graph::~scene_graph() {
  // A project load builds the next scene before this one goes: the service
  // keeps the scene that registered last.
  if (slac()->get_scene_graph() == this) {
    // The service holds raw pointers to this scene and to links the scene owns through unique_ptr,
    // so all three are withdrawn before the members are destroyed.
    slac()->set_scene_graph(nullptr);
    slac()->set_scene_link(nullptr);
    slac()->get_real_time_calibration().set_scene_link(nullptr);
  }
  clear();
}

void scene_graph::attach_auto_calibration() {
  // The callback looks up the current preset each time it is called, so a later preset change is
  // seen; -1 stands for no current preset. It captures this, which is why the destructor has to
  // unregister the scene.
  slac()->set_scene_graph(this, [this] {
    const scene_state_key* current = sg_animation_key_interface_.get_current_scene_preset();
    return current != nullptr ? current->id : -1;
  });
  slac()->set_scene_link(slac_link_.get());
  slac()->get_real_time_calibration().set_scene_link(real_time_link_.get());
}

// ---- Creation ----

std::shared_ptr<primitive> make_primitive(std::int32_t type, const std::string& name) {
  // Cameras and moving lights are projector instances whose type is changed after construction, so
  // their kind has to be read from the type and not from the C++ class. An unlisted type falls
  // through to null, which create_primitive turns into a log message.
  switch (type) {
    case default_object_type: return std::make_shared<object>(name);
    case virtual_camera_type: return std::make_shared<virtual_camera>(name);
    case volumetric_model_type: return std::make_shared<volumetric_model>(name);
    case morvane_primitive_type: return std::make_shared<morvane_primitive>(name);
    case projector_type: return std::make_shared<projector>(name);
    case camera_type: {
      auto made = std::make_shared<projector>(name);
      made->set_type(camera_type);
      made->texture_projection_mix = 0.0;
      made->set_silhouette_opacity(0.3);
      return made;
    }
    case led_processor_type: return std::make_shared<led_processor>(name);
    case null_primitive_type: {
      auto made = std::make_shared<null_primitive>(name);
      made->null_id = -1;
      return made;
    }
    case particle_system_type: {
      auto made = std::make_shared<particle_system_primitive>(name);
      made->graph_id = -1;
      return made;
    }
    case automation_primitive_type: return std::make_shared<automation_primitive>(name);
    case moving_light_type: {
      auto made = std::make_shared<projector>(name);
      made->set_type(moving_light_type);
      return made;
    }
    default: break;
  }
  return nullptr;
}

std::shared_ptr<primitive> scene_graph::create_primitive(std::int32_t type, const std::string& name) {
  if (std::shared_ptr<primitive> made = make_primitive(type, name)) return made;
  singleton<log_manager>::get_instance()->add_message("scene_graph::create_primitive : could not create primitive",
                                                      ERROR, "scene_graph");
  return nullptr;
}

std::shared_ptr<primitive> primitive::create_by_type_name(const std::string& name) {
  // Names match exactly, case included: "Projector" gives a projector, while "projector" is not
  // found and becomes an object carrying that name. Since the fallback is a type make_primitive
  // knows, an unknown name does not lead to null here.
  static const std::map<std::string, std::int32_t> kinds = {
      {"LED Processor", led_processor_type}, {"Virtual Camera", virtual_camera_type},
      {"Virtual Projector", virtual_camera_type}, {"Projector", projector_type},
      {"Camera", camera_type}, {"Moving Light", moving_light_type},
      {"Volumetric_FX", volumetric_model_type}, {"Null", null_primitive_type},
      {"Automation", automation_primitive_type}};
  const auto found = kinds.find(name);
  return make_primitive(found != kinds.end() ? found->second : default_object_type, name);
}

std::shared_ptr<primitive> scene_graph::create_primitive_by_name(const std::string& name) {
  return primitive::create_by_type_name(name);
}

// The presets file the entry under the primitive's id, so the id has to be assigned before this
// call.
void scene_graph::register_in_presets(primitive& p) {
  sg_animation_key_interface_.register_primitive(p.get_id(), p.get_animation_keys().current_id);
}

primitive* scene_graph::add_made(const std::shared_ptr<primitive>& made, primitive* parent) {
  if (!made) return nullptr;
  // The parent takes its id before its sub-models do: with the counter at 5, a model with two
  // childless sub-models gets 5 and the sub-models 6 and 7.
  made->set_id(next_primitive_id_++);
  made->invalidate();
  register_in_presets(*made);
  // Deselecting comes before select_added; the other way round the new primitive would lose its
  // selection. The recursive calls below pass a parent, so they skip this and the whole new
  // hierarchy ends up selected.
  if (parent == nullptr) {
    parent = &root_primitive_;
    deselect_all();
  }
  select_added(made);
  // Adding the child changes the root's change count. If the selection list was whole before, it
  // still is, because select_added has dealt with the newcomer, so the stamp moves along. If it
  // was not, the old stamp stays and the next deselect_all walks the tree.
  const bool tree_known = selection_tree_at_ == root_primitive_.get_change_count();
  parent->add_child(made);
  if (tree_known) selection_tree_at_ = root_primitive_.get_change_count();
  const std::string& model = made->get_model_name();
  if (!model.empty()) {
    if (const mesh_model* mesh = singleton<model_library>::get_instance()->find_model(model)) {
      for (const mesh_model* sub : mesh->get_children()) add_made(create_primitive_by_name(sub->name), made.get());
    }
  }
  mark_for_update();
  return made.get();
}

primitive* scene_graph::add_primitive(const std::string& name, primitive* parent) {
  return add_made(create_primitive_by_name(name), parent);
}

void scene_graph::add_primitive_tree(const std::shared_ptr<primitive>& subtree, bool deselect) {
  if (!subtree) return;
  if (deselect) deselect_all();
  std::vector<primitive*> nodes = subtree->get_flattened();
  // The flattened list leaves out the node it is asked of, so the subtree's top is appended and
  // takes the highest id.
  nodes.push_back(subtree.get());
  for (primitive* node : nodes) {
    // These raises bypass select_added, so the known selection no longer counts as whole and the
    // next deselect_all clears the flags over the entire tree.
    node->sel = true;
    node->set_id(next_primitive_id_++);
    node->invalidate();
    register_in_presets(*node);
  }
  root_primitive_.add_child(subtree);
  mark_for_update();
}

void scene_graph::add_primitives(const std::vector<std::shared_ptr<primitive>>& list) {
  // Deselecting once up front and passing false for each subtree keeps all the added subtrees
  // selected together.
  deselect_all();
  for (const auto& p : list) add_primitive_tree(p, false);
}

primitive* scene_graph::create_projector() { return add_primitive("Projector", nullptr); }

void scene_graph::remove_primitive(std::int32_t id) {
  primitive* found = root_primitive_.find_by_id(id);
  if (found == nullptr) return;
  // The ids are gathered first because remove_listed releases the subtree, after which neither
  // found nor the pointers in below may be used.
  std::vector<std::int32_t> gone{id};
  std::vector<primitive*> below;
  found->flatten(below);
  for (const primitive* p : below) gone.push_back(p->get_id());
  remove_from_visibility_lists(gone);
  for (const std::int32_t g : gone) sg_animation_key_interface_.remove_primitive_from_presets(g);
  remove_listed(*found);
  mark_for_update();
}

void scene_graph::remove_listed(primitive& found) {
  const std::uint64_t before = root_primitive_.get_change_count();
  // The devices that leave are taken out of the list while the subtree still exists, since
  // contains has to walk it. With list and tree both at count 41, a removal that ends at 42 moves
  // the stamp to 42; if it ends at 43, the stamp stays at 41 and listed_devices builds the list
  // again.
  const bool listed = devices_listed_at_ == before;
  if (listed)
    std::erase_if(devices_, [&found](const primitive* d) { return d == &found || found.contains(d); });
  found.get_parent()->take_child(&found);  // released here, with its subtree
  // One change, the removal's own: the list, less what went, is still whole.
  if (listed && root_primitive_.get_change_count() == before + 1) devices_listed_at_ = before + 1;
}

const std::vector<primitive*>& scene_graph::listed_devices() {
  if (devices_listed_at_ != root_primitive_.get_change_count()) {
    devices_.clear();
    // Every camera-family primitive: a projector's kind can change in place.
    for (primitive* p : root_primitive_.get_flattened())
      if (dynamic_cast<const virtual_camera*>(p) != nullptr || p->is_type_of(projector_type) ||
          p->is_type_of(camera_type) || p->is_type_of(moving_light_type))
        devices_.push_back(p);
    devices_listed_at_ = root_primitive_.get_change_count();
  }
  return devices_;
}

void scene_graph::clear() {
  // The presets are cleaned while the tree can still name its ids. The remembered reference
  // matrices go too, so a later reference is treated as first seen and not as moved.
  for (const primitive* p : root_primitive_.get_flattened())
    sg_animation_key_interface_.remove_primitive_from_presets(p->get_id());
  root_primitive_.clear();
  reference_bases_.clear();
  sg_renderer_.invalidate_depth_maps();
  mark_for_update();
}

void scene_graph::remove_from_visibility_lists(const std::vector<std::int32_t>& ids) {
  if (ids.empty()) return;
  for (primitive* p : listed_devices()) {
    // The cached list also holds plain virtual cameras, because a device's kind may change without
    // a change of the tree. The kind is therefore tested at each use and not when the list is
    // built.
    if (!p->is_type_of(projector_type) && !p->is_type_of(camera_type) && !p->is_type_of(moving_light_type)) continue;
    primitive_animation_key_set& keys = p->get_animation_keys();
    for (int k = 0; k < keys.get_key_count(); ++k) {
      primitive_animation_key* key = keys.get_key(k);
      // The key type is what makes the static_cast below valid, so this test has to stay ahead of
      // it.
      if (key == nullptr || key->get_key_type() != key_projector) continue;
      auto& pk = static_cast<projector_animation_key&>(*key);
      for (const std::int32_t id : ids) {
        pk.remove_views_with_prim_ref_id(id);
        for (view_control& v : pk.get_views()) v.remove_visibility_id(id);
        for (fix_data& f : pk.fix_presets) f.remove_visibility_id(id);
      }
    }
  }
}

void scene_graph::deselect_all() {
  const std::uint64_t raises = selection_flag::raises();
  if (selection_known_at_ == raises && selection_tree_at_ == root_primitive_.get_change_count()) {
    // Nothing raised and nothing brought in since: only what the scene selected.
    for (const std::weak_ptr<primitive>& known : known_selected_) {
      // The list holds weak pointers, so a primitive destroyed since is skipped, and so is one
      // that is still alive but has left this tree.
      const std::shared_ptr<primitive> p = known.lock();
      if (p != nullptr && root_primitive_.contains(p.get())) p->sel = false;
    }
  } else {
    for (primitive* p : root_primitive_.get_flattened()) p->sel = false;
  }
  // After either branch nothing in the tree is selected, so an empty list stamped with both
  // counters describes it exactly.
  known_selected_.clear();
  selection_known_at_ = raises;
  selection_tree_at_ = root_primitive_.get_change_count();
}

void scene_graph::select_added(const std::shared_ptr<primitive>& p) {
  const std::uint64_t before = selection_flag::raises();
  p->sel = true;
  // Known only when this raise was the only one since the list was whole.
  if (selection_known_at_ == before && selection_flag::raises() == before + 1) {
    // For example, with the stamp at 10 and this raise bringing the count to 11, the list is still
    // complete and is stamped 11. Had another raise come in between, the stamp would lag and
    // deselect_all would take the full walk.
    known_selected_.push_back(p);
    selection_known_at_ = before + 1;
  }
}

// The result counts all the primitives walked, whether or not they were flagged before.
int scene_graph::clear_animation_selection() {
  int count = 0;
  for (primitive* p : root_primitive_.get_flattened()) {
    p->sel_anim = false;
    ++count;
  }
  return count;
}

void scene_graph::add_surfaces_to_current_views(const std::vector<std::int32_t>& ids) {
  for (const std::int32_t id : ids) {
    primitive* surface = get_primitive(id);
    if (surface == nullptr) continue;
    const auto* as_object = dynamic_cast<const object*>(surface);
    // An object qualifies unless its display mode is decorative; a Morvane primitive qualifies
    // whatever its mode. Other kinds and unknown ids are skipped without stopping the batch.
    const bool is_surface = (surface->is_type_of(default_object_type) && as_object != nullptr &&
                             as_object->get_display_mode() != display_decorative) ||
                            surface->is_type_of(morvane_primitive_type);
    if (!is_surface) continue;
    for (primitive* p : root_primitive_.get_flattened()) {
      if (!p->sel_anim) continue;
      if (!p->is_type_of(projector_type) && !p->is_type_of(camera_type) && !p->is_type_of(moving_light_type)) continue;
      // The surface joins the current key of each device in the animation selection; the device's
      // other keys keep their lists.
      projector_animation_key* key = p->get_current_projector_key();
      if (key == nullptr) continue;
      key->add_visibility_id(id);
    }
  }
}

namespace {

// Runs `visit` on every projector key of every device of the list.
template <class Visit>
void for_each_device_key(const std::vector<primitive*>& list, Visit visit) {
  for (primitive* p : list) {
    if (p == nullptr || !is_calibrated_device(*p)) continue;
    primitive_animation_key_set& keys = p->get_animation_keys();
    for (int k = 0; k < keys.get_key_count(); ++k) {
      primitive_animation_key* key = keys.get_key(k);
      if (key != nullptr && key->get_key_type() == key_projector) visit(static_cast<projector_animation_key&>(*key));
    }
  }
}

}  // namespace

void scene_graph::rebase_view_calibrations(primitive* p) {
  if (p == nullptr) return;
  // The matrix is read once, so every view is rebound to the same pose.
  const matrix4 base = p->get_base_matrix();
  for_each_device_key(root_primitive_.get_flattened(),
                      [&](projector_animation_key& key) { key.rebind_reference_primitive(p->get_id(), base); });
}

void scene_graph::rebase_moved_view_references() {
  std::map<std::int32_t, matrix4> seen;
  std::vector<primitive*> moved;
  // First pass: each reference is looked up once, however many views name it, and -1 means a view
  // without one. If id 7 had matrix A at the last check and has B now, it is queued; an id with no
  // earlier entry is just recorded.
  for_each_device_key(root_primitive_.get_flattened(), [&](projector_animation_key& key) {
    for (const view_control& view : key.get_views()) {
      if (view.prim_ref_id == -1 || seen.count(view.prim_ref_id) != 0) continue;
      primitive* reference = get_primitive(view.prim_ref_id);
      if (reference == nullptr) continue;
      const matrix4 base = reference->get_base_matrix();
      seen[view.prim_ref_id] = base;
      const auto last = reference_bases_.find(view.prim_ref_id);
      if (last != reference_bases_.end() && !(last->second == base)) moved.push_back(reference);
    }
  });
  // Replacing the map drops references that no view names any more; if one is named again later,
  // it counts as first seen. Rebinding waits until the walk is over, so the view lists are not
  // altered while they are being iterated.
  reference_bases_ = std::move(seen);
  for (primitive* reference : moved) rebase_view_calibrations(reference);
}

// ---- Queries ----

primitive* scene_graph::get_primitive(std::int32_t id) { return root_primitive_.find_by_id(id); }

object* scene_graph::get_object_primitive(std::int32_t id) {
  primitive* p = get_primitive(id);
  // The type test comes first and the cast second, so an absent id, another kind or a failed cast
  // all give null.
  return p != nullptr && p->is_type_of(default_object_type) ? dynamic_cast<object*>(p) : nullptr;
}

std::vector<primitive*> scene_graph::get_primitive_list() { return root_primitive_.get_flattened(); }

std::vector<int> scene_graph::get_virtual_camera_ids() {
  std::vector<int> out;
  for (primitive* p : get_primitive_list())
    if (p->is_type_of(virtual_camera_type)) out.push_back(p->get_id());
  return out;
}

// The filter and order are those of get_virtual_camera_ids, so entry i of both lists is the same
// primitive as long as the tree does not change between the calls. The two geometry lists pair up
// in the same way through is_geometry.
std::vector<std::string> scene_graph::get_virtual_camera_labels() {
  std::vector<std::string> out;
  for (primitive* p : get_primitive_list())
    if (p->is_type_of(virtual_camera_type)) out.push_back(p->get_label());
  return out;
}

namespace {
bool is_geometry(const primitive& p) { return !p.is_type_of(virtual_camera_type) && !p.is_type_of(led_processor_type); }
}  // namespace

std::vector<int> scene_graph::get_geometry_primitive_ids() {
  std::vector<int> out;
  for (primitive* p : get_primitive_list())
    if (is_geometry(*p)) out.push_back(p->get_id());
  return out;
}

std::vector<std::string> scene_graph::get_geometry_primitive_labels() {
  std::vector<std::string> out;
  for (primitive* p : get_primitive_list())
    if (is_geometry(*p)) out.push_back(p->get_label());
  return out;
}

primitive* scene_graph::get_automation_primitive() {
  // With several automation primitives in the tree, the first in list order wins.
  for (primitive* p : get_primitive_list())
    if (p->is_type_of(automation_primitive_type)) return p;
  return nullptr;
}

std::vector<int> scene_graph::get_screen_object_ids() {
  std::vector<int> out;
  for (primitive* p : get_primitive_list())
    if (p->type() == default_object_type) out.push_back(p->get_id());
  return out;
}

std::set<int> scene_graph::get_output_ids() {
  std::set<int> out;
  for (primitive* p : get_primitive_list())
    if (p->is_type_of(moving_light_type))
      if (const auto* light = dynamic_cast<const virtual_camera*>(p))
        out.insert(static_cast<int>(light->light_channel));
  return out;
}

std::vector<int> scene_graph::take_fx_primitives() {
  std::vector<int> out;
  // Ids come out in ascending order because the map is sorted, and entries set to false are
  // dropped. Clearing the map means a second call with no marks in between returns nothing.
  for (const auto& [id, marked] : fx_primitives_)
    if (marked) out.push_back(id);
  fx_primitives_.clear();
  return out;
}

}  // namespace oxel::sg
