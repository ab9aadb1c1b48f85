/*
 * Finds what the clip editor acts on and carries changes of exposed colour parameters into the
 * show's clips. A callback registered for the object's lifetime receives each parameter event: a
 * changed value goes to the selected clips, while an added or removed parameter is handled on the
 * clips of every sequence. Selections travel between panels and undo steps as tagged text, which
 * one method writes and another resolves back to show objects. Everything that touches the show
 * goes through data_ and does nothing, or returns empty, while it is null.
 */
#include "oxel/show/ui/layer_interface.h"

#include <algorithm>
#include <sstream>
#include <type_traits>

#include "oxel/assert.h"
#include "oxel/duration_log.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/singleton.h"

namespace oxel::show {

std::shared_ptr<layer_container> layer_interface::get_selected_container() const {
  if (data_ == nullptr) return nullptr;
  const sequence* current = data_->sequence_iface.get_current_sequence(true);
  return current != nullptr ? current->get_single_selected_container() : nullptr;
}

layer* layer_interface::get_current_layer() const {
  if (data_ == nullptr) return nullptr;
  const sequence* current = data_->sequence_iface.get_current_sequence(true);
  return current != nullptr ? current->get_current_layer() : nullptr;
}

layer_interface::layer_interface() {
  // The callback captures this, so the object must stay at its address while subscribed; the kept
  // handle is what the destructor needs to unsubscribe.
  color_callback_handle_ = singleton<color_correction_interface>::get_instance()->add_exposable_parameter_callback(
      [this](const color_exposable_parameter* parameter, int kind) {
        on_color_exposable_parameter_callback(parameter, kind);
      });
}

layer_interface::~layer_interface() {
  duration_log report("~layer_interface()");
  if (singleton<color_correction_interface>::exists())
    singleton<color_correction_interface>::get_instance()->remove_exposable_parameter_callback(
        color_callback_handle_);
  // Released here in index order 0, 1, 2; left to member destruction, the array would go in
  // reverse order after this body has finished.
  for (auto& w : widgets_) w.reset();
}

void layer_interface::on_color_exposable_parameter_callback(const color_exposable_parameter* parameter, int kind) {
  if (parameter == nullptr) return;
  // Without this range check a kind such as 7 would reach the final else and be treated as a
  // removal.
  if (kind < 0 || kind > 2) {
    OXEL_ASSERT(false, "layer_interface::on_color_exposable_parameter_callback : invalid exposable event");
    return;
  }
  if (kind == 0) {
    update_exposable_parameter(*parameter);
    refresh_selected_clips();
    return;
  }
  if (kind == 1)
    on_color_exposable_parameter_added(*parameter);
  else
    on_color_exposable_parameter_removed(*parameter);
}

// Components occupy consecutive clip parameter ids: a parameter with id 20 and three components
// writes to base + 20, base + 21 and base + 22. A component for which the clip has no state is
// skipped.
void layer_interface::apply_exposable_parameter(const color_exposable_parameter& parameter, layer_container& clip) {
  for (int k = 0; k < parameter.component_count(); ++k) {
    const std::int64_t id = color_correction_parameter_base + parameter.id + k;
    // An animated component keeps its keyframes.
    const parameter_entry* state = clip.find_parameter_state(id);
    if (state != nullptr && !state->keyframes_enabled) clip.set_default_value(id, parameter.component_value(k));
  }
}

void layer_interface::update_exposable_parameter(const color_exposable_parameter& parameter) {
  if (data_ == nullptr) return;
  if (sequence* current = data_->sequence_iface.get_current_sequence(true))
    for (const auto& clip : current->get_selected_containers()) apply_exposable_parameter(parameter, *clip);
}

void layer_interface::on_color_exposable_parameter_added(const color_exposable_parameter& parameter) {
  if (data_ == nullptr) return;
  const std::int64_t first = color_correction_parameter_base + parameter.id;
  for (sequence* s : data_->sequence_iface.sequences)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers) {
          // Only the first component is looked up, and it stands for the whole parameter: if its
          // default keyframes exist, no component gets a new one, so a repeated add does not
          // duplicate them.
          if (parameter.is_keyframed() && clip->default_keyframes.count(first) == 0)
            for (int k = 0; k < parameter.component_count(); ++k)
              clip->add_default_keyframe(first + k,
                                         parameter_entry::without_row(first + k, parameter.component_value(k)));
          // A clip's own correction record passes its value of the setting
          // on to the correction of the record's id.
          if (clip->state.ccs && parameter.id >= 0 &&
              parameter.id < color_correction_interface::auto_parameter_slot_count) {
            auto* corrections = singleton<color_correction_interface>::get_instance();
            // The event only carries the value: the read fills it from the clip's record, and the
            // apply then hands it on for the same slot, so the read must come first.
            oglui::event value;
            const int slot = static_cast<int>(parameter.id);
            corrections->read_parameter_event(*clip->state.ccs, slot, value);
            corrections->apply_parameter_event(clip->state.ccs->id, slot, value, true, 0);
          }
          apply_exposable_parameter(parameter, *clip);
        }
}

