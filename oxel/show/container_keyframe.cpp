#include "oxel/show/container_keyframe.h"

namespace oxel::show {

bool container_keyframe::operator==(const container_keyframe& other) const {
  return time.to_frames() == other.time.to_frames() && d_value == other.d_value &&
         s_value == other.s_value && parameter_name == other.parameter_name;
}

parameter_entry parameter_entry::from_row(const clip_parameter& row) {
  parameter_entry entry;
  entry.default_keyframe.parameter_name = row.id;
  entry.default_keyframe.d_value = row.default_value;
  entry.default_keyframe.locked = true;
  entry.default_keyframe.changed = true;
  entry.name = row.name;
  entry.value_min = row.minimum;
  entry.value_max = row.maximum;
  entry.value_default = row.default_value;
  entry.display_offset = row.display_offset;
  entry.display_scale = row.display_scale;
  return entry;
}

parameter_entry parameter_entry::without_row(std::int64_t id, double default_value) {
  parameter_entry entry;
  entry.default_keyframe.parameter_name = id;
  entry.default_keyframe.d_value = default_value;
  entry.default_keyframe.locked = true;
  entry.default_keyframe.changed = true;
  return entry;
}

}  // namespace oxel::show
