/*
 * Keeps the scene presets: named lists that record which state key each primitive takes, saved and
 * loaded as nested tag blocks. A preset's lookups go through a lazily built index of primitive
 * ids, and removals only mark entries, so the entry list, the marks and the index have to change
 * together. The interface owns the presets and finds the current one by the id in cur, which
 * blending, sorting and lookups then use. Scene-dependent work needs set_scene_graph first and
 * otherwise returns early or empty. The last two functions turn primitive ids into a selection
 * text and back.
 */
#include "oxel/sg/sg_animation_key_interface.h"

#include <algorithm>
#include <sstream>
#include <unordered_set>

#include "oxel/assert.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"
#include "platform/window/window.h"

namespace oxel::sg {

namespace {

constexpr const char* source = "oxel/sg/sg_animation_key_interface";

// Reads a value and checks the closing tag after it.
template <class T>
void read_value(std::istream& in, T& value, const char* close) {
  in >> value;
  xml::expect_close(in, close, source);
}

bool is_device(const primitive& p) {
  return p.is_type_of(projector_type) || p.is_type_of(camera_type) || p.is_type_of(moving_light_type) ||
         p.is_type_of(led_processor_type);
}

}  // namespace

// ---- Entries ----

void scene_animation_key_data::write_xml(std::ostream& out) const {
  // The line breaks are part of the format: the reader splits the block with >>, so a tag that
  // touched its value would come back as one token and match no branch.
  out << "<sakd>\n";
  out << "<sg_id>\n" << sg_id << "\n</sg_id>\n";
  out << "<primitive_animation_key_id>\n" << primitive_animation_key_id << "\n</primitive_animation_key_id>\n";
  out << "<fix_preset_id>\n" << fix_preset_id << "\n</fix_preset_id>\n";
  out << "<bpd>\n";
  bpd.write(out);
  out << "\n</bpd>\n";
  out << "<spd>\n";
  spd.write_xml(out);
  out << "\n</spd>\n";
  out << "</sakd>\n";
}

// Takes the fields in whatever order they come. A field whose tag is absent keeps the value it
// had, which is why callers start from an entry of -1s, and an unknown token is simply stepped
// over.
void scene_animation_key_data::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "sakd")) return;
  std::string token;
  while (in >> token && token != "</sakd>") {
    if (token == "<sg_id>") {
      read_value(in, sg_id, "</sg_id>");
    } else if (token == "<primitive_animation_key_id>") {
      read_value(in, primitive_animation_key_id, "</primitive_animation_key_id>");
    } else if (token == "<fix_preset_id>") {
      read_value(in, fix_preset_id, "</fix_preset_id>");
    } else if (token == "<bpd>") {
      bpd.read(in);
      xml::expect_close(in, "</bpd>", source);
    } else if (token == "<spd>") {
      spd.read_xml(in);
      xml::expect_close(in, "</spd>", source);
    }
  }
  // The loop also stops when the stream ends. The token then still holds the last word read rather
  // than the closing tag, which is how this check can tell the two cases apart.
  xml::check_close(token, "</sakd>", source);
}

// ---- One preset ----

