#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "header/legacy_calibration.h"
#include "header/project_section_holder.h"
#include "header/varelo_data.h"
#include "oxel/media/media_system.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/xml_stream.h"

namespace oxel::show {
class show_interface;
}

namespace Varelo {

// The project: the station map and every saved section, written and read as
// one tagged text between two copies of the project token.
class data {
 public:
  static constexpr const char* magic_token = "F2939F2F-B7F6-4AAF-B9D1-DAC84C6A6696";
  static constexpr const char* version_text = "Varelo-Drevan 9.1.8531";
  // Where a project text with a wrong first or last line is copied, relative
  // to the working folder (the project folder).
  static constexpr const char* begin_error_copy = "logs/network_error.log";
  static constexpr const char* end_error_copy = "config/network_error.log";

  data();
  ~data();
  data(const data&) = delete;
  data& operator=(const data&) = delete;

  // Writes the whole project text; prints "Varelo::save duration : ... sec".
  std::ostream& save(std::ostream& out);
  // Reads a project text from the stream's position. True only when the
  // text reached "</data>" and the closing project token on a sound stream.
  // Prints "Varelo::load duration : ... sec".
  bool load(std::istream& in);
  // The same, naming the file in what it reports. A section that cannot be
  // read (a bad value, no closing tag) is reported with one ERROR naming the
  // file, the section and the line; the other sections are read. The broken
  // section's text is kept, and the next save writes it back unchanged
  // unless its service would now write something else than it did when the
  // load was through: then the user changed it, and the service's own
  // values are written.
  bool load(std::istream& in, const std::string& source_name);
  // Records what each kept section's service writes now, as the state the
  // load left it in; the model calls it once its load is through.
  void note_kept_sections_settled();
  // The sections the last load could not read, by tag.
  std::vector<std::string> unreadable_sections() const;

  // Takes the show, the cue lists and the colour corrections of the plain
  // project file at the path and nothing else; an empty path asks for a file.
  // A missing file is reported on standard error.
  void import_show_data(const std::string& path);
  // The same from the file's text.
  void import_show_data(std::istream& file);
  // The line of its file on which the show section the last import read
  // starts, for what the show's reader reports (0 before any).
  int imported_show_line() const { return imported_show_line_; }

  // Station map section.
  void write_varelo_data_map(std::ostream& out) const;
  bool read_varelo_data_map(const std::string& token, std::istream& in, int announced_count);

  // Older calibration data (legacy_calibration.cpp). The presets list whose
  // opening tag was just read, from its own text: one without its closing
  // tag is logged and skipped, and reading goes on after its opening tag.
  bool read_calibration_presets_section(std::istream& in, int announced_count);
  bool read_calibration_presets(const std::string& token, std::istream& in, int announced_count);
  // The older projector entries of the station map entry that began at
  // `entry_start` and ends at the stream's position, which stays.
  void read_legacy_projector_entries(std::istream& in, std::streampos entry_start, varelo_data& station);
  bool read_legacy_projector_data(std::istream& in, varelo_data& station);
  void convert_calibration_presets();
  // The last load converted older projector calibration.
  bool has_converted_older_calibration() const { return legacy_calibration; }

  varelo_data* get_local_varelo_data();
  varelo_data* get_selected_varelo_data();
  varelo_data* find_varelo_data(const std::string& key);
  std::vector<varelo_data*> get_varelo_data_list();
  varelo_data& add_station(const std::string& key);
  void set_local_station(const std::string& key);
  void reset_stations();
  void remove_station(const std::string& key);
  void update_station_keys();
  void set_canvas_width(int width, bool all);
  void set_canvas_height(int height, bool all);
  void set_local_ui_options(const ui_options& options);
  void set_selected_ui_options(const ui_options& options);

  // Setters of the one-line texts: line breaks become blanks.
  void set_selected_varelo(const std::string& key);
  void set_morvane_master(const std::string& name);
  void set_autocalib_master(const std::string& name);
  void set_io_master(const std::string& name);

  const std::string& get_local_varelo() const { return local_varelo; }
  const std::string& get_selected_varelo() const { return selected_varelo; }
  std::string get_morvane_master() const { return morvane_master; }
  std::string get_autocalib_master() const { return autocalib_master; }
  std::string get_io_master() const { return io_master; }
  const std::vector<std::string>& get_station_keys() const { return station_keys; }

  oxel::media::media_system& get_media_system() { return media_system; }
  oxel::sg::scene_graph& get_scene_graph() { return scene; }

  // The show lives outside the project (the views render it), so its section
  // is kept here as text between a load and `apply_loaded_show`, and taken
  // from the show by `capture_show` before a save. The section holds the
  // show's own `<show_interface>` element; older files hold the element's
  // content directly, which reads the same and is written nested.
  void capture_show(oxel::show::show_interface& show);
  // Hands what the last load read to the show, in the reader's order: the
  // show section (when the text had one), the local station's canvas size,
  // the configuration's "max_sync_frame_diff" (the clock's network sync
  // offset) and "max_audio_seek_time_offset" (seconds, turned into frames
  // at the show's rate), then the search filter is applied again. Each
  // loaded value is handed over once.
  void apply_loaded_show(oxel::show::show_interface& show);
  // The show's element of a show section's text, in either nesting.
  static std::string show_element_of(const std::string& section_text);

