/*
 * Keeps, edits and saves the states of a primitive. The set owns its keys and marks the current
 * one by id, not by position, so a lookup runs on each request and reordering leaves the choice
 * alone. When saved, a key of a derived kind is wrapped in a tag of its own, and the reader picks
 * the class to build from that tag. Loading a set replaces its keys one by one in file order,
 * which is also the display order.
 */
#include "oxel/sg/primitive_animation_key.h"

#include <algorithm>

#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* key_source = "oxel/sg/primitive_impl";

}  // namespace

// ---- A base key ----

void primitive_animation_key::write(std::ostream& out) const {
  out << "<pski_iter>\n";
  xml::write_name(out, name);
  out << "<id> " << id << " </id>\n<scale> ";
  xml::write_vector(out, scale);
  out << " </scale>\n<translate> ";
  xml::write_vector(out, translate);
  out << " </translate>\n<rotate> ";
  xml::write_vector(out, rotate);
  out << " </rotate>\n<axis_rotate_angle> " << axis_rotate_angle << " </axis_rotate_angle>\n";
  out << "<opacity> " << opacity << " </opacity>\n<opacity_dur> " << opacity_dur << " </opacity_dur>\n";
  out << "</pski_iter>\n";
}

// Starts after "<pski_iter>", which the set's reader has already consumed to choose the class.
// Tags may come in any order, unknown tokens are skipped, and a field whose tag is absent keeps
// its present value.
void primitive_animation_key::read(std::istream& in) {
  std::string token;
  while (in >> token && token != "</pski_iter>") {
    if (token == "<name>") {
      name = xml::read_name(in, "</name>", key_source);
    } else if (token == "<id>") {
      in >> id;
      xml::expect_close(in, "</id>", key_source);
    } else if (token == "<scale>") {
      // The three vectors are read straight into the fields, and the closing tag is then checked,
      // which also moves the stream on to the next opening tag.
      xml::read_vector(in, scale);
      xml::expect_close(in, "</scale>", key_source);
    } else if (token == "<translate>") {
      xml::read_vector(in, translate);
      xml::expect_close(in, "</translate>", key_source);
    } else if (token == "<rotate>") {
      xml::read_vector(in, rotate);
      xml::expect_close(in, "</rotate>", key_source);
    } else if (token == "<axis_rotate_angle>") {
      in >> axis_rotate_angle;
      xml::expect_close(in, "</axis_rotate_angle>", key_source);
    } else if (token == "<opacity>") {
      in >> opacity;
      xml::expect_close(in, "</opacity>", key_source);
    } else if (token == "<opacity_dur>") {
      in >> opacity_dur;
      xml::expect_close(in, "</opacity_dur>", key_source);
    }
  }
}

// ---- The set ----

primitive_animation_key_set::primitive_animation_key_set(std::int32_t type) : key_type(type) { add_key(""); }

// The members already hold their defaults here, so the assignment clears an empty list and then
// does the whole copy in one place.
primitive_animation_key_set::primitive_animation_key_set(const primitive_animation_key_set& other) { *this = other; }

primitive_animation_key_set& primitive_animation_key_set::operator=(const primitive_animation_key_set& other) {
  // Without this test a self-assignment would clear the very keys it is about to clone.
  if (this == &other) return *this;
  keys.clear();
  for (const auto& key : other.keys) keys.push_back(key->clone());
  // The ids are cloned unchanged, so the current id names the matching key in the copy as well.
  current_id = other.current_id;
  key_type = other.key_type;
  auto_save_locked = other.auto_save_locked;
  return *this;
}

std::int32_t primitive_animation_key_set::get_next_free_id() const {
  std::vector<std::int32_t> ids;
  for (const auto& key : keys) ids.push_back(key->id);
  // Sorting lets one pass find the first gap whatever the display order is. Keys with ids 4, 1, 2
  // sort to 1, 2, 4; the candidate moves to 3, differs from 4, and 3 is returned. An empty set
  // gives 1.
  std::sort(ids.begin(), ids.end());
  std::int32_t candidate = 1;
  for (const std::int32_t id : ids) {
    if (id != candidate) break;
    ++candidate;
  }
  return candidate;
}

std::int32_t primitive_animation_key_set::add_key(const std::string& key_name) {
  // The id is taken before the key joins the list, and the default name is built from it: with ids
  // 1 and 2 in use, an empty name becomes "Preset 3".
  const std::int32_t id = get_next_free_id();
  const std::string name = key_name.empty() ? "Preset " + std::to_string(id) : key_name;
  std::unique_ptr<primitive_animation_key> key;
  if (key_type == key_projector) {
    key = std::make_unique<projector_animation_key>(name, id);
  } else if (key_type == key_led_processor) {
    auto led = std::make_unique<led_processor_animation_key>(name, id);
    // A fresh key of this kind gets one quad to begin with. It is dropped again when the current
    // key is cloned below, because the clone brings its own content.
    led->add_quad(nullptr);
    key = std::move(led);
  } else {
    key = std::make_unique<primitive_animation_key>(name, id);
  }
  // The key built above tells which kind the set wants. A current key of another kind is not
  // cloned, since that would put the wrong class in the list; its values are then not carried
  // over.
  const primitive_animation_key* current = keys.empty() ? nullptr : get_current_key();
  if (current != nullptr && current->get_key_type() == key->get_key_type()) {
    key = current->clone();
    // The clone also copied the name and id of its source, so both have to be replaced before it
    // is added.
    key->name = name;
    key->id = id;
  }
  keys.push_back(std::move(key));
  current_id = id;
  return id;
}

