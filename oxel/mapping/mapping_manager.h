#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/notifier.h"

namespace oxel {
class mappable_object;
class xml_stream;
}

namespace oxel::oglui {
class container;
class contextual_menu;
struct event;
}

namespace oxel::mapping {

// The mapping of external events to toolkit items: the registry of the
// sources of external events, the presets of mappings (the global one always
// applies, with it the current one) and the queues of arriving events. A
// process-wide singleton; main thread only, but for the queues, which sources
// fill from their own threads under the manager's lock.
class mapping_manager : public notifier {
 public:
  static constexpr const char* notifier_name = "MAPPING_MANAGER";
  static constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";
  static constexpr const char* global_preset_name = "Global Mappings";
  // Item id of the panel's mapping editor, relative to the panel's base id.
  static constexpr int editor_offset = 2;
  // Id of the event that adds a confirmed mapping, relative to the base id.
  static constexpr int create_event_offset = 24;

  mapping_manager();
  ~mapping_manager() override;
  mapping_manager(const mapping_manager&) = delete;
  mapping_manager& operator=(const mapping_manager&) = delete;

  // Sources: appended unless registered already (a null one is ignored);
  // removed keeping the order of the others, nothing when absent.
  void register_mappable_object(mappable_object* object);
  void unregister_mappable_object(mappable_object* object);
  const std::vector<mappable_object*>& get_objects() const { return objects_; }
  // The first registered source of exactly that name, or null.
  mappable_object* find_mappable_object(const std::string& name) const;

  // Presets. find_preset: the global preset for 0 or below, else the preset
  // of that id, or null.
  mapping_preset* find_preset(std::int32_t id);
  const mapping_preset* find_preset(std::int32_t id) const;
  mapping_preset& get_global_preset() { return global_preset_; }
  const std::vector<mapping_preset>& get_presets() const { return presets_; }
  // A new empty preset "I/O preset " + id, or a copy "copy of " + name of
  // the preset `source_id` (none when it does not exist: -1); the id taken.
  std::int32_t create_preset();
  std::int32_t duplicate_preset(std::int32_t source_id);
  std::int32_t get_current_preset_id() const { return current_preset_id_; }
  void set_current_preset_id(std::int32_t id);
  std::int32_t get_next_preset_id() const { return next_generate_preset_id_; }

  // An event arrived, on any thread: `matches` runs on a copy of the external
  // event of every mapping filed under the device type in the global and the
  // current preset; each mapping it answers true for is queued with the
  // value it wrote (a later match of the same mapping replaces the value).
  void match_external_event(const std::string& device_type,
                            const std::function<bool(external_event_data&)>& matches);
  // An event with its value, on any thread, for the next update: applied to
  // the mappings of that device whose event has the same tag text.
  void queue_external_event(const std::string& device_type, const external_event_data& event);
  // A copy of the events of that device waiting for the next update.
  std::vector<external_event_data> get_queued_external_events(const std::string& device_type) const;
  // The queued matches of one preset (global: 0) by mapping id; the taking
  // form leaves none queued for it.
  std::map<std::int32_t, double> get_matched_mappings(std::int32_t preset_id = 0) const;
  std::map<std::int32_t, double> take_matched_mappings(std::int32_t preset_id = 0);
  // Once per frame on the main thread: older tag texts converted while some
  // wait for their source, then every queued match and event applied to the
  // active mappings of the global and the current preset, then the feedback
  // of every mapping when a sync was asked for.
  void update();
  // The mapping's local item receives its external value as the mode table
  // says (direct, push to toggle, relative knob, relative trigger; lists by
  // their entry value with the list as caller), through the toolkit, flagged
  // as an external trigger and with undo off. Nothing without a toolkit.
  void apply_mapping(mapping_data& mapping);
  // Every mapping of the global and current preset sends the value of its
  // local item back to its source.
  void send_all_feedback();
  void request_sync() { sync_requested_ = true; }
  bool is_sync_requested() const { return sync_requested_; }
  // Every toolkit event the application delivers. Those of the operator on
  // an item (pressed, value or selection changed; not the panel's own, not
  // mapped or cue-played ones, not a tab change) make that item the learned
  // one while learning is on, and the mappings of that item send its new
  // value back to their sources.
  void on_local_event(const oglui::event& e);

  // Read by the sources' threads as events arrive.
  bool is_learning() const { return learning_; }
  // "Control Learning" on or off: no item is learned yet, no question is
  // open, and the editor is rebuilt.
  void set_learning(bool on);

