// Recalling scene presets: devices fade through black and switch their key
// while dark; other primitives move smoothly to the pose of their key.
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

// Turns a stored scene preset into timed transitions, one per primitive, that play out over later
// frames. Applying a preset looks up the primitive of each entry and passes it to `start`, which
// records start values, targets and the start time. Nothing moves until `update` runs; it works
// out the values from the elapsed time, so uneven frame intervals do not change the total
// duration. The `transitions` list is the shared state, and a primitive recalled again while
// moving has its record reused. Saving goes the other way, writing current key ids into the
// entries of a preset.
bool is_fading_device(const primitive& p) {
  const std::int32_t t = p.type();
  return t == projector_type || t == camera_type || t == moving_light_type;
}

// The output gain of a device: its contrast.
double get_level(primitive& p) {
  if (auto* device = dynamic_cast<projector*>(&p)) return device->contrast;
  if (auto* processor = dynamic_cast<led_processor*>(&p)) return processor->contrast;
  return 0.0;
}

// Other kinds are left alone, matching the 0 that `get_level` reports for them.
void set_level(primitive& p, double level) {
  if (auto* device = dynamic_cast<projector*>(&p)) device->contrast = level;
  if (auto* processor = dynamic_cast<led_processor*>(&p)) processor->contrast = level;
}

double now_ms() { return static_cast<double>(timing::get_system_time_ms_64()); }

}  // namespace

// Cubic Hermite curve from 0 at a to 1 at b, with m0 and m1 as end slopes. With both slopes 0, a
// quarter of the way gives 2.5 * 0.0625 = 0.15625. An empty interval counts as finished and gives
// 1. Only the result is clamped, not t, so x has to lie between a and b.
double smooth_step(double a, double b, double x, double m0, double m1) {
  const double t = b - a == 0.0 ? 1.0 : (x - a) / (b - a);
  const double v = (t * t * t - 2.0 * t * t + t) * m0 + (3.0 - 2.0 * t) * t * t + (t * t * t - t * t) * m1;
  return std::clamp(v, 0.0, 1.0);
}

// The pointer goes into the vector, so it is valid only until `transitions` grows or shrinks;
// `start` appends only when nothing was found.
primitive_transition* preset_transition_runner::find(std::int32_t primitive_id) {
  for (auto it = transitions.rbegin(); it != transitions.rend(); ++it)
    if (it->primitive_id == primitive_id) return &*it;
  return nullptr;
}

// The ids are copied out of `entry`, so it need only live for the duration of the call. The three
// durations are in seconds and apply to fading devices; pose moves ignore them.
void preset_transition_runner::start(primitive* p, const scene_animation_key_data* entry, double fade_out,
                                     double black, double fade_in) {
  if (p == nullptr) return;
  primitive_animation_key* key = p->get_current_key();
  if (key == nullptr) return;
  primitive_transition* existing = find(p->get_id());
  const bool led_fade = p->type() == led_processor_type && key->get_key_type() == key_led_processor;
  if (is_fading_device(*p) || led_fade) {
    // With no fade at all, a camera takes its new key at the next update.
    if (p->type() == camera_type) fade_out = black = fade_in = 0.0;
    primitive_transition fresh;
    primitive_transition& t = existing != nullptr ? *existing : fresh;
    t.primitive_id = p->get_id();
    // A restart begins at the level reached so far. If a device at 0.8 has dimmed to 0.4, it fades
    // out from 0.4 and still returns to 0.8.
    t.start_level = get_level(*p);
    if (existing == nullptr) t.target_level = t.start_level;  // a restart keeps the level of the first fade
    t.start_time = now_ms();
    t.duration_1 = fade_out;
    t.duration_2 = black;
    t.duration_3 = fade_in;
    t.target_key_id = key->id;
    t.switched = false;
    if (entry != nullptr) {
      t.target_key_id = entry->primitive_animation_key_id;
      if (!led_fade) t.target_fix_preset_id = entry->fix_preset_id;
    }
    if (existing == nullptr) transitions.push_back(t);
    return;
  }
  if (key->get_key_type() == key_projector) return;
  primitive_transition fresh;
  primitive_transition& t = existing != nullptr ? *existing : fresh;
  // Clears what an earlier transition left in a reused record.
  t = primitive_transition();
  t.primitive_id = p->get_id();
  t.start_translation = p->get_translation();
  t.start_scale = p->get_scale();
  t.start_rotation = p->get_rotation();
  t.start_axis_angle = p->get_axis_rotation_angle();
  t.start_level = p->get_opacity();
  t.target_translation = key->translate;
  t.target_scale = key->scale;
  t.target_rotation = key->rotate;
  t.target_axis_angle = key->axis_rotate_angle;
  t.target_level = key->opacity;
  // In a pose move the first duration times the opacity channel; the other channels take theirs
  // from the primitive during `update`.
  t.duration_1 = key->opacity_dur;
  t.start_time = now_ms();
  if (existing == nullptr) transitions.push_back(t);
}

