// The default keyframes of effect, graph and colour-correction parameters, and
// the application of every keyframed value to its target at a time.
#include <algorithm>
#include <cmath>

#include "oxel/assert.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_base_module/graph_source_modules.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/keyframe_curve.h"
#include "oxel/show/layer_container.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// Ids of the effect parameters of FX Stack and Volumetric FX clips.
bool is_effect_parameter(std::int64_t id) {
  return (id >= 20 && id <= 119) || (id >= 500 && id < color_correction_parameter_base);
}
bool is_color_correction_parameter(std::int64_t id) {
  return id >= color_correction_parameter_base && id < fx_graph_parameter_base;
}
bool is_graph_parameter(std::int64_t id) { return id >= fx_graph_parameter_base; }

// The effect that answers for clip parameter `id` and the id it knows the
// parameter by: an effect stack hands each effect the block of 100 ids from
// its base id.
std::pair<media::fx::light_fx*, int> effect_of_parameter(media::fx::light_fx* fx, std::int64_t id) {
  if (fx == nullptr) return {nullptr, -1};
  if (auto* stack = dynamic_cast<media::fx::stack_fx*>(fx)) {
    for (auto& e : stack->entries)
      if (e.fx && id >= e.id && id < e.id + media::fx::stack_fx::base_id_step)
        return {e.fx.get(), static_cast<int>(id - e.id)};
    return {nullptr, -1};
  }
  return {fx, static_cast<int>(id)};
}

bool has_effect(const layer_container& clip) {
  const int kind = clip.state.mm;
  return (kind == clip_kind_fx_stack || kind == clip_kind_volumetric_fx) && clip.state.fxs != nullptr;
}

// The numeric source of an FX Graph clip's graph that parameter `id`
// belongs to; null otherwise.
graph::graph_numeric_source_module* graph_module_of(const layer_container& clip, std::int64_t id) {
  if (clip.state.mm != clip_kind_fx_graph) return nullptr;
  graph::graph* g = singleton<graph::graph_manager>::get_instance()->find_graph_by_id(clip.state.fxts.fxtid);
  if (g == nullptr) return nullptr;
  graph::graph_module* module = g->find_module_by_id(static_cast<int>((id - fx_graph_parameter_base) / 256));
  if (module == nullptr || !module->is_type(graph::graph_module::numeric_source_family)) return nullptr;
  return dynamic_cast<graph::graph_numeric_source_module*>(module);
}

// The targets of keyframed values outside the clip's own values.
[[gnu::noinline]] void store_effect_value(media::fx::light_fx* effects, std::int64_t parameter, double real,
                                          double step) {
  const auto [fx, own_id] = effect_of_parameter(effects, parameter);
  if (fx == nullptr) return;
  switch (fx->get_parameter(own_id).type) {
    case media::fx::fx_parameter_type::toggle: fx->set_parameter_value(own_id, step > 0.5 ? 1.0 : 0.0, true); break;
    case media::fx::fx_parameter_type::combo: fx->set_parameter_value(own_id, step, true); break;
    case media::fx::fx_parameter_type::slider: fx->set_parameter_value(own_id, real, true); break;
    default: break;
  }
}

[[gnu::noinline]] void store_color_correction_value(color_correction& correction, std::int64_t parameter,
                                                    double real, double step) {
  singleton<color_correction_interface>::get_instance()->apply_auto_parameter(
      correction, static_cast<int>(parameter - color_correction_parameter_base), real, step);
}

[[gnu::noinline]] void store_graph_value(const layer_container& clip, std::int64_t parameter, double real) {
  if (graph::graph_numeric_source_module* module = graph_module_of(clip, parameter))
    module->set_override(static_cast<int>(parameter % 256), static_cast<float>(real));
}

// A new default keyframe record with the parameter's state.
parameter_entry new_entry(std::int64_t id, std::string name, double minimum, double maximum, double value) {
  parameter_entry entry = parameter_entry::without_row(id, value);
  entry.name = std::move(name);
  entry.value_min = minimum;
  entry.value_max = maximum;
  entry.value_default = value;
  return entry;
}

// Where the keyframes of one parameter stand at `relative`: the keyframe
// exactly there, else the last one before and the first one after it (the
// default keyframe counts as the first).
struct keyframe_position {
  const container_keyframe* exact = nullptr;
  const container_keyframe* previous = nullptr;
  const container_keyframe* next = nullptr;
  // Where `next` stands in the list.
  std::size_t next_index = 0;
};

