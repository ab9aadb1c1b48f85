/*
 * Keeps a table of protocol plug-ins by name, runs received datagrams through them and lists the
 * protocols on offer. Loading empties the table and passes each candidate library to accept, which
 * the constructor installs as the filter and which fills the table. Decoding looks a plug-in up by
 * name, lets it fill one shared output buffer and turns the fixed-size records there into values.
 * The table, the libraries and that buffer are guarded by one recursive lock.
 */
#include "oxel/sg/stage_automation_plugins.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::sg {

// The callback captures this, so the object must stay at one address for as long as libraries_ may
// call it.
stage_automation_plugins::stage_automation_plugins() {
  libraries_.set_acceptor([this](void* handle, const std::string& path) { return accept(handle, path); });
}

// Takes no lock itself although it writes the table; it relies on load holding the lock. Returning
// false refuses the library.
bool stage_automation_plugins::accept(void* handle, const std::string&) {
  automation_plugin entry;
  entry.module_handle = handle;
  entry.get_name_func = reinterpret_cast<automation_get_name_function>(::dlsym(handle, "get_name"));
  entry.process_packet_func =
      reinterpret_cast<automation_process_packet_function>(::dlsym(handle, "process_packet"));
  if (entry.get_name_func == nullptr || entry.process_packet_func == nullptr) return false;
  // One zeroed byte more than the size told to the plug-in, so a name that fills all 32 bytes
  // still has a zero after it.
  char name[name_buffer_size + 1] = {};
  std::uint64_t length = name_buffer_size;
  entry.get_name_func(name, &length);
  // A plug-in may claim more than the buffer holds: the name ends there.
  length = std::min(length, name_buffer_size);
  // The length counts the terminating zero, so 1 means an empty name. "ABC" reports 4 and is read
  // with a limit of 3.
  if (length < 2) return false;
  const std::string text(name, ::strnlen(name, static_cast<std::size_t>(length - 1)));
  if (text.empty()) return false;
  // A second library reporting the same name replaces the first entry, so the table counts
  // distinct names.
  plugins_[text] = entry;
  return true;
}

int stage_automation_plugins::load(const std::string& folder) {
  std::lock_guard lock(mutex_);
  // Locks the same mutex again, which works only because it is recursive.
  release();
  libraries_.load(folder, ".qxv", true);
  return static_cast<int>(plugins_.size());
}

void stage_automation_plugins::release() {
  std::lock_guard lock(mutex_);
  libraries_.release();
  // The entries hold function addresses inside the libraries just freed, so both steps must happen
  // under one lock.
  plugins_.clear();
}

std::size_t stage_automation_plugins::count() const {
  std::lock_guard lock(mutex_);
  return plugins_.size();
}

// Returns a copy, so callers can go through the names without holding the lock.
std::vector<std::string> stage_automation_plugins::get_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : plugins_) names.push_back(entry.first);
  return names;
}

bool stage_automation_plugins::process_packet(const std::string& name, const std::uint8_t* data, std::uint64_t size,
                                              std::vector<automation_plugin_value>& values) {
  std::lock_guard lock(mutex_);
  const auto plugin_it = plugins_.find(name);
  if (plugin_it == plugins_.end()) return false;
  if (!OXEL_ASSERT(plugin_it->second.process_packet_func != 0)) return false;
  // Resizing does not clear bytes left from an earlier datagram; only the length reported below
  // says which ones are valid.
  output_.resize(output_buffer_size);
  std::uint64_t length = output_buffer_size;
  if (!plugin_it->second.process_packet_func(data, size, output_.data(), &length)) {
    log_error.begin_message("automation") << "Automation plugin invalid packet" << log_end;
    return false;
  }
  // An incomplete last record is dropped: 100 bytes give 2 records. The full buffer gives 24576 /
  // 48 = 512, the same as max_values.
  const std::size_t records = std::min<std::uint64_t>(std::min(length, output_buffer_size) / value_record_size,
                                                      max_values);
  for (std::size_t r = 0; r < records; ++r) {
    const std::uint8_t* record = output_.data() + r * value_record_size;
    automation_plugin_value value;
    // Copied bytewise, since a position inside a byte buffer is not a properly typed object to
    // read through.
    std::memcpy(&value.id, record, sizeof value.id);
    // A name without its zero ends at the record's name field.
    const char* text = reinterpret_cast<const char*>(record + 4);
    value.name.assign(text, ::strnlen(text, 36));
    std::memcpy(&value.position, record + 40, sizeof value.position);
    // A record with a NaN or infinite position is skipped while the others are still appended.
    if (std::isfinite(value.position)) values.push_back(std::move(value));
  }
  return true;
}

void load_automation_plugins(const std::string& folder) {
  singleton<stage_automation_plugins>::get_instance()->load(folder);
}

void unload_automation_plugins() {
  // Asking exists() first avoids requesting the registry merely to empty it.
  if (singleton<stage_automation_plugins>::exists()) singleton<stage_automation_plugins>::get_instance()->release();
}

std::vector<automation_protocol> get_automation_protocols() {
  std::vector<automation_protocol> protocols;
  // All plug-ins share one mode, so the name is what tells their entries apart.
  for (const std::string& name : singleton<stage_automation_plugins>::get_instance()->get_names())
    protocols.push_back({automation_mode_plugin, name});
  const automation_protocol built_in[] = {
      {automation_mode_kinesys_net, "Kinesys Net"},     {automation_mode_tavix_xml, "Tavix"},
      {automation_mode_calbrin, "Calbrin"},             {automation_mode_cod, "Stage-Tech COD"},
      {automation_mode_qpos, "Stage-One QPOS"},         {automation_mode_mj_one, "Stage-Tech MJ-One"},
      {automation_mode_ct, "Stage-Tech CT"},            {automation_mode_echameleon, "TAIT eChameleon"},
      {automation_mode_exmac_aiguilles, "ExMac Aiguilles"}, {automation_mode_exmac_mironov, "ExMac Mironov"},
      {automation_mode_spikemark, "Stagehands SpikeMark"},
  };
  protocols.insert(protocols.end(), std::begin(built_in), std::end(built_in));
  return protocols;
}

}  // namespace oxel::sg
