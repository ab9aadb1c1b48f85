#include "header/varelo_project_data.h"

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
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_section.h"
#include "oxel/singleton.h"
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

// The mapping manager takes the element inside the section; a section
// without one changes nothing.
void read_mappings_section(std::istream& in) {
  section_holder section("mappings");
  if (!section.read(in)) return;
  std::istringstream text(section.get_text());
  oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->read(text);
}

}  // namespace

void data::read_cue_section(std::istream& in) {
  section_holder section("data_cue_interface");
  if (!section.read(in)) return;
  std::istringstream text(section.get_text());
  oxel::singleton<oxel::cue_interface>::get_instance()->read(text);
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
  if (show_section_loaded) {
    std::istringstream in(show_element_of(show_interface.get_text()));
    oxel::show::read_show_section(in, show);
    show_section_loaded = false;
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
  show.refresh_panel_filter();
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
  sg_text.clear();
  const std::streampos end = sg_text.tellg();
  scene_text_before = text.substr(0, at);
  scene_text_after = end == std::streampos(-1) ? std::string() : text.substr(at + static_cast<std::size_t>(end));
  // The scene writes its own line end after </sg>.
  if (!scene_text_after.empty() && scene_text_after.front() == '\n') scene_text_after.erase(0, 1);
  // Projectors converted before the section was read went with the old scene.
  legacy_projector_ids.clear();
  scene_section_loaded = scene.has_read_presets();
  return true;
}

void data::write_scene_section(std::ostream& out) {
  out << "<scene_graph>" << scene_text_before;
  scene.write_xml(out);
  out << scene_text_after << "</scene_graph>\n";
}

std::ostream& data::save(std::ostream& out) {
  oxel::duration_log trace("Varelo::save");
  out << magic_token << "\n<data>\n";
  write_text_value(out, "version", version_text);
  out << "<data_config_singleton>\n";
  oxel::singleton<oxel::config_singleton>::get_instance()->write_xml(out);
  out << "</data_config_singleton>\n";
  write_varelo_data_map(out);
  write_text_value(out, "selected_varelo", selected_varelo);
  out << "<media_system>\n";
  media_system.write(out);
  out << "\n</media_system>\n";
  cc_interface.write(out);
  // The section holds the show's own element: two levels of the same tag.
  out << "\n";
  if (starts_with_show_element(show_interface.get_text())) {
    show_interface.write(out);
  } else {
    section_holder nested("show_interface");
    nested.set_text("\n" + show_element_of(show_interface.get_text()) + "\n");
    nested.write(out);
  }
  out << "<data_cue_interface>\n";
  oxel::singleton<oxel::cue_interface>::get_instance()->write(out);
  out << "\n</data_cue_interface>\n";
  out << "<slac_v2>\n";
  oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->write_xml(out);
  out << "\n</slac_v2>\n";
  std::string mappings;
  oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->write_xml(mappings);
  out << "<mappings>\n" << mappings << "\n</mappings>\n";
  write_scene_section(out);
  out << "<undo_manager>\n";
  oxel::singleton<oxel::undo_manager>::get_instance()->write_xml(out);
  out << "\n</undo_manager>\n";
  write_text_value(out, "morvane_master", morvane_master);
  write_value(out, "local_network_id", local_network_id);
  write_text_value(out, "autocalib_master", autocalib_master);
  write_text_value(out, "io_master", io_master);
  write_value(out, "accurate_vsync", accurate_vsync ? 1 : 0);
  write_value(out, "vsync_fps", vsync_fps);
  out << "</data>\n" << magic_token << "\n";
  return out;
}

bool data::load(std::istream& in) {
  oxel::duration_log trace("Varelo::load");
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
  int announced_stations = 0;
  int calibration_preset_count = 0;
  std::streampos station_map_position = -1;
  legacy_calibration = false;
  show_section_loaded = false;
  loaded_max_sync_frame_diff.reset();
  loaded_max_audio_seek_time_offset.reset();
  legacy_projector_ids.clear();
  legacy_counters.clear();
  scene_section_loaded = false;
  converted_preset_offset = 0;
  oxel::xml_stream_ptr config_tree;
  auto* config = oxel::singleton<oxel::config_singleton>::get_instance();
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
    if (token == "<varelo_data_map_size>") {
      read_value(in, "varelo_data_map_size", announced_stations, "data");
    } else if (token == "<varelo_data_map_list>") {
      const auto after_token = in.tellg();
      if (after_token != std::streampos(-1)) station_map_position = after_token - std::streamoff(token.size());
      read_varelo_data_map(token, in, announced_stations);
    } else if (token == "<version>") {
      std::string version;
      read_text_value(in, "version", version);
      oxel::log_info.begin_message("project") << "Loading project from version : " << version << oxel::log_end;
    } else if (token == "<data_config_singleton>") {
      const auto position = in.tellg();
      config_tree = oxel::xml_stream::make_shared(in, true);
      in.clear();
      in.seekg(position);
      config->read_xml(in);
      expect_close(in, "</data_config_singleton>", "data");
    } else if (token == "<selected_varelo>") {
      read_text_value(in, "selected_varelo", selected_varelo);
    } else if (token == "<show_interface>") {
      if (show_interface.read(in)) show_section_loaded = true;
    } else if (token == "<media_input_manager>") {
      media_input_manager.read(in);
    } else if (token == "<data_cue_interface>") {
      read_cue_section(in);
    } else if (token == "<data_cc_interface>") {
      cc_interface.read(in);
    } else if (token == "<slac_v2>") {
      oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance()->read_xml(in);
      expect_close(in, "</slac_v2>", "data");
    } else if (token == "<mappings>") {
      read_mappings_section(in);
    } else if (token == "<scene_graph>") {
      read_scene_section(in);
    } else if (token == "<calibration_presets_size>") {
      read_value(in, "calibration_presets_size", calibration_preset_count, "data");
    } else if (token == "<calibration_presets_list>") {
      read_calibration_presets_section(in, calibration_preset_count);
    } else if (token == "<automatic_window_creation>") {
      bool automatic = true;
      if (read_value(in, "automatic_window_creation", automatic, "data") || !in.fail()) {
        if (varelo_data* local = get_local_varelo_data()) local->auto_window_creation = automatic;
      }
    } else if (token == "<undo_manager>") {
      oxel::singleton<oxel::undo_manager>::get_instance()->read_xml(in);
      expect_close(in, "</undo_manager>", "data");
    } else if (token == "<morvane_master>") {
      read_text_value(in, "morvane_master", morvane_master);
    } else if (token == "<local_network_id>") {
      read_value(in, "local_network_id", local_network_id, "data");
    } else if (token == "<autocalib_master>") {
      read_text_value(in, "autocalib_master", autocalib_master);
    } else if (token == "<io_master>") {
      read_text_value(in, "io_master", io_master);
    } else if (token == "<accurate_vsync>") {
      read_value(in, "accurate_vsync", accurate_vsync, "data");
    } else if (token == "<vsync_fps>") {
      read_value(in, "vsync_fps", vsync_fps, "data");
    } else if (token == "<media_system>") {
      media_system.read(in);
      expect_close(in, "</media_system>", "data");
    }
  }
  const bool data_closed = check_close(token, "</data>", "data");

  finish_older_calibration(*this, in, station_map_position, announced_stations);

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

  update_station_keys();
  if (config_tree) {
    double max_sync = 0.0;
    if (config_tree->get_value("max_sync_frame_diff", max_sync)) loaded_max_sync_frame_diff = max_sync;
    double audio_offset = 0.0;
    if (config_tree->get_value("max_audio_seek_time_offset", audio_offset))
      loaded_max_audio_seek_time_offset = audio_offset;
  }
  return whole;
}

void data::write_varelo_data_map(std::ostream& out) const {
  out << "<varelo_data_map_size> " << varelo_data_map.size() << " </varelo_data_map_size>\n";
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
