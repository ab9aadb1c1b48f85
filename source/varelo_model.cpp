#include "header/varelo_model.h"

#include "header/crash_handling.h"
#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"

namespace oxel {

bool varelo_model::load(const std::string& path) {
  project_requests_.push_back("load " + path);
  if (!project_io_reported_) {
    project_io_reported_ = true;
    log_info.begin_message("") << "Project files are not read or written yet: " << path
                               << " is left as it is and the project keeps its defaults"
                               << log_end;
  }
  return false;
}

bool varelo_model::save(const std::string& path) {
  project_requests_.push_back("save " + path);
  return false;
}

void varelo_model::pre_update() {
  frame_calls_.clear();
  frame_calls_.push_back("pre_update");
}

void varelo_model::timer_update() {
  frame_calls_.push_back("timer_update");
  // The crash handling follows the configuration from the first frame on.
  set_restart_on_crash(singleton<config_singleton>::get_instance()->get_restart_on_thread_crash());
  update_companion_folder();
  data_.get_media_system().update();
  if (timer_update_hook_) timer_update_hook_();
}

void varelo_model::update_companion_folder() {
  constexpr int option_own_folder_conversion = 40;
  const int own = config_singleton::get_static_menu_state(option_own_folder_conversion) ? 1 : 0;
  if (own == companion_own_folder_) return;
  companion_own_folder_ = own;
  media::set_companion_folder(singleton<system::folder_registry>::get_instance()->get_folder(own ? 0 : 1));
}

void varelo_model::post_update() { frame_calls_.push_back("post_update"); }

void varelo_model::update_profiler_state() { frame_calls_.push_back("update_profiler_state"); }

double varelo_model::network_usage_percent() {
  socket::Socket::Adapter adapter;
  std::string name;
  if (singleton<socket::network_adapter_manager>::get_instance()->find_adapter_by_subnet(subnet_,
                                                                                       adapter))
    name = adapter.adapter_name;
  return network_usage_.percent(name, timing::get_system_time_ms());
}

}  // namespace oxel
