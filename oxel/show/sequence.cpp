/*
 * Builds a sequence's list of sub-sequences, keeps it matched to the scene's primitives and frees
 * it. The sequence owns the raw pointers in sub_sequences: add_sub_sequence allocates them, and
 * the destructor or remove_screen_sub_sequence deletes them. Screen id -1 stands for the root,
 * which exists from construction on. update_screens first creates or refreshes entries by screen
 * id, then sweeps the list to remove or hide those left without a usable primitive. A proxy starts
 * with an empty list instead.
 */
#include "oxel/show/sequence.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

sequence::sequence(const std::string& sequence_name, int sequence_id, show_data* show, sg::scene_graph* scene,
                   bool composition)
    : name(sequence_name),
      id(sequence_id),
      creation_ms(timing::get_system_time_ms_64()),
      data(show),
      sg_(scene),
      is_compo(composition) {
  // Without a show the duration keeps its default value.
  if (data) duration = is_compo ? data->composition_show_time : data->sequence_show_time;
  // A virtual call made during construction resolves to this class, so makes_proxies is false here
  // and the root is a plain sub_sequence even when a proxy is being built.
  add_sub_sequence(-1);
  resolutions[-1] = {1920, 1080};
}

sequence::~sequence() {
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
}

sub_sequence* sequence::add_sub_sequence(int screen_id) {
  std::string part_name = is_compo ? "Composition" : "Root";
  // The scene's label replaces the default name only when the id belongs to an object; other
  // primitives get their label later in update_screens.
  if (sg_ != nullptr)
    if (const sg::object* object = sg_->get_object_primitive(screen_id)) part_name = object->get_label();
  const int new_id = take_generated_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id",
                                       [this] { return data ? data->get_largest_sub_sequence_id() : 0; });
  // The caller gets a pointer it must not delete, since the list keeps ownership.
  sub_sequence* part = makes_proxies() ? new sub_sequence_proxy(part_name, new_id, screen_id, data)
                                       : new sub_sequence(part_name, new_id, screen_id, data);
  sub_sequences.push_back(part);
  return part;
}

// With several sub-sequences on one screen the first in list order is returned.
sub_sequence* sequence::find_sub_sequence_by_screen(int screen_id) const {
  for (sub_sequence* part : sub_sequences)
    if (part->screen_id == screen_id) return part;
  return nullptr;
}

sub_sequence* sequence::find_sub_sequence(int sub_sequence_id) const {
  for (sub_sequence* part : sub_sequences)
    if (part->id == sub_sequence_id) return part;
  return nullptr;
}

namespace {

// Nulls, the camera-like kinds, Morvane primitives and automation nodes
// show no content, so they get no sub-sequence.
bool is_excluded_screen(const sg::primitive& p) {
  return p.is_type_of(sg::null_primitive_type) || p.is_type_of(sg::virtual_camera_type) ||
         p.is_type_of(sg::morvane_primitive_type) || p.is_type_of(sg::automation_primitive_type);
}

}  // namespace

