/*
 * Reads the older calibration records of a project text and converts them into scene projectors,
 * with one state key per calibration set, and into scene presets that select among those keys.
 * Each record reader takes tokens up to its closing tag and passes over those it does not know.
 * The station map is read twice: the first reading makes the projectors, then
 * finish_older_calibration removes them, makes the scene presets and reads the map again, so that
 * the new projectors can be tied to the presets. For saving, either the older station map text or
 * its converted form is kept, and the file as it was is copied to a backup.
 */
#include "header/legacy_calibration.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "header/project_section_holder.h"
#include "header/project_text.h"
#include "header/varelo_project_data.h"
#include "oxel/log_stream.h"
#include "oxel/sg/projector.h"
#include "oxel/text_section.h"
#include "platform/os/atomic_file.h"

using Varelo::project_text::check_close;
using Varelo::project_text::expect_close;
using Varelo::project_text::read_text_value;
using Varelo::project_text::read_value;

namespace {

// The most entries an announced list size may create; a larger count is
// logged and cut, so that a broken number cannot exhaust the memory.
constexpr int max_announced_entries = 512;

// Reads the record's opening tag; when the next token is another one, the
// stream goes back and false is returned.
bool open_record(std::istream& in, const char* open_tag) {
  // The position is taken before the token is read, so the caller finds the text untouched after a
  // mismatch. The clear has to come before the seek, because seekg does nothing on a stream whose
  // last read failed.
  const auto start = in.tellg();
  std::string token;
  if ((in >> token) && token == open_tag) return true;
  in.clear();
  in.seekg(start);
  return false;
}

// Turns an announced count into a size fit for a resize: -3 gives 0, 512 stays 512, and 600 is
// logged and gives 512.
int announced_size(int announced, const char* where) {
  if (announced < 0) return 0;
  if (announced <= max_announced_entries) return announced;
  oxel::log_error.begin_message("project")
      << "older calibration data, " << where << ": " << announced << " entries announced; only the first "
      << max_announced_entries << " are kept" << oxel::log_end;
  return max_announced_entries;
}

// Only reports the difference; the entries that were read are kept either way.
void log_size_mismatch(const char* check, int announced, int met) {
  oxel::log_error.begin_message("project") << "older calibration data: " << announced << " entries announced and "
                                           << met << " met (" << check << ")" << oxel::log_end;
}

// A gamma of the older tags, stored as its inverse when above 0.
void read_inverse_gamma(std::istream& in, double& field, const std::string& tag) {
  // A text that is no number leaves the field alone and the stream failed, which also ends the
  // caller's loop.
  double value = 0.0;
  if (!(in >> value)) return;
  // An older gamma of 2.0 is stored as 0.5. Zero and negative values leave the field as it was,
  // which also avoids a division by zero.
  if (value > 0.0) field = 1.0 / value;
  if (tag == "gamma" || tag == "alpha_gamma") {
    std::string token;
    in >> token;
    // Either of the two closing tags ends either of the two opening ones, so <gamma> closed by
    // </alpha_gamma> is accepted without a check.
    if (token != "</alpha_gamma>" && token != "</gamma>") check_close(token, "</" + tag + ">", "color_correction_data");
    return;
  }
  expect_close(in, "</" + tag + ">", "color_correction_data");
}

}  // namespace

// The result tells only whether the opening tag was met; a record that breaks off later still
// gives true. Members whose tags do not occur keep the values they had.
bool color_correction_data::read(std::istream& in) {
  if (!open_record(in, "<color_correction_data>")) return false;
  struct field {
    const char* tag;
    double* value;
  };
  // The tags ending in _new hold the gamma in the form the members use and are read directly. The
  // older gamma tags are not in this table, since their values must be inverted first.
  const field fields[] = {{"brightness", &brightness},
                          {"contrast", &contrast},
                          {"proj_gamma_new", &proj_gamma},
                          {"alpha_brightness", &alpha_brightness},
                          {"alpha_contrast", &alpha_contrast},
                          {"alpha_gamma_new", &alpha_gamma},
                          {"alpha_blend_1", &alpha_blend_1},
                          {"alpha_offset_x", &alpha_offset_x},
                          {"alpha_offset_y", &alpha_offset_y},
                          {"black_level", &black_level},
                          {"black_level_gamma", &black_level_gamma}};
  std::string token;
  while (in.good() && token != "</color_correction_data>") {
    // At the end of the text the extraction can fail without touching the string; without the
    // clear, the previous token would then be handled a second time.
    token.clear();
    in >> token;
    if (token == "<proj_gamma>") {
      read_inverse_gamma(in, proj_gamma, "proj_gamma");
    } else if (token == "<alpha_gamma>" || token == "<gamma>") {
      // Strips the angle brackets: "<alpha_gamma>" has 13 characters, and the 11 from index 1 are
      // the bare tag.
      read_inverse_gamma(in, alpha_gamma, token.substr(1, token.size() - 2));
    } else {
      for (const field& f : fields) {
        if (token == std::string("<") + f.tag + ">") {
          read_value(in, f.tag, *f.value, "color_correction_data");
          break;
        }
      }
    }
  }
  // The loop also ends when the stream runs out, so the last token has to be checked against the
  // closing tag.
  check_close(token, "</color_correction_data>", "color_correction_data");
  return true;
}