void preset_transition_runner::switch_key(primitive& p, primitive_transition& t) {
  t.switched = true;
  p.set_current_key(t.target_key_id);
  primitive_animation_key* found = p.get_animation_keys().find_key(t.target_key_id);
  if (found != nullptr && found->get_key_type() == key_projector) {
    auto& key = static_cast<projector_animation_key&>(*found);
    // The preset has to be selected first, because the lookup below returns the selected one.
    // Without fixture data the pan, tilt and pose stay as they are.
    key.set_current_fix_data_id(t.target_fix_preset_id);
    if (fix_data* data = key.get_current_fix_data()) {
      io::artnet* fixtures = singleton<io::artnet>::get_instance();
      fixtures->set_fixture_pan(key.fix_id, data->pan);
      fixtures->set_fixture_tilt(key.fix_id, data->tilt);
      key.apply_fix_data_pose(data);
    }
    if (view_control* view = key.get_current_view()) view->update_from_calibration(p.get_parent_world_matrix());
  }
  if (auto* device = dynamic_cast<projector*>(&p)) device->mask_stale = true;
}

void preset_transition_runner::update() {
  if (sg_ == nullptr) return;
  const double now = now_ms();
  if (last_update < 0.0) last_update = now;
  std::vector<std::int32_t> finished;
  for (primitive_transition& t : transitions) {
    primitive* p = sg_->get_primitive(t.primitive_id);
    if (p == nullptr) {
      // Ids are collected and erased after the loop, since erasing here would invalidate the
      // iteration.
      finished.push_back(t.primitive_id);
      continue;
    }
    const double elapsed = (now - t.start_time) * 0.001;
    const double d = t.duration_1;
    const double b = t.duration_2;
    const double f = t.duration_3;
    const bool led = p->type() == led_processor_type;
    if (is_fading_device(*p) || led) {
      // With durations 1, 0.5 and 2 and a level of 0.8, the device is at 0.6 after 0.25 s, black
      // from 1 to 1.5 s, at 0.4 after 2.5 s, and done past 3.5 s. A phase of zero length is never
      // divided by, as its branch cannot be entered.
      if (elapsed > d + b + f) {
        set_level(*p, t.target_level);
        if (led)
          p->set_current_key(t.target_key_id);
        else if (!t.switched)
          switch_key(*p, t);
        finished.push_back(t.primitive_id);
      } else if (elapsed < d) {
        set_level(*p, (1.0 - elapsed / d) * t.start_level);
      } else if (elapsed <= d + b) {
        switch_key(*p, t);
        set_level(*p, 0.0);
      } else {
        // A long frame can jump over the black phase, so the switch is made up for here.
        if (!t.switched) switch_key(*p, t);
        set_level(*p, (elapsed - d - b) / f * t.target_level);
      }
      continue;
    }
    // A pose move: each channel arrives after its own duration.
    const double s = t.start_time;
    bool done = true;
    // A zero duration lands on the target at once. Moving from 2 to 10 over 4 s gives 2 + 8 *
    // 0.15625 = 3.25 after 1 s. One unfinished channel keeps the whole transition alive.
    auto channel = [&](double seconds, auto start, auto target, auto apply) {
      const double end = s + 1000.0 * seconds;
      if (now >= end) {
        apply(target);
        return;
      }
      done = false;
      const double k = smooth_step(s, end, now, 0.0, 0.0);
      apply(start + (target - start) * k);
    };
    // The `max_speed` values serve as durations in seconds here, so a larger one makes a slower
    // move. They are read at each update, so a change affects a running move.
    channel(p->get_max_speed_t(), t.start_translation, t.target_translation,
            [&](const vector3& v) { p->set_translation(v, false); });
    channel(p->get_max_speed_r(), t.start_rotation, t.target_rotation,
            [&](const vector3& v) { p->set_rotation(v, false); });
    channel(p->get_max_speed_r(), t.start_axis_angle, t.target_axis_angle,
            [&](double v) { p->set_axis_rotation_angle(v, false); });
    channel(p->get_max_speed_s(), t.start_scale, t.target_scale, [&](const vector3& v) { p->set_scale(v, false); });
    channel(t.duration_1, t.start_level, t.target_level, [&](double v) { p->set_opacity(v, true); });
    if (done) finished.push_back(t.primitive_id);
  }
  for (const std::int32_t id : finished) {
    const auto found = std::find_if(transitions.begin(), transitions.end(),
                                    [&](const primitive_transition& t) { return t.primitive_id == id; });
    if (found != transitions.end()) transitions.erase(found);
  }
  last_update = now;
}