  void set_base_id(int id) { base_id_ = id; }
  int get_base_id() const { return base_id_; }
  // Measured as the profiler section "mapping_manager::update_oglui()": the
  // presets list takes the presets' names and the current one (refilled when
  // their number changed), the editor is rebuilt and the list fitted to it.
  void update_oglui();
  // How many times the editor's tables were rebuilt.
  std::uint64_t get_panel_revision() const { return panel_revision_; }
  // The item touched last while learning (id -999999999: none).
  const local_event_data& get_learned_local_event() const { return learned_local_event_; }

  // The panel. Its items are numbered from the id of the container it is
  // built in (the base id); the panel_* constants are offsets from it.
  static constexpr int panel_presets_column = 1, panel_new_preset = 3, panel_delete_preset = 4,
                       panel_import_preset = 5, panel_export_preset = 6, panel_duplicate_preset = 7,
                       panel_overwrite_global = 8, panel_rename_preset = 9, panel_global_toggle = 10,
                       panel_preset_list = 11, panel_learning = 12, panel_sync = 13, panel_names = 14,
                       panel_delete_mapping = 15, panel_rename_mapping = 16, panel_local_min = 17,
                       panel_local_max = 18, panel_device_type = 19, panel_external_min = 21,
                       panel_external_max = 22, panel_map_learned = 23, panel_delete_confirmed = 25,
                       panel_tables = 26, panel_filter_bar = 27, panel_scope_filter = 28,
                       panel_type_filter = 29, panel_search = 30, panel_reset_filters = 31,
                       panel_active_only = 32, panel_parameters = 33, panel_parameters_last = 43,
                       panel_dynamic = 44, panel_search_shortcut = 45, panel_import_chosen = 46,
                       panel_export_chosen = 47, panel_export_global_chosen = 48, panel_mapping_mode = 49,
                       panel_last = 50;
  // The whole panel in `holder`, whose id becomes the base id.
  void build_oglui(oglui::container* holder);
  // The presets column: the global preset's toggle, the "new" and "import"
  // buttons and the list of the other presets.
  void build_preset_list(oglui::container* column);
  // The learning row, the filter bar and the tables container, built once;
  // later calls only enable the filter bar (off while learning) and rebuild
  // the tables of the global and the current preset.
  void build_mapping_editor(oglui::container* editor);
  // One preset's table of the mappings that pass the filters, added to
  // `tables`; nothing for a null preset.
  void build_mapping_table(oglui::container* tables, const mapping_preset* preset);
  // Whether the table shows the mapping: the type, search, scope and "Active
  // Only" filters in turn; every mapping while learning.
  bool passes_filters(const mapping_data& mapping) const;
  // The panel's events; false for ids it does not know.
  bool on_oglui_event(oglui::event& e);
  // The presets column's and the preset menus' events; false for others.
  bool on_preset_event(oglui::event& e);
  // The tables' events (the row's string id names the preset and the
  // mapping) and the create event; false for others.
  bool on_mapping_event(oglui::event& e);
  // build_mapping_editor on the toolkit's editor item, when there is one.
  void refresh_mapping_editor();
  // Shows the panel's container and brings it to the front.
  void show_panel();
  // The tables container's size is kept as the saved table size and the
  // presets list is made 12 pixels less high than it.
  void fit_preset_list();
  // The colour of a device's type and mode combos.
  static oglui::color4 get_device_colour(const std::string& device);
  // What the scope filter refers to (-1: nothing); a change refreshes the panel.
  void set_scope_sequence_id(std::int32_t id);
  void set_scope_sub_sequence_id(std::int32_t id);
  void set_scope_container_id(std::int32_t id);

  // Mappings of the global preset. Objects that carry mappings (show clips,
  // layers, sequences) are named inside the local event's string id by
  // tokens such as "</cid> 7 ".

  // Files the mapping in the global preset with its next mapping id; returns the id.
  std::int32_t add_mapping(mapping_data mapping);
  const std::map<std::string, std::vector<mapping_data>>& get_mappings() const { return global_preset_.mappings; }
  // The mappings of one device type; none for `no_external_device_type`.
  std::vector<mapping_data> get_device_mappings(const std::string& device_type) const;
  // Whether a mapping of the same device type with the same local item and the
  // same external event (its tag text) is filed; never for a mapping bound to no device.
  bool has_equal_mapping(const mapping_data& mapping) const;
  // Whether the preset holds a mapping of that local item and tag text.
  bool mapping_exists(const mapping_preset& preset, const mapping_data& mapping) const;
  std::size_t get_mapping_count() const;
  // The mapping with that id in the global preset, or null.
  const mapping_data* find_mapping(std::int32_t id) const;
  std::int32_t get_next_mapping_id() const { return global_preset_.next_generate_mapping_data_id; }
  void remove_all_mappings();
  // A new project's mappings: an empty global preset (its ids from 0
  // again), no other preset, the global one current, the panel's filters
  // cleared. The sources stay registered and the panel keeps its size.
  void reset();