// The calibration interface reads its own content; this reader handles only the tags around it.
bool calibration_data::read(std::istream& in) {
  if (!open_record(in, "<calibration_data>")) return false;
  std::string token;
  while (in.good() && token != "</calibration_data>") {
    token.clear();
    in >> token;
    if (token == "<calib_interface>") {
      calib_interface.read(in);
      expect_close(in, "</calib_interface>", "calibration_data");
    }
  }
  check_close(token, "</calibration_data>", "calibration_data");
  return true;
}

// One entry says which set, by preset_id, a given projector of a given station uses. The ids are
// only stored here; convert_legacy_projector resolves them during the second reading of the
// station map.
bool calibration_preset_data::read(std::istream& in) {
  if (!open_record(in, "<calibration_preset_data>")) return false;
  const char* const where = "calibration_preset_data";
  std::string token;
  while (in.good() && token != "</calibration_preset_data>") {
    token.clear();
    in >> token;
    if (token == "<calibration_preset_data_name>") {
      read_text_value(in, "calibration_preset_data_name", name);
    } else if (token == "<calibration_preset_data_id>") {
      read_value(in, "calibration_preset_data_id", id, where);
    } else if (token == "<calibration_preset_data_varelo_id>") {
      read_text_value(in, "calibration_preset_data_varelo_id", varelo_id);
    } else if (token == "<calibration_preset_data_projector_id>") {
      read_value(in, "calibration_preset_data_projector_id", projector_id, where);
    } else if (token == "<calibration_preset_data_preset_id>") {
      read_value(in, "calibration_preset_data_preset_id", preset_id, where);
    } else if (token == "<calibration_preset_data_cc_data>") {
      cc_data.read(in);
      expect_close(in, "</calibration_preset_data_cc_data>", where);
    } else if (token == "<calibration_preset_data_selected>") {
      read_value(in, "calibration_preset_data_selected", selected, where);
    }
  }
  check_close(token, "</calibration_preset_data>", where);
  return true;
}

// The list's size has to stand before the list: it is 0 until its tag is read, and a list met at
// that point has all its entries passed over.
bool calibration_preset::read(std::istream& in) {
  if (!open_record(in, "<calibration_preset>")) return false;
  const char* const where = "calibration_preset";
  int list_size = 0;
  std::string token;
  while (in.good() && token != "</calibration_preset>") {
    token.clear();
    in >> token;
    if (token == "<calibration_preset_name>") {
      read_text_value(in, "calibration_preset_name", name);
    } else if (token == "<calibration_preset_id>") {
      read_value(in, "calibration_preset_id", id, where);
    } else if (token == "<calibration_preset_list_size>") {
      read_value(in, "calibration_preset_list_size", list_size, where);
    } else if (token == "<calibration_preset_list>") {
      const int kept = announced_size(list_size, where);
      // Sized before reading: with 3 entries announced and 2 met, the third place remains in the
      // list without a record read into it.
      preset_list.resize(static_cast<std::size_t>(kept));
      int iter = 0;
      while (in.good() && token != "</calibration_preset_list>") {
        token.clear();
        in >> token;
        if (token != "<calibration_preset_list_iter>") continue;
        // An entry beyond the kept size is counted but not read here; its tokens run through this
        // loop as unknown ones.
        if (iter < kept) {
          calibration_preset_data entry;
          entry.read(in);
          preset_list[static_cast<std::size_t>(iter)] = std::move(entry);
          expect_close(in, "</calibration_preset_list_iter>", where);
        }
        // Passed-over entries count too, so the comparison below is made with the number really
        // met.
        ++iter;
      }
      check_close(token, "</calibration_preset_list>", where);
      if (iter != list_size) log_size_mismatch("preset_list_size == iter", list_size, iter);
      token.clear();
    }
  }
  check_close(token, "</calibration_preset>", where);
  return true;
}

