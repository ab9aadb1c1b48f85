#include "oxel/show/layer_container.h"

#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/show/layer.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/singleton.h"

namespace oxel::show {

layer* composer::find_source_layer(int layer_id) const {
  for (layer* candidate : candidate_layers)
    if (candidate != nullptr && candidate->id == layer_id) return candidate;
  return nullptr;
}

namespace {
// A time in frames with hundredths of a frame.
double fractional_frames(const timing::time& t) {
  return static_cast<double>(t.to_frames()) + static_cast<double>(t.get_subframe_percent()) * 0.01;
}
}  // namespace

layer_container::layer_container() {
  for (const auto& row : get_clip_parameters())
    if (is_common_clip_parameter(row.id)) default_keyframes[row.id] = parameter_entry::from_row(row);
  add_color_correction_keyframes();
}

layer_container::layer_container(const layer_container& other) { *this = other; }

layer_container& layer_container::operator=(const layer_container& other) {
  if (this == &other) return *this;
  composer_ = other.composer_;
  start = other.start;
  duration = other.duration;
  name = other.name;
  selected = other.selected;
  id = other.id;
  default_keyframes = other.default_keyframes;
  keyframe_lists.clear();
  for (const auto& [parameter, list] : other.keyframe_lists) {
    auto& copy = keyframe_lists[parameter];
    for (const auto& keyframe : list) copy.push_back(std::make_unique<container_keyframe>(*keyframe));
  }
  current_parameter = other.current_parameter;
  state = other.state;
  values = other.values;
  changed = true;
  return *this;
}

layer_container::~layer_container() { clear_keyframes(all_parameters_id); }

void layer_container::add_color_correction_keyframes() {
  const auto* cc = singleton<color_correction_interface>::get_instance();
  for (const auto& parameter : cc->get_exposable_parameters()) {
    const std::int64_t id = color_correction_parameter_base + parameter.id;
    if (default_keyframes.count(id) == 0)
      default_keyframes[id] = parameter_entry::without_row(id, parameter.default_value);
  }
}

void layer_container::clear_keyframes(std::int64_t parameter_id) {
  if (parameter_id == all_parameters_id)
    keyframe_lists.clear();
  else
    keyframe_lists.erase(parameter_id);
}

container_keyframe* layer_container::add_keyframe(const timing::time& at, std::int64_t parameter_id) {
  const auto entry = default_keyframes.find(parameter_id);
  if (entry == default_keyframes.end() || !(at > start)) return nullptr;
  const timing::time relative = at - start;
  auto& list = keyframe_lists[parameter_id];
  const std::int64_t frame = relative.to_frames();
  for (const auto& keyframe : list)
    if (keyframe->time.to_frames() == frame) return keyframe.get();

  auto keyframe = std::make_unique<container_keyframe>();
  keyframe->parameter_name = parameter_id;
  keyframe->time = relative;
  keyframe->d_value = get_value_at(parameter_id, relative);
  keyframe->changed = true;
  const auto position = std::find_if(list.begin(), list.end(),
                                     [&](const auto& k) { return k->time > relative; });
  return list.insert(position, std::move(keyframe))->get();
}

parameter_entry* layer_container::add_default_keyframe(std::int64_t parameter_id, const parameter_entry& source) {
  const bool absent = default_keyframes.count(parameter_id) == 0;
  if (!OXEL_ASSERT(absent, "default_ck == 0")) return nullptr;
  parameter_entry& entry = default_keyframes[parameter_id] = source;
  entry.default_keyframe.parameter_name = parameter_id;
  return &entry;
}

double layer_container::get_value_at(std::int64_t parameter_id, const timing::time& relative) const {
  const auto entry = default_keyframes.find(parameter_id);
  const double fallback = entry == default_keyframes.end() ? 0.0 : entry->second.default_keyframe.d_value;
  const auto track = keyframe_lists.find(parameter_id);
  if (track == keyframe_lists.end() || track->second.empty()) return fallback;
  const auto& list = track->second;
  const container_keyframe* previous = nullptr;
  const container_keyframe* next = nullptr;
  for (const auto& keyframe : list) {
    if (keyframe->time <= relative)
      previous = keyframe.get();
    else {
      next = keyframe.get();
      break;
    }
  }
  if (previous == nullptr) return next->d_value;
  if (next == nullptr) return previous->d_value;
  return previous->interpolation_type == 0 ? interpolate_linear(*previous, *next, relative)
                                           : interpolate_eased(*previous, *next, relative);
}

double layer_container::get_step_value_at(std::int64_t parameter_id, const timing::time& relative) const {
  const auto entry = default_keyframes.find(parameter_id);
  const double fallback = entry == default_keyframes.end() ? 0.0 : entry->second.default_keyframe.d_value;
  const auto track = keyframe_lists.find(parameter_id);
  if (track == keyframe_lists.end() || track->second.empty()) return fallback;
  const container_keyframe* at_or_before = nullptr;
  for (const auto& keyframe : track->second)
    if (keyframe->time <= relative) at_or_before = keyframe.get();
  return at_or_before ? at_or_before->d_value : track->second.front()->d_value;
}

void layer_container::update_parameter_values(const timing::time& at) {
  const timing::time relative = at - start;
  for (const auto& entry : default_keyframes) apply_parameter_value(entry.first, relative);
}

void layer_container::apply_parameter_at(std::int64_t parameter, const timing::time& at) {
  if (has_default_keyframe(parameter)) apply_parameter_value(parameter, at - start);
}

void layer_container::apply_parameter_value(std::int64_t parameter, const timing::time& relative) {
  const double real = get_value_at(parameter, relative);
  const double step = get_step_value_at(parameter, relative);
  const bool on = step > 0.5;
  const int whole = static_cast<int>(step);
  parameter_values& v = values;
  switch (parameter) {
    case 0: v.position_x = real; break;
    case 1: v.position_y = real; break;
    case 2: v.size_x = real; break;
    case 3: v.size_y = real; break;
    case 4: v.blend_mode = whole; break;
    case 5: v.alpha = real; break;
    case 7: v.snap_to_source = on; break;
    case 8:
      if (v.play_mov != on) changed = true;
      v.play_mov = on;
      break;
    case 9: v.free_run = on; break;
    case 10: v.frame_accurate = on; break;
    case 11: v.frame_blending = on; break;
    case 146: v.rt_splitting = on; break;
    case 145: v.downscale_hq = on; break;
    case 144: v.scaling_quality = whole; break;
    case 14: v.volume = real; break;
    case 15: v.speed = real; break;
    case 16: v.value_16 = step; break;
    case 17: v.value_17 = step; break;
    case 18: v.play_mode = whole; break;
    case 121: v.rotation_x = real; break;
    case 122: v.rotation_y = real; break;
    case 123: v.angle = real; break;
    case 131: v.color_r = real; break;
    case 132: v.color_g = real; break;
    case 133: v.color_b = real; break;
    case 124: v.translate_z = real; break;
    case 125: v.perspective = real; break;
    case 126: v.brightness = real; break;
    case 127: v.contrast = real; break;
    case 128: v.gamma = real; break;
    case 129: v.hue = real; break;
    case 130: v.saturation = real; break;
    case 134: v.left = real; break;
    case 135: v.right = real; break;
    case 136: v.bottom = real; break;
    case 137: v.top = real; break;
    case 138: v.soft_edge = real; break;
    case 139: v.pan_x = real; break;
    case 140: v.pan_y = real; break;
    case 141: v.resize = on; break;
    case 142: v.center_x = real; break;
    case 143: v.center_y = real; break;
    default: break;
  }
}

std::string layer_container::get_kind_name() const { return get_clip_kind_name(state.mm); }

const std::string& layer_container::get_name() const {
  static const std::string none;
  if (!name.empty()) return name;
  if (!state.mn2.empty()) return state.mn2;
  if (state.mm >= 0 && state.mm < clip_kind_count) return get_clip_kind_name(state.mm);
  return none;
}

container_keyframe* layer_container::apply_keyframe(const container_keyframe& read) {
  auto entry = default_keyframes.find(read.parameter_name);
  if (entry == default_keyframes.end()) {
    // A parameter of an effect kept as its text gets its entry as it is met.
    const auto* stack = dynamic_cast<const media::fx::stack_fx*>(state.fxs.get());
    if (stack == nullptr || !stack->is_kept_parameter(read.parameter_name)) return nullptr;
    entry = default_keyframes.emplace(read.parameter_name, parameter_entry::without_row(read.parameter_name, 0.0)).first;
  }
  const timing::time at = start + read.time;
  container_keyframe* target = nullptr;
  if (at == start) {
    target = &entry->second.default_keyframe;
  } else if (at > start && (duration.is_zero() || !(at > start + duration))) {
    const auto track = keyframe_lists.find(read.parameter_name);
    if (track != keyframe_lists.end())
      for (const auto& keyframe : track->second)
        if (keyframe->time == read.time) target = keyframe.get();
  }
  if (target == nullptr) {
    if (at.to_frames() <= start.to_frames()) return nullptr;
    auto keyframe = std::make_unique<container_keyframe>();
    keyframe->parameter_name = read.parameter_name;
    keyframe->time = read.time;
    keyframe->d_value = get_value_at(read.parameter_name, read.time);
    auto& list = keyframe_lists[read.parameter_name];
    target = keyframe.get();
    list.push_back(std::move(keyframe));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->time < b->time; });
  }
  const bool locked = target->locked;
  *target = read;
  target->locked = locked;
  target->changed = true;
  return target;
}