  // Removes from every preset the mappings whose local string id contains
  // `token` (and whose local item id is `item_id`, any for -1) and appends
  // to `out` "<mappings>\n", their records and "\n</mappings>\n". An empty
  // token selects nothing.
  void write_object_mappings(std::string& out, const std::string& token, std::int32_t item_id = -1);
  // Returns the selected mappings to their state after loading: the relative
  // trigger reference is cleared and, with `deactivate_dynamic`, a dynamic
  // mapping goes back to inactive (a non-dynamic one stays active). Answers
  // how many were reset; an empty token resets nothing.
  int reset_object_mappings(const std::string& token, bool deactivate_dynamic);
  // A clip started or stopped: the dynamic mappings of the global and the
  // current preset whose local string id contains `text` take the state.
  // An empty text changes nothing.
  void set_dynamic_mappings_active(const std::string& text, bool active);
  // Every dynamic mapping of every preset becomes inactive (their clips
  // announce them again).
  void deactivate_dynamic_mappings();
  // In every preset (the global one first, each with its own mapping ids),
  // for every mapping whose local string id contains `old_text`, adds a copy
  // with the preset's next mapping id and the first occurrence of `old_text`
  // replaced by `new_text` (inactive when dynamic) to the same device list;
  // returns "<mappings>\n", the copies' records and "\n</mappings>\n". Either
  // text empty adds nothing.
  std::string duplicate_object_mappings(const std::string& old_text, const std::string& new_text);
  // Every mapping's local string id becomes what `rewrite` makes of it (the
  // objects it names were given new ids); the panel refreshes when one changed.
  void rewrite_local_string_ids(const std::function<std::string(const std::string&)>& rewrite);
  // Adds to `menu` the entry "Clear Mappings" (item `clear_id`), a separator,
  // the sub-menu of the global preset, and after another separator the
  // sub-menu of every preset in list order. Nothing for a null menu.
  void build_mapping_menu(oglui::contextual_menu* menu, int clear_id, int create_id) const;
  // The sub-menu "Create in " + the preset's name: one entry per registered
  // source, in registration order, each with item `create_id` and the string
  // id of the preset's id, a line feed and the source's name. Null for a
  // null preset; the caller owns the menu.
  oglui::contextual_menu* build_create_menu(const mapping_preset* preset, int create_id) const;
  // A chosen "Create in" entry: the preset its string id names becomes the
  // current one, and the item the menu was opened for (the event's caller id
  // and caller string id) paired with the default event of the source the
  // string id names goes to confirm_mapping. An unknown preset, source or item
  // is logged as a warning and pairs nothing (false).
  bool create_mapping(const oglui::event& e);
  // The check of a new mapping for the current preset: an exact duplicate
  // (in the global or the current preset) is dropped; when its local item or
  // its external event is mapped already the operator is asked, else the
  // create event goes through the toolkit's dispatcher.
  void confirm_mapping(const mapping_data& mapping);
  // The create event (base id + create_event_offset): with a value of 1 the
  // mapping it carries is filed in the preset it names with that preset's
  // next id; either value closes the question. The value 2 is the undo of
  // an addition: the newest mapping of that preset equal to the one carried
  // (device, local item and tag text) is removed.
  void on_create_event(const oglui::event& e);
  bool is_mapping_question_open() const { return mapping_question_open_; }
  // The preset's mappings of that local item (id and string id), and those
  // of the device with that event's tag text (none for "No Type"); empty for
  // a missing preset.
  std::vector<const mapping_data*> find_mappings_by_local_event(std::int32_t preset_id,
                                                                const local_event_data& local) const;
  std::vector<const mapping_data*> find_mappings_by_external_event(std::int32_t preset_id, const std::string& device,
                                                                   const external_event_data& external) const;
  // The range of the local event from the toolkit item the event names:
  // 0..1 for a toggle, the slider's range, 0..entry count for a combo (with
  // the entries' ids), the value and caller of a list event.
  void set_local_event_range(local_event_data& local, const oglui::event& e) const;