// A set whose text gives no video_render_bb keeps the unit quad.
multi_calibration_data::multi_calibration_data() { video_render_bb = oxel::math::quad::make_unit(); }

namespace {

// A map key: a token read as a whole number; -1 when it is none.
std::int32_t read_key(std::istream& in) {
  std::string token;
  in >> token;
  std::int32_t key = -1;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), key);
  // The whole token must be a number: "12" gives 12, while "12a", an empty token and a number too
  // large for 32 bits all give -1.
  if (error != std::errc() || end != token.data() + token.size()) return -1;
  return key;
}

// Updates the map in place: a key already there is read into its existing entry, new keys are
// added, and keys that the text does not list are removed at the end. The announced count is only
// compared, so it does not limit the entries.
void read_calibration_map(std::istream& in, std::map<std::int32_t, calibration_data>& calibrations,
                          int announced) {
  const char* const where = "multi_calibration_data map";
  std::set<std::int32_t> met;
  int iter = 0;
  std::string token;
  while (in.good() && token != "</multi_calibration_data_map_list>") {
    token.clear();
    in >> token;
    if (token != "<multi_calibration_data_map_list_iter>") continue;
    token.clear();
    in >> token;
    // An entry that does not begin with a key is skipped before it is counted, so it shows up as a
    // difference from the announced size.
    if (token != "<key>") continue;
    const std::int32_t key = read_key(in);
    expect_close(in, "</key>", where);
    met.insert(key);
    ++iter;
    calibration_data scratch;
    // A record with a negative or unreadable key still has to be read to move the stream past it;
    // it goes into the scratch object and is then dropped. A key met twice has both records read
    // into the same entry.
    calibration_data& target = key < 0 ? scratch : calibrations[key];
    // The helper for closing tags is used here to take an opening one: the map wraps each
    // calibration_data record in a <multi_calibration_data> pair.
    expect_close(in, "<multi_calibration_data>", where);
    target.read(in);
    expect_close(in, "</multi_calibration_data>", where);
    expect_close(in, "</multi_calibration_data_map_list_iter>", where);
  }
  check_close(token, "</multi_calibration_data_map_list>", where);
  if (iter != announced) log_size_mismatch("calibration_data_map_size == iter", announced, iter);
  // If the map held 1, 2 and 5 and the text listed 2 and 5, entry 1 goes. erase returns the
  // iterator after the removed entry, so the loop never steps from an invalid one.
  for (auto it = calibrations.begin(); it != calibrations.end();) {
    it = met.count(it->first) != 0 ? std::next(it) : calibrations.erase(it);
  }
}

}  // namespace

// A nested <multi_calibration_data> pair belongs to the map list and is taken by
// read_calibration_map, so the closing tag that ends this loop is the record's own.
bool multi_calibration_data::read(std::istream& in) {
  if (!open_record(in, "<multi_calibration_data>")) return false;
  const char* const where = "multi_calibration_data";
  int map_size = 0;
  std::string token;
  while (in.good() && token != "</multi_calibration_data>") {
    token.clear();
    in >> token;
    if (token == "<multi_calibration_data_name>") {
      read_text_value(in, "multi_calibration_data_name", name);
    } else if (token == "<multi_calibration_data_id>") {
      read_value(in, "multi_calibration_data_id", id, where);
    } else if (token == "<multi_calibration_data_map_size>") {
      read_value(in, "multi_calibration_data_map_size", map_size, where);
    } else if (token == "<multi_calibration_data_map_list>") {
      read_calibration_map(in, calibrations, map_size);
    } else if (token == "<current_calibration_data_id>") {
      read_value(in, "current_calibration_data_id", current_calibration_data_id, where);
    } else if (token == "<multi_calibration_data_mode_flat>") {
      read_value(in, "multi_calibration_data_mode_flat", mode_flat, where);
    } else if (token == "<multi_calibration_data_video_render_bb>") {
      const auto before = in.tellg();
      video_render_bb.read(in);
      // A count other than 4 puts the stream back before it: the numbers that
      // follow are then passed over as unknown tokens.
      if (in.tellg() != before) expect_close(in, "</multi_calibration_data_video_render_bb>", where);
    } else if (token == "<mcd_view_rotation>") {
      read_value(in, "mcd_view_rotation", view_rotation, where);
    } else if (token == "<mcd_view_flip>") {
      read_value(in, "mcd_view_flip", view_flip, where);
    }
  }
  check_close(token, "</multi_calibration_data>", where);
  return true;
}

