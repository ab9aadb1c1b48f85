#pragma once

#include <array>
#include <string>
#include <vector>

namespace oxel::show {

// What a clip plays; stored in its state as `mm`.
enum clip_kind : int {
  clip_kind_empty = 0,
  clip_kind_media = 1,
  clip_kind_fx_stack = 3,
  clip_kind_cue = 5,
  clip_kind_vnc = 6,
  clip_kind_input_device = 9,
  clip_kind_proxy = 12,
  clip_kind_composer = 13,
  clip_kind_master = 14,
  clip_kind_virtual_projector = 15,
  clip_kind_particle_system = 16,
  clip_kind_volumetric_fx = 18,
  clip_kind_fx_graph = 19,
  clip_kind_composition = 20,
  clip_kind_shadow_session = 21,
};
inline constexpr int clip_kind_count = 22;

// An RGBA colour with components 0..1.
struct clip_color {
  double r = 0.3;
  double g = 0.3;
  double b = 0.3;
  double a = 1.0;
  bool operator==(const clip_color&) const = default;
};

// The default name of a clip of each kind, by kind value; kind 14 has none.
inline const std::array<std::string, clip_kind_count> clip_kind_names = {
    "Empty Clip",      "Media",         "Not Supported", "FX Stack",          "Not Supported",
    "Cue",             "VNC",           "Not Supported", "Not Supported",     "Input Device",
    "Not Supported",   "Not Supported", "Proxy",         "Composer",          "",
    "Virtual Projector", "Particle System", "Not Supported", "Volumetric FX", "FX Graph",
    "Composition",     "Shadow Session"};

// `clip_kind_names`[kind]; an empty name for a kind outside 0..21.
const std::string& get_clip_kind_name(int kind);
// The kinds a clip's type can be chosen from, in the order they are offered.
const std::vector<int>& get_clip_type_choices();
// The default timeline colour of each kind.
const std::array<clip_color, clip_kind_count>& get_default_clip_colors();

}  // namespace oxel::show
