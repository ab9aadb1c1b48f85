#include "header/varelo_project_data.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "header/project_text.h"
#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/duration_log.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/kept_item.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
#include "oxel/text_section.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace Varelo {

namespace {

using project_text::check_close;
using project_text::expect_close;
using project_text::read_text_value;
using project_text::read_value;
using project_text::write_text_value;

// Copies the whole input into the file (created or emptied) and returns to
// where the stream was; a file that cannot be opened gets nothing.
void copy_whole_input(std::istream& in, const char* path) {
  std::ofstream copy(path, std::ios::binary | std::ios::trunc);
  in.clear();
  const auto position = in.tellg();
  if (!copy) return;
  in.seekg(0);
  if (in) copy << in.rdbuf();
  in.clear();
  if (position != std::streampos(-1)) in.seekg(position);
}

template <typename T>
void write_value(std::ostream& out, const char* tag, const T& value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

bool starts_with_show_element(const std::string& section_text) {
  std::istringstream in(section_text);
  std::string first;
  return in >> first && first == "<show_interface>";
}

// Leaves the stream failed at the first value its reader dropped.
void seek_to_dropped_value(std::istream& in, const oxel::text_section::unreadable_value_watch& watch) {
  const std::size_t at = watch.first_offset_in(in);
  in.clear();
  if (at != std::string::npos) in.seekg(static_cast<std::streamoff>(at));
  in.setstate(std::ios::failbit);
}

// The mapping manager takes the element inside the section; a section
// without one changes nothing.
bool read_mappings_section(std::istream& in) {
  const std::streampos start = in.tellg();
  section_holder section("mappings");
  if (!section.read(in)) return false;
  std::istringstream text(section.get_text());
  const oxel::text_section::unreadable_value_watch watch;
  oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->read(text);
  if (!text.fail() && !watch.any()) return true;
  if (!text.fail()) seek_to_dropped_value(text, watch);
  oxel::text_section::fail_at(in, text, static_cast<std::size_t>(static_cast<std::streamoff>(start)),
                              section.get_text().size());
  return false;
}

}  // namespace

bool data::read_cue_section(std::istream& in) {
  const std::streampos start = in.tellg();
  section_holder section("data_cue_interface");
  if (!section.read(in)) return false;
  std::istringstream text(section.get_text());
  const oxel::text_section::unreadable_value_watch watch;
  oxel::singleton<oxel::cue_interface>::get_instance()->read(text);
  if (!text.fail() && !watch.any()) return true;
  if (!text.fail()) seek_to_dropped_value(text, watch);
  oxel::text_section::fail_at(in, text, static_cast<std::size_t>(static_cast<std::streamoff>(start)),
                              section.get_text().size());
  return false;
}

data::data() = default;

data::~data() { oxel::duration_log trace("~data()"); }

section_holder& data::get_section(const std::string& tag) {
  for (section_holder* holder :
       {&show_interface, &cc_interface, &media_input_manager}) {
    if (holder->get_tag() == tag) return *holder;
  }
  OXEL_ASSERT(false, "no project section holder of that tag");
  return cc_interface;
}

std::string data::show_element_of(const std::string& section_text) {
  if (starts_with_show_element(section_text)) return section_text;
  return "<show_interface>" + section_text + "</show_interface>\n";
}

void data::capture_show(oxel::show::show_interface& show) {
  std::ostringstream element;
  oxel::show::write_show_section(element, show);
  show_interface.set_text("\n" + element.str() + "\n");
}

void data::apply_loaded_show(oxel::show::show_interface& show) {
  bool show_unreadable = false;
  if (show_section_loaded) {
    // The graphs belong to the show: a loaded show replaces them, also when
    // its older records would add theirs to the open list.
    oxel::singleton<oxel::graph::graph_manager>::get_instance()->clear();
    const std::string element = show_element_of(show_interface.get_text());
    std::istringstream in(element);
    // A clip or layer that does not read is kept by its list; its ERROR
    // names this file and the file's line.
    const oxel::show::text::item_source_scope source(source_name, show_section_line);
    oxel::show::read_show_section(in, show);
    show_section_loaded = false;
    if (in.fail() && !show_section_as_read.empty()) {
      const std::size_t stopped = oxel::text_section::stop_offset(in, element.size());
      const int line = show_section_line + oxel::text_section::line_at(element, stopped) - 1;
      oxel::log_error.begin_message("project")
          << source_name << ": the section <show_interface> could not be read (a value that cannot be read on line "
          << line << "); its text is kept and written back unchanged" << oxel::log_end;
      kept_sections["show_interface"] = kept_section{show_section_as_read, line, std::nullopt, show_section_closed};
      show_unreadable = true;
    }
    show_section_as_read.clear();
  }
  if (const varelo_data* local = find_varelo_data(local_varelo)) {
    show.canvas_width = local->canvas_width;
    show.canvas_height = local->canvas_height;
  }
  oxel::show::show_data& values = show.get_show_data();
  if (loaded_max_sync_frame_diff) values.master_clock.set_network_sync_max_frame_offset(*loaded_max_sync_frame_diff);
  if (loaded_max_audio_seek_time_offset) {
    values.audio_sync_max_frame_offset =
        *loaded_max_audio_seek_time_offset * values.master_clock.get_frame_rate() * 0.001;
  }
  loaded_max_sync_frame_diff.reset();
  loaded_max_audio_seek_time_offset.reset();
  // A project without a show section (a new one) holds the time-code input
  // that reading its saved show would give it.
  show.get_time_code_interface().keep_a_time_code_input();
  show.refresh_panel_filter();
  // A block of the show kept as text is written back while the show's values
  // stay as this load left them.
  oxel::show::settle_kept_show_blocks(show);
  if (show_unreadable) {
    // What the show would write now, to tell a later edit from the load.
    capture_show(show);
    kept_sections["show_interface"].written_after_load = section_text("show_interface");
  }
}

namespace {

// Where the token stands in the text (blanks around it), or npos.
std::size_t find_token(const std::string& text, const std::string& token) {
  std::size_t at = text.find(token);
  while (at != std::string::npos) {
    const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])) != 0;
    const std::size_t end = at + token.size();
    const bool ends = end == text.size() || std::isspace(static_cast<unsigned char>(text[end])) != 0;
    if (starts && ends) return at;
    at = text.find(token, at + 1);
  }
  return std::string::npos;
}

}  // namespace