namespace Varelo {

namespace {

// The text from `from` to the stream's position, which it keeps.
std::string text_since(std::istream& in, std::streampos from) {
  // tellg answers -1 on a failed stream, so the state is set aside and cleared first, and put back
  // at the end.
  const auto state = in.rdstate();
  in.clear();
  const auto here = in.tellg();
  std::string text;
  if (from != std::streampos(-1) && here != std::streampos(-1) && here > from) {
    text.resize(static_cast<std::size_t>(here - from));
    in.seekg(from);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut to what was really read: where line ends are translated, that can be less than the
    // difference of the two positions.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // A read that came up short leaves the fail bit set, and the seek back would then do nothing.
    in.clear();
    in.seekg(here);
  }
  in.setstate(state);
  return text;
}

}  // namespace

bool data::read_calibration_presets_section(std::istream& in, int announced_count) {
  // The list is read from its own text, so that a broken record inside it
  // cannot take the sections after it along.
  const auto start = in.tellg();
  // Takes the list's text up to its closing tag, or fails when there is none.
  section_holder list("calibration_presets_list");
  if (!list.read(in)) {
    oxel::log_error.begin_message("project")
        << "project text: the older calibration presets <calibration_presets_list> have no closing tag; "
           "they are skipped and the rest of the project is read"
        << oxel::log_end;
    // The stream returns to where it stood on entry, so the caller can go on with the sections
    // that follow.
    in.clear();
    in.seekg(start);
    return false;
  }
  // The closing tag is added behind the text so that the reader's loop finds its end there.
  std::istringstream text(list.get_text() + "\n</calibration_presets_list>\n");
  return read_calibration_presets("<calibration_presets_list>", text, announced_count);
}

// Takes the opening tag as a token already read by the caller, and leaves the presets untouched
// when it is another one. Otherwise true is returned, even if entries are missing or too many.
bool data::read_calibration_presets(const std::string& first_token, std::istream& in, int announced_count) {
  if (first_token != "<calibration_presets_list>") return false;
  const int kept = announced_size(announced_count, "calibration presets");
  // The places matter beyond this list: the older preset at index n becomes the scene preset at
  // converted_preset_offset + n, so an announced entry that is never met still takes up its index.
  calibration_presets.resize(static_cast<std::size_t>(kept));
  int iter = 0;
  std::string token;
  while (in.good() && token != "</calibration_presets_list>") {
    token.clear();
    in >> token;
    if (token != "<calibration_presets_list_iter>") continue;
    if (iter < kept) {
      calibration_preset read;
      read.read(in);
      calibration_presets[static_cast<std::size_t>(iter)] = std::move(read);
      expect_close(in, "</calibration_presets_list_iter>", "calibration presets");
    }
    ++iter;
  }
  check_close(token, "</calibration_presets_list>", "calibration presets");
  if (iter != announced_count) log_size_mismatch("calibration_presets_size == iter", announced_count, iter);
  return true;
}

// Expects the stream to stand just after the entry, with entry_start at its beginning. The counter
// is recorded only the first time a station is seen, so neither a further entry nor the second
// reading replaces the value to go back to.
void data::read_legacy_projector_entries(std::istream& in, std::streampos entry_start, varelo_data& station) {
  // The pass runs over the entry's own text: whatever it meets cannot move
  // the station map reader, which goes on after the entry.
  std::istringstream entry(text_since(in, entry_start));
  // The second reading of the station map starts each station from the same
  // output counter as the first, so that outputs get the same labels.
  legacy_counters.try_emplace(&station, station.next_generate_projector_id);
  read_legacy_projector_data(entry, station);
}

// Makes one output for each older projector entry and converts those that bring calibration sets.
// False means that the text does not open with two <varelo_data> tags, in which case nothing was
// added, or that an entry without <projector_data> stopped the pass, in which case the outputs
// made before it stay.
bool data::read_legacy_projector_data(std::istream& in, varelo_data& station) {
  const char* const where = "older projector list";
  std::string token;
  in >> token;
  if (token != "<varelo_data>") return false;
  token.clear();
  in >> token;
  if (token != "<varelo_data>") return false;
  bool added = false;
  bool gave_up = false;
  while (!gave_up && in.good() && token != "</varelo_data>") {
    token.clear();
    in >> token;
    if (token != "<projector_data_list>") continue;
    while (in.good() && token != "</projector_data_list>") {
      token.clear();
      in >> token;
      if (token != "<projector_data_list_iter>") continue;
      token.clear();
      in >> token;
      if (token != "<projector_data>") {
        oxel::log_error.begin_message("project")
            << "project text, station " << station.ip_id << ": an older projector entry holds no <projector_data>"
            << " but \"" << token << "\"; the station's older projectors after it are not converted"
            << oxel::log_end;
        // The flag ends the outer loop as well; the break alone would leave only the list.
        gave_up = true;
        break;
      }
      varelo_output& output = station.add_output();
      added = true;
      std::vector<multi_calibration_data> sets;
      // Set by the presence of the tag, whatever its value: an output that already names its
      // linked output is not converted, even when the entry also holds sets.
      bool link_given = false;
      while (in.good() && token != "</projector_data>") {
        token.clear();
        in >> token;
        if (token == "<name>") {
          varelo_output::read_name(in, output.name);
        } else if (token == "<id>") {
          read_value(in, "id", output.id, where);
        } else if (token == "<linked_output>") {
          read_value(in, "linked_output", output.linked_output, where);
          link_given = true;
        } else if (token == "<projector_preset_list>") {
          while (in.good() && token != "</projector_preset_list>") {
            token.clear();
            in >> token;
            if (token != "<projector_preset_list_iter>") continue;
            multi_calibration_data set;
            // Only a set whose opening tag was found is collected.
            if (set.read(in)) sets.push_back(std::move(set));
          }
          check_close(token, "</projector_preset_list>", where);
          token.clear();
        }
      }
      check_close(token, "</projector_data>", where);
      // Called once the whole entry has been read, because the name, the id and the link may stand
      // after the sets in the text.
      if (!sets.empty() && !link_given) convert_legacy_projector(station, output, sets);
      expect_close(in, "</projector_data_list_iter>", where);
    }
    if (!gave_up) {
      check_close(token, "</projector_data_list>", where);
      token.clear();
    }
  }
  // Done after the conversions, which compare the presets' projector ids with the ids as read;
  // changing ids earlier could lose those matches. It also runs when the pass gave up, for the
  // outputs added until then.
  if (added) station.repair_output_ids();
  if (gave_up) return false;
  check_close(token, "</varelo_data>", where);
  return true;
}

// Builds one scene projector for an output. Each set with calibrations becomes a state key, and
// each calibration with enough active points becomes a view of that key. The output is then linked
// to the projector, and the scene presets that name one of its sets are pointed at the matching
// key.
void data::convert_legacy_projector(varelo_data& station, varelo_output& output,
                                    const std::vector<multi_calibration_data>& sets) {
  // Set even if the projector cannot be made; the second reading and the choice of what to save
  // both depend on it.
  legacy_calibration = true;
  const std::shared_ptr<oxel::sg::primitive> made =
      scene.create_primitive(oxel::sg::projector_type, output.name.empty() ? output.label : output.name);
  if (!made) return;
  oxel::sg::primitive_animation_key_set& keys = made->get_animation_keys();
  // Leaves only the keys made from the sets.
  keys.clear();
  // The state key made for each set, -1 for a set without calibrations.
  std::vector<std::int32_t> set_keys(sets.size(), -1);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    const multi_calibration_data& set = sets[s];
    // A set without calibrations gets no key; its -1 in set_keys later keeps presets from
    // selecting it.
    if (set.calibrations.empty()) continue;
    const std::int32_t key_id = keys.add_key("");
    auto* key = dynamic_cast<oxel::sg::projector_animation_key*>(keys.find_key(key_id));
    if (key == nullptr) continue;
    // A key starts as a copy of the current one: its views are the set's own.
    key->name = set.name;
    key->get_views().clear();
    set_keys[s] = key_id;
    // Each calibration with enough points makes a view; the scene objects of
    // the others are listed as visible in the view made before them.
    int current_view = -1;
    // The map runs in ascending object id. If objects 3 and 8 have enough points and 5 has not,
    // view 0 shows 3 and 5, and view 1 shows 8.
    for (const auto& [object_id, calibration] : set.calibrations) {
      if (calibration.calib_interface.has_enough_active_points()) {
        oxel::sg::view_control& view = key->add_view();
        view.prim_ref_id = object_id;
        view.get_calib_interface() = calibration.calib_interface;
        current_view = static_cast<int>(key->get_views().size()) - 1;
      }
      // An object that comes before the first view is listed in none.
      if (current_view >= 0) key->get_views()[static_cast<std::size_t>(current_view)].add_visibility_id(object_id);
    }
  }
  scene.add_primitive_tree(made, true);
  // Remembered so that finish_older_calibration can remove this projector before the second
  // reading makes it again.
  legacy_projector_ids.push_back(made->get_id());
  output.linked_output = made->get_id();

