// The mapping lists of the manager: filing, selecting, copying and removing
// mappings. Needs no toolkit.
#include "oxel/mapping/mapping_manager.h"

#include <chrono>
#include <iostream>

#include "oxel/notification_center.h"

namespace oxel::mapping {

namespace {

// Keeps the mapping lists. Each preset maps a device type to a list of mappings; the global preset
// stands apart from presets_ and answers for ids of 0 and below. Mappings of one object are
// selected by looking for a token inside their local string id. Methods that add or remove
// mappings or presets take the lock, because the sources' threads walk the same lists, and report
// an actual change through mark_changed. Switching dynamic mappings on or off sends no such
// report.
bool selects(const mapping_data& m, const std::string& token, std::int32_t item_id) {
  // Searching for an empty token would succeed at position 0 and select every mapping, so it is
  // ruled out first.
  if (token.empty()) return false;
  // This is a plain substring test, so the token must bring its own delimiters: a bare "7" would
  // also be found in "17" and "71", while " 7 " is not.
  if (m.local_event.string_id.find(token) == std::string::npos) return false;
  return item_id == -1 || m.local_event.id == item_id;
}

}  // namespace

mapping_manager::mapping_manager() : notifier(notifier_name) {}

mapping_manager::~mapping_manager() {
  const auto started = std::chrono::steady_clock::now();
  // The sources are forgotten, not called: some are gone already at tear-down.
  objects_.clear();
  presets_.clear();
  global_preset_.mappings.clear();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "~mapping_manager() duration : " << seconds << " sec\n";
}

void mapping_manager::mark_changed() {
  // Both flags are set before the message goes out, so a receiver that looks at them finds them
  // set.
  refresh_requested_ = true;
  mappings_changed_ = true;
  send_notification_text(this, dirty_message);
}

mapping_preset* mapping_manager::find_preset(std::int32_t id) {
  if (id <= 0) return &global_preset_;
  for (mapping_preset& p : presets_)
    if (p.id == id) return &p;
  return nullptr;
}

const mapping_preset* mapping_manager::find_preset(std::int32_t id) const {
  // The other overload changes nothing, and its result is handed out as const again.
  return const_cast<mapping_manager*>(this)->find_preset(id);
}

// The pointers reach into presets_ and hold only until a preset is added or removed.
std::vector<mapping_preset*> mapping_manager::applying_presets() {
  std::vector<mapping_preset*> presets{&global_preset_};
  // A current id of 0 resolves to the global preset, which must not be listed twice or its
  // mappings would be handled twice. An id that matches no preset adds nothing.
  if (mapping_preset* current = find_preset(current_preset_id_); current != nullptr && current != &global_preset_)
    presets.push_back(current);
  return presets;
}

mapping_data* mapping_manager::find_in_preset(std::int32_t preset_id, std::int32_t mapping_id) {
  mapping_preset* preset = find_preset(preset_id);
  if (preset == nullptr) return nullptr;
  for (auto& [type, list] : preset->mappings)
    for (mapping_data& m : list)
      if (m.id == mapping_id) return &m;
  return nullptr;
}

std::int32_t mapping_manager::create_preset() {
  const std::int32_t id = next_generate_preset_id_++;
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  presets_.emplace_back("I/O preset " + std::to_string(id), id);
  mark_changed();
  return id;
}

std::int32_t mapping_manager::duplicate_preset(std::int32_t source_id) {
  const mapping_preset* source = find_preset(source_id);
  if (source == nullptr) return -1;
  const std::int32_t id = next_generate_preset_id_++;
  // The copy is complete before push_back, which may relocate the presets and leave source
  // pointing at freed memory.
  mapping_preset copy("copy of " + source->name, id, *source);
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  presets_.push_back(std::move(copy));
  mark_changed();
  return id;
}

void mapping_manager::set_current_preset_id(std::int32_t id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (current_preset_id_ == id) return;
  current_preset_id_ = id;
  mark_changed();
}

std::int32_t mapping_manager::add_mapping(mapping_data mapping) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  mapping.id = global_preset_.next_generate_mapping_data_id++;
  // A dynamic mapping waits for its clip to play.
  mapping.active = !mapping.dynamic;
  // Noted before the mapping is moved into its list, since it is still needed for the return.
  const std::int32_t id = mapping.id;
  global_preset_.mappings[mapping.external_device_type].push_back(std::move(mapping));
  mark_changed();
  return id;
}

std::vector<mapping_data> mapping_manager::get_device_mappings(const std::string& device_type) const {
  if (device_type == no_external_device_type) return {};
  const auto found = global_preset_.mappings.find(device_type);
  return found == global_preset_.mappings.end() ? std::vector<mapping_data>{} : found->second;
}

bool mapping_manager::has_equal_mapping(const mapping_data& mapping) const {
  return mapping_exists(global_preset_, mapping);
}

bool mapping_manager::mapping_exists(const mapping_preset& preset, const mapping_data& mapping) const {
  if (mapping.external_device_type == no_external_device_type) return false;
  const auto found = preset.mappings.find(mapping.external_device_type);
  if (found == preset.mappings.end()) return false;
  // Ranges, mode and values are not compared, so two mappings that differ only in those count as
  // equal.
  for (const mapping_data& m : found->second)
    if (m.local_event.id == mapping.local_event.id && m.local_event.string_id == mapping.local_event.string_id &&
        m.external_event.get_tag_text() == mapping.external_event.get_tag_text())
      return true;
  return false;
}

