// The mapping lists of the manager: filing, selecting, copying and removing
// mappings. Needs no toolkit.
#include "oxel/mapping/mapping_manager.h"

namespace oxel::mapping {

namespace {

bool selects(const mapping_data& m, const std::string& token, std::int32_t item_id) {
  if (token.empty()) return false;
  if (m.local_event.string_id.find(token) == std::string::npos) return false;
  return item_id == -1 || m.local_event.id == item_id;
}

}  // namespace

std::int32_t mapping_manager::add_mapping(mapping_data mapping) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  mapping.id = next_generate_mapping_data_id_++;
  // A dynamic mapping waits for its clip to play.
  mapping.active = !mapping.dynamic;
  const std::int32_t id = mapping.id;
  mappings_[mapping.external_device_type].push_back(std::move(mapping));
  refresh_requested_ = true;
  changed_ = true;
  return id;
}

std::vector<mapping_data> mapping_manager::get_device_mappings(const std::string& device_type) const {
  if (device_type == no_external_device_type) return {};
  const auto found = mappings_.find(device_type);
  return found == mappings_.end() ? std::vector<mapping_data>{} : found->second;
}

bool mapping_manager::has_equal_mapping(const mapping_data& mapping) const {
  if (mapping.external_device_type == no_external_device_type) return false;
  const auto found = mappings_.find(mapping.external_device_type);
  if (found == mappings_.end()) return false;
  for (const mapping_data& m : found->second)
    if (m.local_event.id == mapping.local_event.id && m.local_event.string_id == mapping.local_event.string_id &&
        m.external_event.get_tag_text() == mapping.external_event.get_tag_text())
      return true;
  return false;
}

void mapping_manager::deactivate_dynamic_mappings() {
  for (auto& [type, list] : mappings_)
    for (mapping_data& m : list)
      if (m.dynamic) m.active = false;
}

bool mapping_manager::take_changed() {
  const bool was = changed_;
  changed_ = false;
  return was;
}

std::size_t mapping_manager::get_mapping_count() const {
  std::size_t count = 0;
  for (const auto& [type, list] : mappings_) count += list.size();
  return count;
}

const mapping_data* mapping_manager::find_mapping(std::int32_t id) const {
  for (const auto& [type, list] : mappings_)
    for (const mapping_data& m : list)
      if (m.id == id) return &m;
  return nullptr;
}

void mapping_manager::remove_all_mappings() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!mappings_.empty()) refresh_requested_ = changed_ = true;
  mappings_.clear();
}

void mapping_manager::write_object_mappings(std::string& out, const std::string& token, std::int32_t item_id) const {
  out += "<mappings>\n";
  for (const auto& [type, list] : mappings_)
    for (const mapping_data& m : list)
      if (selects(m, token, item_id)) write_mapping_data(out, m);
  out += "\n</mappings>\n";
}

std::string mapping_manager::extract_object_mappings(const std::string& token, std::int32_t item_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string out = "<mappings>\n";
  bool removed = false;
  for (auto& [type, list] : mappings_) {
    for (auto m = list.begin(); m != list.end();) {
      if (selects(*m, token, item_id)) {
        write_mapping_data(out, *m);
        m = list.erase(m);
        removed = true;
      } else {
        ++m;
      }
    }
  }
  if (removed) refresh_requested_ = changed_ = true;
  out += "\n</mappings>\n";
  return out;
}

int mapping_manager::reset_object_mappings(const std::string& token, bool deactivate_dynamic) {
  int count = 0;
  for (auto& [type, list] : mappings_)
    for (mapping_data& m : list)
      if (selects(m, token, -1)) {
        m.local_event.last_value = 0.0;
        if (m.dynamic && deactivate_dynamic) m.active = false;
        ++count;
      }
  return count;
}

void mapping_manager::set_mappings_active(const std::string& token, bool active) {
  for (auto& [type, list] : mappings_)
    for (mapping_data& m : list)
      if (m.dynamic && selects(m, token, -1)) m.active = active;
}

void mapping_manager::rewrite_local_string_ids(const std::function<std::string(const std::string&)>& rewrite) {
  for (auto& [type, list] : mappings_)
    for (mapping_data& m : list) {
      std::string rewritten = rewrite(m.local_event.string_id);
      if (rewritten == m.local_event.string_id) continue;
      m.local_event.string_id = std::move(rewritten);
      refresh_requested_ = true;
    }
}

std::string mapping_manager::duplicate_mappings(const std::string& old_text, const std::string& new_text) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string out = "<mappings>\n";
  if (!old_text.empty() && !new_text.empty()) {
    bool added = false;
    for (auto& [type, list] : mappings_) {
      // Copies are appended to the list being read: only the mappings that
      // were there before are copied.
      const std::size_t count = list.size();
      for (std::size_t i = 0; i < count; ++i) {
        if (!selects(list[i], old_text, -1)) continue;
        mapping_data copy = list[i];
        copy.id = next_generate_mapping_data_id_++;
        std::string& sid = copy.local_event.string_id;
        sid.replace(sid.find(old_text), old_text.size(), new_text);
        if (copy.dynamic) copy.active = false;
        write_mapping_data(out, copy);
        list.push_back(std::move(copy));
        added = true;
      }
    }
    if (added) refresh_requested_ = changed_ = true;
  }
  out += "\n</mappings>\n";
  return out;
}

}  // namespace oxel::mapping
