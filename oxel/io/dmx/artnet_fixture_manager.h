#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"

namespace oxel::oglui {
class container;
class widget;
struct event;
}  // namespace oxel::oglui

namespace oxel::io::dmx {

using fixture_list = std::vector<std::unique_ptr<artnet_fixture>>;

// A named snapshot of the fixture list, which owns its own fixtures.
struct fixture_preset {
  fixture_preset() = default;
  fixture_preset(const fixture_preset& other);
  fixture_preset& operator=(const fixture_preset& other);
  fixture_preset(fixture_preset&&) = default;
  fixture_preset& operator=(fixture_preset&&) = default;

  // The first fixture of the preset with that id, or null.
  artnet_fixture* find_fixture(std::int32_t fixture_id) const;

  std::string name = "Preset";
  std::int32_t id = -1;
  fixture_list fixtures;
};

// The Art-Net node's fixtures: the user's fixture templates, the live list
// the node sends and the scene moves, and the presets. The operations take
// no lock: the node's callers hold its locks. The scene's calls below them
// take the manager's own mutex, as the node's DMX input does.
class artnet_fixture_manager {
 public:
  // Fixture type codes of the built-in kinds; 0 or more names a template.
  static constexpr std::int32_t barco_code = -3, zap_yoke_code = -2, blizzard_code = -1, camera_code = -4,
                                ml_ostid_code = -5;

  // One preset "Preset 0" (id 0), selected.
  artnet_fixture_manager();
  artnet_fixture_manager(const artnet_fixture_manager&) = delete;
  artnet_fixture_manager& operator=(const artnet_fixture_manager&) = delete;
  ~artnet_fixture_manager();

  // Deletes the fixtures, the presets and the templates; no preset is
  // selected. The counters and the save mode stay.
  void clear();
  void clear_templates();

  // A new preset holding a copy of the live list, selected; its id is the
  // lowest id no preset has.
  void add_preset();
  // Selects the preset; a valid index also replaces the live list by a copy
  // of the preset's ("recall").
  void select_preset(int index);
  fixture_preset* get_current_preset();
  void save_current_preset();
  void delete_current_preset();
  void delete_preset(int index);
  // Saves the live list: 0 not at all, 1 into the selected preset, 2 into
  // every preset.
  void apply_save_mode();
  // Makes target an independent copy of source (each fixture of its kind).
  static void copy_fixture_list(const fixture_list& source, fixture_list& target);

  // A new fixture of the built-in kind whose type string `type` holds, live
  // and in every preset, named after its kind when `fixture_name` is empty;
  // -1 (an id used up) for no kind.
  std::int32_t create_fixture(const std::string& type, const std::string& fixture_name);
  // A new instance of the template, live and in every preset; -1 without one.
  std::int32_t create_fixture_from_template(const fixture_template* source, const std::string& fixture_name);
  std::int32_t create_fixture_by_code(std::int32_t code, const std::string& fixture_name, bool refresh);
  // By a patch's type name: the tracked moving light, or the template whose
  // ft_name and ft_mode both occur in it; -1 without one.
  std::int32_t create_fixture_by_type_name(const std::string& type_name, const std::string& fixture_name,
                                           bool refresh);
  // The first fixture with the id, in the live list and in every preset.
  void remove_fixture(std::int32_t fixture_id);
  void rename_fixture(std::int32_t fixture_id, const std::string& fixture_name);
  artnet_fixture* find_fixture(std::int32_t fixture_id) const;

  fixture_template* find_template(std::int32_t template_id) const;
  fixture_template* find_template_by_type_name(const std::string& text) const;
  // -3, -2, -1, -4, -5, then every template's id; the names in the same order.
  std::vector<std::int32_t> get_fixture_type_codes() const;
  std::vector<std::string> get_fixture_type_names() const;

  // The manager's panel comes with the fixture manager panel; the refresh
  // counts the fixture list's changes for its views.
  void build_oglui(oglui::container* panel);
  void update_oglui();
  bool on_oglui_event(const oglui::event& e);
  int get_fixture_list_updates() const { return fixture_list_updates_; }

  // The manager's element of the project file, with its fixtures, presets
  // and templates. The reader clears the manager first; a stream whose next
  // token is not "<fixture_manager>" is put back and nothing changes.
  std::ostream& write_xml(std::ostream& out) const;
  std::istream& read_xml(std::istream& in);

  // The node's DMX input: `received(universe, channel)` gives the received
  // value of a channel; every control of a break in an input mode takes it.
  void apply_inputs(const std::function<int(int, int)>& received);
  // The node's worker: each camera learns whether Art-Net drives it.
  void update_cameras();

