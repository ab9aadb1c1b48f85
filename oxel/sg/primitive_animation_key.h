#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/math/vector.h"

namespace oxel::system {

// The kinds of state keys.
enum key_type : std::int32_t { key_primitive = 0, key_projector = 1, key_led_processor = 2 };

}  // namespace oxel::system

namespace oxel::sg {

using system::key_led_processor;
using system::key_primitive;
using system::key_projector;
using system::key_type;

// A state of a primitive that a scene preset can recall: its name and id,
// the placement and opacity that the primitive's setters write through, and
// the duration of the opacity transition when it is recalled.
class primitive_animation_key {
 public:
  primitive_animation_key(std::string key_name, std::int32_t key_id) : name(std::move(key_name)), id(key_id) {}
  virtual ~primitive_animation_key() = default;
  virtual std::int32_t get_key_type() const { return key_primitive; }
  // A new key of the same kind with the same fields.
  virtual std::unique_ptr<primitive_animation_key> clone() const {
    return std::unique_ptr<primitive_animation_key>(new primitive_animation_key(*this));
  }
  // The <pski_iter> block of a base key.
  void write(std::ostream& out) const;
  void read(std::istream& in);

  std::string name;
  std::int32_t id = -1;
  math::vector<3, double> translate{0.0, 0.0, 0.0};
  math::vector<3, double> scale{1.0, 1.0, 1.0};
  math::vector<3, double> rotate{0.0, 0.0, 0.0};
  double axis_rotate_angle = 0.0;
  double opacity = 1.0;
  double opacity_dur = 2.0;

 protected:
  primitive_animation_key(const primitive_animation_key&) = default;
  primitive_animation_key& operator=(const primitive_animation_key&) = default;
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
  // Makes the key at that position current; nothing out of range.
  void set_current_key_index(int index);
  // Removes the first key with that id; false when none has it.
  bool remove_key(std::int32_t key_id);
  // Removes the key at that position; a current key hands over to the next
  // one, or the previous when it was the last, or -1 when it was the only one.
  bool remove_key_at(int index);
  // Swaps the key with the one before (up) or after it; false at the ends.
  bool move_key(int index, bool up);
  // Deletes every key; the current id, the kind and the lock stay.
  void clear() { keys.clear(); }
  // Adds the deltas to every key (scale added too).
  void shift_keys(const math::vector<3, double>& translate, const math::vector<3, double>& scale,
                  const math::vector<3, double>& rotate, double axis_angle, double opacity);
  int get_key_count() const { return static_cast<int>(keys.size()); }

  // The <pski_save> block.
  void write(std::ostream& out) const;
  // Reads a <pski_save> block; when the next token does not open one the
  // stream goes back and the set stays as it was.
  void read(std::istream& in);

  std::int32_t current_id = -1;
  std::int32_t key_type = key_primitive;
  bool auto_save_locked = false;

 private:
  std::vector<std::unique_ptr<primitive_animation_key>> keys;
};

}  // namespace oxel::sg

// The derived kinds, for the users of the key set.
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/projector_animation_key.h"