void scene_state_key::compact() const {
  // Const so that the read-only get_entries can call it; what it touches is mutable. Entries slide
  // down in place: with A B C D and B marked, C moves to position 1, D to 2, and the tail from
  // position 3 is erased.
  if (removed_count_ == 0) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (removed_[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  // An erase and not a resize, since an entry has no default constructor.
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  // An empty mark list stands for "nothing marked", so it is cleared together with the count. The
  // positions have shifted, so the index goes too.
  removed_.clear();
  removed_count_ = 0;
  index_valid_ = false;
}

// Compacts first, because the stored positions must refer to the list without its marked entries.
// emplace refuses a key it already has, so the first entry wins: ids 5, 9, 5 give 5 at 0 and 9 at
// 1, and set repeated_ids_.
void scene_state_key::build_index() const {
  compact();
  index_.clear();
  repeated_ids_ = false;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!index_.emplace(entries[i].sg_id, i).second) repeated_ids_ = true;
  index_valid_ = true;
}

// The pointer leads into the entry vector, so adding an entry or compacting the list can
// invalidate it. Don't change sg_id through it: the index would still file the entry under the old
// id.
scene_animation_key_data* scene_state_key::find_entry(std::int32_t primitive_id) {
  // Marked entries are dropped before an entry is handed out, so it stays
  // where it is until the list next changes, as with an immediate erase.
  if (!index_valid_ || removed_count_ != 0) build_index();
  const auto found = index_.find(primitive_id);
  return found != index_.end() ? &entries[found->second] : nullptr;
}

calibration::slac_preset_data* scene_state_key::find_slac_preset_data(std::int32_t primitive_id) {
  scene_animation_key_data* entry = find_entry(primitive_id);
  return entry != nullptr ? &entry->spd : nullptr;
}

// The lookup does more than reject a duplicate: it leaves the list compacted and the index valid.
// The new entry's position is therefore the last one, and the index can be extended without a
// rebuild.
void scene_state_key::add_entry(const scene_animation_key_data& entry) {
  if (find_entry(entry.sg_id) != nullptr) return;
  entries.push_back(entry);
  if (!removed_.empty()) removed_.push_back(false);
  index_.emplace(entry.sg_id, entries.size() - 1);
}

void scene_state_key::remove_entry(std::int32_t primitive_id) {
  // Pending marks don't force a rebuild here, unlike in find_entry: marking moves nothing, so the
  // positions still hold and a run of removals shares one index. With ids 5, 9, 5, removing 5
  // marks position 0; the next use rebuilds and finds the other 5, now at position 1.
  if (!index_valid_) build_index();
  const auto found = index_.find(primitive_id);
  if (found == index_.end()) return;
  if (removed_.empty()) removed_.assign(entries.size(), false);
  removed_[found->second] = true;
  ++removed_count_;
  index_.erase(found);
  // A later entry for the same primitive becomes the first one.
  if (repeated_ids_) index_valid_ = false;
}

void scene_state_key::write_xml(std::ostream& out) const {
  out << "<ssk>\n";
  out << "<ssk_name>\n" << xml::name_text(name) << "\n</ssk_name>\n";
  out << "<ssk_id>\n" << id << "\n</ssk_id>\n";
  // Goes through get_entries and not the member, so that entries marked as removed are dropped
  // before writing.
  for (const scene_animation_key_data& entry : get_entries()) {
    out << "<sak_data_iter_v2>\n";
    entry.write_xml(out);
    out << "\n</sak_data_iter_v2>\n";
  }
  out << "</ssk>\n";
}

namespace {

// The older entry form: the same fields under their own tags.
scene_animation_key_data read_older_entry(std::istream& in) {
  // Tags missing from the older form leave their ids at -1, meaning none.
  scene_animation_key_data entry(-1, -1, -1);
  std::string token;
  while (in >> token && token != "</ssk_data_iter>") {
    if (token == "<sskd_sg_id>") {
      read_value(in, entry.sg_id, "</sskd_sg_id>");
    } else if (token == "<sskd_primitive_animation_key_id>") {
      read_value(in, entry.primitive_animation_key_id, "</sskd_primitive_animation_key_id>");
    } else if (token == "<sskd_fix_preset_id>") {
      read_value(in, entry.fix_preset_id, "</sskd_fix_preset_id>");
    } else if (token == "<sskd_bpd>") {
      entry.bpd.read(in);
      xml::expect_close(in, "</sskd_bpd>", source);
    } else if (token == "<sskd_spd>") {
      entry.spd.read_xml(in);
      xml::expect_close(in, "</sskd_spd>", source);
    }
  }
  xml::check_close(token, "</ssk_data_iter>", source);
  return entry;
}

}  // namespace

// Without the opening tag the preset stays as it was; its entries are cleared only once the block
// is known to start.
void scene_state_key::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "ssk")) return;
  // This call also drops pending marks and invalidates the index, which allows the plain
  // push_backs below. They skip add_entry's duplicate test, so a text that repeats a primitive
  // yields several entries, and lookups return the first.
  get_entries().clear();
  std::string token;
  while (in >> token && token != "</ssk>") {
    if (token == "<ssk_name>") {
      // A preset's name: a stream that ends here leaves it empty (the key
      // readers' "no name" stays for an empty name that the tag closes).
      const std::streampos at = in.tellg();
      std::string rest;
      const bool ended = !(in >> rest);
      // The look-ahead is undone so that read_name starts right after the tag. The flags must be
      // cleared before seeking, because seekg does nothing on a failed stream.
      in.clear();
      in.seekg(at);
      name = ended ? std::string() : xml::read_name(in, "</ssk_name>", source);
    } else if (token == "<ssk_id>") {
      read_value(in, id, "</ssk_id>");
    } else if (token == "<sak_data_iter_v2>") {
      scene_animation_key_data entry(-1, -1, -1);
      entry.read_xml(in);
      entries.push_back(entry);
      xml::expect_close(in, "</sak_data_iter_v2>", source);
    } else if (token == "<ssk_data_iter>") {
      entries.push_back(read_older_entry(in));
    }
  }
  xml::check_close(token, "</ssk>", source);
}