void mapping_manager::deactivate_dynamic_mappings() {
  const auto deactivate = [](mapping_preset& preset) {
    for (auto& [type, list] : preset.mappings)
      for (mapping_data& m : list)
        if (m.dynamic) m.active = false;
  };
  deactivate(global_preset_);
  for (mapping_preset& preset : presets_) deactivate(preset);
}

std::size_t mapping_manager::get_mapping_count() const {
  std::size_t count = 0;
  for (const auto& [type, list] : global_preset_.mappings) count += list.size();
  return count;
}

// The pointer reaches into a device list and may become invalid once mappings are added to or
// removed from that list.
const mapping_data* mapping_manager::find_mapping(std::int32_t id) const {
  for (const auto& [type, list] : global_preset_.mappings)
    for (const mapping_data& m : list)
      if (m.id == id) return &m;
  return nullptr;
}

void mapping_manager::remove_all_mappings() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const bool had = !global_preset_.mappings.empty();
  global_preset_.mappings.clear();
  if (had) mark_changed();
}

void mapping_manager::reset() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  global_preset_ = mapping_preset{global_preset_name, 0};
  presets_.clear();
  current_preset_id_ = 0;
  // Numbering starts at 1 because find_preset resolves 0 to the global preset.
  next_generate_preset_id_ = 1;
  matched_mappings_.clear();
  type_filter_ = "All";
  search_filter_.clear();
  scope_filter_ = 0;
  active_only_ = 0;
  mark_changed();
}

void mapping_manager::write_object_mappings(std::string& out, const std::string& token, std::int32_t item_id) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  out += "<mappings>\n";
  bool removed = false;
  const auto extract = [&](mapping_preset& preset) {
    for (auto& [type, list] : preset.mappings)
      for (auto m = list.begin(); m != list.end();) {
        if (!selects(*m, token, item_id)) {
          ++m;
          continue;
        }
        write_mapping_data(out, *m);
        // The record is written while the element still exists. The erase returns the mapping
        // behind the removed one, so the loop does not advance again; doing so would skip a
        // mapping.
        m = list.erase(m);
        removed = true;
      }
  };
  extract(global_preset_);
  for (mapping_preset& preset : presets_) extract(preset);
  if (removed) mark_changed();
  out += "\n</mappings>\n";
}

int mapping_manager::reset_object_mappings(const std::string& token, bool deactivate_dynamic) {
  int count = 0;
  for (auto& [type, list] : global_preset_.mappings)
    for (mapping_data& m : list)
      if (selects(m, token, -1)) {
        m.local_event.last_value = 0.0;
        if (m.dynamic && deactivate_dynamic) m.active = false;
        ++count;
      }
  return count;
}

void mapping_manager::set_dynamic_mappings_active(const std::string& text, bool active) {
  if (text.empty()) return;
  bool changed = false;
  for (mapping_preset* preset : applying_presets())
    for (auto& [type, list] : preset->mappings)
      for (mapping_data& m : list)
        if (m.dynamic && m.active != active && m.local_event.string_id.find(text) != std::string::npos) {
          m.active = active;
          changed = true;
        }
  // The active state is not part of the written records, so only the panel is refreshed: no dirty
  // message is sent and mappings_changed_ stays as it is.
  if (changed) refresh_requested_ = true;
}

void mapping_manager::rewrite_local_string_ids(const std::function<std::string(const std::string&)>& rewrite) {
  for (auto& [type, list] : global_preset_.mappings)
    for (mapping_data& m : list) {
      std::string rewritten = rewrite(m.local_event.string_id);
      if (rewritten == m.local_event.string_id) continue;
      m.local_event.string_id = std::move(rewritten);
      refresh_requested_ = true;
    }
}

std::string mapping_manager::duplicate_object_mappings(const std::string& old_text, const std::string& new_text) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::string out = "<mappings>\n";
  if (!old_text.empty() && !new_text.empty()) {
    bool added = false;
    const auto duplicate = [&](mapping_preset& preset) {
      for (auto& [type, list] : preset.mappings) {
        // Copies are appended to the list being read: only the mappings that
        // were there before are copied.
        const std::size_t count = list.size();
        // With three mappings of which two match, the loop ends after index 2 and the list holds
        // five. If it visited the copies too, a new_text that contains old_text would match again
        // without end.
        for (std::size_t i = 0; i < count; ++i) {
          if (!selects(list[i], old_text, -1)) continue;
          // Copied by value because the push_back below may reallocate the list, after which a
          // reference to list[i] would dangle.
          mapping_data copy = list[i];
          copy.id = preset.next_generate_mapping_data_id++;
          std::string& sid = copy.local_event.string_id;
          // The selection above has just found old_text, so the search cannot fail here. Only the
          // first occurrence changes: replacing "7 " by "12 " turns "a 7 b 7 " into "a 12 b 7 ".
          sid.replace(sid.find(old_text), old_text.size(), new_text);
          if (copy.dynamic) copy.active = false;
          // Written once the new id and string id are in place, and before the move below empties
          // the copy.
          write_mapping_data(out, copy);
          list.push_back(std::move(copy));
          added = true;
        }
      }
    };
    duplicate(global_preset_);
    for (mapping_preset& preset : presets_) duplicate(preset);
    if (added) {
      refresh_requested_ = true;
      mark_changed();
    }
  }
  out += "\n</mappings>\n";
  return out;
}

}  // namespace oxel::mapping
