// Read-only lookups and walks of the scene: every caller gets the same
// primitives in the same order (the flattened pre-order list).
#include <algorithm>

#include "oxel/sg/led_processor.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// Keeps the order of the list and hands out the same pointers, so the primitives stay owned by the
// tree and a result must not outlive them.
template <class Keep>
std::vector<primitive*> filtered(const std::vector<primitive*>& list, const Keep& keep) {
  std::vector<primitive*> out;
  for (primitive* p : list)
    if (keep(*p)) out.push_back(p);
  return out;
}

std::vector<std::int32_t> ids_of(const std::vector<primitive*>& list) {
  std::vector<std::int32_t> out;
  for (const primitive* p : list) out.push_back(p->get_id());
  return out;
}

std::vector<std::string> labels_of(const std::vector<primitive*>& list) {
  std::vector<std::string> out;
  for (const primitive* p : list) out.push_back(p->get_label());
  return out;
}

// The first type counts as a surface whatever its display mode. A default_object_type primitive
// that is not of class object has no mode to ask and counts too; an object is left out only when
// its mode is display_decorative.
bool is_surface(const primitive& p) {
  if (p.is_type_of(morvane_primitive_type)) return true;
  if (!p.is_type_of(default_object_type)) return false;
  const auto* as_object = dynamic_cast<const object*>(&p);
  return as_object == nullptr || as_object->get_display_mode() != display_decorative;
}

// Unlike is_surface, a failed cast means no here, since the splitting flag can be read only from
// an object.
bool is_splitting_object(const primitive& p) {
  const auto* as_object = dynamic_cast<const object*>(&p);
  return p.is_type_of(default_object_type) && as_object != nullptr && as_object->get_splitting();
}

// The LED key the processor's key set names as current (the last match).
led_processor_animation_key* current_led_key(primitive& p) {
  primitive_animation_key* key = p.get_current_key();
  // The static_cast below checks nothing at run time, so the key type has to be tested first.
  // Callers get null both for no current key and for a key of another type.
  if (key == nullptr || key->get_key_type() != key_led_processor) return nullptr;
  return static_cast<led_processor_animation_key*>(key);
}

}  // namespace

// The result follows the order of ids, not that of the flattened list. Ids that find nothing are
// dropped, so positions may not match the input: with 4 unknown, {7, 4, 2} gives the primitives of
// 7 and 2. An id given twice comes back twice.
std::vector<primitive*> scene_graph::get_primitives(const std::vector<std::int32_t>& ids) {
  std::vector<primitive*> out;
  for (const std::int32_t id : ids)
    if (primitive* p = get_primitive(id)) out.push_back(p);
  return out;
}

mesh_model* scene_graph::get_primitive_model(std::int32_t id) {
  const primitive* p = get_primitive(id);
  if (p == nullptr) return nullptr;
  return singleton<model_library>::get_instance()->find_model(p->get_model_name());
}

// An unknown id gives the identity, which a caller cannot tell from a primitive that sits
// untransformed at the origin.
matrix4 scene_graph::get_primitive_transform(std::int32_t id) {
  const primitive* p = get_primitive(id);
  return p != nullptr ? p->get_world_matrix(true) : matrix4::identity();
}

vector3 scene_graph::get_primitive_translation(std::int32_t id) {
  const primitive* p = get_primitive(id);
  return p != nullptr ? p->get_translation() : vector3{0.0, 0.0, 0.0};
}

// An unknown id gives a scale of zero, not one, so a caller that multiplies by it collapses its
// geometry to a point.
vector3 scene_graph::get_primitive_scale(std::int32_t id) {
  const primitive* p = get_primitive(id);
  return p != nullptr ? p->get_scale() : vector3{0.0, 0.0, 0.0};
}

math::quad scene_graph::get_object_coverage(std::int32_t id) {
  const primitive* p = get_primitive(id);
  // A dynamic_cast of a null pointer yields null, so the cast may come before the null test. In
  // the condition below, p is tested before is_type_of is called on it.
  const auto* as_object = dynamic_cast<const object*>(p);
  if (p == nullptr || !p->is_type_of(default_object_type) || as_object == nullptr) return math::quad();
  return as_object->coverage_bbox;
}

// The index is a position in the flattened pre-order list, not an id, and may name another
// primitive once the tree changes. Negative indexes and those from the list's size on give null.
primitive* scene_graph::get_primitive_at(int index) {
  const std::vector<primitive*>& list = root_primitive_.get_flattened();
  if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<std::size_t>(index)];
}

std::vector<std::int32_t> scene_graph::get_primitive_ids() { return ids_of(get_primitive_list()); }

std::vector<std::string> scene_graph::get_primitive_labels() { return labels_of(get_primitive_list()); }

std::vector<primitive*> scene_graph::get_primitives_by_model_name(const std::string& name) {
  return filtered(get_primitive_list(), [&](const primitive& p) { return p.get_model_name() == name; });
}

bool scene_graph::has_primitives_with_model_name(const std::string& name) {
  return !get_primitives_by_model_name(name).empty();
}

// Projectors pass whatever the flags say; the flags act only on the camera and moving light tests.
// With both set, what remains is what answers to projector_type.
std::vector<primitive*> scene_graph::get_projection_primitives(bool exclude_cameras, bool exclude_moving_lights) {
  return filtered(get_primitive_list(), [&](const primitive& p) {
    return p.is_type_of(projector_type) || (!exclude_cameras && p.is_type_of(camera_type)) ||
           (!exclude_moving_lights && p.is_type_of(moving_light_type));
  });
}

std::vector<primitive*> scene_graph::get_camera_primitives() {
  return filtered(get_primitive_list(), [](const primitive& p) { return p.is_type_of(camera_type); });
}

