// Copies of primitives and moves inside the tree: the editor's duplicate
// commands, projector arrays and the primitive list's drag and drop.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "oxel/log_manager.h"
#include "oxel/sg/automation.h"
#include "oxel/sg/label_series.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/volumetric_model.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::sg {

namespace {

// The cast is unchecked, so `kind` must be the class that matches source.type(); the switch in
// create_primitive keeps that pairing.
template <class kind>
std::shared_ptr<primitive> copy_as(const primitive& source) {
  return std::make_shared<kind>(static_cast<const kind&>(source));
}

// Walks up from p's parent, so p itself being in the list does not count.
bool has_ancestor_in(const primitive* p, const std::vector<primitive*>& list) {
  for (const primitive* up = p->get_parent(); up != nullptr; up = up->get_parent())
    if (std::find(list.begin(), list.end(), up) != list.end()) return true;
  return false;
}

}  // namespace

// A null source gives null silently; an automation or an unhandled type gives null with a logged
// warning. The result is not attached to the tree and shares the source's id, so it needs its own
// id before lookups by id can tell the two apart; make_copy does that.
std::shared_ptr<primitive> scene_graph::create_primitive(const primitive* source) {
  if (source == nullptr) return nullptr;
  std::shared_ptr<primitive> copy;
  switch (source->type()) {
    case default_object_type: copy = copy_as<object>(*source); break;
    case virtual_camera_type: copy = copy_as<virtual_camera>(*source); break;
    case volumetric_model_type: copy = copy_as<volumetric_model>(*source); break;
    case projector_type: case camera_type: case moving_light_type: copy = copy_as<projector>(*source); break;
    case led_processor_type: copy = copy_as<led_processor>(*source); break;
    case null_primitive_type: copy = copy_as<null_primitive>(*source); break;
    case automation_primitive_type:
      singleton<log_manager>::get_instance()->add_message("You can only have one instance of an Automation object.",
                                                          WARNING, "");
      return nullptr;
    default:
      singleton<log_manager>::get_instance()->add_message("scene_graph::create_primitive : could not create primitive",
                                                          WARNING, "scen_graph");
      return nullptr;
  }
  // A fresh node of the tree that still carries the source's id.
  copy->set_id(source->get_id());
  return copy;
}

// Builds a label series for this one copy. A caller that makes several copies can pass the same
// series to the overload below instead of rebuilding it each time.
primitive* scene_graph::duplicate_primitive(std::int32_t source_id, std::int32_t parent_id) {
  label_series labels(get_primitive_labels());
  return duplicate_primitive(source_id, parent_id, labels);
}

// With parent_id >= 0 the copy becomes that primitive's first child; with a negative one it lands
// right after its source, among the same siblings. Returns null, with the tree unchanged, if the
// source is unknown or cannot be copied.
primitive* scene_graph::duplicate_primitive(std::int32_t source_id, std::int32_t parent_id, label_series& labels) {
  primitive* source = get_primitive(source_id);
  if (source == nullptr) return nullptr;
  const std::shared_ptr<primitive> copy = make_copy(*source, labels);
  if (!copy) return nullptr;
  register_copies(source_id, {copy.get()});
  // move_primitives looks nodes up by id below the root, so the copy has to be in the tree before
  // it can be placed. If parent_id is unknown the move does nothing and the copy stays directly
  // under the root.
  root_primitive_.add_child(copy);
  if (parent_id >= 0) move_primitives(&root_primitive_, {copy->get_id()}, parent_id, false, true);
  else move_primitives(&root_primitive_, {copy->get_id()}, source_id, true, false);
  mark_for_update();
  return copy.get();
}

// Returns the ids of the new children in creation order; empty for an unknown source, a count of
// zero or less, or a type that cannot be copied.
std::vector<std::int32_t> scene_graph::duplicate_as_children(std::int32_t source_id, long long count,
                                                             label_series& labels) {
  std::vector<std::int32_t> made;
  primitive* source = get_primitive(source_id);
  if (source == nullptr) return made;
  // All copies are made before the first is attached, so each one is taken from the source as it
  // stood at the start.
  std::vector<std::shared_ptr<primitive>> copies;
  for (long long i = 0; i < count; ++i) {
    std::shared_ptr<primitive> copy = make_copy(*source, labels);
    if (!copy) break;
    copies.push_back(std::move(copy));
  }
  if (copies.empty()) return made;
  std::vector<primitive*> registered;
  for (const std::shared_ptr<primitive>& copy : copies) {
    registered.push_back(copy.get());
    made.push_back(copy->get_id());
  }
  register_copies(source_id, registered);
  for (const std::shared_ptr<primitive>& copy : copies) source->add_child(copy);
  source->children_collapsed = false;
  mark_for_update();
  return made;
}