  // The `<mapping_manager>` element of the project file: the current and the
  // next preset id, the global preset, the table's size and every preset.
  std::ostream& write(std::ostream& out) const;
  void write_xml(std::string& out) const;
  // Replaces the presets by an element as write made it; the earlier form
  // (mapping records directly in the element) loads into the global preset.
  // Without the opening tag nothing changes and the stream stays (false).
  bool read(std::istream& in);
  // The same from a parsed element; one of another tag is refused (false,
  // reported, nothing changes).
  bool read_xml(const xml_stream& root);
  // Writes the preset (the global one for 0 or below) to a preset file,
  // ".iop" appended to a path that holds it nowhere; nothing for an unknown
  // preset, a console line when the file cannot be made.
  void export_preset(std::int32_t preset_id, std::string path) const;

  // Older tag texts of one preset's mappings turned into parameters by their
  // registered source; a mapping whose source is not registered keeps them
  // and the conversion is tried again at the next update. True when one was
  // converted.
  bool convert_legacy_tags(mapping_preset& preset);
  bool is_legacy_conversion_pending() const { return legacy_conversion_pending_; }

  // Set by every change of mappings or presets (which also sends the dirty
  // notification); the show re-announces its playing clips while it is set,
  // and the application clears it after its post-update step.
  bool are_mappings_changed() const { return mappings_changed_; }
  void clear_mappings_changed() { mappings_changed_ = false; }
  bool is_refresh_requested() const { return refresh_requested_; }
  // The mapping panel is built again at its next refresh (a device family's
  // ports changed).
  void request_refresh() { refresh_requested_ = true; }
  void clear_refresh_request() { refresh_requested_ = false; }

  // The table's filters and size.
  const std::string& get_type_filter() const { return type_filter_; }
  const std::string& get_search_filter() const { return search_filter_; }
  std::int32_t get_scope_filter() const { return scope_filter_; }
  bool is_active_only() const { return active_only_ != 0; }
  std::pair<std::int32_t, std::int32_t> get_mapping_widget_size() const { return mapping_widget_size_; }

 private:
  // A change of mappings: the panel is rebuilt, the show told.
  void mark_changed();
  // The global preset, then the current one when it is another.
  std::vector<mapping_preset*> applying_presets();
  mapping_data* find_in_preset(std::int32_t preset_id, std::int32_t mapping_id);
  // The create event's value of an undone addition.
  static constexpr int remove_created_value = 2;
  void remove_created_mapping(const oglui::event& e);
  // The create event carrying its undo (the addition taken back) and redo.
  static oglui::event with_undo(oglui::event create);
  static local_event_data unlearned_event() {
    local_event_data none;
    none.id = -999999999;
    return none;
  }
  // While learning with an item learned and no question open: the item and
  // the first event of the first registered source (by name) that has any
  // become a mapping to confirm.
  void pair_learned_item(const std::map<std::string, std::vector<external_event_data>>& queued);
  // Applies, unlocked, each active mapping of the global and current preset
  // for which `takes_value` (called under the lock with the preset id and
  // the device list) answers true after giving it its external value.
  void apply_due_mappings(const std::function<bool(std::int32_t, const std::string&, mapping_data&)>& takes_value);

  // Guards the two queues of arriving events.
  mutable std::recursive_mutex mutex_;
  std::vector<mappable_object*> objects_;
  mapping_preset global_preset_{global_preset_name, 0};
  std::vector<mapping_preset> presets_;
  std::int32_t current_preset_id_ = 0;
  std::int32_t next_generate_preset_id_ = 1;
  std::atomic<bool> learning_{false};
  bool mapping_question_open_ = false;
  std::map<std::string, std::vector<external_event_data>> queued_external_events_;
  // Preset id -> mapping id -> the value matched.
  std::map<std::int32_t, std::map<std::int32_t, double>> matched_mappings_;
  bool sync_requested_ = false;
  std::string type_filter_ = "All";
  std::string search_filter_;
  std::int32_t scope_filter_ = 0;
  bool mappings_changed_ = true;
  int base_id_ = -999999999;
  bool refresh_requested_ = false;
  std::pair<std::int32_t, std::int32_t> mapping_widget_size_{1004, 150};
  bool legacy_conversion_pending_ = true;
  std::uint64_t panel_revision_ = 0;
  // The panel's state besides the filters above.
  std::int32_t active_only_ = 0;
  std::int32_t scope_sequence_id_ = -1;
  std::int32_t scope_sub_sequence_id_ = -1;
  std::int32_t scope_container_id_ = -1;
  local_event_data learned_local_event_ = unlearned_event();
  std::shared_ptr<oglui::contextual_menu> preset_menu_;
  std::shared_ptr<oglui::contextual_menu> preset_item_menu_;
  std::shared_ptr<oglui::contextual_menu> mapping_item_menu_;
};

}  // namespace oxel::mapping