void sg_animation_key_interface::apply_scene_preset(std::int32_t preset_id) {
  if (sg_ == nullptr) return;
  scene_state_key* preset = find_scene_preset(preset_id);
  if (preset == nullptr) return;
  for (const scene_animation_key_data& entry : preset->get_entries()) {
    primitive* p = sg_->get_primitive(entry.sg_id);
    if (p == nullptr) continue;
    // `start` takes the target pose from the current key, so the key must be switched beforehand.
    // This changes only the key id; the primitive keeps its present pose as the starting point.
    if (p->type() == default_object_type || p->type() == null_primitive_type)
      p->set_current_key(entry.primitive_animation_key_id);
    apply_preset_entry(p, &entry);
  }
  cur = preset_id;
}

void sg_animation_key_interface::apply_preset_entry(primitive* p, const scene_animation_key_data* entry) {
  if (p == nullptr) return;
  if (entry == nullptr) {
    // Re-applying the primitive's own current key.
    scene_animation_key_data own(-1, -1, -1);
    // Without a current key, control falls through to `start`, which then does nothing.
    if (primitive_animation_key* key = p->get_current_key()) {
      own.sg_id = p->get_id();
      own.primitive_animation_key_id = key->id;
      if (key->get_key_type() == key_projector) {
        auto& pk = static_cast<projector_animation_key&>(*key);
        const fix_data* data = pk.get_current_fix_data();
        own.fix_preset_id = data != nullptr ? data->id : -1;
      }
      transitions.start(p, &own, pfod, pbd, pfid);
      return;
    }
  } else if (p->type() == projector_type) {
    if (primitive_animation_key* key = p->get_current_key();
        key != nullptr && key->id == entry->primitive_animation_key_id && key->get_key_type() == key_projector) {
      auto& pk = static_cast<projector_animation_key&>(*key);
      const fix_data* data = pk.get_current_fix_data();
      // Skips the blackout for a projector that would come back unchanged; -1 stands for no
      // fixture preset on both sides.
      if ((data != nullptr ? data->id : -1) == entry->fix_preset_id) return;  // already in that state
    }
  }
  transitions.start(p, entry, pfod, pbd, pfid);
}

void sg_animation_key_interface::save_current_scene_preset() {
  OXEL_ASSERT(sg_ != 0);
  if (sg_ == nullptr || auto_save_locked) return;
  save_scene_preset(get_current_scene_preset());
}

void sg_animation_key_interface::save_scene_preset(scene_state_key* preset) {
  if (sg_ == nullptr || preset == nullptr) return;
  // Entries of deleted primitives are removed after the loop, because `remove_entry` would change
  // the list being walked.
  std::vector<std::int32_t> gone;
  for (scene_animation_key_data& entry : preset->get_entries()) {
    primitive* p = sg_->get_primitive(entry.sg_id);
    if (p == nullptr) {
      gone.push_back(entry.sg_id);
      continue;
    }
    entry.primitive_animation_key_id = p->get_animation_keys().current_id;
    if (!is_fading_device(*p)) continue;
    primitive_animation_key* key = p->get_animation_keys().find_key(entry.primitive_animation_key_id);
    // Entries without a projector key keep the fixture preset id they had.
    if (key == nullptr || key->get_key_type() != key_projector) continue;
    const fix_data* data = static_cast<projector_animation_key&>(*key).get_current_fix_data();
    entry.fix_preset_id = data != nullptr ? data->id : -1;
  }
  for (const std::int32_t id : gone) preset->remove_entry(id);
}

}  // namespace oxel::sg