void layer_interface::on_color_exposable_parameter_removed(const color_exposable_parameter& parameter) {
  if (data_ == nullptr) return;
  const std::int64_t first = color_correction_parameter_base + parameter.id;
  // At least one component is handled, so a parameter reporting 0 components still has its first
  // id switched off.
  const int components = std::max(1, parameter.component_count());
  for (sequence* s : data_->sequence_iface.sequences)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers) {
          if (clip->find_parameter_state(first) == nullptr) continue;
          // The keyframes stay with the clip; only the animation stops.
          for (int k = 0; k < components; ++k) clip->set_keyframes_enabled(first + k, false);
        }
}

// The key is written before the parameter, unlike the argument order; decoding goes by tag, so the
// order does not matter there. Tags and numbers must stay separated by spaces because the decoder
// splits on whitespace. With ids 5, 2, 9, module -1, parameter 12 and key -1, the text holds sid
// 5, ssid 2, cid 9 and paramid 12.
std::string layer_interface::encode_selection_item(int sequence_id, int sub_sequence_id, int container_id,
                                                   int module_id, std::int64_t parameter_id, std::int64_t key_id) {
  std::ostringstream text;
  text << "</sid> " << sequence_id << " </ssid> " << sub_sequence_id << " </cid> " << container_id << " ";
  if (module_id != -1) text << "</modid> " << module_id << " ";
  if (key_id != -1) text << "</keyid> " << key_id << " ";
  if (parameter_id != -1) text << "</paramid> " << parameter_id;
  return text.str();
}

layer_interface::selection_item layer_interface::decode_selection_item(const std::string& text) const {
  selection_item item;
  if (data_ == nullptr) return item;
  const sequence_interface& sequences = data_->sequence_iface;
  if (text.empty()) {
    item.seq = sequences.get_current_sequence(true);
    if (item.seq != nullptr) {
      item.sub = item.seq->find_sub_sequence_by_screen(item.seq->current_screen_id);
      item.containers = item.seq->get_selected_containers();
    }
    return item;
  }
  std::int32_t sequence_id = -1;
  std::int32_t sub_sequence_id = -1;
  std::int32_t container_id = -1;
  std::istringstream in(text);
  std::string token;
  const auto read_value = [&in](auto& target) {
    // Reads into a temporary because a failed extraction can store 0 in its operand; the target
    // thus keeps its -1 or its earlier value.
    std::remove_reference_t<decltype(target)> value{};
    if (!(in >> value)) return false;
    target = value;
    return true;
  };
  while (in >> token) {
    bool read = true;
    if (token == "</sid>")
      read = read_value(sequence_id);
    else if (token == "</ssid>")
      read = read_value(sub_sequence_id);
    else if (token == "</cid>")
      read = read_value(container_id);
    else if (token == "</modid>")
      read = read_value(item.module_id);
    else if (token == "</keyid>")
      read = read_value(item.key_id);
    else if (token == "</paramid>")
      read = read_value(item.parameter_id);
    // What was read before the bad value still counts. If sid is 5 and ssid is followed by a word,
    // sequence 5 is looked up, the sub-sequence id stays -1 and a later cid is never read.
    if (!read) break;
  }
  for (sequence* s : sequences.sequences)
    if (s != nullptr && s->id == sequence_id) {
      item.seq = s;
      break;
    }
  item.sub = sequences.find_sub_sequence(sub_sequence_id);
  // The clip is searched for only through the sequence, so an unknown sequence id gives no clip
  // even when the sub-sequence was found. Callers must check each part of the item separately.
  if (item.seq != nullptr)
    if (auto clip = item.seq->find_container(container_id)) item.containers.push_back(std::move(clip));
  return item;
}

}  // namespace oxel::show
