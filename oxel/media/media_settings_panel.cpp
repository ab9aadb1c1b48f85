/*
 * Translates between the media system's preferences and what the settings panel shows. A refresh
 * copies the preferences into a plain state and adds the servers and the splitting objects; an
 * edit goes the other way and is limited or refused before it is stored. Both share the rule on
 * which formats allow GPU conversion, and both scale the MP4 bit rate, in opposite directions. An
 * edit does not touch a state made earlier, so another refresh is needed to show it.
 */
#include "oxel/media/media_settings_panel.h"

#include <algorithm>
#include <cmath>

#include "oxel/log_stream.h"
#include "oxel/media/media_system.h"

namespace oxel::media {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Of the offered formats this refuses 2 and 3. Refresh and edit both ask here, so the switch shown
// and the edit accepted cannot disagree.
bool allows_gpu_conversion(std::uint32_t vci_pixel_format) {
  return vci_pixel_format == 0 || vci_pixel_format == 1 || vci_pixel_format == 16;
}

// Limits before rounding, so an oversized value never reaches the integer conversion. Halves round
// away from zero: 7.5 gives 8. The caller must keep NaN out, as edit_conversion_setting does.
std::uint32_t clamped_count(double value, double low, double high) {
  return static_cast<std::uint32_t>(std::llround(std::clamp(value, low, high)));
}

media_settings_conversion_state conversion_state(const converter& params) {
  const converter::video_params& v = params.video;
  media_settings_conversion_state state;
  state.max_mega_pixels = v.max_mega_pixels;
  state.preview_max_mega_pixels = v.preview_max_mega_pixels;
  state.vci_pixel_format = v.vci_pixel_format;
  state.gpu_conversion_enabled = allows_gpu_conversion(v.vci_pixel_format);
  state.gpu_conversion = state.gpu_conversion_enabled && v.gpu_conversion;
  state.gpu_conversion_text = state.gpu_conversion_enabled ? gpu_conversion_label : gpu_conversion_refused_hint;
  state.h264_codec = v.h264_codec;
  state.h264_key_frame_interval = v.h264_key_frame_interval;
  state.h264_quality = v.h264_quality;
  state.h264_alpha_resolution = v.h264_alpha_resolution;
  // The preferences hold this in units a million times smaller. The integer division drops the
  // remainder, so 8500000 shows as 8.
  state.mp4_mbps = v.mp4_mbps / 1000000;
  state.mp4_quality = v.mp4_quality;
  state.mp4_gop = v.mp4_gop;
  return state;
}

}  // namespace

const std::vector<std::pair<std::uint32_t, std::string>>& conversion_format_choices() {
  static const std::vector<std::pair<std::uint32_t, std::string>> choices = {
      {0, "Auto"}, {1, "RGB 4:4:4"}, {2, "YUV 4:2:0"}, {3, "YUV 4:2:2"}, {16, "YA16 - (4:2:0 + alpha)"}};
  return choices;
}

const std::vector<std::int64_t>& frame_rate_override_choices() {
  static const std::vector<std::int64_t> choices = {-1, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000};
  return choices;
}