void layer_container::rebuild_kind_parameters() {
  const auto& cc = singleton<color_correction_interface>::get_instance()->get_exposable_parameters();
  auto kept = [&cc](std::int64_t id) {
    if (is_common_clip_parameter(id)) return true;
    for (const auto& parameter : cc)
      if (color_correction_parameter_base + parameter.id == id) return true;
    return false;
  };
  for (auto it = default_keyframes.begin(); it != default_keyframes.end();)
    it = kept(it->first) ? std::next(it) : default_keyframes.erase(it);
  for (auto it = keyframe_lists.begin(); it != keyframe_lists.end();)
    it = kept(it->first) ? std::next(it) : keyframe_lists.erase(it);

  const std::vector<std::int64_t> own = get_kind_clip_parameter_ids(state.mm);
  for (const std::int64_t id : own)
    if (const clip_parameter* row = find_clip_parameter(id)) default_keyframes[id] = parameter_entry::from_row(*row);
  add_stack_fx_keyframes();
  add_color_correction_keyframes();
}

void layer_container::add_stack_fx_keyframes() {
  const auto* stack = dynamic_cast<const media::fx::stack_fx*>(state.fxs.get());
  if (stack == nullptr) return;
  for (const auto& e : stack->entries) {
    if (!e.fx) continue;  // a kept record: its effect's parameters are not known
    for (const int parameter : e.fx->get_parameter_ids()) {
      const std::int64_t id = static_cast<std::int64_t>(e.id) + parameter;
      if (default_keyframes.count(id) == 0) default_keyframes[id] = parameter_entry::without_row(id, 0.0);
    }
  }
}

