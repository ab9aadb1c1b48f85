#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/mapping/mapping_defs.h"

namespace oxel {
class mappable_object;
class xml_stream;
}

namespace oxel::oglui {
class contextual_menu;
struct event;
}

namespace oxel::mapping {

// The mapping of external events to toolkit items: the registry of the
// sources of external events and the mapping panel. A process-wide
// singleton; main thread only, but for match_external_event, which sources
// call from their own threads (its lock also guards the changes of the
// mapping lists that it could see).
class mapping_manager {
 public:
  // Item id of the panel's mapping editor, relative to the panel's base id.
  static constexpr int editor_offset = 2;

  // Appends the source unless it is registered already; a null one is ignored.
  void register_object(mappable_object* object);
  // Removes the source, keeping the order of the others; nothing when absent.
  void unregister_object(mappable_object* object);
  const std::vector<mappable_object*>& get_objects() const { return objects_; }

  // Runs `matches` on a copy of the external event of every mapping filed
  // under the device type; each mapping it answers true for is queued with
  // the value it wrote into the copy (a later match of the same mapping
  // replaces the value). Any thread; under the manager's lock.
  void match_external_event(const std::string& device_type,
                            const std::function<bool(external_event_data&)>& matches);
  // The queued mappings and their values, by mapping id; the taking form
  // leaves none queued.
  std::map<std::int32_t, double> get_matched_mappings() const;
  std::map<std::int32_t, double> take_matched_mappings();
  // Once per frame on the main thread: each queued mapping still filed and
  // active takes its queued value as its external value and is applied.
  void update();
  // The mapping's local item receives its external value: normalised
  // through the external rescale range (taken as it is when the range is
  // empty) and clamped to 0..1, a slider takes that share of its local
  // rescale range, a toggle is set and a button pressed above 0.5 (a button
  // always when the range is empty), a combo selects the entry of its ids at
  // that share of its range, a list the entry of its local value. The event
  // is applied to the items and handed to the application, flagged as an
  // external trigger. Nothing without a toolkit.
  void apply_mapping(const mapping_data& mapping) const;

  void set_base_id(int id) { base_id_ = id; }
  int get_base_id() const { return base_id_; }
  // Rebuilds the mapping editor when the toolkit holds it, measured as the
  // profiler section "mapping_manager::update_oglui()".
  void update_oglui();
  // How many times the editor was rebuilt.
  std::uint64_t get_panel_revision() const { return panel_revision_; }

  // The mappings, one list per external device type. Objects that carry
  // mappings (show clips, layers, sequences) are named inside the local
  // event's string id by tokens such as "</cid> 7 ".

  // Files the mapping under its device type with the next mapping id; returns the id.
  std::int32_t add_mapping(mapping_data mapping);
  const std::map<std::string, std::vector<mapping_data>>& get_mappings() const { return mappings_; }
  // The mappings of one device type; none for `no_external_device_type`.
  std::vector<mapping_data> get_device_mappings(const std::string& device_type) const;
  // Whether a mapping of the same device type with the same local item and the
  // same external event (its tag text) is filed; never for a mapping bound to no device.
  bool has_equal_mapping(const mapping_data& mapping) const;
  std::size_t get_mapping_count() const;
  // The mapping with that id, or null.
  const mapping_data* find_mapping(std::int32_t id) const;
  std::int32_t get_next_mapping_id() const { return next_generate_mapping_data_id_; }
  void remove_all_mappings();

  // Appends to `out` "<mappings>\n", the record of every mapping whose local
  // string id contains `token` (and whose local item id is `item_id`, any
  // for -1), and "\n</mappings>\n". An empty token selects nothing. The
  // mappings stay.
  void write_object_mappings(std::string& out, const std::string& token, std::int32_t item_id = -1) const;
  // The same selection and text, but the selected mappings are removed (the
  // removing form is also called write_object_mappings).
  std::string extract_object_mappings(const std::string& token, std::int32_t item_id = -1);
  // Returns the selected mappings to their state after loading: the relative
  // trigger reference is cleared and, with `deactivate_dynamic`, a dynamic
  // mapping goes back to inactive (a non-dynamic one stays active). Answers
  // how many were reset; an empty token resets nothing.
  int reset_object_mappings(const std::string& token, bool deactivate_dynamic);
  // Every dynamic mapping whose local string id contains `token` takes the
  // state; non-dynamic mappings are always active. An empty token changes nothing.
  void set_mappings_active(const std::string& token, bool active);
  // For every mapping whose local string id contains `old_text`, adds a copy
  // with the next mapping id and the first occurrence of `old_text` replaced
  // by `new_text` (inactive when dynamic) to the same device list; returns
  // "<mappings>\n", the copies' records and "\n</mappings>\n". Either text
  // empty adds nothing.
  std::string duplicate_mappings(const std::string& old_text, const std::string& new_text);
  // Every mapping's local string id becomes what `rewrite` makes of it (the
  // objects it names were given new ids); the panel refreshes when one changed.
  void rewrite_local_string_ids(const std::function<std::string(const std::string&)>& rewrite);
  // Mappings made from an item's contextual menu. This manager keeps one
  // set of mappings, the global preset (id 0); there are no other presets.
  static constexpr const char* global_preset_name = "Global Mappings";
  // Adds to `menu` the entry "Clear Mappings" (item `clear_id`), a separator
  // and the sub-menu "Create in Global Mappings": one entry per registered
  // source, in registration order, each with item `create_id` and the string
  // id "0", a line feed and the source's name. Nothing for a null menu.
  void build_mapping_menu(oglui::contextual_menu* menu, int clear_id, int create_id) const;
  // A chosen "Create in" entry: maps the item the menu was opened for (the
  // event's caller id and caller string id) to the default event of the
  // source its string id names, unless the same mapping is filed already.
  // An unknown preset, source or item is logged as a warning and maps
  // nothing. True when a mapping was added.
  bool create_mapping(const oglui::event& e);
  // The range of the local event from the toolkit item the event names:
  // 0..1 for a toggle, the slider's range, 0..entry count for a combo (with
  // the entries' ids), the value and caller of a list event.
  void set_local_event_range(local_event_data& local, const oglui::event& e) const;

  // The whole mapping state as a `<mapping_manager>` text: the next mapping
  // id and every mapping record, device list by device list.
  void write_xml(std::string& out) const;
  // Replaces the whole mapping state by a `<mapping_manager>` element as
  // write_xml wrote it. A record without an id or a device type is reported
  // and skipped; an element of another tag is refused (false, nothing changes).
  bool read_xml(const xml_stream& root);
  // Every dynamic mapping becomes inactive (their clips announce them again).
  void deactivate_dynamic_mappings();
  // Set when mappings are read, created, copied or removed; answers it and
  // clears it (the show's per-frame pass takes it).
  bool take_changed();
  bool is_refresh_requested() const { return refresh_requested_; }
  // The mapping panel is built again at its next refresh (a device family's
  // ports changed).
  void request_refresh() { refresh_requested_ = true; }
  void clear_refresh_request() { refresh_requested_ = false; }

 private:
  // Guards the queued mappings, and the mapping lists against the changes of
  // their structure while match_external_event reads them.
  mutable std::recursive_mutex mutex_;
  std::map<std::int32_t, double> matched_mappings_;
  std::map<std::string, std::vector<mapping_data>> mappings_;
  std::int32_t next_generate_mapping_data_id_ = 0;
  bool refresh_requested_ = false;
  bool changed_ = false;

  std::vector<mappable_object*> objects_;
  int base_id_ = 0;
  std::uint64_t panel_revision_ = 0;
};

}  // namespace oxel::mapping
