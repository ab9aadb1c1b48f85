#include "oxel/sg/stage_automation_plugins.h"

#include <dlfcn.h>

#include "oxel/assert.h"
#include "oxel/log_stream.h"

namespace oxel::sg {

stage_automation_plugins::stage_automation_plugins() {
  libraries_.set_acceptor([this](void* handle, const std::string& path) { return accept(handle, path); });
}

bool stage_automation_plugins::accept(void* handle, const std::string& path) {
  automation_plugin entry;
  entry.module_handle = handle;
  entry.get_name_func = reinterpret_cast<automation_get_name_function>(::dlsym(handle, "get_name"));
  entry.process_packet_func =
      reinterpret_cast<automation_process_packet_function>(::dlsym(handle, "process_packet"));
  if (entry.get_name_func == nullptr || entry.process_packet_func == nullptr) {
    log_warning.begin_message("sg.automation") << "Automation plugin " << path
                                               << " lacks get_name or process_packet" << log_end;
    return false;
  }
  char name[name_buffer_size] = {};
  entry.get_name_func(name, name_buffer_size);
  name[name_buffer_size - 1] = '\0';
  if (name[0] == '\0') {
    log_warning.begin_message("sg.automation") << "Automation plugin " << path << " has no name" << log_end;
    return false;
  }
  plugins_[name] = entry;
  return true;
}

int stage_automation_plugins::load(const std::string& folder) {
  std::lock_guard lock(mutex_);
  release();
  libraries_.load(folder, ".qxv");
  return static_cast<int>(plugins_.size());
}

void stage_automation_plugins::release() {
  std::lock_guard lock(mutex_);
  libraries_.release();
  plugins_.clear();
}

std::size_t stage_automation_plugins::count() const {
  std::lock_guard lock(mutex_);
  return plugins_.size();
}

std::vector<std::string> stage_automation_plugins::get_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : plugins_) names.push_back(entry.first);
  return names;
}

bool stage_automation_plugins::process_packet(const std::string& name, const unsigned char* data, int size) {
  std::lock_guard lock(mutex_);
  const auto plugin_it = plugins_.find(name);
  if (plugin_it == plugins_.end()) return false;
  if (!OXEL_ASSERT(plugin_it->second.process_packet_func != nullptr)) return false;
  if (plugin_it->second.process_packet_func(data, size) != 0) return true;
  log_warning.begin_message("sg.automation") << "Automation plugin invalid packet" << log_end;
  return false;
}

}  // namespace oxel::sg
