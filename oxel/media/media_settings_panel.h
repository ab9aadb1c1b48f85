#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/media_system_preferences.h"

namespace oxel::media {

struct media_system_callbacks;

// One check item of the settings panel's "Task Group Selection" list.
struct media_settings_server_item {
  std::string text;   // the server's display text
  std::string value;  // the server's name
  bool checked = false;
  bool enabled = false;
  std::int32_t width = 180;
};

// The default conversion parameters as the settings panel shows them.
struct media_settings_conversion_state {
  double max_mega_pixels = 20.0;         // "Display Server", 0.1 to 100
  double preview_max_mega_pixels = 0.1;  // "Controller", 0.01 to 10
  std::uint32_t vci_pixel_format = 0;    // "Conversion Format"
  // The GPU switch is enabled only for the conversion formats 0, 1 and 16;
  // otherwise it shows off with the hint as its text.
  bool gpu_conversion_enabled = true;
  bool gpu_conversion = true;
  std::string gpu_conversion_text;
  std::uint32_t h264_codec = 1;               // 1 "H264", 2 "HEVC/H265"
  std::uint32_t h264_key_frame_interval = 1;  // 1 to 300
  double h264_quality = 0.8;                  // 0 to 1
  std::uint32_t h264_alpha_resolution = 1;    // 1 full, 2 half, 4 quarter
  std::uint32_t mp4_mbps = 8;                 // whole Mbit/s, 1 to 100
  std::uint32_t mp4_quality = 80;             // 0 to 100
  std::uint32_t mp4_gop = 1;                  // 1 to 120
};

inline constexpr const char* gpu_conversion_label = "Use GPU for media file conversion (faster).";
inline constexpr const char* gpu_conversion_refused_hint = "GPU Conversion does not support selected Codec.";

// The "Conversion Format" entries: pixel format code and text.
const std::vector<std::pair<std::uint32_t, std::string>>& conversion_format_choices();
// The "Frame-Rate (Override)" entries in thousandths of a frame per second;
// -1 is "Auto-Detect".
const std::vector<std::int64_t>& frame_rate_override_choices();

// What the media manager's settings panel shows for the media system's
// preferences; the window puts it into the panel's items.
struct media_settings_panel_state {
  bool image_sequence_enabled = false;  // "Enable Image Sequence"
  bool auto_load_3d_models = false;     // "Refresh model library after import"
  bool convert_before_import = false;   // "Convert to MP4 Before Import"
  bool auto_convert = false;            // "Auto Convert After Import"
  bool auto_delete = false;             // "Delete Original Media After Conversion"
  std::int32_t codec = 0;               // the "Conversion codec" entry selected
  std::int64_t frame_rate_override = -1;  // the "Frame-Rate (Override)" entry selected
  // The codec group shown: 1, 2 or 10; 0 for a codec without one (8 and others).
  std::int32_t codec_group = 0;
  std::vector<media_settings_server_item> servers;  // sorted by name
  std::vector<std::pair<std::string, std::int32_t>> split_objects;  // "splitting object": text, id
  // The split object entry selected; -1 when none has the preferences' id.
  std::int32_t selected_split_object = -1;
  media_settings_conversion_state conversion;
};

// The conversion settings the operator edits in the panel.
enum class conversion_setting {
  max_mega_pixels,
  preview_max_mega_pixels,
  vci_pixel_format,
  gpu_conversion,
  default_frame_rate,
  h264_codec,
  h264_key_frame_interval,
  h264_quality,
  h264_alpha_resolution,
  mp4_mbps,  // in whole Mbit/s
  mp4_quality,
  mp4_gop,
  codec,  // "Conversion codec": 1 VCI, 2 VCI Compressed
  // The three further integers of the format, which no widget shows.
  vc4_mipmap_levels,
  vc4_block_size,
  vc4_pixel_format,
};

// Stores an edit into the preferences' conversion parameters: numbers are
// limited to the setting's range; a choice that is not offered (a format, a
// frame rate, a codec, an alpha resolution not in its list) and GPU
// conversion for a format that does not allow it are refused (false, nothing
// changes). A format without GPU conversion leaves the stored choice, which
// the panel shows off until a format that allows it is chosen again.
bool edit_conversion_setting(media_system_preferences& preferences, conversion_setting setting, double value);

// The name of the splitting object entry that splits nothing (id -1).
inline constexpr const char* no_splitting_name = "No Splitting";

// The settings panel's contents: the check boxes and lists from the
// preferences, one check item per server (checked unless excluded, fixed
// only when always excluded; its text is the server's display name) and the
// split objects that the callbacks list, "No Splitting" (-1) first whether
// they list it or not. Names and ids of unequal count are logged and list
// only "No Splitting".
media_settings_panel_state refresh_settings_panel(
    const media_system_preferences& preferences, const media_system_callbacks& callbacks,
    std::vector<std::string> servers,
    const std::function<std::string(const std::string&)>& display_name = nullptr);

}  // namespace oxel::media