  // The scene presets made from the older calibration presets select, for
  // this projector, the key of the set that each older preset names.
  oxel::sg::sg_animation_key_interface& presets = scene.get_scene_presets();
  // Relies on convert_calibration_presets having added the presets in this order: with an offset
  // of 2, the older preset 1 is scene preset 3. Where no scene preset has that index, the older
  // one is passed over.
  for (std::size_t n = 0; n < calibration_presets.size(); ++n) {
    oxel::sg::scene_state_key* preset = presets.get_scene_preset(converted_preset_offset + static_cast<int>(n));
    if (preset == nullptr) continue;
    for (const calibration_preset_data& entry : calibration_presets[n].preset_list) {
      const varelo_data* named = find_varelo_data(entry.varelo_id);
      // An entry applies only if its station is found, is the one being read, and its projector id
      // is this output's.
      if (named == nullptr || named->ip_id != station.ip_id || entry.projector_id != output.id) continue;
      oxel::sg::primitive* linked = scene.get_primitive(output.linked_output);
      if (linked == nullptr || !linked->is_type_of(oxel::sg::projector_type)) continue;
      std::int32_t key_id = -1;
      for (std::size_t s = 0; s < sets.size(); ++s) {
        // The first set with the wanted id wins, even if it has no key; the preset is then left as
        // it is.
        if (sets[s].id == entry.preset_id) {
          key_id = set_keys[s];
          break;
        }
      }
      if (key_id < 0 || linked->get_animation_keys().find_key(key_id) == nullptr) continue;
      // An entry the preset already has for this projector is redirected, so that no second one is
      // added for it.
      if (oxel::sg::scene_animation_key_data* found = preset->find_entry(linked->get_id())) {
        found->primitive_animation_key_id = key_id;
      } else {
        oxel::sg::scene_animation_key_data added_entry(-1, -1, -1);
        added_entry.sg_id = linked->get_id();
        added_entry.primitive_animation_key_id = key_id;
        preset->add_entry(added_entry);
      }
    }
  }
}