primitive_animation_key* primitive_animation_key_set::find_key(std::int32_t key_id) {
  // Searching from the back makes the newest entry win when a loaded file holds an id twice.
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    if ((*it)->id == key_id) return it->get();
  }
  return nullptr;
}

primitive_animation_key* primitive_animation_key_set::get_key(int index) {
  if (index < 0 || index >= get_key_count()) return nullptr;
  return keys[static_cast<std::size_t>(index)].get();
}

void primitive_animation_key_set::set_current_key_index(int index) {
  // An index out of range gives null, and the current id stays as it is.
  if (primitive_animation_key* key = get_key(index)) current_id = key->id;
}

bool primitive_animation_key_set::remove_key(std::int32_t key_id) {
  for (int i = 0; i < get_key_count(); ++i)
    if (keys[static_cast<std::size_t>(i)]->id == key_id) return remove_key_at(i);
  return false;
}

bool primitive_animation_key_set::remove_key_at(int index) {
  if (index < 0 || index >= get_key_count()) return false;
  const auto at = static_cast<std::size_t>(index);
  // The successor is chosen before the erase, while the neighbours still have their old positions.
  // With ids 1, 2, 3 and 2 current, removing index 1 makes 3 current; with 3 current, removing
  // index 2 makes 2 current. Removing a key that is not current leaves the current id alone.
  if (keys[at]->id == current_id) {
    if (keys.size() == 1)
      current_id = -1;
    else if (at + 1 == keys.size())
      current_id = keys[at - 1]->id;
    else
      current_id = keys[at + 1]->id;
  }
  keys.erase(keys.begin() + index);
  return true;
}

bool primitive_animation_key_set::move_key(int index, bool up) {
  if (index < 0 || index >= get_key_count()) return false;
  if (up && index == 0) return false;
  if (!up && index == get_key_count() - 1) return false;
  // Only the owning pointers trade places, so pointers to the keys stay valid and the current key
  // stays current at its new position.
  std::swap(keys[static_cast<std::size_t>(index)], keys[static_cast<std::size_t>(up ? index - 1 : index + 1)]);
  return true;
}

void primitive_animation_key_set::shift_keys(const math::vector<3, double>& translate,
                                             const math::vector<3, double>& scale,
                                             const math::vector<3, double>& rotate, double axis_angle,
                                             double opacity) {
  for (auto& key : keys) {
    key->translate += translate;
    // Zero is the neutral delta for scale too: 0.5 turns a scale of 1.0 into 1.5, and 0 leaves it
    // unchanged.
    key->scale += scale;
    key->rotate += rotate;
    key->axis_rotate_angle += axis_angle;
    key->opacity += opacity;
  }
}

void primitive_animation_key_set::write(std::ostream& out) const {
  out << "<pski_save>\n<key_type>\n" << key_type << "\n</key_type>\n";
  for (const auto& key : keys) {
    if (key->get_key_type() == key_projector) {
      out << "<pjakt_iter>\n";
      // The base write is not virtual, so a call through the base pointer would write only the
      // base fields. The cast selects the derived writer, and the kind tested above makes it
      // valid.
      static_cast<const projector_animation_key&>(*key).write(out);
      out << "</pjakt_iter>\n";
    } else if (key->get_key_type() == key_led_processor) {
      out << "<lpakt_iter>\n";
      static_cast<const led_processor_animation_key&>(*key).write(out);
      out << "</lpakt_iter>\n";
    } else {
      key->write(out);
    }
  }
  out << "<current_id>\n" << current_id << "\n</current_id>\n";
  out << "<auto_save_locked>\n" << (auto_save_locked ? 1 : 0) << "\n</auto_save_locked>\n";
  out << "</pski_save>\n";
}

void primitive_animation_key_set::read(std::istream& in) {
  // Nothing is cleared until the opening tag has been found, which keeps the set intact when there
  // is no block.
  if (!xml_utils::read_open_tag(in, "pski_save")) return;
  keys.clear();
  std::string token;
  while (in >> token && token != "</pski_save>") {
    if (token == "<pski_iter>") {
      // The name and the id of -1 are placeholders until the key's own tags replace them.
      auto key = std::make_unique<primitive_animation_key>("State Key", -1);
      key->read(in);
      keys.push_back(std::move(key));
    } else if (token == "<pjakt_iter>") {
      auto key = std::make_unique<projector_animation_key>("State Key", -1);
      key->read(in);
      keys.push_back(std::move(key));
      xml::expect_close(in, "</pjakt_iter>", key_source);
    } else if (token == "<lpakt_iter>") {
      auto key = std::make_unique<led_processor_animation_key>("State Key", -1);
      key->read(in);
      keys.push_back(std::move(key));
      xml::expect_close(in, "</lpakt_iter>", key_source);
    } else if (token == "<current_id>") {
      in >> current_id;
      xml::expect_close(in, "</current_id>", key_source);
    } else if (token == "<key_type>" || token == "<::oxel::system::key_type>") {
      in >> key_type;
      std::string close;
      in >> close;
      // The older qualified tag closes it as well.
      if (close != "</::oxel::system::key_type>") xml::check_close(close, "</key_type>", key_source);
    } else if (token == "<auto_save_locked>") {
      in >> auto_save_locked;
      xml::expect_close(in, "</auto_save_locked>", key_source);
    }
  }
}

}  // namespace oxel::sg