bool data::read_scene_section(std::istream& in) {
  const std::streampos start = in.tellg();
  section_holder raw("scene_graph");
  if (!raw.read(in)) return false;
  const std::string& text = raw.get_text();
  const std::size_t at = find_token(text, "<sg>");
  if (at == std::string::npos) {
    // No scene in it: the text stays, the scene keeps its defaults.
    scene_text_before = text;
    scene_text_after.clear();
    return true;
  }
  std::istringstream sg_text(text.substr(at));
  scene.read_xml(sg_text);
  const bool failed = sg_text.fail();
  const std::size_t stopped = oxel::text_section::stop_offset(sg_text, text.size() - at);
  const std::streampos end = sg_text.tellg();
  scene_text_before = text.substr(0, at);
  scene_text_after = end == std::streampos(-1) ? std::string() : text.substr(at + static_cast<std::size_t>(end));
  // The scene writes its own line end after </sg>.
  if (!scene_text_after.empty() && scene_text_after.front() == '\n') scene_text_after.erase(0, 1);
  // Projectors converted before the section was read went with the old scene.
  legacy_projector_ids.clear();
  scene_section_loaded = scene.has_read_presets();
  if (failed) {
    in.clear();
    in.seekg(start + static_cast<std::streamoff>(at + stopped));
    in.setstate(std::ios::failbit);
    return false;
  }
  return true;
}

void data::write_scene_section(std::ostream& out) {
  out << "<scene_graph>" << scene_text_before;
  scene.write_xml(out);
  out << scene_text_after << "</scene_graph>\n";
}

