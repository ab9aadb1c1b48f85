#include "oxel/show/ui/layer_interface.h"

#include <sstream>

#include "oxel/assert.h"
#include "oxel/duration_log.h"
#include "oxel/show/clip_parameters.h"
#include "oxel/show/layer.h"
#include "oxel/show/sequence.h"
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
  for (auto& w : widgets_) w.reset();
}

void layer_interface::on_color_exposable_parameter_callback(const color_exposable_parameter* parameter, int kind) {
  if (parameter == nullptr) return;
  if (kind < 0 || kind > 2) {
    OXEL_ASSERT(false, "layer_interface::on_color_exposable_parameter_callback : invalid exposable event");
    return;
  }
  if (kind == 0) {
    refresh_selected_clips();
    return;
  }
  if (kind == 1)
    on_color_exposable_parameter_added(*parameter);
  else
    on_color_exposable_parameter_removed(*parameter);
}

void layer_interface::on_color_exposable_parameter_added(const color_exposable_parameter& parameter) {
  if (data_ == nullptr) return;
  const std::int64_t id = color_correction_parameter_base + parameter.id;
  for (sequence* s : data_->sequence_iface.sequences)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers)
          if (clip->default_keyframes.count(id) == 0)
            clip->add_default_keyframe(id, parameter_entry::without_row(id, parameter.default_value));
}

void layer_interface::on_color_exposable_parameter_removed(const color_exposable_parameter& parameter) {
  if (data_ == nullptr) return;
  const std::int64_t id = color_correction_parameter_base + parameter.id;
  for (sequence* s : data_->sequence_iface.sequences)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers)
        for (const auto& clip : row->containers) {
          const auto entry = clip->default_keyframes.find(id);
          if (entry != clip->default_keyframes.end()) entry->second.keyframes_enabled = false;
        }
}

std::string layer_interface::encode_selection_item(int sequence_id, int sub_sequence_id, int container_id,
                                                   int module_id, std::int64_t parameter_id, std::int64_t key_id) {
  std::ostringstream text;
  text << "</sid> " << sequence_id << " </ssid> " << sub_sequence_id << " </cid> " << container_id << " ";
  if (module_id != -1) text << "</modid> " << module_id << " ";
  if (key_id != -1) text << "</keyid> " << key_id << " ";
  if (parameter_id != -1) text << "</paramid> " << parameter_id;
  return text.str();
}

}  // namespace oxel::show