bool edit_conversion_setting(media_system_preferences& preferences, conversion_setting setting, double value) {
  // Has to come first: std::clamp hands a NaN back unchanged, and converting NaN to an integer
  // below would be undefined.
  if (!std::isfinite(value)) return false;
  converter::video_params& v = preferences.conversion_parameters.video;
  switch (setting) {
    case conversion_setting::max_mega_pixels:
      v.max_mega_pixels = std::clamp(value, 0.1, 100.0);
      return true;
    case conversion_setting::preview_max_mega_pixels:
      v.preview_max_mega_pixels = std::clamp(value, 0.01, 10.0);
      return true;
    case conversion_setting::vci_pixel_format: {
      const auto& choices = conversion_format_choices();
      // The code is compared with the unrounded value, so 2.5 matches nothing and is refused
      // instead of being cut to 2.
      const auto it = std::find_if(choices.begin(), choices.end(), [value](const auto& c) { return c.first == value; });
      if (it == choices.end()) return false;
      // GPU conversion keeps its value: a format without it only shows it off.
      v.vci_pixel_format = it->first;
      return true;
    }
    case conversion_setting::gpu_conversion:
      // Switching off is accepted for every format; only switching on depends on the one stored
      // now.
      if (value > 0.5 && !allows_gpu_conversion(v.vci_pixel_format)) return false;
      v.gpu_conversion = value > 0.5;
      return true;
    case conversion_setting::default_frame_rate: {
      const auto& choices = frame_rate_override_choices();
      const auto it = std::find(choices.begin(), choices.end(), static_cast<std::int64_t>(std::llround(value)));
      // Rounding finds the entry and the second test refuses a value that was not whole: 25000.4
      // finds 25000 but differs from it.
      if (it == choices.end() || static_cast<double>(*it) != value) return false;
      v.default_frame_rate = *it;
      return true;
    }
    case conversion_setting::h264_codec:
      if (value != 1.0 && value != 2.0) return false;
      v.h264_codec = static_cast<std::uint32_t>(value);
      return true;
    // Cutting comes before limiting: 12.9 gives 12, and 0.7 becomes 0 and is then raised to 1.
    case conversion_setting::h264_key_frame_interval:
      // The slider's value is cut to a whole count of frames.
      v.h264_key_frame_interval = static_cast<std::uint32_t>(std::clamp(std::trunc(value), 1.0, 300.0));
      return true;
    case conversion_setting::h264_quality:
      v.h264_quality = std::clamp(value, 0.0, 1.0);
      return true;
    case conversion_setting::h264_alpha_resolution:
      if (value != 1.0 && value != 2.0 && value != 4.0) return false;
      v.h264_alpha_resolution = static_cast<std::uint32_t>(value);
      return true;
    case conversion_setting::mp4_mbps:
      // The limit applies to the whole megabits, before scaling: 250 becomes 100 and is stored as
      // 100000000, which still fits 32 bits.
      v.mp4_mbps = clamped_count(value, 1, 100) * 1000000;
      return true;
    case conversion_setting::mp4_quality:
      v.mp4_quality = clamped_count(value, 0, 100);
      return true;
    case conversion_setting::mp4_gop:
      v.mp4_gop = clamped_count(value, 1, 120);
      return true;
    case conversion_setting::codec:
      // Only 1 and 2 can be chosen here, although a refresh also shows a group for a stored codec
      // 10.
      if (value != 1.0 && value != 2.0) return false;
      v.codec = static_cast<std::int32_t>(value);
      return true;
    case conversion_setting::vc4_mipmap_levels:
    case conversion_setting::vc4_block_size:
    case conversion_setting::vc4_pixel_format: {
      // Unlike the slider values, these are refused rather than limited when they are negative,
      // above 65536 or not whole.
      if (value < 0 || value > 65536 || value != std::trunc(value)) return false;
      const auto count = static_cast<std::uint32_t>(value);
      if (setting == conversion_setting::vc4_mipmap_levels) v.vc4_mipmap_levels = count;
      if (setting == conversion_setting::vc4_block_size) v.vc4_block_size = count;
      if (setting == conversion_setting::vc4_pixel_format) v.vc4_pixel_format = count;
      return true;
    }
  }
  // Reached only for a value that is no enumerator, since every case returns.
  return false;
}

media_settings_panel_state refresh_settings_panel(
    const media_system_preferences& preferences, const media_system_callbacks& callbacks,
    std::vector<std::string> servers, const std::function<std::string(const std::string&)>& display_name) {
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
  state.conversion = conversion_state(params);

  // Sorts the function's own copy by server name, so the order need not follow the display texts.
  std::sort(servers.begin(), servers.end());
  for (const std::string& server : servers) {
    media_settings_server_item item;
    item.text = display_name ? display_name(server) : server;
    item.value = server;
    // The system's list wins over the operator's: a server on it is unchecked and locked whether
    // or not the operator excluded it too. Both lists are searched by name, not by display text.
    const bool fixed = contains(preferences.system_excluded_ip_addresses, server);
    item.checked = !fixed && !contains(preferences.excluded_ip_addresses, server);
    item.enabled = !fixed;
    state.servers.push_back(std::move(item));
  }

  // An unset callback counts as an empty list. When only one of the two is set and lists
  // something, the counts differ and the check below drops both.
  std::vector<std::string> names = callbacks.get_object_names ? callbacks.get_object_names()
                                                              : std::vector<std::string>();
  std::vector<std::int32_t> ids = callbacks.get_object_ids ? callbacks.get_object_ids() : std::vector<std::int32_t>();
  if (names.size() != ids.size()) {
    log_error.begin_message("media") << "Assertion failed : names.size() == ids.size()" << log_end;
    names.clear();
    ids.clear();
  }
  // "No Splitting" leads the list, also when the objects do not name it.
  names.erase(std::remove(names.begin(), names.end(), no_splitting_name), names.end());
  ids.erase(std::remove(ids.begin(), ids.end(), -1), ids.end());
  // Names and ids were filtered separately, so the counts can differ again: names "A", "B" with
  // ids -1, 4 are left as two names and one id. Pairing by index would then give "A" the id of
  // "B", so both lists are dropped.
  if (names.size() != ids.size()) {
    log_error.begin_message("media") << "Assertion failed : names.size() == ids.size()" << log_end;
    names.clear();
    ids.clear();
  }
  names.insert(names.begin(), no_splitting_name);
  ids.insert(ids.begin(), -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    state.split_objects.emplace_back(names[i], ids[i]);
    // Keeps the position in the list, not the id: with ids -1, 4, 7 and a preferred id of 7 this
    // is 2. Of entries with equal ids the last one is selected.
    if (ids[i] == preferences.split_obj_id) state.selected_split_object = static_cast<std::int32_t>(i);
  }
  return state;
}

}  // namespace oxel::media
