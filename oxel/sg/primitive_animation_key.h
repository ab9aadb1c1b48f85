#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/sg/view_control.h"

namespace oxel::sg {

// The kinds of state keys.
enum key_type : std::int32_t { key_primitive = 0, key_projector = 1, key_led_processor = 2 };

// A state of a primitive that a scene preset can recall: its name and id and
// the pose and opacity that the primitive's setters write through.
class primitive_animation_key {
 public:
  primitive_animation_key(std::string key_name, std::int32_t key_id) : name(std::move(key_name)), id(key_id) {}
  virtual ~primitive_animation_key() = default;
  virtual std::int32_t get_key_type() const { return key_primitive; }
  // A new key of the same kind with the same fields.
  virtual std::unique_ptr<primitive_animation_key> clone() const {
    return std::unique_ptr<primitive_animation_key>(new primitive_animation_key(*this));
  }

  std::string name;
  std::int32_t id = -1;
  math::vector<3, double> translate{0.0, 0.0, 0.0};
  math::vector<3, double> scale{1.0, 1.0, 1.0};
  math::vector<3, double> rotate{0.0, 0.0, 0.0};
  double axis_rotate_angle = 0.0;
  double opacity = 1.0;

 protected:
  primitive_animation_key(const primitive_animation_key&) = default;
  primitive_animation_key& operator=(const primitive_animation_key&) = default;
};

// The state key of projectors, cameras and moving lights: it adds the views.
class projector_animation_key : public primitive_animation_key {
 public:
  using primitive_animation_key::primitive_animation_key;
  std::int32_t get_key_type() const override { return key_projector; }
  std::unique_ptr<primitive_animation_key> clone() const override {
    return std::unique_ptr<primitive_animation_key>(new projector_animation_key(*this));
  }

  // Appends a new default view and returns it.
  view_control& add_view();
  std::vector<view_control>& get_views() { return views; }
  const std::vector<view_control>& get_views() const { return views; }

  // Index of the current view; may be out of range.
  std::int32_t cur_vc = 0;
  // The fixture presets and the current one's id (-1 none).
  std::vector<fix_data> fix_presets;
  std::int32_t cur_fix_preset = -1;
  fix_data* get_current_fix_preset() {
    for (fix_data& f : fix_presets)
      if (f.id == cur_fix_preset) return &f;
    return nullptr;
  }
  view_control* get_current_view() {
    if (cur_vc < 0 || cur_vc >= static_cast<std::int32_t>(views.size())) return nullptr;
    return &views[static_cast<std::size_t>(cur_vc)];
  }

 private:
  projector_animation_key(const projector_animation_key&) = default;
  std::vector<view_control> views;
};

// The state keys of one primitive, in display order, and the current one.
// It starts with one key "Preset 1" of its kind, current.
class primitive_animation_key_set {
 public:
  explicit primitive_animation_key_set(std::int32_t type = key_primitive);
  // Copies are deep: each key is copied by its kind.
  primitive_animation_key_set(const primitive_animation_key_set& other);
  primitive_animation_key_set& operator=(const primitive_animation_key_set& other);

  // Adds a key of the set's kind with the lowest free id (1 or more), a copy
  // of the current key when that is of the same kind; an empty name becomes
  // "Preset " and the id. The new key becomes current; returns its id.
  std::int32_t add_key(const std::string& key_name);
  std::int32_t get_next_free_id() const;
  // The key with that id (the last one when several), or null.
  primitive_animation_key* find_key(std::int32_t key_id);
  // The key at that position, or null.
  primitive_animation_key* get_key(int index);
  primitive_animation_key* get_current_key() { return find_key(current_id); }
  // Deletes every key; the current id and the kind stay.
  void clear() { keys.clear(); }
  int get_key_count() const { return static_cast<int>(keys.size()); }

  std::int32_t current_id = -1;
  std::int32_t key_type = key_primitive;
  bool auto_save_locked = false;

 private:
  std::vector<std::unique_ptr<primitive_animation_key>> keys;
};

}  // namespace oxel::sg
