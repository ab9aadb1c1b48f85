#pragma once

#include <cstdint>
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
};

// The settings panel's contents: the check boxes and lists from the
// preferences, one check item per server (checked unless excluded, fixed
// only when always excluded) and the split objects that the callbacks list.
// Names and ids of unequal count are logged and list nothing.
media_settings_panel_state refresh_settings_panel(const media_system_preferences& preferences,
                                                  const media_system_callbacks& callbacks,
                                                  std::vector<std::string> servers);

}  // namespace oxel::media