namespace {

// The sections of the project text in the order a save writes them, then
// those only older files hold.
const std::vector<std::string>& section_tags() {
  static const std::vector<std::string> tags = {
      "version", "data_config_singleton", "varelo_data_map_size", "varelo_data_map_list", "selected_varelo",
      "media_system", "data_cc_interface", "show_interface", "data_cue_interface", "slac_v2", "mappings",
      "scene_graph", "undo_manager", "morvane_master", "local_network_id", "autocalib_master", "io_master",
      "accurate_vsync", "vsync_fps",
      // Older files only.
      "media_input_manager", "calibration_presets_size", "calibration_presets_list", "automatic_window_creation"};
  return tags;
}

// Where a section ends: at its own closing tag, or before the first tag of
// another section or the end of the project data. A section holds its own
// element first; other sections hold version records of their own (the
// configuration's, a projector's), so <version> never ends one.
const oxel::text_section::end_rule& section_rule(const std::string& tag) {
  static const std::map<std::string, oxel::text_section::end_rule> rules = [] {
    std::vector<std::string> ending = section_tags();
    ending.erase(std::find(ending.begin(), ending.end(), "version"));
    std::map<std::string, oxel::text_section::end_rule> all;
    for (const std::string& own : section_tags()) {
      oxel::text_section::end_rule rule = oxel::text_section::block_rule({own}, "<data>", ending);
      // The scene's records hold <data> blocks of their own.
      rule.parent_nests = true;
      all.emplace(own, std::move(rule));
    }
    return all;
  }();
  return rules.at(tag);
}

// A section's text as a save writes it back: up to its closing tag and the
// line end every writer puts after it; without its closing tag, up to the
// next section, blank lines included (the save then writes the next section
// straight after it). A text that the end of the input cut in a word gets a
// line end, or the next section's tag would join that word.
std::string section_as_read(const std::string& all, std::size_t open_at, const oxel::text_section::span& span) {
  const std::string text = all.substr(open_at, span.end - open_at);
  if (span.closed) return text + "\n";
  const bool ends_in_blank = !text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0;
  return ends_in_blank ? text : text + "\n";
}

bool is_section_tag(const std::string& tag) {
  const auto& tags = section_tags();
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

void data::write_section(std::ostream& out, const std::string& tag) {
  if (tag == "version") {
    write_text_value(out, "version", version_text);
  } else if (tag == "data_config_singleton") {
    out << "<data_config_singleton>\n";
    oxel::singleton<oxel::config_singleton>::get_instance()->write_xml(out);
    out << "</data_config_singleton>\n";
  } else if (tag == "varelo_data_map_size") {
    out << "<varelo_data_map_size> " << varelo_data_map.size() << " </varelo_data_map_size>\n";
  } else if (tag == "varelo_data_map_list") {
    write_varelo_data_list(out);
  } else if (tag == "selected_varelo") {
    write_text_value(out, "selected_varelo", selected_varelo);
  } else if (tag == "media_system") {
    out << "<media_system>\n";
    media_system.write(out);
    out << "\n</media_system>\n";
  } else if (tag == "data_cc_interface") {
    cc_interface.write(out);
  } else if (tag == "show_interface") {
    // The section holds the show's own element: two levels of the same tag.
    if (starts_with_show_element(show_interface.get_text())) {
      show_interface.write(out);
    } else {
      section_holder nested("show_interface");
      nested.set_text("\n" + show_element_of(show_interface.get_text()) + "\n");
      nested.write(out);
    }
  } else if (tag == "data_cue_interface") {
    out << "<data_cue_interface>\n";
    oxel::singleton<oxel::cue_interface>::get_instance()->write(out);
    out << "\n</data_cue_interface>\n";
  } else if (tag == "slac_v2") {
    out << "<slac_v2>\n";
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->write_xml(out);
    out << "\n</slac_v2>\n";
  } else if (tag == "mappings") {
    std::string mappings;
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->write_xml(mappings);
    out << "<mappings>\n" << mappings << "\n</mappings>\n";
  } else if (tag == "scene_graph") {
    write_scene_section(out);
  } else if (tag == "undo_manager") {
    out << "<undo_manager>\n";
    oxel::singleton<oxel::undo_manager>::get_instance()->write_xml(out);
    out << "\n</undo_manager>\n";
  } else if (tag == "morvane_master") {
    write_text_value(out, "morvane_master", morvane_master);
  } else if (tag == "local_network_id") {
    write_value(out, "local_network_id", local_network_id);
  } else if (tag == "autocalib_master") {
    write_text_value(out, "autocalib_master", autocalib_master);
  } else if (tag == "io_master") {
    write_text_value(out, "io_master", io_master);
  } else if (tag == "accurate_vsync") {
    write_value(out, "accurate_vsync", accurate_vsync ? 1 : 0);
  } else if (tag == "vsync_fps") {
    write_value(out, "vsync_fps", vsync_fps);
  }
}

std::string data::section_text(const std::string& tag) {
  std::ostringstream out;
  write_section(out, tag);
  return out.str();
}

bool data::write_kept_or_own(std::ostream& out, const std::string& tag) {
  const auto kept = kept_sections.find(tag);
  if (kept == kept_sections.end()) {
    write_section(out, tag);
    return false;
  }
  std::string own = section_text(tag);
  if (!kept->second.written_after_load || own == *kept->second.written_after_load) {
    out << kept->second.text;
    return !kept->second.closed;
  }
  // Changed since the load: the service's own values replace the kept text.
  kept_sections.erase(kept);
  out << own;
  return false;
}

void data::note_kept_sections_settled() {
  for (auto& [tag, kept] : kept_sections) kept.written_after_load = section_text(tag);
}

std::vector<std::string> data::unreadable_sections() const {
  std::vector<std::string> tags;
  for (const auto& entry : kept_sections) tags.push_back(entry.first);
  return tags;
}

std::ostream& data::save(std::ostream& out) {
  oxel::duration_log trace("Varelo::save");
  out << magic_token << "\n<data>\n";
  // After a section kept without its closing tag, whose text runs up to the
  // next section, the next one follows at once: a line end written between
  // them would join that text at the next load, one more at every save.
  bool after_unclosed_text = false;
  for (const std::string& tag : section_tags()) {
    if (tag == "media_input_manager") break;
    // The show's section starts on a line of its own.
    if (tag == "show_interface" && !after_unclosed_text) out << "\n";
    after_unclosed_text = write_kept_or_own(out, tag);
  }
  out << "</data>\n" << magic_token << "\n";
  return out;
}

bool data::load(std::istream& in) { return load(in, "project text"); }

bool data::load(std::istream& source, const std::string& file_name) {
  oxel::duration_log trace("Varelo::load");
  // Each section is read from its own copy of its text, so that what stops
  // its reader stops that section only.
  const std::string all((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  std::istringstream in(all);
  kept_sections.clear();
  show_section_as_read.clear();
  source_name = file_name;
  std::string line;
  project_text::read_line(in, line);
  if (line != magic_token) {
    copy_whole_input(in, begin_error_copy);
    std::cout << "magic token begin error:\n"
              << "token1:" << line << "end1\n"
              << "token2:" << magic_token << "end2\n"
              << std::endl;
    oxel::log_error.begin_message("project")
        << "project text: the first line is not the project token; reading goes on; the text is copied to "
        << begin_error_copy << oxel::log_end;
  }
  std::string token;
  in >> token;
  if (token != "<data>") return false;

  int nesting = 0;
  section_state state;
  struct unread_section {
    std::string tag;
    bool closed = false;
    int line = 0;
  };
  std::vector<unread_section> unread_order;
  legacy_calibration = false;
  show_section_loaded = false;
  loaded_max_sync_frame_diff.reset();
  loaded_max_audio_seek_time_offset.reset();
  legacy_projector_ids.clear();
  legacy_counters.clear();
  scene_section_loaded = false;
  converted_preset_offset = 0;
  while (in.good() && token != "</data>") {
    token.clear();
    in >> token;
    if (token == "<data>") {
      ++nesting;
    } else if (token == "</data>") {
      if (--nesting >= 0) {
        token.clear();
        in >> token;
      }
    }
    if (token.size() < 3 || token.front() != '<' || token.back() != '>' || token[1] == '/') continue;
    const std::string tag = token.substr(1, token.size() - 2);
    if (!is_section_tag(tag)) continue;
    const std::streampos after_token = in.tellg();
    // A text that ends with the opening tag leaves the stream at its end.
    in.clear();
    const std::size_t body_at =
        after_token == std::streampos(-1) ? all.size() : static_cast<std::size_t>(static_cast<std::streamoff>(after_token));
    const std::size_t open_at = body_at - token.size();
    const oxel::text_section::span span = oxel::text_section::find_end(all, body_at, section_rule(tag));
    // A section met more than once is read each time; kept, it goes back
    // with every time it was met, in order.
    section_state::text_as_read& as_read = state.as_read[tag];
    as_read.text += section_as_read(all, open_at, span);
    as_read.closed = span.closed;
    if (as_read.line == 0) as_read.line = oxel::text_section::line_at(all, open_at);
    if (tag == "varelo_data_map_list") {
      state.station_map_position = static_cast<std::streamoff>(open_at);
      state.station_map_end = static_cast<std::streamoff>(span.end);
    }
    // A section without its closing tag is read as far as it goes.
    const std::string body = all.substr(body_at, span.end - body_at) + "\n";
    std::istringstream section(body);
    const oxel::text_section::unreadable_value_watch watch;
    const bool read = read_section(tag, section, state);
    if (watch.any() && !section.fail()) {
      // A reader dropped a value it could not read and went on: the section
      // lost that value all the same.
      const std::size_t dropped_at = watch.first_offset_in(section);
      section.clear();
      section.seekg(static_cast<std::streamoff>(dropped_at == std::string::npos ? 0 : dropped_at));
      section.setstate(std::ios::failbit);
    }
    if (tag == "show_interface") {
      // The show reads its section later, once it is attached.
      show_section_as_read = section_as_read(all, open_at, span);
      show_section_closed = span.closed;
      show_section_line = oxel::text_section::line_at(all, body_at);
    }
    const bool sound = !section.fail();
    const std::size_t stopped = oxel::text_section::stop_offset(section, body.size());
    if (!read || !sound || !span.closed) {
      const std::size_t bad_at = !sound ? body_at + stopped : span.end;
      const int bad_line = oxel::text_section::line_at(all, bad_at);
      if (kept_sections.count(tag) == 0) {
        unread_order.push_back({tag, span.closed, bad_line});
        kept_sections[tag] = kept_section{{}, bad_line, std::nullopt, true};
      }
    }
    in.clear();
    in.seekg(static_cast<std::streamoff>(span.end));
  }
  const bool data_closed = check_close(token, "</data>", "data");
  for (auto& [tag, kept] : kept_sections) {
    kept.text = state.as_read[tag].text;
    kept.closed = state.as_read[tag].closed;
  }

  finish_older_calibration(*this, in, state.station_map_position, state.station_map_end, state.announced_stations);
  keep_one_form_of_older_calibration(state);

  // The show takes the local station's canvas size in apply_loaded_show.
  if (find_varelo_data(selected_varelo) == nullptr) selected_varelo = local_varelo;

  line.clear();
  while (in.good() && line.empty()) project_text::read_line(in, line);
  const bool token_closed = line == magic_token;
  if (!token_closed) {
    copy_whole_input(in, end_error_copy);
    oxel::log_error.begin_message("project")
        << "project text: the last line is not the project token; the text is copied to " << end_error_copy
        << oxel::log_end;
  }
  const bool whole = data_closed && token_closed && !in.fail();
  // One line per section that could not be read. A text refused as a whole
  // is reported once, by the one who named the file.
  for (const unread_section& unread : unread_order) {
    // A station map whose older calibration went into the scene is saved
    // in its current form; the file as it was stays in its backup.
    const bool rewritten = kept_sections.count(unread.tag) == 0;
    oxel::log_error.begin_message("project")
        << (whole ? source_name : std::string("project text")) << ": the section <" << unread.tag
        << "> could not be read (" << (unread.closed ? "a value that cannot be read" : "no closing tag")
        << " on line " << unread.line << "); "
        << (rewritten ? "its older calibration is converted into the scene and the section is saved in its current "
                        "form, the file as read kept as its .legacy_backup"
                      : "its text is kept and written back unchanged")
        << oxel::log_end;
  }

  update_station_keys();
  if (const oxel::xml_stream_ptr& config_tree = state.config_tree) {
    double max_sync = 0.0;
    if (config_tree->get_value("max_sync_frame_diff", max_sync)) loaded_max_sync_frame_diff = max_sync;
    double audio_offset = 0.0;
    if (config_tree->get_value("max_audio_seek_time_offset", audio_offset))
      loaded_max_audio_seek_time_offset = audio_offset;
  }
  note_kept_sections_settled();
  return whole;
}

bool data::read_section(const std::string& tag, std::istream& in, section_state& state) {
  auto* config = oxel::singleton<oxel::config_singleton>::get_instance();
  if (tag == "varelo_data_map_size") return read_value(in, "varelo_data_map_size", state.announced_stations, "data");
  if (tag == "varelo_data_map_list") return read_varelo_data_map("<varelo_data_map_list>", in, state.announced_stations);
  if (tag == "version") {
    std::string version;
    const bool read = read_text_value(in, "version", version);
    oxel::log_info.begin_message("project") << "Loading project from version : " << version << oxel::log_end;
    return read;
  }
  if (tag == "data_config_singleton") {
    const auto position = in.tellg();
    state.config_tree = oxel::xml_stream::make_shared(in, true);
    in.clear();
    in.seekg(position);
    config->read_xml(in);
    return expect_close(in, "</data_config_singleton>", "data");
  }
  if (tag == "selected_varelo") return read_text_value(in, "selected_varelo", selected_varelo);
  if (tag == "show_interface") {
    if (!show_interface.read(in)) return false;
    show_section_loaded = true;
    return true;
  }
  if (tag == "media_input_manager") return media_input_manager.read(in);
  if (tag == "data_cue_interface") return read_cue_section(in);
  if (tag == "data_cc_interface") return cc_interface.read(in);
  if (tag == "slac_v2") {
    oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->read_xml(in);
    return expect_close(in, "</slac_v2>", "data");
  }
  if (tag == "mappings") return read_mappings_section(in);
  if (tag == "scene_graph") return read_scene_section(in);
  if (tag == "calibration_presets_size")
    return read_value(in, "calibration_presets_size", state.calibration_preset_count, "data");
  if (tag == "calibration_presets_list") return read_calibration_presets_section(in, state.calibration_preset_count);
  if (tag == "automatic_window_creation") {
    bool automatic = true;
    const bool read = read_value(in, "automatic_window_creation", automatic, "data");
    if (read || !in.fail()) {
      if (varelo_data* local = get_local_varelo_data()) local->auto_window_creation = automatic;
    }
    return read;
  }
  if (tag == "undo_manager") {
    oxel::singleton<oxel::undo_manager>::get_instance()->read_xml(in);
    return expect_close(in, "</undo_manager>", "data");
  }
  if (tag == "morvane_master") return read_text_value(in, "morvane_master", morvane_master);
  if (tag == "local_network_id") return read_value(in, "local_network_id", local_network_id, "data");
  if (tag == "autocalib_master") return read_text_value(in, "autocalib_master", autocalib_master);
  if (tag == "io_master") return read_text_value(in, "io_master", io_master);
  if (tag == "accurate_vsync") return read_value(in, "accurate_vsync", accurate_vsync, "data");
  if (tag == "vsync_fps") return read_value(in, "vsync_fps", vsync_fps, "data");
  if (tag == "media_system") {
    media_system.read(in);
    return expect_close(in, "</media_system>", "data");
  }
  return true;
}

void data::write_varelo_data_map(std::ostream& out) const {
  out << "<varelo_data_map_size> " << varelo_data_map.size() << " </varelo_data_map_size>\n";
  write_varelo_data_list(out);
}

void data::write_varelo_data_list(std::ostream& out) const {
  out << "<varelo_data_map_list>\n";
  for (const auto& [key, station] : varelo_data_map) {
    out << "<varelo_data_map_list_iter>\n";
    write_text_value(out, "key", key);
    out << "<varelo_data>\n";
    station.write(out);
    out << "</varelo_data>\n";
    out << "</varelo_data_map_list_iter>\n";
  }
  out << "</varelo_data_map_list>\n";
}

bool data::read_varelo_data_map(const std::string& first_token, std::istream& in, int announced_count) {
  if (first_token != "<varelo_data_map_list>") return false;
  int entries = 0;
  std::string token;
  while (in.good() && token != "</varelo_data_map_list>") {
    token.clear();
    in >> token;
    if (token != "<varelo_data_map_list_iter>") continue;
    token.clear();
    in >> token;
    if (token != "<key>") continue;
    std::string key;
    read_text_value(in, "key", key);
    const auto entry_start = in.tellg();
    expect_close(in, "<varelo_data>", "station map entry");
    varelo_data& station = add_station(key);
    station.read(in);
    expect_close(in, "</varelo_data>", "station map entry");
    read_legacy_projector_entries(in, entry_start, station);
    expect_close(in, "</varelo_data_map_list_iter>", "station map entry");
    ++entries;
  }
  check_close(token, "</varelo_data_map_list>", "station map");
  if (entries != announced_count) {
    oxel::log_error.begin_message("project")
        << "project text: the station map announces " << announced_count << " station(s) and holds " << entries
        << " (data_map_size == iter)" << oxel::log_end;
  }
  return true;
}

varelo_data* data::get_local_varelo_data() {
  varelo_data* local = find_varelo_data(local_varelo);
  OXEL_ASSERT(local != nullptr, "local_varelo_data != 0");
  return local;
}

varelo_data* data::get_selected_varelo_data() { return find_varelo_data(selected_varelo); }

varelo_data* data::find_varelo_data(const std::string& key) {
  const auto found = varelo_data_map.find(key);
  return found == varelo_data_map.end() ? nullptr : &found->second;
}

std::vector<varelo_data*> data::get_varelo_data_list() {
  std::vector<varelo_data*> all;
  for (auto& entry : varelo_data_map) all.push_back(&entry.second);
  return all;
}

varelo_data& data::add_station(const std::string& key) {
  const std::string kept = project_text::one_line(key);
  return varelo_data_map.try_emplace(kept, kept).first->second;
}

void data::set_local_station(const std::string& key) {
  const std::string kept = project_text::one_line(key);
  selected_varelo = kept;
  local_varelo = kept;
  add_station(kept);
}

void data::reset_stations() {
  varelo_data_map.clear();
  add_station(local_varelo);
  update_station_keys();
}

void data::remove_station(const std::string& key) {
  const auto found = varelo_data_map.find(key);
  if (found == varelo_data_map.end() || key == local_varelo) return;
  const auto next = std::next(found);
  if (next != varelo_data_map.end()) selected_varelo = next->first;
  varelo_data_map.erase(found);
  update_station_keys();
}

void data::update_station_keys() {
  station_keys.clear();
  for (const auto& entry : varelo_data_map) station_keys.push_back(entry.first);
}

void data::set_canvas_width(int width, bool all) {
  if (all) {
    for (auto& entry : varelo_data_map) entry.second.canvas_width = width;
  } else if (varelo_data* selected = get_selected_varelo_data()) {
    selected->canvas_width = width;
  }
}

void data::set_canvas_height(int height, bool all) {
  if (all) {
    for (auto& entry : varelo_data_map) entry.second.canvas_height = height;
  } else if (varelo_data* selected = get_selected_varelo_data()) {
    selected->canvas_height = height;
  }
}

void data::set_local_ui_options(const ui_options& options) {
  if (varelo_data* local = get_local_varelo_data()) local->set_ui_options(options);
}

void data::set_selected_ui_options(const ui_options& options) {
  if (varelo_data* selected = get_selected_varelo_data()) selected->set_ui_options(options);
}

void data::set_selected_varelo(const std::string& key) { selected_varelo = project_text::one_line(key); }
void data::set_morvane_master(const std::string& name) { morvane_master = project_text::one_line(name); }
void data::set_autocalib_master(const std::string& name) { autocalib_master = project_text::one_line(name); }
void data::set_io_master(const std::string& name) { io_master = project_text::one_line(name); }

}  // namespace Varelo
