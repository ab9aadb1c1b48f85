// The whole mapping state as text, as the undo steps of the show carry it.
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "oxel/graph/auto_parameter_registry.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/xml_stream.h"

namespace oxel::mapping {

namespace {

// Direct children only: the records nest fields of the same names.
template <typename T>
bool read(const xml_stream& element, const char* tag, T& out) {
  const xml_stream_ptr child = element.find_child(tag);
  return child && child->get_value(tag, out);
}

bool read_text(const xml_stream& element, const char* tag, std::string& out) {
  const xml_stream_ptr child = element.find_child(tag);
  if (!child) return false;
  out = child->get_value_text();
  return true;
}

void read_local(const xml_stream& element, local_event_data& event) {
  read_text(element, "name", event.name);
  read(element, "id", event.id);
  read_text(element, "string_id", event.string_id);
  read(element, "item_type", event.item_type);
  read(element, "event_type", event.event_type);
  read(element, "value", event.value);
  read(element, "min_value", event.min_value);
  read(element, "max_value", event.max_value);
  read(element, "rescale_min", event.rescale_min);
  read(element, "rescale_max", event.rescale_max);
  read(element, "list_caller_id", event.list_caller_id);
  std::string values;
  if (read_text(element, "l_values", values)) {
    std::istringstream in(values);
    for (std::int32_t v = 0; in >> v;) event.l_values.push_back(v);
  }
}

// The parameters of an `<external_event_data>`: each "<auto_parameter>" of
// its parameter list holds one parameter's own form, made again by its kind's
// type name and stored under its slot; an unknown or missing kind is skipped.
void read_parameters(const xml_stream& element, external_event_data& event) {
  event.parameters.clear();
  const xml_stream_ptr parameters = element.find_child("parameters");
  const xml_stream_ptr list = parameters ? parameters->find_child("parameter_list") : nullptr;
  if (!list) return;
  for (const xml_stream_ptr& entry : list->find_children("auto_parameter")) {
    const std::vector<xml_stream_ptr> types = entry->find_descendants("type");
    const xml_stream_ptr form = entry->get_first_child();
    if (types.empty() || !form) continue;
    std::unique_ptr<auto_parameter> parameter = get_auto_parameter_registry().create(types.front()->get_value_text());
    if (!parameter) continue;
    std::istringstream text(form->to_string());
    parameter->read(text);
    event.add_parameter(std::shared_ptr<auto_parameter>(std::move(parameter)));
  }
}

void read_external(const xml_stream& element, external_event_data& event) {
  read_parameters(element, event);
  read(element, "value", event.value);
  read(element, "min_value", event.min_value);
  read(element, "max_value", event.max_value);
  read(element, "rescale_min", event.rescale_min);
  read(element, "rescale_max", event.rescale_max);
  read(element, "mapping_mode", event.mapping_mode);
}

// One `<mapping_data>` record; false when it lacks its id or device type.
bool read_mapping(const xml_stream& element, mapping_data& m) {
  if (!read(element, "id", m.id) || !read_text(element, "external_device_type", m.external_device_type)) return false;
  if (const xml_stream_ptr local = element.find_child("local_event")) {
    if (const xml_stream_ptr data = local->find_child("local_event_data")) read_local(*data, m.local_event);
  }
  if (const xml_stream_ptr external = element.find_child("external_event")) {
    if (const xml_stream_ptr data = external->find_child("external_event_data")) read_external(*data, m.external_event);
  }
  int dynamic = 0;
  read(element, "dynamic", dynamic);
  m.dynamic = dynamic != 0;
  return true;
}

}  // namespace

void mapping_manager::write_xml(std::string& out) const {
  out += "<mapping_manager>\n";
  out += "<next_generate_mapping_data_id>\n" + std::to_string(global_preset_.next_generate_mapping_data_id) +
         "\n</next_generate_mapping_data_id>\n";
  for (const auto& [type, list] : global_preset_.mappings)
    for (const mapping_data& m : list) write_mapping_data(out, m);
  out += "</mapping_manager>\n";
}

bool mapping_manager::read_xml(const xml_stream& root) {
  if (root.get_tag() != "mapping_manager") {
    log_error.begin_message("mapping_manager") << "mapping state: <" << root.get_tag()
                                               << "> is no <mapping_manager> element; nothing changed" << log_end;
    return false;
  }
  std::map<std::string, std::vector<mapping_data>> read_mappings;
  std::int32_t next_id = 0;
  read(root, "next_generate_mapping_data_id", next_id);
  for (const xml_stream_ptr& record : root.find_children("mapping_data")) {
    mapping_data m;
    if (!read_mapping(*record, m)) {
      log_error.begin_message("mapping_manager") << "mapping state: a mapping record without id or device type skipped"
                                                 << log_end;
      continue;
    }
    if (m.id >= next_id) next_id = m.id + 1;
    m.active = !m.dynamic;  // a dynamic mapping waits for its clip to play
    read_mappings[m.external_device_type].push_back(std::move(m));
  }
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  global_preset_.mappings = std::move(read_mappings);
  global_preset_.next_generate_mapping_data_id = next_id;
  legacy_conversion_pending_ = true;
  mark_changed();
  return true;
}

}  // namespace oxel::mapping