// ---- The presets ----

sg_animation_key_interface::sg_animation_key_interface() { add_scene_preset(""); }

// The returned reference points into the preset vector and holds until a preset is added or
// removed.
scene_state_key& sg_animation_key_interface::add_scene_preset(const std::string& name) {
  std::vector<std::int32_t> ids;
  for (const scene_state_key& p : presets) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  // Ids below the candidate (a preset read without an id has -1) and
  // repeated ids are stepped over, so the new id is never one in use.
  std::int32_t id = 0;
  // Finds the first gap in the sorted ids. With -1, 0, 1, 1, 3 the candidate skips -1, rises to 1
  // and then 2, skips the second 1 and stops at 3, giving 2.
  for (const std::int32_t used : ids) {
    if (used < id) continue;
    if (used != id) break;
    ++id;
  }
  // Built as a separate object and moved in last: current points into the vector, which push_back
  // may reallocate. With neither a current preset nor a scene, as in the constructor, the new
  // preset has no entries.
  scene_state_key preset("Preset", -1);
  if (const scene_state_key* current = get_current_scene_preset()) {
    preset = *current;
  } else if (sg_ != nullptr) {
    register_primitives(&preset, sg_->get_primitive_list());
  }
  preset.name = name.empty() ? "Scene Preset " + std::to_string(id) : name;
  preset.id = id;
  presets.push_back(std::move(preset));
  cur = id;
  return presets.back();
}

scene_state_key& sg_animation_key_interface::add_scene_preset_copy(const scene_state_key& record) {
  const scene_state_key copy = record;  // the record may live in the list
  scene_state_key& added = add_scene_preset("");
  const std::int32_t id = added.id;
  // The assignment also brings the record's id, so the new one is put back; cur already names it,
  // and two presets would otherwise share an id.
  added = copy;
  added.id = id;
  return added;
}

void sg_animation_key_interface::remove_scene_preset(std::int32_t preset_id) {
  const auto found =
      std::find_if(presets.begin(), presets.end(), [&](const scene_state_key& p) { return p.id == preset_id; });
  if (found != presets.end()) {
    const bool was_current = found->id == cur;
    const auto index = static_cast<std::size_t>(found - presets.begin());
    presets.erase(found);
    // After the erase, the same index names the successor. Of ids 0, 1, 2 with 1 current, removing
    // 1 leaves index 1, which is id 2; removing a current 2 clamps index 2 to 1, which is id 1.
    if (was_current) {
      if (presets.empty())
        cur = -1;
      else
        cur = presets[std::min(index, presets.size() - 1)].id;
    }
  }
  // With the list empty there is no current preset to copy, so the replacement is filled from the
  // scene's primitives and their current keys.
  if (presets.empty()) add_scene_preset("");
}

scene_state_key* sg_animation_key_interface::find_scene_preset(std::int32_t preset_id) {
  for (scene_state_key& p : presets) {
    if (p.id == preset_id) return &p;
  }
  return nullptr;
}

scene_state_key* sg_animation_key_interface::get_scene_preset(int index) {
  if (index < 0 || index >= get_scene_preset_count()) return nullptr;
  return &presets[static_cast<std::size_t>(index)];
}

void sg_animation_key_interface::register_primitive(std::int32_t primitive_id, std::int32_t current_key_id) {
  // A preset that already has an entry for the primitive keeps it, with its recorded key.
  for (scene_state_key& p : presets) p.add_entry(scene_animation_key_data(primitive_id, current_key_id, -1));
}

void sg_animation_key_interface::register_primitive(scene_state_key* preset, primitive* p) {
  if (preset == nullptr || p == nullptr) return;
  preset->add_entry(scene_animation_key_data(p->get_id(), p->get_animation_keys().current_id, -1));
}

void sg_animation_key_interface::register_primitives(scene_state_key* preset, const std::vector<primitive*>& list) {
  if (preset == nullptr) return;
  for (primitive* p : list) register_primitive(preset, p);
}

void sg_animation_key_interface::remove_primitive_from_presets(std::int32_t primitive_id) {
  for (scene_state_key& p : presets) p.remove_entry(primitive_id);
}