// Adds one scene preset per older preset, with its name only; the entries are filled in when the
// second reading converts the projectors.
void data::convert_calibration_presets() {
  oxel::sg::sg_animation_key_interface& presets = scene.get_scene_presets();
  // The presets of a scene section read with the older data stay in front.
  if (!scene_section_loaded) presets.clear_scene_presets();
  // Taken before the copies are added: with 2 presets already in the scene, the first older one
  // gets index 2.
  converted_preset_offset = presets.get_scene_preset_count();
  for (const calibration_preset& older : calibration_presets) {
    presets.add_scene_preset_copy(oxel::sg::scene_state_key(older.name, -1));
  }
  // The scene keeps at least one preset.
  if (presets.get_scene_preset_count() == 0) presets.add_scene_preset("");
}

// Runs after the load and does nothing unless something was converted and both ends of the station
// map are known. At the end, a station's counter that is not above an output's id is raised: an id
// of 7 with a counter of 5 gives 8. An id of INT_MAX is left out, since adding one would overflow.
void finish_older_calibration(data& project, std::istream& in, std::streampos map_position, std::streampos map_end,
                              int announced_stations) {
  if (!project.legacy_calibration || map_position == std::streampos(-1) || map_end == std::streampos(-1)) return;
  // The projectors of the first reading go, wherever the scene section
  // stands: the second reading makes them again, now with their presets.
  for (const int id : project.legacy_projector_ids) project.scene.remove_primitive(id);
  // Emptied because the second reading fills it again; the closing message counts only those
  // projectors.
  project.legacy_projector_ids.clear();
  // Uses the station pointers noted during the first reading, so the stations must not have been
  // moved or removed since.
  for (const auto& [station, counter] : project.legacy_counters) station->next_generate_projector_id = counter;
  // Has to come before the second reading, which looks the scene presets up by index.
  project.convert_calibration_presets();

  // The caller's position and error flags are saved here and restored at the end, so the second
  // reading leaves no trace on the stream.
  const auto state = in.rdstate();
  in.clear();
  const auto here = in.tellg();
  in.seekg(map_position);
  // Read as the load read it: up to where the section ends, never into the
  // text of the sections after it.
  oxel::text_section::bounded_stream section(in, map_end);
  std::string token;
  // The map reader expects its first token from the caller.
  section >> token;
  if (!project.read_varelo_data_map(token, section, announced_stations)) {
    oxel::log_error.begin_message("project")
        << "project text: the station map could not be read again for the older calibration presets"
        << oxel::log_end;
  }
  // The counters went back to the first reading's; a station that the second
  // reading did not reach keeps the outputs made since, so its next id must
  // still come after every output's.
  for (auto& [key, station] : project.varelo_data_map)
    for (const varelo_output& output : station.outputs)
      if (output.id >= station.next_generate_projector_id && output.id < INT_MAX)
        station.next_generate_projector_id = output.id + 1;
  in.clear();
  if (here != std::streampos(-1)) in.seekg(here);
  in.setstate(state);
  oxel::log_warning.begin_message("project")
      << "Varelo::load : older projector calibration was converted into " << project.legacy_projector_ids.size()
      << " projector(s) of the scene and " << project.scene.get_scene_presets().get_scene_preset_count()
      << " scene preset(s)" << oxel::log_end;
}

