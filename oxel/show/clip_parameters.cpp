/*
 * Holds the fixed table of clip parameters and answers lookups in it by id and by name. The table
 * is filled on the first call of get_clip_parameters, and the count and find functions go through
 * that call, so they work in any order. Separate id lists tell which parameters a clip kind adds
 * to the common ones, and get_kind_clip_parameter_ids picks the list for a kind. Ids in those
 * lists are meant to be looked up in the table to get their ranges and defaults.
 */
#include "oxel/show/clip_parameters.h"

#include <mutex>

#include "oxel/show/clip_kind.h"

namespace oxel::show {

// The find functions return pointers into this vector, so adding or removing rows after it is
// built would leave those pointers dangling.
std::vector<clip_parameter> clip_parameter_descriptors;

const std::vector<clip_parameter>& get_clip_parameters() {
  static std::once_flag built;
  // call_once makes concurrent first callers wait until the table is complete.
  std::call_once(built, [] {
    // Columns follow the struct: name, id, minimum, maximum, default, display offset, display
    // scale. Position x has the default 0.5 and the scale 100, so a panel shows (0.5 + 0) * 100 =
    // 50.
    clip_parameter_descriptors = {
      {"position x", 0, -1.5, 2.5, 0.5, 0, 100},
      {"position y", 1, -1.5, 2.5, 0.5, 0, 100},
      {"size x", 2, -1.0, 3.0, 1.0, 0, 100},
      {"size y", 3, -1.0, 3.0, 1.0, 0, 100},
      {"blend mode", 4, 1, 25, 1, 0, 1},
      {"alpha", 5, 0, 1, 1, 0, 1},
      {"fx parameters", 6, 0, 1, 1, 0, 1},
      {"snap to source", 7, 0, 1, 1, 0, 1},
      {"play mov", 8, 0, 1, 0, 0, 1},
      {"free run", 9, 0, 1, 0, 0, 1},
      {"frame accurate", 10, 0, 1, 1, 0, 1},
      {"frame blending", 11, 0, 1, 0, 0, 1},
      {"RT splitting", 146, 0, 1, 1, 0, 1},
      {"downscale hq", 145, 0, 1, 1, 0, 1},
      {"scaling quality", 144, 0, 2, 1, 0, 1},
      {"volume", 14, 0, 100, 0, 0, 1},
      {"speed", 15, -5, 5, 1, 0, 1},
      {"play mode", 18, 0, 2, 0, 0, 1},
      {"rotation x", 121, -360, 360, 0, 0, 1},
      {"rotation y", 122, -360, 360, 0, 0, 1},
      {"angle", 123, -360, 360, 0, 0, 1},
      {"translate z", 124, -20, 20, 0, 0, 1},
      {"perspective", 125, 0, 180, 0, 0, 1},
      {"brightness", 126, -1, 1, 0, 0, 1},
      {"contrast", 127, 0, 2, 1, 0, 1},
      {"gamma", 128, 0, 2, 1, 0, 1},
      {"hue", 129, 0, 360, 0, 0, 1},
      {"saturation", 130, 0, 2, 1, 0, 1},
      {"color r", 131, 0, 2, 1, 0, 1},
      {"color g", 132, 0, 2, 1, 0, 1},
      {"color b", 133, 0, 2, 1, 0, 1},
      {"left", 134, 0, 1, 0, 0, 1},
      {"right", 135, 0, 1, 1, 0, 1},
      {"bottom", 136, 0, 1, 0, 0, 1},
      {"top", 137, 0, 1, 1, 0, 1},
      {"soft edge", 138, 0, 1, 0, 0, 1},
      {"pan x", 139, -1, 1, 0, 0, 1},
      {"pan y", 140, -1, 1, 0, 0, 1},
      {"resize", 141, 0, 1, 1, 0, 1},
      {"center x", 142, -5, 5, 0, 0, 1},
      {"center y", 143, -5, 5, 0, 0, 1},
    };
  });
  return clip_parameter_descriptors;
}

int get_clip_parameter_count() { return static_cast<int>(get_clip_parameters().size()); }

// A linear scan that compares ids, since the rows are not in id order: 146, 145 and 144 stand
// before 14.
const clip_parameter* find_clip_parameter(std::int64_t id) {
  for (const auto& row : get_clip_parameters())
    if (row.id == id) return &row;
  return nullptr;
}

const clip_parameter* find_clip_parameter(const std::string& name) {
  for (const auto& row : get_clip_parameters())
    if (row.name == name) return &row;
  return nullptr;
}

bool is_common_clip_parameter(std::int64_t id) {
  return (id >= 0 && id <= 5) || (id >= 121 && id <= 143) || id == 145;
}

// Asking for the count builds the table if that has not happened yet.
const clip_parameter* find_clip_parameter_by_name(const std::string& name) {
  if (get_clip_parameter_count() <= 0) return nullptr;
  return find_clip_parameter(name);
}

const clip_parameter* find_clip_parameter_by_id(std::int64_t id) {
  if (get_clip_parameter_count() <= 0) return nullptr;
  return find_clip_parameter(id);
}

std::vector<std::int64_t> get_media_clip_parameter_ids() { return {8, 9, 10, 11, 146, 14, 15, 18}; }
std::vector<std::int64_t> get_fx_stack_clip_parameter_ids() { return {7, 144, 9}; }
std::vector<std::int64_t> get_fx_graph_clip_parameter_ids() { return {7, 144, 9}; }
std::vector<std::int64_t> get_virtual_projector_clip_parameter_ids() { return {144}; }
std::vector<std::int64_t> get_composition_clip_parameter_ids() { return {9, 15, 18}; }

// A kind without a case here gets an empty list, so layer_container::set_kind adds no parameters
// for it. A new kind with parameters of its own needs a case.
std::vector<std::int64_t> get_kind_clip_parameter_ids(int kind) {
  switch (kind) {
    case clip_kind_media: return get_media_clip_parameter_ids();
    case clip_kind_fx_stack:
    case clip_kind_volumetric_fx: return get_fx_stack_clip_parameter_ids();
    case clip_kind_fx_graph: return get_fx_graph_clip_parameter_ids();
    case clip_kind_virtual_projector: return get_virtual_projector_clip_parameter_ids();
    case clip_kind_composition: return get_composition_clip_parameter_ids();
    default: return {};
  }
}

// The list is built once, on the first call, and callers share it by reference.
const std::vector<int>& get_selectable_clip_kinds() {
  static const std::vector<int> kinds = {
      clip_kind_empty,   clip_kind_media,        clip_kind_fx_stack, clip_kind_fx_graph,
      clip_kind_virtual_projector, clip_kind_input_device, clip_kind_cue, clip_kind_proxy,
      clip_kind_composer, clip_kind_composition, clip_kind_shadow_session,
  };
  return kinds;
}

}  // namespace oxel::show
