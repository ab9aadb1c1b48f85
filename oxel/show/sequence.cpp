#include "oxel/show/sequence.h"

#include <algorithm>

#include "oxel/sg/scene_graph.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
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
  if (data) duration = is_compo ? data->composition_show_time : data->sequence_show_time;
  add_sub_sequence(-1);
  resolutions[-1] = {1920, 1080};
}

sequence::~sequence() {
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
}

sub_sequence* sequence::add_sub_sequence(int screen_id) {
  std::string part_name = is_compo ? "Composition" : "Root";
  if (sg_ != nullptr)
    if (const sg::object* object = sg_->get_object_primitive(screen_id)) part_name = object->get_label();
  const int new_id = take_generated_id(next_generate_sub_sequence_id, "next_generate_sub_sequence_id",
                                       [this] { return data ? data->get_largest_sub_sequence_id() : 0; });
  sub_sequence* part = makes_proxies() ? new sub_sequence_proxy(part_name, new_id, screen_id, data)
                                       : new sub_sequence(part_name, new_id, screen_id, data);
  sub_sequences.push_back(part);
  return part;
}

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

bool sequence::update_screens() {
  if (sg_ == nullptr) return false;
  bool changed = false;
  const std::vector<int> ids = sg_->get_screen_object_ids();
  for (const int screen : ids) {
    const sg::object* object = sg_->get_object_primitive(screen);
    if (object == nullptr) continue;
    sub_sequence* part = find_sub_sequence_by_screen(screen);
    if (part == nullptr) {
      add_sub_sequence(screen);
      changed = true;
    } else {
      if (part->name != object->get_label()) {
        part->name = object->get_label();
        changed = true;
      }
      if (part->hidden_by_scene) {
        part->hidden_by_scene = false;
        part->visible = true;
        changed = true;
      }
    }
    const std::pair<int, int> size{object->get_pix_res_x(), object->get_pix_res_y()};
    const auto stored = resolutions.find(screen);
    if (stored == resolutions.end() || stored->second != size) {
      resolutions[screen] = size;
      changed = true;
    }
  }
  for (sub_sequence* part : sub_sequences) {
    if (part->screen_id < 0 || part->ite || part->hidden_by_scene) continue;
    if (std::find(ids.begin(), ids.end(), part->screen_id) != ids.end() &&
        sg_->get_object_primitive(part->screen_id) != nullptr)
      continue;
    if (part->visible) {
      part->visible = false;
      part->hidden_by_scene = true;
      changed = true;
    }
  }
  return changed;
}

bool sequence::is_transition_running() const {
  for (sub_sequence* part : sub_sequences)
    if (auto* proxy = dynamic_cast<sub_sequence_proxy*>(part))
      if (proxy->get_transition_progress() != -1.0) return true;
  return false;
}

sequence_proxy::sequence_proxy()
    : sequence("", -1, nullptr, nullptr, false),
      time_engine_(static_cast<int>(timing::get_frame_rate_milli()), false) {
  for (sub_sequence* part : sub_sequences) delete part;
  sub_sequences.clear();
  publish_to_screens = false;
}

sequence_proxy::~sequence_proxy() = default;

}  // namespace oxel::show
