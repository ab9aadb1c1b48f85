#include "oxel/mapping/mapping_defs.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>

#include "oxel/graph/auto_parameter_kinds.h"

namespace oxel::mapping {

external_event_data::external_event_data(external_event_data&& other) noexcept
    : value(other.value),
      min_value(other.min_value),
      max_value(other.max_value),
      rescale_min(other.rescale_min),
      rescale_max(other.rescale_max),
      mapping_mode(other.mapping_mode) {
  parameters.swap(other.parameters);
  tags.swap(other.tags);
}

external_event_data& external_event_data::operator=(external_event_data&& other) noexcept {
  value = other.value;
  min_value = other.min_value;
  max_value = other.max_value;
  rescale_min = other.rescale_min;
  rescale_max = other.rescale_max;
  mapping_mode = other.mapping_mode;
  parameters.swap(other.parameters);
  tags.swap(other.tags);
  return *this;
}

void external_event_data::add_parameter(std::shared_ptr<auto_parameter> parameter) {
  if (!parameter) return;
  const std::int32_t key = parameter->get_id();
  parameters[key] = std::move(parameter);
}

auto_parameter_selection* external_event_data::get_selection(std::int32_t key) const {
  const auto found = parameters.find(key);
  if (found == parameters.end() || !found->second) return nullptr;
  if (found->second->type() != "auto_parameter_selection") return nullptr;
  return static_cast<auto_parameter_selection*>(found->second.get());
}

auto_parameter_int* external_event_data::get_int_parameter(std::int32_t key) const {
  const auto found = parameters.find(key);
  if (found == parameters.end() || !found->second || found->second->type() != "auto_parameter_int") return nullptr;
  return static_cast<auto_parameter_int*>(found->second.get());
}

auto_parameter_text* external_event_data::get_text_parameter(std::int32_t key) const {
  const auto found = parameters.find(key);
  if (found == parameters.end() || !found->second || found->second->type() != "auto_parameter_text") return nullptr;
  return static_cast<auto_parameter_text*>(found->second.get());
}

mapping_preset::mapping_preset(std::string preset_name, std::int32_t preset_id)
    : name(std::move(preset_name)), id(preset_id) {}

mapping_preset::mapping_preset(std::string preset_name, std::int32_t preset_id, const mapping_preset& source)
    : mappings(source.mappings), name(std::move(preset_name)), id(preset_id) {
  for (const auto& [type, list] : mappings)
    for (const mapping_data& m : list) next_generate_mapping_data_id = std::max(next_generate_mapping_data_id, m.id + 1);
}

std::string external_event_data::get_tag_text() const {
  std::string text;
  for (const auto& [key, parameter] : parameters) {
    if (!parameter) continue;
    if (!text.empty()) text += ", ";
    text += parameter->s_value + "=" + parameter->get_value_text();
  }
  return text;
}

}  // namespace oxel::mapping

