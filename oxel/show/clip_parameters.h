#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::show {

// Parameter ids of a clip: 0..146 the fixed parameters of the table below
// (19 is none of them: "all parameters" in keyframe operations), 20..119 and
// 500..9,999,999 effect-stack parameters, then colour-correction and
// effect-graph parameters from these bases.
inline constexpr std::int64_t all_parameters_id = 19;
inline constexpr std::int64_t color_correction_parameter_base = 10000000;
inline constexpr std::int64_t fx_graph_parameter_base = 20000000;

// One fixed clip parameter. A panel shows a stored value v as
// (v + display_offset) * display_scale.
struct clip_parameter {
  std::string name;
  std::int64_t id = 0;
  double minimum = 0.0;
  double maximum = 0.0;
  double default_value = 0.0;
  double display_offset = 0.0;
  double display_scale = 1.0;

  double to_display(double stored) const { return (stored + display_offset) * display_scale; }
  double from_display(double typed) const { return typed / display_scale - display_offset; }
};

// The process-wide table of the built-in clip parameters in creation order:
// empty until `get_clip_parameters` first builds it (main thread).
extern std::vector<clip_parameter> clip_parameter_descriptors;
// The table, built on first use.
const std::vector<clip_parameter>& get_clip_parameters();
// Its row count (41).
int get_clip_parameter_count();
// The row of that id or name; null when there is none.
const clip_parameter* find_clip_parameter(std::int64_t id);
const clip_parameter* find_clip_parameter(const std::string& name);
// True for the ids every clip carries: 0..5, 121..143 and 145.
bool is_common_clip_parameter(std::int64_t id);

// Lookups by exact name (case matters) and by id; null when none.
const clip_parameter* find_clip_parameter_by_name(const std::string& name);
const clip_parameter* find_clip_parameter_by_id(std::int64_t id);

// The parameters a clip of each kind keeps beyond the common ones, in order.
std::vector<std::int64_t> get_media_clip_parameter_ids();
// FX Stack and Volumetric FX.
std::vector<std::int64_t> get_fx_stack_clip_parameter_ids();
std::vector<std::int64_t> get_fx_graph_clip_parameter_ids();
std::vector<std::int64_t> get_virtual_projector_clip_parameter_ids();
std::vector<std::int64_t> get_composition_clip_parameter_ids();
// Those of a clip kind; empty for kinds without parameters of their own.
std::vector<std::int64_t> get_kind_clip_parameter_ids(int kind);
// The clip kinds the type selectors offer, in their order (built once).
const std::vector<int>& get_selectable_clip_kinds();

}  // namespace oxel::show