keyframe_position locate(const container_keyframe& first, const layer_container::keyframe_list* list,
                         const timing::time& relative) {
  keyframe_position p;
  if (relative.get_usec() < 0.0) {
    p.next = &first;
    return p;
  }
  if (relative.get_usec() == 0.0) {
    p.exact = &first;
    return p;
  }
  p.previous = &first;
  if (list == nullptr) return p;
  const auto found = std::lower_bound(list->begin(), list->end(), relative,
                                      [](const auto& k, const timing::time& t) { return k->time < t; });
  if (found != list->begin()) p.previous = std::prev(found)->get();
  if (found == list->end()) return p;
  if ((*found)->time == relative) {
    p.exact = found->get();
    return p;
  }
  p.next = found->get();
  p.next_index = static_cast<std::size_t>(found - list->begin());
  return p;
}

}  // namespace

parameter_entry* layer_container::add_default_keyframe(std::int64_t parameter_id) {
  if (!OXEL_ASSERT(!has_default_keyframe(parameter_id), "default_ck == 0")) return nullptr;
  if (!has_effect(*this)) return nullptr;
  const auto [fx, own_id] = effect_of_parameter(state.fxs.get(), parameter_id);
  if (fx == nullptr) return nullptr;
  const media::fx::fx_parameter p = fx->get_parameter(own_id);
  if (p.id < 0 || p.id + (parameter_id - own_id) <= 0) return nullptr;
  parameter_entry& entry = default_keyframes[parameter_id] =
      new_entry(parameter_id, "fx_" + p.name, p.min_value, p.max_value, p.default_value);
  // The keyframe starts at the effect's own value: a stack read from a show
  // holds its saved settings, which the default would overwrite every frame.
  entry.default_keyframe.d_value = p.value;
  return &entry;
}

parameter_entry* layer_container::add_graph_default_keyframe(std::int64_t parameter_id) {
  if (!OXEL_ASSERT(!has_default_keyframe(parameter_id), "default_ck == 0")) return nullptr;
  if (!is_graph_parameter(parameter_id)) return nullptr;
  graph::graph_numeric_source_module* module = graph_module_of(*this, parameter_id);
  const int component = static_cast<int>(parameter_id % 256);
  if (module == nullptr || component >= module->get_component_count()) return nullptr;
  return &(default_keyframes[parameter_id] =
               new_entry(parameter_id, "graph_" + module->get_module_name() + "_" + std::to_string(component),
                         module->get_min(component), module->get_max(component),
                         module->get_value(component)));
}

std::vector<parameter_entry*> layer_container::add_auto_parameter_default_keyframes(std::int64_t parameter_id,
                                                                                    const auto_parameter& p) {
  std::vector<parameter_entry*> made;
  if (p.get_id() <= 0) return made;
  auto add = [&](std::int64_t id, std::string entry_name, double minimum, double maximum, double value) {
    if (!OXEL_ASSERT(!has_default_keyframe(id), "default_ck == 0")) return;
    made.push_back(&(default_keyframes[id] = new_entry(id, std::move(entry_name), minimum, maximum, value)));
  };
  const std::string kind = p.type();
  if (kind == "auto_parameter_bool") {
    const auto& b = static_cast<const auto_parameter_bool&>(p);
    add(parameter_id, p.s_value, 0.0, 1.0, b.value ? 1.0 : 0.0);
  } else if (kind == "auto_parameter_float") {
    const auto& f = static_cast<const auto_parameter_float&>(p);
    add(parameter_id, p.s_value, f.min_value, f.max_value, f.value);
  } else if (kind == "auto_parameter_float2" || kind == "auto_parameter_float3") {
    auto components = [&](const auto& v) {
      for (std::size_t k = 0; k < v.value.size(); ++k)
        add(parameter_id + static_cast<std::int64_t>(k), p.s_value + " " + v.labels[k], v.min_value[k],
            v.max_value[k], v.value[k]);
    };
    if (kind == "auto_parameter_float2")
      components(static_cast<const auto_parameter_float2&>(p));
    else
      components(static_cast<const auto_parameter_float3&>(p));
  }
  // The clip's correction, when it answers, gives the current values.
  if (state.ccs) {
    const auto* cc = singleton<color_correction_interface>::get_instance();
    for (parameter_entry* entry : made) {
      double value = 0.0;
      const std::int64_t id = entry->default_keyframe.parameter_name;
      if (!cc->read_auto_parameter(*state.ccs, static_cast<int>(id - color_correction_parameter_base), value))
        continue;
      entry->default_keyframe.d_value = kind == "auto_parameter_bool" ? (value > 0.5 ? 1.0 : 0.0) : value;
      entry->default_keyframe.changed = true;
    }
  }
  return made;
}

