#include "oxel/media/media_settings_panel.h"

#include <algorithm>

#include "oxel/log_stream.h"
#include "oxel/media/media_system.h"

namespace oxel::media {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

media_settings_panel_state refresh_settings_panel(const media_system_preferences& preferences,
                                                  const media_system_callbacks& callbacks,
                                                  std::vector<std::string> servers) {
  media_settings_panel_state state;
  state.image_sequence_enabled = preferences.image_sequence_enabled;
  state.auto_load_3d_models = preferences.auto_load_3d_models;
  state.convert_before_import = preferences.convert_before_import;
  state.auto_convert = preferences.auto_convert;
  state.auto_delete = preferences.auto_delete;
  const converter& params = preferences.conversion_parameters;
  state.codec = params.video.codec;
  state.frame_rate_override = params.video.default_frame_rate;
  if (state.codec == 1 || state.codec == 2 || state.codec == 10) state.codec_group = state.codec;

  std::sort(servers.begin(), servers.end());
  for (const std::string& server : servers) {
    media_settings_server_item item;
    item.text = server;
    item.value = server;
    const bool fixed = contains(preferences.system_excluded_ip_addresses, server);
    item.checked = !fixed && !contains(preferences.excluded_ip_addresses, server);
    item.enabled = !fixed;
    state.servers.push_back(std::move(item));
  }

  const std::vector<std::string> names = callbacks.get_object_names ? callbacks.get_object_names()
                                                                    : std::vector<std::string>();
  const std::vector<std::int32_t> ids = callbacks.get_object_ids ? callbacks.get_object_ids()
                                                                 : std::vector<std::int32_t>();
  if (names.size() != ids.size()) {
    log_error.begin_message("media") << "Assertion failed : names.size() == ids.size()" << log_end;
    return state;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    state.split_objects.emplace_back(names[i], ids[i]);
    if (ids[i] == preferences.split_obj_id) state.selected_split_object = static_cast<std::int32_t>(i);
  }
  return state;
}

}  // namespace oxel::media
