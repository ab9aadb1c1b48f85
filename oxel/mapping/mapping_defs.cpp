/*
 * Holds the behaviour of the mapping records: moving them, filing and finding their parameters,
 * copying presets and putting ids into words. Parameters are filed by their own id in an ordered
 * map, which the typed getters search and get_tag_text flattens into one text. The mapping manager
 * compares those texts to match arriving events with stored mappings, so a change to their form
 * changes what matches.
 */
#include "oxel/mapping/mapping_defs.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "oxel/graph/auto_parameter_kinds.h"

namespace oxel::mapping {

// The new record's maps start empty, so the swaps leave the source without parameters or tags.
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

// Unlike the move constructor, this hands the target's former maps to the source, which keeps them
// until it is destroyed or reassigned.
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
  // The id is read first because the pointer is empty once moved into the map.
  const std::int32_t key = parameter->get_id();
  parameters[key] = std::move(parameter);
}

// The type name is checked before the static cast, so another kind gives null. The pointer is not
// owning; it lives as long as some record shares the parameter.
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
  // Copied ids 0 and 4 make the next id 5; an empty source leaves the counter at 0.
  for (const auto& [type, list] : mappings)
    for (const mapping_data& m : list) next_generate_mapping_data_id = std::max(next_generate_mapping_data_id, m.id + 1);
}

// Parameters named A and B with value texts 1 and 60 give "A=1, B=60"; empty pointers are skipped.
std::string external_event_data::get_tag_text() const {
  std::string text;
  for (const auto& [key, parameter] : parameters) {
    if (!parameter) continue;
    if (!text.empty()) text += ", ";
    text += parameter->s_value + "=" + parameter->get_value_text();
  }
  return text;
}

std::string readable_string_id(const std::string& string_id) {
  // Plain ids come back unchanged, spacing included; tagged ones are rebuilt with single spaces.
  if (string_id.find("</") == std::string::npos) return string_id;
  static const std::pair<const char*, const char*> words[] = {{"sid", "Seq"},    {"ssid", "Sub"},   {"cid", "Clip"},
                                                              {"modid", "FX"},   {"keyid", "Key"},  {"paramid", "Param"}};
  std::istringstream in(string_id);
  std::string token;
  std::string text;
  while (in >> token) {
    if (token.size() > 3 && token.compare(0, 2, "</") == 0 && token.back() == '>') {
      // "</sid>" has 6 characters, so 3 are taken from position 2, giving "sid" and then "Seq". An
      // unlisted tag shows its bare name.
      token = token.substr(2, token.size() - 3);
      for (const auto& [tag, word] : words)
        if (token == tag) token = word;
    }
    if (!text.empty()) text += ' ';
    text += token;
  }
  return text;
}

std::string local_id_text(const local_event_data& local) {
  std::string text = std::to_string(local.id);
  if (!local.string_id.empty()) text += " - " + readable_string_id(local.string_id);
  return text;
}

}  // namespace oxel::mapping