void sg_animation_key_interface::purge_missing_primitives() {
  if (sg_ == nullptr) return;
  // The scene's ids gathered once: one lookup per entry would walk the tree
  // again after every change.
  std::unordered_set<std::int32_t> present;
  for (const primitive* p : sg_->get_primitive_list()) present.insert(p->get_id());
  for (scene_state_key& p : presets) {
    // The editing overload is needed here: it invalidates the index, whose positions the erase
    // below would make wrong.
    auto& entries = p.get_entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const scene_animation_key_data& e) { return present.count(e.sg_id) == 0; }),
                  entries.end());
  }
}

// Where a preset holds several entries for one primitive, the lookup returns the first, so the
// others are dropped as well.
void sg_animation_key_interface::sort_current_preset_entries() {
  scene_state_key* current = get_current_scene_preset();
  if (current == nullptr || sg_ == nullptr) return;
  std::vector<scene_animation_key_data> sorted;
  for (const primitive* p : sg_->get_primitive_list())
    if (const scene_animation_key_data* entry = current->find_entry(p->get_id())) sorted.push_back(*entry);
  // The list is requested only after the lookups. Requested earlier, the index would be marked
  // valid again by find_entry and then describe the old order.
  current->get_entries() = std::move(sorted);
}

blending::blending_parameters_data* sg_animation_key_interface::get_blending_parameters(std::int32_t primitive_id) {
  if (sg_ == nullptr) return nullptr;
  primitive* p = sg_->get_primitive(primitive_id);
  if (p == nullptr || p->type() != projector_type) return nullptr;
  // A projector without a current key gets null even if the preset has an entry for it.
  projector_animation_key* key = p->get_current_projector_key();
  if (key == nullptr) return nullptr;
  if (fix_data* data = key->get_current_fix_data()) return &data->bpd;
  scene_state_key* current = get_current_scene_preset();
  scene_animation_key_data* entry = current != nullptr ? current->find_entry(primitive_id) : nullptr;
  return entry != nullptr ? &entry->bpd : nullptr;
}

std::vector<primitive*> sg_animation_key_interface::get_preset_primitives(std::int32_t preset_id) {
  std::vector<primitive*> out;
  scene_state_key* preset = find_scene_preset(preset_id);
  if (preset == nullptr || sg_ == nullptr) return out;
  for (const scene_animation_key_data& entry : preset->get_entries())
    if (primitive* p = sg_->get_primitive(entry.sg_id)) out.push_back(p);
  return out;
}

std::vector<primitive*> sg_animation_key_interface::get_preset_devices(std::int32_t preset_id) {
  std::vector<primitive*> out = get_preset_primitives(preset_id);
  std::erase_if(out, [](const primitive* p) { return !is_device(*p); });
  return out;
}

calibration::slac_preset_data* sg_animation_key_interface::get_current_slac_preset_data(std::int32_t primitive_id) {
  scene_state_key* current = get_current_scene_preset();
  return current != nullptr ? current->find_slac_preset_data(primitive_id) : nullptr;
}

void sg_animation_key_interface::compute_blending_masks() {
  if (sg_ == nullptr) return;
  blending_part.compute_masks(sg_, get_current_scene_preset());
  if (blending_part.options.blending_type != 8) return;
  // The list is of general primitives; the cast passes over those that are not projectors.
  for (primitive* p : sg_->get_projection_primitives(true, true))
    if (auto* device = dynamic_cast<projector*>(p)) device->mask_stale = true;
}

void sg_animation_key_interface::update_blending() {
  const monitoring::profiler_scope section("mask_blending - update");
  // A loaded project computes its masks at the first update with a GL context.
  if (blending_part.is_compute_requested() && platform::window::get_current_context() != nullptr &&
      blending_part.take_compute_request())
    compute_blending_masks();
  if (blending_part.is_compute_finished()) {
    distribute_blending_masks();
  } else if (blending_part.options.blending_type == 7) {
    compute_blending_masks();
    distribute_blending_masks();
  }
}

void sg_animation_key_interface::distribute_blending_masks() {
  if (sg_ == nullptr) return;
  blending_part.distribute_masks(*sg_, get_current_scene_preset());
}

void sg_animation_key_interface::set_scene_graph(scene_graph* sg) {
  OXEL_ASSERT(sg != 0);
  sg_ = sg;
  // The transition runner keeps its own scene pointer, so both have to be set together.
  transitions.set_scene_graph(sg);
}

// ---- The <spi> block ----