bool sequence::update_screens() {
  // A show is built, copied and read before the scene is handed to it.
  if (sg_ == nullptr || is_compo) return false;
  bool changed = false;
  // 1. Every primitive, after the root's place.
  std::vector<int> ids = sg_->get_primitive_ids();
  std::vector<std::string> names = sg_->get_primitive_labels();
  // Ids and labels are paired by index below, so lists of different length end the update before
  // anything is touched.
  if (!OXEL_ASSERT(ids.size() == names.size(), "v.size() == names.size()")) return false;
  // Both lists get the root at the front together, which keeps the indexes aligned.
  ids.insert(ids.begin(), -1);
  names.insert(names.begin(), "Root");
  // 2. Each screen's sub-sequence follows its primitive.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const sg::primitive* p = sg_->get_primitive(ids[i]);
    if (p == nullptr || is_excluded_screen(*p)) continue;
    sub_sequence* part = find_sub_sequence_by_screen(ids[i]);
    if (part == nullptr) {
      part = add_sub_sequence(ids[i]);
      changed = true;
    } else if (part->hidden_by_scene) {
      // Only a screen that the sweep below hid is shown again; one made invisible otherwise stays
      // so.
      part->hidden_by_scene = false;
      part->visible = true;
      changed = true;
    }
    // The flag is only cleared here: an opacity back above 0 does not set it again. The negated
    // test also catches NaN.
    if (!(p->get_opacity() > 0.0)) part->render_flag = false;
    if (p->is_type_of(sg::default_object_type)) {
      if (const auto* o = dynamic_cast<const sg::object*>(p)) {
        const bool surface =
            o->get_blend_mode() != sg::blending_blocker && o->get_display_mode() != sg::display_decorative;
        if (part->surface_flag != surface) {
          part->surface_flag = surface;
          changed = true;
        }
      }
    }
    if (part->name != names[i]) {
      part->name = names[i];
      changed = true;
    }
    const std::pair<int, int> size{p->get_pix_res_x(), p->get_pix_res_y()};
    const auto stored = resolutions.find(ids[i]);
    // Looked up with find, so that a missing entry counts as a change even for a size of (0, 0).
    if (stored == resolutions.end() || stored->second != size) {
      resolutions[ids[i]] = size;
      changed = true;
    }
  }
  // 3. A screen turned into a kind without content loses its sub-sequence;
  // one whose primitive is not in the scene (not loaded yet, or gone) is
  // hidden and kept, so that no timeline is lost.
  for (std::size_t k = 0; k < sub_sequences.size();) {
    sub_sequence* part = sub_sequences[k];
    // The root has no primitive to lose, so it is passed over.
    if (part->screen_id < 0) {
      ++k;
      continue;
    }
    const sg::primitive* p = sg_->get_primitive(part->screen_id);
    if (p != nullptr && is_excluded_screen(*p)) {
      // The removal shifts the next sub-sequence into position k, so k must not advance or that
      // one would be skipped.
      remove_screen_sub_sequence(k);
      changed = true;
      continue;
    }
    ++k;
    // A primitive that is present needs nothing more, and composition sub-sequences stay visible
    // without one.
    if (p != nullptr || part->ite || part->hidden_by_scene) continue;
    // One already invisible is not marked, so the return of its primitive will not show it.
    if (part->visible) {
      part->visible = false;
      part->hidden_by_scene = true;
      changed = true;
    }
  }
  return changed;
}

void sequence::remove_screen_sub_sequence(std::size_t index) {
  sub_sequence* part = sub_sequences[index];
  // The current screen falls back to the root only if there is one; otherwise the id is left as it
  // was.
  if (part->screen_id == current_screen_id && find_sub_sequence_by_screen(-1) != nullptr) current_screen_id = -1;
  // The I/O mappings of its clips go with them.
  if (singleton<mapping::mapping_manager>::exists())
    for (const auto& clip : part->get_containers()) {
      // Runs while the clips still exist, because their ids name the mappings.
      std::string removed;
      singleton<mapping::mapping_manager>::get_instance()->write_object_mappings(
          removed, "</cid> " + std::to_string(clip->id) + " ", -1);
    }
  resolutions.erase(part->screen_id);
  sub_sequences.erase(sub_sequences.begin() + static_cast<std::ptrdiff_t>(index));
  // Deleted last: the steps above still read its screen id and its clips.
  delete part;
}

// A progress of -1.0 means no transition, and sub-sequences that are not proxies are passed over.
bool sequence::is_transition_running() const {
  for (sub_sequence* part : sub_sequences)
    if (auto* proxy = dynamic_cast<sub_sequence_proxy*>(part))
      if (proxy->get_transition_progress() != -1.0) return true;
  return false;
}

sequence_proxy::sequence_proxy()
    : sequence("", -1, nullptr, nullptr, false),
      time_engine_(static_cast<int>(timing::get_frame_rate_milli()), false) {
  // The base constructor has already made a plain root; it is dropped so that the proxy's own
  // entries can all be sub_sequence_proxy objects.
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
  publish_to_screens = false;
}

sequence_proxy::~sequence_proxy() = default;

}  // namespace oxel::show