std::shared_ptr<primitive> scene_graph::make_copy(const primitive& source, label_series& labels) {
  const std::shared_ptr<primitive> copy = create_primitive(&source);
  if (!copy) return nullptr;
  if (auto* device = dynamic_cast<projector*>(copy.get())) device->selected_for_calibration = false;
  copy->set_id(next_primitive_id_++);
  copy->invalidate();
  // The first label of the series that no primitive of the scene has.
  copy->set_label(labels.take_next(copy->get_label()));
  copy->renumber_automation_data();
  return copy;
}

void scene_graph::register_copies(std::int32_t source_id, const std::vector<primitive*>& copies) {
  // Every preset knows the copies; where it knew the source, they take the
  // source's blending and structured-light settings (not its mask). A copy
  // the preset already has an entry for keeps that entry; the others are
  // appended in order.
  for (int i = 0; i < sg_animation_key_interface_.get_scene_preset_count(); ++i) {
    scene_state_key* preset = sg_animation_key_interface_.get_scene_preset(i);
    const scene_animation_key_data* from = preset->find_entry(source_id);
    // Held by value, so the loop does not rely on `from` once add_entry has changed the preset's
    // entries. For the same reason the copy's entry is looked up afresh after each add.
    const std::optional<scene_animation_key_data> source_entry =
        from != nullptr ? std::optional<scene_animation_key_data>(*from) : std::nullopt;
    for (primitive* copy : copies) {
      preset->add_entry(scene_animation_key_data(copy->get_id(), copy->get_animation_keys().current_id, -1));
      if (!source_entry) continue;
      scene_animation_key_data* to = preset->find_entry(copy->get_id());
      to->bpd = source_entry->bpd;
      to->spd = source_entry->spd;
    }
  }
}

// Moves the primitives in `ids` to the front of the target's children (as_child), or beside the
// target, before or after it. Unknown ids are skipped. Both false returns come before anything is
// detached, so a refused move leaves the tree as it was.
bool move_primitives(primitive* root, const std::vector<std::int32_t>& ids, std::int32_t target_id, bool after,
                     bool as_child) {
  if (root == nullptr) return false;
  primitive* target = root->find_by_id(target_id);
  if (target == nullptr) return false;
  std::vector<primitive*> moved;
  for (const std::int32_t id : ids)
    if (primitive* p = root->find_by_id(id)) moved.push_back(p);
  // Never under its own descendant.
  for (const primitive* p : moved)
    if (p->contains(target)) return false;
  // A primitive whose ancestor moves goes with it.
  std::vector<primitive*> kept;
  // Keeps the order of `ids` and drops repeats: with 8 below 3, the ids {3, 8, 3} leave just 3,
  // and 8 travels inside it.
  for (primitive* p : moved)
    if (!has_ancestor_in(p, moved) && std::find(kept.begin(), kept.end(), p) == kept.end()) kept.push_back(p);
  const bool target_moves = std::find(kept.begin(), kept.end(), target) != kept.end();
  // Runs parallel to `kept` and owns the detached nodes until they are inserted again. A null slot
  // marks the target's own turn.
  std::vector<std::shared_ptr<primitive>> taken;
  for (primitive* p : kept) {
    if (p == target) {
      taken.push_back(nullptr);  // placed below, in its turn
      continue;
    }
    taken.push_back(p->get_parent()->take_child(p));
  }
  if (as_child) {
    // The target stays where it is: it cannot become its own child.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
      if (*it) target->insert_child(0, *it);
    target->children_collapsed = false;
    target->invalidate();
  } else {
    primitive* parent = target->get_parent();
    // Read after the other nodes are detached, so the index already allows for siblings that left.
    // Moving A and D after C in A B C D: B C remain, C is at 1, the insertion index is 2, and the
    // result is B C A D.
    int index = parent->index_of(target);
    std::shared_ptr<primitive> self;
    // When the target moves too, its old index is the gap it leaves, so `after` makes no
    // difference. Moving A and B with target B in A B C: B is at 0 once A is out, then both go in
    // at 0, giving A B C.
    if (target_moves) self = parent->take_child(target);
    else if (after && index >= 0) ++index;
    for (std::size_t i = 0; i < taken.size(); ++i)
      if (!taken[i]) taken[i] = self;
    // Inserting backwards at one fixed index leaves the nodes in the order of `taken`, as each one
    // pushes the earlier inserted ones to the right.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) parent->insert_child(index, *it);
  }
  root->invalidate();
  return true;
}

}  // namespace oxel::sg
