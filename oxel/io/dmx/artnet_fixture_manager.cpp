/*
 * Keeps a live list of DMX fixtures next to presets that own separate deep copies, with the
 * fixture id as the link between them. Creation turns a type string, a numeric code or a template
 * into a maker, which then supplies one instance for the live list and one per preset, all under
 * the same id. Removal and renaming later search each list by that id. Recalling copies a preset
 * over the live list and saving copies the other way, so a fixture pointer taken from a list is
 * dead once that list has been copied over. Received DMX values go into the live controls and
 * reach a preset through a save.
 */
#include "oxel/io/dmx/artnet_fixture_manager.h"

#include <algorithm>
#include <array>

namespace oxel::io::dmx {

namespace {

// The kinds' type strings in the order a text is matched against them.
constexpr std::array<const char*, 5> kind_order = {"barco_dml_1200", "zap_yoke", "blizzard", "panasonic_camera",
                                                   "ml_ostid_fixture"};

// The first kind whose type string `text` contains; empty for none.
std::string kind_in(const std::string& text) {
  // Containment is enough, so a longer text still resolves to its kind, and a text holding both
  // "blizzard" and "zap_yoke" gives "zap_yoke", the earlier entry.
  for (const char* kind : kind_order)
    if (text.find(kind) != std::string::npos) return kind;
  return {};
}

template <typename Kind>
std::unique_ptr<artnet_fixture> copy_as(const artnet_fixture& source) {
  // The cast checks the object's real class, because the type string alone does not prove it; null
  // tells copy_of to fall back.
  if (const auto* same = dynamic_cast<const Kind*>(&source)) return std::make_unique<Kind>(*same);
  return nullptr;
}

// An independent copy of the fixture, of the kind its type string names; a
// type string of no built-in kind is copied as a template fixture.
std::unique_ptr<artnet_fixture> copy_of(const artnet_fixture& source) {
  const std::string kind = kind_in(source.get_type_string());
  std::unique_ptr<artnet_fixture> copy;
  if (kind == "barco_dml_1200") copy = copy_as<barco_dml_1200>(source);
  else if (kind == "zap_yoke") copy = copy_as<zap_yoke>(source);
  else if (kind == "blizzard") copy = copy_as<blizzard>(source);
  else if (kind == "panasonic_camera") copy = copy_as<panasonic_camera>(source);
  else if (kind == "ml_ostid_fixture") copy = copy_as<ml_ostid_fixture>(source);
  // Reached for a type string of no built-in kind and also when the string names a kind the object
  // is not. The result then holds just the artnet_fixture part.
  if (copy == nullptr) copy = std::make_unique<artnet_fixture>(source);
  return copy;
}

artnet_fixture* first_with_id(const fixture_list& list, std::int32_t fixture_id) {
  for (const std::unique_ptr<artnet_fixture>& f : list)
    if (f != nullptr && f->id == fixture_id) return f.get();
  return nullptr;
}

// Erasing destroys the fixture, since the list owns it. An id that is absent leaves the list as it
// was.
void erase_first_with_id(fixture_list& list, std::int32_t fixture_id) {
  const auto found = std::find_if(list.begin(), list.end(), [fixture_id](const std::unique_ptr<artnet_fixture>& f) {
    return f != nullptr && f->id == fixture_id;
  });
  if (found != list.end()) list.erase(found);
}

// A kind's default name prefix.
std::string prefix_of(const std::string& kind) {
  // The last return serves "ml_ostid_fixture" without testing for it, so callers must rule out an
  // empty kind first, as create_fixture does.
  if (kind == "barco_dml_1200") return "DML ";
  if (kind == "zap_yoke") return "ZAP ";
  if (kind == "blizzard") return "BLZ ";
  if (kind == "panasonic_camera") return "PAN ";
  return "ML-OSTID ";
}

std::unique_ptr<artnet_fixture> make_kind(const std::string& kind, std::int32_t fixture_id, const std::string& name) {
  // The tests must cover the same kinds as kind_order, copy_of and prefix_of: a kind missing here
  // would be built as an ml_ostid_fixture by the final return.
  if (kind == "barco_dml_1200") return std::make_unique<barco_dml_1200>(fixture_id, name, 0);
  if (kind == "zap_yoke") return std::make_unique<zap_yoke>(fixture_id, name, 0);
  if (kind == "blizzard") return std::make_unique<blizzard>(fixture_id, name, 0);
  if (kind == "panasonic_camera") return std::make_unique<panasonic_camera>(fixture_id, name, "192.168.0.10", 80);
  return std::make_unique<ml_ostid_fixture>(fixture_id, name, 0);
}

}  // namespace

// The list holds unique_ptrs and cannot be copied member by member, so each fixture is cloned. The
// id is copied too, which leaves both presets with the same one.
fixture_preset::fixture_preset(const fixture_preset& other) : name(other.name), id(other.id) {
  artnet_fixture_manager::copy_fixture_list(other.fixtures, fixtures);
}

fixture_preset& fixture_preset::operator=(const fixture_preset& other) {
  // Needed because copy_fixture_list empties its target before reading the source; self-assignment
  // would lose the fixtures.
  if (this == &other) return *this;
  name = other.name;
  id = other.id;
  artnet_fixture_manager::copy_fixture_list(other.fixtures, fixtures);
  return *this;
}

artnet_fixture* fixture_preset::find_fixture(std::int32_t fixture_id) const { return first_with_id(fixtures, fixture_id); }

artnet_fixture_manager::artnet_fixture_manager() { add_preset(); }

artnet_fixture_manager::~artnet_fixture_manager() { clear(); }

// The place cache of find_fixture may keep old entries, which is harmless because each one is
// checked against the list before use.
void artnet_fixture_manager::clear() {
  fixtures.clear();
  presets.clear();
  clear_templates();
  current_preset_index = -1;
}

void artnet_fixture_manager::clear_templates() { templates.clear(); }

void artnet_fixture_manager::copy_fixture_list(const fixture_list& source, fixture_list& target) {
  // Source and target must be different lists, as this would empty both. Null entries are dropped,
  // so indices in the target can differ from those in the source.
  target.clear();
  for (const std::unique_ptr<artnet_fixture>& f : source)
    if (f != nullptr) target.push_back(copy_of(*f));
}

void artnet_fixture_manager::add_preset() {
  fixture_preset preset;
  copy_fixture_list(fixtures, preset.fixtures);
  // The number is the count of presets before this one joins, and is independent of the id chosen
  // below.
  preset.name = "Preset " + std::to_string(presets.size());
  std::vector<std::int32_t> ids;
  for (const fixture_preset& p : presets) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  std::int32_t gap = static_cast<std::int32_t>(ids.size());
  // In the sorted ids the first one that differs from its position marks the gap: 0, 2, 3 differs
  // at position 1 and gives 1. With no gap, as in 0, 1, the initial value stands and gives 2.
  for (std::size_t j = 0; j < ids.size(); ++j)
    if (ids[j] != static_cast<std::int32_t>(j)) {
      gap = static_cast<std::int32_t>(j);
      break;
    }
  preset.id = gap;
  presets.push_back(std::move(preset));
  current_preset_index = static_cast<std::int32_t>(presets.size()) - 1;
}

void artnet_fixture_manager::select_preset(int index) {
  // The index is stored even when out of range; get_current_preset then returns null and the live
  // list stays untouched.
  current_preset_index = index;
  if (fixture_preset* preset = get_current_preset()) copy_fixture_list(preset->fixtures, fixtures);
}

fixture_preset* artnet_fixture_manager::get_current_preset() {
  if (current_preset_index < 0 || current_preset_index >= static_cast<std::int32_t>(presets.size())) return nullptr;
  // The pointer goes into the vector, so adding or deleting presets can invalidate it.
  return &presets[static_cast<std::size_t>(current_preset_index)];
}

void artnet_fixture_manager::save_current_preset() {
  if (fixture_preset* preset = get_current_preset()) copy_fixture_list(fixtures, preset->fixtures);
}

void artnet_fixture_manager::delete_current_preset() { delete_preset(current_preset_index); }

void artnet_fixture_manager::delete_preset(int index) {
  const int count = static_cast<int>(presets.size());
  if (index >= 0 && index < count) {
    presets.erase(presets.begin() + index);
    // Keeps the same preset selected after the shift: with index 2 selected, deleting 0 makes it
    // 1.
    if (index < current_preset_index) --current_preset_index;
  }
  // Deleting the selected preset selects the one that moves into its place, or the new last one;
  // with no presets left this gives -1. The live list is not reloaded in any of these cases.
  current_preset_index = std::min(current_preset_index, static_cast<std::int32_t>(presets.size()) - 1);
}

void artnet_fixture_manager::apply_save_mode() {
  if (save_mode == 1) {
    save_current_preset();
  } else if (save_mode == 2) {
    for (fixture_preset& preset : presets) copy_fixture_list(fixtures, preset.fixtures);
  }
}

std::int32_t artnet_fixture_manager::add_to_every_list(const std::function<std::unique_ptr<artnet_fixture>()>& make) {
  std::unique_ptr<artnet_fixture> live = make();
  // Read before the move below, which leaves live null.
  const std::int32_t fixture_id = live->id;
  fixtures.push_back(std::move(live));
  // Every preset gets a fresh default instance, not a copy of the live one.
  for (fixture_preset& preset : presets) preset.fixtures.push_back(make());
  return fixture_id;
}

std::int32_t artnet_fixture_manager::create_fixture(const std::string& type, const std::string& fixture_name) {
  // Must come before the fixture is added: the new preset copies the live list, so afterwards it
  // would take the fixture once by copy and once from add_to_every_list.
  if (presets.empty()) add_preset();
  const std::int32_t fixture_id = next_generate_fixture_id++;
  const std::string kind = kind_in(type);
  if (kind.empty()) return -1;
  // Default names count from 1 while ids count from 0, so a barco_dml_1200 with id 4 is called
  // "DML 5".
  const std::string name = fixture_name.empty() ? prefix_of(kind) + std::to_string(fixture_id + 1) : fixture_name;
  // The maker runs once for the live list and once per preset; the captured id and name make these
  // instances match. Capturing by reference works because the maker is not kept after the call.
  return add_to_every_list([&] { return make_kind(kind, fixture_id, name); });
}

std::int32_t artnet_fixture_manager::create_fixture_from_template(const fixture_template* source,
                                                                 const std::string& fixture_name) {
  // Tested before the counter moves, so a missing template uses up no id.
  if (source == nullptr) return -1;
  if (presets.empty()) add_preset();
  const std::int32_t fixture_id = next_generate_fixture_id++;
  const std::string name = fixture_name.empty() ? source->name + " " + std::to_string(fixture_id + 1) : fixture_name;
  return add_to_every_list([&] { return std::make_unique<artnet_fixture>(fixture_id, name, source); });
}

std::int32_t artnet_fixture_manager::create_fixture_by_code(std::int32_t code, const std::string& fixture_name,
                                                           bool refresh) {
  std::int32_t made = -1;
  switch (code) {
    case ml_ostid_code: made = create_fixture("ml_ostid_fixture", fixture_name); break;
    case camera_code: made = create_fixture("panasonic_camera", fixture_name); break;
    case barco_code: made = create_fixture("barco_dml_1200", fixture_name); break;
    case zap_yoke_code: made = create_fixture("zap_yoke", fixture_name); break;
    case blizzard_code: made = create_fixture("blizzard", fixture_name); break;
    // Any code outside the five built-in ones is looked up as a template id; an unknown one yields
    // null and so -1.
    default: made = create_fixture_from_template(find_template(code), fixture_name); break;
  }
  // The panel is refreshed on request even when nothing was made.
  if (refresh) update_oglui();
  return made;
}

std::int32_t artnet_fixture_manager::create_fixture_by_type_name(const std::string& type_name,
                                                                const std::string& fixture_name, bool refresh) {
  std::int32_t made = -1;
  // Tested before the templates, so this kind wins even if a template's names also occur in the
  // text.
  if (type_name.find("ml_ostid_fixture") != std::string::npos) made = create_fixture("ml_ostid_fixture", fixture_name);
  else if (const fixture_template* found = find_template_by_type_name(type_name))
    made = create_fixture_from_template(found, fixture_name);
  if (refresh) update_oglui();
  return made;
}

void artnet_fixture_manager::remove_fixture(std::int32_t fixture_id) {
  erase_first_with_id(fixtures, fixture_id);
  // Each preset is searched by id rather than by position, since its order and contents may differ
  // from the live list.
  for (fixture_preset& preset : presets) erase_first_with_id(preset.fixtures, fixture_id);
}

void artnet_fixture_manager::rename_fixture(std::int32_t fixture_id, const std::string& fixture_name) {
  if (artnet_fixture* f = find_fixture(fixture_id)) f->name = fixture_name;
  for (fixture_preset& preset : presets)
    if (artnet_fixture* f = preset.find_fixture(fixture_id)) f->name = fixture_name;
}

artnet_fixture* artnet_fixture_manager::find_fixture(std::int32_t fixture_id) const {
  // The scene asks for every fixture by id each frame: each id's first place
  // in the list is kept, and looked for again once the list no longer holds
  // that fixture there.
  const auto held = [&](const auto& seen) {
    // The bounds test must precede the indexing, because the list may have shrunk since the place
    // was stored. If id 7 was at index 2 and an earlier fixture is removed, index 2 no longer
    // holds id 7 and the search runs again.
    return seen != fixture_places_.end() && seen->second < fixtures.size() && fixtures[seen->second] != nullptr &&
           fixtures[seen->second]->id == fixture_id;
  };
  // Indices are cached rather than pointers, so a list replaced by a recall can be checked without
  // touching a destroyed fixture.
  if (const auto seen = fixture_places_.find(fixture_id); held(seen)) return fixtures[seen->second].get();
  artnet_fixture* found = first_with_id(fixtures, fixture_id);
  if (found == nullptr) return nullptr;  // an id the list lacks costs the search alone
  // One stale place suggests that others moved too, so the whole map is rebuilt. try_emplace keeps
  // the first index for a repeated id, in line with first_with_id. This writes to the cache
  // although the method is const, so lookups need the same lock as changes.
  fixture_places_.clear();
  for (std::size_t i = 0; i < fixtures.size(); ++i)
    if (fixtures[i] != nullptr) fixture_places_.try_emplace(fixtures[i]->id, i);
  return found;
}

fixture_template* artnet_fixture_manager::find_template(std::int32_t template_id) const {
  for (const std::unique_ptr<fixture_template>& t : templates)
    if (t != nullptr && t->id == template_id) return t.get();
  return nullptr;
}

fixture_template* artnet_fixture_manager::find_template_by_type_name(const std::string& text) const {
  for (const std::unique_ptr<fixture_template>& t : templates) {
    // An empty string is found in every text, so a template lacking either name would otherwise
    // match on the other alone, or match everything.
    if (t == nullptr || t->ft_name.empty() || t->ft_mode.empty()) continue;
    if (text.find(t->ft_name) != std::string::npos && text.find(t->ft_mode) != std::string::npos) return t.get();
  }
  return nullptr;
}

std::vector<std::int32_t> artnet_fixture_manager::get_fixture_type_codes() const {
  // Must stay in step with the names in get_fixture_type_names, entry by entry; in both lists the
  // templates start at index 5.
  std::vector<std::int32_t> codes = {barco_code, zap_yoke_code, blizzard_code, camera_code, ml_ostid_code};
  for (const std::unique_ptr<fixture_template>& t : templates) codes.push_back(t->id);
  return codes;
}

std::vector<std::string> artnet_fixture_manager::get_fixture_type_names() const {
  std::vector<std::string> names = {"BARCO DML", "ZAP YOKE", "BLIZZARD", "Panasonic Camera", "ML-OSTID"};
  for (const std::unique_ptr<fixture_template>& t : templates) names.push_back(t->name);
  return names;
}

void artnet_fixture_manager::apply_inputs(const std::function<int(int, int)>& received) {
  for (const std::unique_ptr<artnet_fixture>& f : fixtures) {
    for (auto& [key, control] : f->fixture_template.controls) {
      const int b = control.break_group_value_;
      const auto mode = f->io_modes.find(b);
      // A break without an io mode, or with one that does not include input, leaves its controls
      // unchanged.
      if (mode == f->io_modes.end() || (mode->second != io_mode_input && mode->second != io_mode_input_output))
        continue;
      // The input offset shifts break 1 alone; other breaks listen on their own universe.
      const int universe = f->get_universe(b) + (b == 1 ? f->uni_in_offset : 0);
      const int offset = f->get_dmx_channel_offset(b);
      double v = 0.0;
      if (control.channel_depth == 1) {
        // Scales one byte to 0 to 1, so 255 gives 1.0 and 128 about 0.502.
        v = received(universe, offset + control.dmx_channel) * (1.0 / 255.0);
      } else if (control.channel_depth == 2) {
        // The coarse channel is the high byte: 128 and 0 give 32768 / 65535, about 0.500, and 255
        // with 255 gives exactly full scale.
        v = (received(universe, offset + control.dmx_channel) * 256 + received(universe, offset + control.dmx_channel_fine)) *
            (1.0 / 65535.0);
      } else {
        // Controls of any other depth keep their value.
        continue;
      }
      // Inversion acts on the fraction, before the range is applied. With a range of -270 to 270,
      // a fraction of 0.25 gives -135, and inverted it becomes 0.75 and gives 135.
      if (control.is_inverted) v = 1.0 - v;
      control.value = control.min_value + (control.max_value - control.min_value) * v;
    }
  }
}

void artnet_fixture_manager::update_cameras() {
  // The cast gives null for other kinds and for an empty entry, so both are passed over.
  for (const std::unique_ptr<artnet_fixture>& f : fixtures)
    if (auto* camera = dynamic_cast<panasonic_camera*>(f.get())) camera->update_artnet_driven();
}

}  // namespace oxel::io::dmx
