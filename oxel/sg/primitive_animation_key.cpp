#include "oxel/sg/primitive_animation_key.h"

#include <algorithm>

namespace oxel::sg {

view_control& projector_animation_key::add_view() {
  views.emplace_back();
  return views.back();
}

primitive_animation_key_set::primitive_animation_key_set(std::int32_t type) : key_type(type) { add_key(""); }

primitive_animation_key_set::primitive_animation_key_set(const primitive_animation_key_set& other) { *this = other; }

primitive_animation_key_set& primitive_animation_key_set::operator=(const primitive_animation_key_set& other) {
  if (this == &other) return *this;
  keys.clear();
  for (const auto& key : other.keys) keys.push_back(key->clone());
  current_id = other.current_id;
  key_type = other.key_type;
  auto_save_locked = other.auto_save_locked;
  return *this;
}

std::int32_t primitive_animation_key_set::get_next_free_id() const {
  std::vector<std::int32_t> ids;
  for (const auto& key : keys) ids.push_back(key->id);
  std::sort(ids.begin(), ids.end());
  std::int32_t candidate = 1;
  for (const std::int32_t id : ids) {
    if (id < candidate) continue;
    if (id != candidate) break;
    ++candidate;
  }
  return candidate;
}

std::int32_t primitive_animation_key_set::add_key(const std::string& key_name) {
  const std::int32_t id = get_next_free_id();
  const std::string name = key_name.empty() ? "Preset " + std::to_string(id) : key_name;
  std::unique_ptr<primitive_animation_key> key;
  const primitive_animation_key* current = keys.empty() ? nullptr : get_current_key();
  const std::int32_t kind = key_type == key_projector ? key_projector : key_primitive;
  if (current != nullptr && current->get_key_type() == kind) {
    key = current->clone();
    key->name = name;
    key->id = id;
  } else if (kind == key_projector) {
    key = std::make_unique<projector_animation_key>(name, id);
  } else {
    key = std::make_unique<primitive_animation_key>(name, id);
  }
  keys.push_back(std::move(key));
  current_id = id;
  return id;
}

primitive_animation_key* primitive_animation_key_set::find_key(std::int32_t key_id) {
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if ((*it)->id == key_id) return it->get();
  }
  return nullptr;
}

primitive_animation_key* primitive_animation_key_set::get_key(int index) {
  if (index < 0 || index >= get_key_count()) return nullptr;
  return keys[static_cast<std::size_t>(index)].get();
}

}  // namespace oxel::sg