  // The sections whose owners have no reader or writer yet, kept as text
  // and written back unchanged; also the show section (see above).
  section_holder& get_section(const std::string& tag);

  // Reads the <scene_graph> section whose opening tag was just read: the
  // scene reads its <sg> section, the text around it is kept. A section
  // without its closing tag is logged and changes nothing.
  bool read_scene_section(std::istream& in);
  void write_scene_section(std::ostream& out);

  std::map<std::string, varelo_data> varelo_data_map;
  std::uint32_t local_network_id = 0;
  int lock_state = 0;
  double master_contrast = 1.0;
  bool accurate_vsync = false;
  double vsync_fps = 60.0;
  // The calibration presets of an older file, kept until the next load.
  std::vector<calibration_preset> calibration_presets;

 private:
  friend void finish_older_calibration(data&, std::istream&, std::streampos, std::streampos, int);
  // The cue system's section, whose opening tag was just read: its text up to
  // the closing tag goes to the cue system; a section cut short changes nothing.
  static bool read_cue_section(std::istream& in);
  // What the readers of the sections share during one load.
  struct section_state {
    int announced_stations = 0;
    int calibration_preset_count = 0;
    // Where the last station map met starts (its opening tag) and ends.
    std::streampos station_map_position = -1;
    std::streampos station_map_end = -1;
    // Each section's text as read (all of it, when it was met more than
    // once), whether it ended with its closing tag, the line it starts on.
    struct text_as_read {
      std::string text;
      bool closed = true;
      int line = 0;
    };
    std::map<std::string, text_as_read> as_read;
    oxel::xml_stream_ptr config_tree;
  };
  // Reads the section of the tag whose opening tag was read, from a stream of
  // its text up to and with its closing tag. False, or the stream failed
  // where reading stopped, when the section could not be read.
  bool read_section(const std::string& tag, std::istream& in, section_state& state);
  void write_section(std::ostream& out, const std::string& tag);
  std::string section_text(const std::string& tag);
  // Writes the kept text of a section the last load could not read, or the
  // service's own section when there is none or the service changed. True
  // when it wrote a kept text without closing tag.
  bool write_kept_or_own(std::ostream& out, const std::string& tag);
  void write_varelo_data_list(std::ostream& out) const;

  // A section the last load could not read: its text from the opening tag
  // to the closing one as read (or up to the next section when it had
  // none), the line of the first bad value, what its service wrote once the
  // load was through, and whether it had its closing tag.
  struct kept_section {
    std::string text;
    int line = 0;
    std::optional<std::string> written_after_load;
    bool closed = true;
  };
  std::map<std::string, kept_section> kept_sections;
  // The show section as read and the line its text starts on, kept until
  // the show has read it (the show reads it only once it is attached).
  std::string show_section_as_read;
  int show_section_line = 0;
  bool show_section_closed = true;
  int imported_show_line_ = 0;
  // The file the last load read, for what it reports.
  std::string source_name = "project text";
  void convert_legacy_projector(varelo_data& station, varelo_output& output,
                                const std::vector<multi_calibration_data>& sets);
  // After older calibration was converted: the file gets either the scene
  // with the converted projectors and the station map in its current form,
  // or, when the scene section is written back as read, the station map as
  // read too, never the older text beside what was made of it.
  void keep_one_form_of_older_calibration(const section_state& state);

  std::vector<std::string> station_keys;
  std::string selected_varelo = "-1";
  std::string local_varelo = "-1";
  std::string morvane_master;
  std::string autocalib_master;
  std::string io_master;
  section_holder show_interface{"show_interface"};
  oxel::media::media_system media_system;
  section_holder cc_interface{"data_cc_interface"};
  // Older files only: the video input devices' section, written back when read.
  section_holder media_input_manager{"media_input_manager"};
  // Read by the last load, for apply_loaded_show.
  bool show_section_loaded = false;
  std::optional<double> loaded_max_sync_frame_diff;
  std::optional<double> loaded_max_audio_seek_time_offset;
  // The project's scene, read from and written to its <scene_graph> section;
  // the older projectors are converted into it.
  oxel::sg::scene_graph scene;
  // The section's text around the scene's <sg> section, written back as read.
  std::string scene_text_before = "\n";
  std::string scene_text_after;
  // The last load read a scene section with presets: converted older presets join them.
  bool scene_section_loaded = false;
  // Where the presets converted from older calibration presets start.
  int converted_preset_offset = 0;
  bool legacy_calibration = false;
  std::vector<int> legacy_projector_ids;
  std::map<varelo_data*, int> legacy_counters;
};

}  // namespace Varelo
