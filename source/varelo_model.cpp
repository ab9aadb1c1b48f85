#include "header/varelo_model.h"

#include "header/crash_handling.h"
#include "oxel/config_singleton.h"
#include "oxel/log_stream.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/string_utils.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter.h"
#include "oxel/socket/network_adapter_manager.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"

#include <ctime>

namespace oxel {

varelo_model::varelo_model() { register_system_playlists(); }

void varelo_model::register_system_playlists() {
  using media::media_kind_audio;
  using media::media_kind_image;
  using media::media_kind_image_sequence;
  using media::media_kind_model;
  using media::media_kind_plugin;
  using media::media_kind_video;
  media::media_library& library = data_.get_media_system().get_media_library();
  const auto frames = [](const media::media& item) { return item.get_duration().to_frames(); };
  const auto used = [this](const media::media& item) {
    return media_use_check_ && media_use_check_(item.get_name());
  };
  library.set_system_playlist("All Media", [](const media::media&) { return true; });
  library.set_system_playlist("All Playback Media", [](const media::media& item) {
    const int kind = item.get_media_type();
    return kind == media_kind_image || kind == media_kind_video || kind == media_kind_audio ||
           kind == media_kind_image_sequence;
  });
  library.set_system_playlist("Image", [frames](const media::media& item) {
    const int kind = item.get_media_type();
    return kind == media_kind_image || (kind == media_kind_video && frames(item) == 1);
  });
  library.set_system_playlist("Video", [frames](const media::media& item) {
    const int kind = item.get_media_type();
    return (kind == media_kind_video || kind == media_kind_image_sequence) && frames(item) >= 2;
  });
  library.set_system_playlist("Audio", [](const media::media& item) { return item.get_media_type() == media_kind_audio; });
  library.set_system_playlist("3D Object",
                              [](const media::media& item) { return item.get_media_type() == media_kind_model; });
  library.set_system_playlist("Plugin", [](const media::media& item) { return item.get_media_type() == media_kind_plugin; });
  library.set_system_playlist("Used", used);
  library.set_system_playlist("Unused", [used](const media::media& item) { return !used(item); });
  // Converted: the library holds the media of the same stem in the own clip format.
  library.set_system_playlist("Not converted", [&library](const media::media& item) {
    return media::media_library::is_convertible(item) &&
           !library.has_media(string_utils::remove_extension(item.get_name()) + ".vci");
  });
  library.set_system_playlist("Recently Added", [](const media::media& item) {
    const date_time day_ago = date_time::from_time_point(std::time(nullptr) - 24 * 60 * 60, 0);
    return day_ago < item.get_property_value<date_time>(media::media_property_modification_date);
  });
}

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
  media::media_system& media_system = data_.get_media_system();
  media::media_task_manager& tasks = media_system.get_task_manager();
  if (calibration_busy_ && calibration_busy_()) {
    if (!tasks.is_paused()) tasks.pause_all();
  } else {
    if (tasks.is_paused()) tasks.resume_all();
    media_system.update();
  }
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