void layer_container::apply_keyframed_values(const timing::time& at) {
  // The index pairs each parameter with its keyframes, and the frame rate is
  // read once for all of them.
  const std::int64_t rate = timing::get_frame_rate_milli_rounded();
  const timing::time relative = at - start;
  const double frames = curve_frames(relative, rate);
  for (const parameter_index::slot& slot : parameter_index_.slots(default_keyframes, keyframe_lists)) {
    const parameter_entry& entry = *slot.entry;
    const std::int64_t id = entry.default_keyframe.parameter_name;
    const keyframe_list* list = slot.list;
    if (id != slot.id) {
      // The entry's id was edited since the index was made: its list by its id now.
      const auto own = keyframe_lists.find(id);
      list = own == keyframe_lists.end() ? nullptr : &own->second;
    }
    // Most frames fall on the curve piece of the frame before: that case is
    // taken here, inline, and everything else by the full path.
    // A frame on a keyframe takes that keyframe's value.
    if (entry.keyframes_enabled && list != nullptr && relative.get_usec() > 0.0) {
      if (const curve_piece* piece = entry.curve_cache.find(entry.default_keyframe, *list, relative, rate)) {
        store_keyframed_value(id, piece->at(frames), piece->y0);
        continue;
      }
      if (const container_keyframe* exact = entry.curve_cache.find_exact(*list, relative)) {
        store_keyframed_value(id, exact->d_value, exact->d_value);
        continue;
      }
    }
    apply_keyframed_value(entry, list, relative, rate, frames);
  }
}

void layer_container::apply_keyframed_value(std::int64_t parameter_id, const timing::time& at) {
  if (const parameter_entry* entry = find_parameter_state(parameter_id)) apply_keyframed_value(*entry, at);
}

void layer_container::apply_keyframed_value(const parameter_entry& entry, const timing::time& at) {
  const auto track = keyframe_lists.find(entry.default_keyframe.parameter_name);
  const std::int64_t rate = timing::get_frame_rate_milli_rounded();
  const timing::time relative = at - start;
  apply_keyframed_value(entry, track == keyframe_lists.end() ? nullptr : &track->second, relative, rate,
                        curve_frames(relative, rate));
}

void layer_container::apply_keyframed_value(const parameter_entry& entry, const keyframe_list* track,
                                            const timing::time& relative, std::int64_t rate, double frames) {
  const container_keyframe& first = entry.default_keyframe;
  const std::int64_t id = first.parameter_name;
  if (!entry.keyframes_enabled) {
    store_keyframed_value(id, first.d_value, first.d_value);
    return;
  }
  // Most frames fall on the curve piece of the frame before.
  if (track != nullptr && relative.get_usec() > 0.0)
    if (const curve_piece* piece = entry.curve_cache.find(first, *track, relative, rate)) {
      store_keyframed_value(id, piece->at(frames), piece->y0);
      return;
    }
  const keyframe_position p = locate(first, track, relative);
  if (p.exact != nullptr) {
    store_keyframed_value(id, p.exact->d_value, p.exact->d_value);
    return;
  }
  if (p.previous == nullptr && p.next == nullptr) return;
  if (p.previous == nullptr || p.next == nullptr) {
    const double only = (p.previous != nullptr ? p.previous : p.next)->d_value;
    store_keyframed_value(id, only, only);
    return;
  }
  double v = p.previous->d_value;
  if (p.next->time.to_frames_at(rate) > p.previous->time.to_frames_at(rate))
    v = entry.curve_cache.make(*p.previous, *track, p.next_index, rate).at(frames);
  store_keyframed_value(id, v, p.previous->d_value);
}

// Inline: the clip's update stores every parameter at every frame.
[[gnu::always_inline]] inline void layer_container::store_keyframed_value(std::int64_t parameter, double real,
                                                                         double step) {
  // The clip's own values are stored here; the other targets' calls stay out
  // of line, so that the clip's update walks its parameters in a small frame.
  if (is_effect_parameter(parameter)) {
    if (has_effect(*this)) store_effect_value(state.fxs.get(), parameter, real, step);
    return;
  }
  if (is_color_correction_parameter(parameter)) {
    if (state.ccs) store_color_correction_value(*state.ccs, parameter, real, step);
    return;
  }
  if (is_graph_parameter(parameter)) {
    store_graph_value(*this, parameter, real);
    return;
  }
  const bool on = step > 0.5;
  const auto whole = [step] { return static_cast<int>(std::trunc(step)); };
  parameter_values& v = values;
  switch (parameter) {
    case 0: v.position_x = real; break;
    case 1: v.position_y = real; break;
    case 2: v.size_x = real; break;
    case 3: v.size_y = real; break;
    case 4: v.blend_mode = whole(); break;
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
    case 144: v.scaling_quality = whole(); break;
    case 14: v.volume = real; break;
    case 15: v.speed = real; break;
    case 16: v.value_16 = step; break;
    case 17: v.value_17 = step; break;
    case 18: v.play_mode = whole(); break;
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

}  // namespace oxel::show