double layer_container::get_default_value(std::int64_t parameter_id) const {
  const auto entry = default_keyframes.find(parameter_id);
  return entry == default_keyframes.end() ? 0.0 : entry->second.default_keyframe.d_value;
}

void layer_container::set_id(int clip_id) {
  id = clip_id;
  state.set_id(clip_id);
}

double interpolate_linear(const container_keyframe& p, const container_keyframe& n, const timing::time& t) {
  const double p_frames = static_cast<double>(p.time.to_frames());
  const double n_frames = static_cast<double>(n.time.to_frames());
  if (n_frames == p_frames) return p.d_value;
  const double f = (fractional_frames(t) - p_frames) / (n_frames - p_frames);
  return (1.0 - f) * p.d_value + f * n.d_value;
}

double interpolate_eased(const container_keyframe& p, const container_keyframe& n, const timing::time& t) {
  const double x0 = static_cast<double>(p.time.to_frames());
  const double x3 = static_cast<double>(n.time.to_frames());
  if (x3 == x0) return p.d_value;
  const double third = (x3 - x0) / 3.0;
  // Inner control points one third into the interval, moved by the handles:
  // the outgoing handle of p and the incoming handle of n.
  const double x1 = x0 + third + p.ease_out.first - 1.0;
  const double y1 = p.d_value + p.ease_out.second;
  const double x2 = x3 - third + n.ease_in.first + 1.0;
  const double y2 = n.d_value + n.ease_in.second;
  const double y0 = p.d_value;
  const double y3 = n.d_value;
  const double x = std::clamp(fractional_frames(t), x0, x3);
  // Find the curve parameter whose x is the time (x is monotonic for handles
  // inside the interval), then evaluate y there.
  auto bezier = [](double a, double b, double c, double d, double s) {
    const double u = 1.0 - s;
    return u * u * u * a + 3.0 * u * u * s * b + 3.0 * u * s * s * c + s * s * s * d;
  };
  double low = 0.0;
  double high = 1.0;
  for (int i = 0; i < 50; ++i) {
    const double mid = 0.5 * (low + high);
    if (bezier(x0, x1, x2, x3, mid) < x)
      low = mid;
    else
      high = mid;
  }
  return bezier(y0, y1, y2, y3, 0.5 * (low + high));
}

}  // namespace oxel::show