void sg_animation_key_interface::write_xml(std::ostream& out) const {
  out << " <spi>\n ";
  out << " <cur> " << cur << " </cur> \n";
  // Written as 1 or 0 because the reader extracts a bool with >>, which by default accepts just
  // those digits.
  out << " <auto_save_locked> " << (auto_save_locked ? 1 : 0) << " </auto_save_locked> \n";
  out << "\n<blending_interface>\n<bi>\n<bo>\n";
  blending_part.options.write(out);
  out << "</bo>\n\n</bi>\n\n</blending_interface>\n";
  out << "\n<new_preset_name>\n" << xml_utils::escape_text(new_preset_name) << "\n</new_preset_name>\n";
  out << "\n<pfod>\n" << xml::finite(pfod) << "\n</pfod>\n";
  out << "\n<pfid>\n" << xml::finite(pfid) << "\n</pfid>\n";
  out << "\n<pbd>\n" << xml::finite(pbd) << "\n</pbd>\n";
  out << "\n<caci>\n" << caci << "\n</caci>\n";
  // The order of the blocks is the display order; the reader appends presets as they come.
  for (const scene_state_key& preset : presets) {
    out << "<spi_sp_iter>\n";
    preset.write_xml(out);
    out << "</spi_sp_iter>\n";
  }
  out << "</spi>";
}

void sg_animation_key_interface::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "spi")) return;
  presets.clear();
  std::string token;
  while (in >> token && token != "</spi>") {
    if (token == "<cur>") {
      read_value(in, cur, "</cur>");
    } else if (token == "<auto_save_locked>") {
      read_value(in, auto_save_locked, "</auto_save_locked>");
    } else if (token == "<blending_interface>") {
      blending_part.read_bi(in);
      xml::expect_close(in, "</blending_interface>", source);
    } else if (token == "<new_preset_name>") {
      std::string line;
      // Skips the remainder of the opening tag's line and blank lines. The first line with text is
      // either the name or, for an empty name, the closing tag itself. In that second case the tag
      // is already consumed, so expect_close must not run.
      while (std::getline(in, line) && line.empty()) {
      }
      if (line != "</new_preset_name>") {
        new_preset_name = xml_utils::unescape_text(line);
        xml::expect_close(in, "</new_preset_name>", source);
      } else {
        new_preset_name.clear();
      }
    } else if (token == "<pfod>") {
      read_value(in, pfod, "</pfod>");
    } else if (token == "<pfid>") {
      read_value(in, pfid, "</pfid>");
    } else if (token == "<pbd>") {
      read_value(in, pbd, "</pbd>");
    } else if (token == "<caci>") {
      read_value(in, caci, "</caci>");
    } else if (token == "<spi_sp_iter>") {
      scene_state_key preset("Preset", -1);
      preset.read_xml(in);
      presets.push_back(preset);
      xml::expect_close(in, "</spi_sp_iter>", source);
    }
  }
  xml::check_close(token, "</spi>", source);
  // A block without presets still ends with one, and adding it replaces the cur read above.
  if (presets.empty()) add_scene_preset("");
}

// ---- Selection texts ----

std::string make_selection_string(const std::vector<std::int32_t>& ids, const std::string& user_data) {
  // Ids 3 and 12 give "<selection> 3 12 </selection>" and a line break. The spaces matter, since
  // parse_selection splits on whitespace.
  std::string out = "<selection> ";
  for (const std::int32_t id : ids) out += std::to_string(id) + " ";
  out += "</selection>\n";
  if (!user_data.empty()) out += "<user_data>\n" + user_data + "\n</user_data>\n";
  return out;
}

std::vector<primitive*> parse_selection(scene_graph& scene, const std::string& text, std::string& user_data) {
  std::vector<primitive*> out;
  user_data.clear();
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    if (token == "<selection>") {
      while (in >> token && token != "</selection>") {
        std::int32_t id = 0;
        // Each id is parsed in a stream of its own, so a word that is not a number is skipped
        // without putting the main stream into a failed state.
        std::istringstream number(token);
        if (number >> id)
          if (primitive* p = scene.get_primitive(id)) out.push_back(p);
      }
      xml::check_close(token, "</selection>", source);
    } else if (token == "<user_data>") {
      std::string line;
      // Discards the rest of the opening tag's line, so the data starts on the next one.
      std::getline(in, line);
      bool first = true;
      // The data ends at a line that is exactly the closing tag, so user data containing such a
      // line would be cut there.
      while (std::getline(in, line) && line != "</user_data>") {
        // Line breaks go between lines, with none at the end, which restores the text given to
        // make_selection_string. The flag is used because a blank first line leaves user_data
        // empty: a blank line and "b" must give a line break and "b".
        user_data += (first ? "" : "\n") + line;
        first = false;
      }
    }
  }
  return out;
}

}  // namespace oxel::sg