// Makes sure that the next save writes the older calibration either as text or as converted
// projectors, not both.
void data::keep_one_form_of_older_calibration(const section_state& state) {
  const auto map = state.as_read.find("varelo_data_map_list");
  // Without the station map's text as it was read there is nothing to put back or to drop.
  if (!legacy_calibration || map == state.as_read.end()) return;
  if (kept_sections.count("scene_graph") != 0) {
    // The scene goes back as read, without the converted projectors: so
    // does the station map, which the next load converts the same way.
    if (kept_sections.count("varelo_data_map_list") == 0)
      kept_sections["varelo_data_map_list"] =
          kept_section{map->second.text, map->second.line, std::nullopt, map->second.closed};
    return;
  }
  // The scene holds the converted projectors: the older text kept beside
  // them would be converted again at the next load, one more projector each
  // time. What the station map held is in its current form; the file as it
  // was goes to the backup before the first save over it.
  kept_sections.erase("varelo_data_map_list");
}

// True means that the save may go ahead, either because no backup is needed or because it is in
// place. False means that the file could not be copied, and saving over it would lose its older
// form.
bool keep_legacy_backup(const data& project, const std::string& path) {
  if (!project.has_converted_older_calibration()) return true;
  const std::string backup = path + ".legacy_backup";
  std::error_code error;
  // An existing backup is never replaced: by a later save, the project file may already hold the
  // converted form. If there is no project file yet, there is nothing to keep.
  if (std::filesystem::exists(backup, error) || !std::filesystem::exists(path, error)) return true;
  std::ifstream original(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << original.rdbuf();
  // A failed opening shows in the state of this stream. An empty file sets the fail bit only on
  // the receiving stream and is still backed up.
  if (!original) {
    oxel::log_error.begin_message("project") << "the project file " << path
                                             << " holds converted older calibration and cannot be read for its backup "
                                             << backup << oxel::log_end;
    return false;
  }
  // Written atomically because the mere existence of the backup counts as done at the next save; a
  // half-written one would be taken for complete.
  const auto written = platform::os::write_file_atomically(backup, bytes.str());
  if (!written) {
    oxel::log_error.begin_message("project") << "the backup " << backup << " of the older project file cannot be written: "
                                             << written.message() << oxel::log_end;
    return false;
  }
  oxel::log_warning.begin_message("project")
      << "the project file " << path << " held older projector calibration, which is not saved in this form; "
      << "the file as it was is kept in " << backup << oxel::log_end;
  return true;
}

}  // namespace Varelo
