#include "oxel/mapping/mapping_defs.h"

#include <algorithm>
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

namespace oxel::mapping {

namespace {

template <typename T>
void element(std::string& out, const char* tag, const T& value) {
  std::ostringstream text;
  text << value;
  out += "\n<";
  out += tag;
  out += ">\n";
  out += text.str();
  out += "\n</";
  out += tag;
  out += ">\n";
}

}  // namespace

void write_local_event_data(std::string& out, const local_event_data& event) {
  out += "<local_event_data>\n";
  element(out, "name", event.name);
  element(out, "id", event.id);
  element(out, "string_id", event.string_id);
  element(out, "item_type", event.item_type);
  element(out, "event_type", event.event_type);
  element(out, "value", event.value);
  element(out, "min_value", event.min_value);
  element(out, "max_value", event.max_value);
  element(out, "rescale_min", event.rescale_min);
  element(out, "rescale_max", event.rescale_max);
  element(out, "list_caller_id", event.list_caller_id);
  out += "\n<l_values> ";
  for (const std::int32_t v : event.l_values) out += std::to_string(v) + " ";
  out += "</l_values>\n";
  out += "</local_event_data>\n";
}

void write_external_event_data(std::string& out, const external_event_data& event) {
  out += "<external_event_data>\n";
  out += "\n<parameters>\n";
  out += "\n<parameter_list>\n";
  for (const auto& [key, parameter] : event.parameters) {
    if (!parameter) continue;
    // The parameter's own form (its kind's element with its value), which
    // the reader makes again by the type name inside it.
    std::ostringstream form;
    parameter->write(form);
    out += "\n<auto_parameter>\n";
    out += form.str();
    out += "\n</auto_parameter>\n";
  }
  out += "\n</parameter_list>\n";
  out += "\n</parameters>\n";
  element(out, "value", event.value);
  element(out, "min_value", event.min_value);
  element(out, "max_value", event.max_value);
  element(out, "rescale_min", event.rescale_min);
  element(out, "rescale_max", event.rescale_max);
  element(out, "mapping_mode", event.mapping_mode);
  out += "</external_event_data>\n";
}

void write_mapping_data(std::string& out, const mapping_data& mapping) {
  out += "\n<mapping_data>\n";
  element(out, "id", mapping.id);
  element(out, "external_device_type", mapping.external_device_type);
  out += "\n<local_event>\n";
  write_local_event_data(out, mapping.local_event);
  out += "\n</local_event>\n";
  out += "\n<external_event>\n";
  write_external_event_data(out, mapping.external_event);
  out += "\n</external_event>\n";
  element(out, "dynamic", mapping.dynamic ? 1 : 0);
  out += "\n</mapping_data>\n";
}

}  // namespace oxel::mapping