std::vector<primitive*> scene_graph::get_object_primitives() {
  return filtered(get_primitive_list(), [](const primitive& p) { return p.is_type_of(default_object_type); });
}

std::vector<primitive*> scene_graph::get_led_processor_primitives() {
  return filtered(get_primitive_list(), [](const primitive& p) { return p.is_type_of(led_processor_type); });
}

std::vector<primitive*> scene_graph::get_primitives_of_type(std::int32_t type) {
  return filtered(get_primitive_list(), [&](const primitive& p) { return p.is_type_of(type); });
}

std::vector<std::int32_t> scene_graph::get_surface_ids() {
  return ids_of(filtered(get_primitive_list(), is_surface));
}

std::vector<std::int32_t> scene_graph::get_splitting_object_ids() {
  return ids_of(filtered(get_primitive_list(), is_splitting_object));
}

std::vector<std::string> scene_graph::get_splitting_object_labels() {
  return labels_of(filtered(get_primitive_list(), is_splitting_object));
}

std::vector<primitive*> scene_graph::get_selected_primitives() {
  return filtered(get_primitive_list(), [](const primitive& p) { return p.sel; });
}

std::vector<std::int32_t> scene_graph::get_selected_primitive_ids() { return ids_of(get_selected_primitives()); }

// Gives a primitive only when exactly one is selected. Null therefore stands for none as well as
// for several, and a caller that must tell them apart needs the list.
primitive* scene_graph::get_selected_primitive() {
  const std::vector<primitive*> selected = get_selected_primitives();
  return selected.size() == 1 ? selected.front() : nullptr;
}

// Reads sel_anim, a flag apart from the sel that get_selected_primitives reads, so the two
// selections can differ.
std::vector<primitive*> scene_graph::get_animation_selection() {
  return filtered(get_primitive_list(), [](const primitive& p) { return p.sel_anim; });
}

std::vector<primitive*> scene_graph::get_moving_lights(int channel, bool only_lit) {
  return filtered(get_primitive_list(), [&](const primitive& p) {
    if (!p.is_type_of(moving_light_type)) return false;
    const auto* light = dynamic_cast<const projector*>(&p);
    if (light == nullptr) return false;
    // A channel of -1 takes lights of any channel; other values must equal the light's channel
    // after its cast to int.
    if (channel != -1 && static_cast<int>(light->light_channel) != channel) return false;
    if (!only_lit) return true;
    const auto& colour = light->projection_color;
    // Lit needs mlvi above zero and at least one colour part above zero: mlvi 0.5 with colour (0,
    // 0, 0.2) passes, mlvi 1 with black does not.
    return light->mlvi > 0.0 && (colour[0] > 0.0 || colour[1] > 0.0 || colour[2] > 0.0);
  });
}

std::vector<primitive*> scene_graph::get_displays_showing(const primitive* shown) {
  std::vector<primitive*> out;
  if (shown == nullptr) return out;
  // Displays refer to what they show by id, so the search compares ids and not pointers. A display
  // without a current key is passed over.
  const std::int32_t id = shown->get_id();
  for (primitive* p : get_primitive_list()) {
    if (p->is_type_of(projector_type)) {
      projector_animation_key* key = p->get_current_projector_key();
      if (key == nullptr) continue;
      const std::vector<std::int32_t> seen = key->get_visibility_ids(true);
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) out.push_back(p);
    } else if (p->is_type_of(led_processor_type)) {
      const led_processor_animation_key* key = current_led_key(*p);
      if (key == nullptr) continue;
      for (const std::int32_t mapped : key->get_primitive_ids())
        if (mapped == id) out.push_back(p);
    }
  }
  return out;
}

std::vector<std::int32_t> scene_graph::get_visible_primitive_ids(std::int32_t id) {
  std::vector<std::int32_t> out;
  primitive* display = get_primitive(id);
  if (display == nullptr) return out;
  if (display->is_type_of(projector_type)) {
    projector_animation_key* key = display->get_current_projector_key();
    if (key == nullptr) return out;
    // A cur_fd of zero or more asks for the stored preset, whose visibility list then replaces
    // that of the views. A negative cur_fd, or a preset that comes back null, falls through to the
    // ids of the key's views.
    const fix_data* preset = key->cur_fd >= 0 ? key->get_current_fix_data() : nullptr;
    if (preset != nullptr) {
      for (const visibility_entry& v : preset->visibility_list)
        if (!v.blocker) out.push_back(v.id);
    } else {
      for (const view_control& view : key->get_views())
        for (const std::int32_t seen : view.get_visibility_ids(false)) out.push_back(seen);
    }
    // Objects that follow their parent show it too, up the chain.
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The list grows while it is walked: a parent added at the end gets its own turn, which
      // carries the walk up the chain. If 9 follows 5 and 5 follows 2, {9} becomes {9, 5, 2}. An
      // index is used because push_back may move the storage and would invalidate iterators. Ids
      // that are not objects stay in the list but add no parent.
      const auto* as_object = dynamic_cast<const object*>(get_primitive(out[i]));
      if (as_object == nullptr || as_object->get_hierarchy_mode() != 2) continue;
      if (const primitive* parent = as_object->get_parent()) out.push_back(parent->get_id());
    }
  } else if (display->is_type_of(led_processor_type)) {
    // LED processors give the ids of their key as they are, without the walk to the parents made
    // for projectors.
    if (const led_processor_animation_key* key = current_led_key(*display)) out = key->get_primitive_ids();
  }
  return out;
}

// The vector is returned by value, so adding to it or sorting it leaves the tree alone. It holds
// direct children, not deeper descendants.
std::vector<primitive*> scene_graph::get_root_children() { return root_primitive_.get_children(); }

}  // namespace oxel::sg
