#include "oxel/mapping/mapping_defs.h"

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
