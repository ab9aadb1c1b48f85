#include "oxel/show/sequence.h"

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
    if (const sg::primitive* object = sg_->get_object_primitive(screen_id)) part_name = object->get_name();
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