  std::vector<std::unique_ptr<fixture_template>> templates;
  std::int32_t current_custom_fixture_id = -1;
  fixture_list fixtures;
  std::vector<fixture_preset> presets;
  std::int32_t current_preset_index = -1;
  std::int32_t save_mode = 0;
  std::int32_t next_generate_fixture_id = 0;
  std::int32_t next_generate_custom_fixture_id = 0;
  bool rebuild_fixture_panels = false;
  int oglui_base_id_ = -999999999;

  // The scene's calls, each under the manager's mutex; a fixture is the
  // first of the live list with the id.

  // A copy of the fixture put at the end of the live list.
  void add_fixture(const artnet_fixture& fixture);
  std::size_t get_fixture_count() const;
  std::vector<std::string> get_fixture_names() const;
  std::vector<std::int32_t> get_fixture_ids() const;
  // A copy of the fixture, of its kind; null when none has the id.
  std::shared_ptr<artnet_fixture> get_fixture_copy(std::int32_t fixture_id) const;
  // Copies the fixture onto the live one of its id and kind.
  void put_fixture(const artnet_fixture& fixture);
  // Whether the break takes input (mode input, or input and output).
  bool group_takes_input(std::int32_t fixture_id, int break_number) const;
  // The user's fixture number; -1 without the fixture.
  std::int32_t get_fixture_number(std::int32_t fixture_id) const;
  void set_fixture_number(std::int32_t fixture_id, std::int32_t number);
  // Pan and tilt in the units of the Pan and Tilt controls; 0 without.
  double get_fixture_limits_a(std::int32_t fixture_id) const;
  double get_fixture_limits_b(std::int32_t fixture_id) const;
  void set_fixture_pan(std::int32_t fixture_id, double value);
  void set_fixture_tilt(std::int32_t fixture_id, double value);
  // Moves pan and tilt, each kept inside its range.
  void move_fixture_pan_tilt(std::int32_t fixture_id, double pan_amount, double tilt_amount);
  // The ranges of the Pan and Tilt controls, 0 and 65535 for a missing
  // control; without the fixture the outputs stay as they are.
  void get_fixture_pan_tilt_dmx_range(std::int32_t fixture_id, std::int32_t& pan_min, std::int32_t& pan_max,
                                      std::int32_t& tilt_min, std::int32_t& tilt_max) const;
  // Whether positive pan turns against the right-hand rule, and whether pan
  // or tilt is inverted; false without the fixture.
  bool get_fixture_pan_direction_flag(std::int32_t fixture_id) const;
  bool get_fixture_invert_pan(std::int32_t fixture_id) const;
  bool get_fixture_invert_tilt(std::int32_t fixture_id) const;
  // The value of the fixture's first control of that type; false without.
  bool get_fixture_control(std::int32_t fixture_id, std::int32_t control_type, double& value) const;
  // Every output control to the node's master level: minimum + (maximum -
  // minimum) * m / 255, with m the master byte (255 - m when inverted).
  void reset_fixture_outputs(std::int32_t fixture_id);
  static void reset_outputs(artnet_fixture& fixture, std::uint8_t master);
  void set_master_level(std::uint8_t level) { master_level_ = level; }
  std::uint8_t get_master_level() const { return master_level_; }
  // A break's universe or 0-based start channel (the break is created).
  void set_fixture_patch_universe(std::int32_t fixture_id, int universe, int break_number);
  void set_fixture_patch_address(std::int32_t fixture_id, int address, int break_number);
  // Keeps the live list in the selected preset and refreshes the list.
  void store_fixtures_in_current_preset();
  // Counts the commits of a fixture's changes made from its panel.
  void commit_fixture_changes() { ++fixture_commits_; }
  int get_fixture_commits() const { return fixture_commits_; }

  // One fixture's control panel inside an editor's container: one slider
  // per control in key order, the i-th with the id first_id + i. build
  // empties the container first; refresh shows the values; an event of one
  // of those ids sets that control's value (kept in its range).
  void build_fixture_panel(std::int32_t fixture_id, oglui::container& panel, int first_id) const;
  void refresh_fixture_panel(std::int32_t fixture_id, oglui::container& panel, int first_id) const;
  bool process_fixture_panel_event(std::int32_t fixture_id, const oglui::event& e, int first_id);

 private:
  std::int32_t add_to_every_list(const std::function<std::unique_ptr<artnet_fixture>()>& make);

  mutable std::mutex mutex_;
  std::uint8_t master_level_ = 255;
  int fixture_list_updates_ = 0;
  int fixture_commits_ = 0;
};

}  // namespace oxel::io::dmx
