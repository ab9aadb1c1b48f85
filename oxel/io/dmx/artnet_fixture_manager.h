#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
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
// no lock: the callers hold the node's locks (the scene reaches the
// fixtures through the node's services).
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

  // The items of the manager's panel: the panel's base id plus these offsets.
  // Every fixture's window has the same id and the fixture id as string id;
  // the fixtures' own controls lie from first to last_fixture_control.
  enum panel_item : int {
    presets_group = 1,
    add_preset_button = 2,
    delete_preset_item = 3,
    save_preset_button = 4,
    presets_list = 5,
    recall_preset_item = 7,
    fixture_list_box = 8,
    fixture_type_combo = 9,
    add_fixture_button = 10,
    fixture_window = 11,
    first_fixture_control = 12,
    last_fixture_control = 572,
    edit_fixtures_button = 575,
    first_editor_item = 576,
    last_editor_item = 673,
    save_mode_combo = 675,
  };

  // The panel in the container the node hands over: the "Presets" and
  // "Fixtures" groups; the first refresh adds the fixtures' windows.
  void build_oglui(oglui::container* panel);
  // Shows the manager's presets, save mode, fixtures and types in the panel
  // while it is displayed; the fixtures' windows are built again only when
  // their number changed or a rebuild was asked for.
  void update_oglui();
  // One event of the panel; false when no item of the panel handles it.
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

  // Template files. The export writes the current template's element to
  // the path, ".fix" appended when the path holds no ".fix", every line
  // ended by CR LF. The import reads each path by its extension (".fix" a
  // template file, ".xml" a grandMA2 fixture type; any case); every template
  // read gets a new id and becomes the current one; a path that cannot be
  // opened is logged and skipped.
  void export_template(const std::string& path);
  void import_fixture_files(const std::vector<std::string>& paths);
  // The two readers on a file's text (LF or CR LF line ends for a template
  // file). The grandMA2 reader adds nothing, and gives null, for a
  // document without channel types.
  fixture_template* import_template_text(const std::string& text);
  fixture_template* import_ma2_fixture_type(const std::string& text);

  // The template editor's data operations. A new template "Custom <id + 1>"
  // takes the next id and becomes current; a new control follows the last
  // channel of the template's highest control. Every change of a template's
  // control reaches the fixtures made from that template through
  // propagate_template_control, live and in every preset.
  fixture_template* add_template();
  void add_template_control(std::int32_t template_id);
  void remove_template(std::int32_t template_id);
  void rename_template(std::int32_t template_id, const std::string& text);
  void propagate_template_control(const fixture_template* source, std::int32_t control_key);
  // One fixture: the fixture's copy of the control takes the template's
  // state (its value rescaled from its old range into the new one; its
  // channel, break and selection kept), is removed when the template lost
  // it, or is added as a copy when the fixture lacks it.
  static void update_fixture_control(artnet_fixture* fixture, const fixture_template* source,
                                     std::int32_t control_key);

  // The "Custom Fixtures" window (items at base + 576 to 599): built on the
  // first opening, shown again afterwards. Its panel "Fixture Control" is
  // rebuilt for the current template; the refreshes bring the list and the
  // panel up to date while they are displayed.
  void open_custom_fixtures_window();
  oglui::widget* build_custom_fixtures_window();
  void build_template_controls_panel(oglui::container* panel);
  void refresh_template_controls_panel();
  void refresh_custom_fixtures_list();
  // The window's events (base + 575 to 599); every one sets
  // rebuild_fixture_panels. Events from another server change the data
  // but open no message, dialog or editor.
  void on_template_editor_event(const oglui::event& e);
  // Export and import through the toolkit's file dialog, whose answer
  // arrives as the event base + 597 or base + 596.
  void export_current_template(const oglui::event& e);
  void open_export_dialog();
  void import_fixtures(const oglui::event& e);
  void open_import_dialog();
  // An import made on another server of the cluster: its event carries that
  // manager's whole saved form, which replaces this one's; an empty form
  // changes nothing.
  void take_cluster_saved_form(const std::string& form);

 private:
  // The template and its control count that the panel "Fixture Control"
  // was last built for.
  std::int32_t shown_template_id_ = -1;
  std::int32_t shown_control_count_ = -1;

 public:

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

 private:
  std::int32_t add_to_every_list(const std::function<std::unique_ptr<artnet_fixture>()>& make);
  // The panel's container while the toolkit has it, else null.
  oglui::container* find_panel() const;
  void update_presets_list(oglui::container& panel);
  void update_fixture_windows(oglui::container& panel);
  void update_fixture_types(oglui::container& panel);
  // A fixture panel's event for the fixture of the string id, live and in
  // the presets the save mode names.
  void route_fixture_event(const oglui::event& e);

  int fixture_list_updates_ = 0;
  // Fixture id -> index in `fixtures` where `find_fixture` last found it
  // first; checked against the list before use (held under the node's
  // fixture lock as the list is).
  mutable std::unordered_map<std::int32_t, std::size_t> fixture_places_;
};

}  // namespace oxel::io::dmx
