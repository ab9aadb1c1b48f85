// Mappings made from an item's contextual menu: the menu's mapping entries
// and the pairing of the item with a source's default event.
#include <memory>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/notification_center.h"
#include "oxel/singleton.h"

namespace oxel::mapping {

// The global preset is kept outside presets_, so its submenu is inserted separately, ahead of the
// others. All create entries share create_id; the string id given in build_create_menu is what
// tells them apart.
void mapping_manager::build_mapping_menu(oglui::contextual_menu* menu, int clear_id, int create_id) const {
  if (menu == nullptr) return;
  menu->add_button(oglui::menu_button("Clear Mappings", clear_id));
  menu->add_separator();
  menu->insert_item(build_create_menu(&global_preset_, create_id));
  menu->add_separator();
  for (const mapping_preset& preset : presets_) menu->insert_item(build_create_menu(&preset, create_id));
}

// Allocates the submenu and hands it on as a raw pointer, keeping no hold on it. A null preset
// gives a null submenu.
oglui::contextual_menu* mapping_manager::build_create_menu(const mapping_preset* preset, int create_id) const {
  if (preset == nullptr) return nullptr;
  auto* create = new oglui::contextual_menu("Create in " + preset->name, oglui::invalid_id);
  for (const mappable_object* object : objects_) {
    oglui::menu_button entry(object->get_name(), create_id);
    // Preset 2 and a source named "Pad A" give "2\nPad A", which create_mapping takes apart again.
    // The name goes last because it may contain spaces.
    entry.set_string_id(std::to_string(preset->id) + "\n" + object->get_name());
    create->add_button(entry);
  }
  return create;
}

// Checks that preset, source and item still exist, fills a mapping from them and leaves the rest
// to confirm_mapping. True means the request was passed on, not that a mapping was stored: it may
// be a duplicate or be waiting for the operator's answer.
bool mapping_manager::create_mapping(const oglui::event& e) {
  // The entry's string id: the preset id, then the source's name on the rest of the line.
  std::istringstream in(e.string_id);
  int preset_id = -1;
  // Extraction from text that is not a number writes 0 into preset_id, so success is taken from
  // the stream and not from the value.
  const bool has_id = static_cast<bool>(in >> preset_id);
  // Skipping whitespace drops the newline after the id; getline then takes the whole name, spaces
  // included. After a failed id the stream reads nothing more and the name stays empty.
  std::string device;
  std::getline(in >> std::ws, device);
  // A preset id that does not parse names no preset (0 would be the global one).
  const mapping_preset* preset = has_id ? find_preset(preset_id) : nullptr;
  if (preset == nullptr) {
    log_warning.begin_message("mapping")
        << "mapping_manager::create_mapping() : failed to create mapping : invalid preset" << log_end;
    return false;
  }
  // confirm_mapping takes its target preset from current_preset_id_, so this must come before that
  // call. It stays set even when the next check fails.
  current_preset_id_ = preset->id;
  const mappable_object* source = find_mappable_object(device);
  oglui::item* target = nullptr;
  if (singleton<oglui::oglui_interface>::exists())
    target = singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(e.caller_id,
                                                                                        e.caller_string_id, 0);
  if (source == nullptr || target == nullptr) {
    log_warning.begin_message("mapping")
        << "mapping_manager::create_mapping() : failed to create mapping : invalid event" << log_end;
    return false;
  }
  mapping_data mapping;
  mapping.external_device_type = device;
  mapping.local_event.name = target->get_label();
  mapping.local_event.id = target->get_id();
  mapping.local_event.string_id = target->get_string_id();
  mapping.local_event.item_type = target->get_type();
  mapping.local_event.event_type = e.event_type;
  // A source that follows clips makes mappings of clip items that follow their clip.
  mapping.dynamic = source->is_dynamic() && target->get_string_id().find("</cid>") != std::string::npos;
  // apply_due_mappings passes over inactive mappings, so one that follows a clip drives nothing
  // until it is activated.
  mapping.active = !mapping.dynamic;
  // set_local_event_range finds the item through an event's type and ids, so a bare event carrying
  // just those is enough here.
  oglui::event probe;
  probe.type = target->get_type();
  probe.id = target->get_id();
  probe.string_id = target->get_string_id();
  set_local_event_range(mapping.local_event, probe);
  mapping.external_event = source->get_default_external_event();
  confirm_mapping(mapping);
  // The editor is refreshed by the next update(), which takes this flag and clears it.
  refresh_requested_ = true;
  send_notification_text(this, dirty_message);
  return true;
}

// Searches the lists of all device types, since one item may be driven by several devices. The
// pointers lead into the preset's own vectors and hold only until those lists change.
std::vector<const mapping_data*> mapping_manager::find_mappings_by_local_event(std::int32_t preset_id,
                                                                               const local_event_data& local) const {
  std::vector<const mapping_data*> found;
  const mapping_preset* preset = find_preset(preset_id);
  if (preset == nullptr) return found;
  for (const auto& [type, list] : preset->mappings)
    for (const mapping_data& m : list)
      if (m.local_event.id == local.id && m.local_event.string_id == local.string_id) found.push_back(&m);
  return found;
}

// Looks only in the list of the named device, because tag texts tell events apart within one
// device. The returned pointers are as short-lived as those of the search by local event.
std::vector<const mapping_data*> mapping_manager::find_mappings_by_external_event(
    std::int32_t preset_id, const std::string& device, const external_event_data& external) const {
  std::vector<const mapping_data*> found;
  const mapping_preset* preset = find_preset(preset_id);
  if (preset == nullptr || device == no_external_device_type) return found;
  const auto list = preset->mappings.find(device);
  if (list == preset->mappings.end()) return found;
  const std::string tag = external.get_tag_text();
  for (const mapping_data& m : list->second)
    if (m.external_event.get_tag_text() == tag) found.push_back(&m);
  return found;
}

// Stores nothing itself: the mapping is packed into a create event, which on_create_event turns
// into a stored mapping. An equal mapping in the global or current preset ends the call silently,
// a partial match opens a question, and otherwise the event is dispatched at once.
void mapping_manager::confirm_mapping(const mapping_data& mapping) {
  const mapping_preset* current = find_preset(current_preset_id_);
  if (current == nullptr) return;
  if (mapping_exists(global_preset_, mapping) || mapping_exists(*current, mapping)) return;
  // The first conflict found decides the question: local, then external, in
  // the global preset, then in the current one.
  const mapping_data* local_conflict = nullptr;
  const mapping_data* external_conflict = nullptr;
  // When the current preset is the global one, id 0 is searched twice; the second pass finds
  // nothing new.
  for (const std::int32_t preset_id : {0, current->id}) {
    const auto by_local = find_mappings_by_local_event(preset_id, mapping.local_event);
    if (!by_local.empty()) {
      local_conflict = by_local.front();
      break;
    }
    const auto by_external =
        find_mappings_by_external_event(preset_id, mapping.external_device_type, mapping.external_event);
    if (!by_external.empty()) {
      external_conflict = by_external.front();
      break;
    }
  }
  // The event carries all that on_create_event needs, the mapping as text and the preset id as a
  // double, which holds any 32-bit integer exactly. No pointer into the presets is kept, so it can
  // be replayed later by undo and redo.
  oglui::event create;
  create.id = base_id_ + create_event_offset;
  create.event_type = oglui::event_type::button_pressed;
  create.i_value = 1;
  create.a_data = static_cast<double>(current->id);
  write_mapping_data(create.s_value, mapping);
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  if (local_conflict == nullptr && external_conflict == nullptr) {
    ui.dispatch_event(with_undo(std::move(create)));
    return;
  }
  std::string text;
  if (local_conflict != nullptr) {
    text = "This LOCAL ITEM is already mapped.\n\n '" + mapping.local_event.name + "' with ID '" +
           local_id_text(mapping.local_event);
  } else {
    text = "This EXTERNAL DEVICE is already mapped.\n\n '" + mapping.external_device_type + "' with tag '" +
           mapping.external_event.get_tag_text();
  }
  text += "'\n\nDo you want to proceed with the mapping anyway ?";
  // Copied before with_undo runs, so a refusal carries no undo or redo event. With i_value 0,
  // on_create_event adds nothing and only closes the question.
  oglui::event refuse = create;
  refuse.i_value = 0;
  create = with_undo(std::move(create));
  auto* box = new oglui::message_box("Warning", text, oglui::invalid_id, ui.get_default_position(), true,
                                     oglui::message_box_button("No", 0, refuse, 27),
                                     oglui::message_box_button("Yes", 1, create, 13));
  ui.push_modal_container(box, true);
  // While this is set, pair_learned_item returns at once, so further device events do not open a
  // second question.
  mapping_question_open_ = true;
}

// i_value selects the action: remove_created_value takes an addition back, 1 adds the carried
// mapping, and other values just close the question. Removal returns early and leaves
// mapping_question_open_ as it is.
void mapping_manager::on_create_event(const oglui::event& e) {
  if (e.i_value == remove_created_value) {
    remove_created_mapping(e);
    return;
  }
  if (e.i_value == 1) {
    if (mapping_preset* preset = find_preset(static_cast<std::int32_t>(e.a_data))) {
      mapping_data mapping;
      std::istringstream in(e.s_value);
      read_mapping_data(in, mapping);
      // The sources' threads read the presets under the lock.
      const std::lock_guard<std::recursive_mutex> lock(mutex_);
      // The id comes from the preset's counter and replaces whatever the text carried, which keeps
      // ids within the preset distinct.
      mapping.id = preset->next_generate_mapping_data_id++;
      // The list is looked up, or created for a device's first mapping, before push_back takes the
      // contents, so the device name is still intact as the key.
      preset->mappings[mapping.external_device_type].push_back(std::move(mapping));
      mark_changed();
    }
  }
  mapping_question_open_ = false;
}

// Finds the mapping by content, because the event's text was written before on_create_event
// assigned the id.
void mapping_manager::remove_created_mapping(const oglui::event& e) {
  mapping_preset* preset = find_preset(static_cast<std::int32_t>(e.a_data));
  if (preset == nullptr) return;
  mapping_data carried;
  std::istringstream in(e.s_value);
  read_mapping_data(in, carried);
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto list = preset->mappings.find(carried.external_device_type);
  if (list == preset->mappings.end()) return;
  const std::string tag = carried.external_event.get_tag_text();
  // The newest equal one: the one the addition made.
  auto newest = list->second.end();
  // With equal mappings of ids 4 and 7, the one with 7 is chosen. The end test stands before the
  // id comparison so that newest is not dereferenced while unset.
  for (auto m = list->second.begin(); m != list->second.end(); ++m)
    if (m->local_event.id == carried.local_event.id && m->local_event.string_id == carried.local_event.string_id &&
        m->external_event.get_tag_text() == tag && (newest == list->second.end() || m->id > newest->id))
      newest = m;
  if (newest == list->second.end()) return;
  list->second.erase(newest);
  // Erasing from the vector leaves the map iterator valid, so it can still be used to drop a
  // device list that became empty.
  if (list->second.empty()) preset->mappings.erase(list);
  mark_changed();
}

oglui::event mapping_manager::with_undo(oglui::event create) {
  // Undone, the addition is taken back; redone, it is made again.
  auto redo = std::make_unique<oglui::event>(create);
  // Both copies are taken before create receives its own undo and redo events, so neither nests
  // another pair. The undo copy differs only in i_value.
  auto undo = std::make_unique<oglui::event>(create);
  undo->i_value = remove_created_value;
  create.event_name = undo->event_name = redo->event_name = "Create mapping";
  create.undo_event = std::move(undo);
  create.redo_event = std::move(redo);
  return create;
}

// Serves both learning and menu creation. If the item cannot be found, the record keeps the range
// it came with.
void mapping_manager::set_local_event_range(local_event_data& local, const oglui::event& e) const {
  if (e.type == oglui::type_toggle) {
    local.min_value = local.rescale_min = 0.0;
    local.max_value = local.rescale_max = 1.0;
    return;
  }
  if (!singleton<oglui::oglui_interface>::exists()) return;
  // The lookup asks for the event's type, and the static casts below rely on the item being of
  // that type.
  oglui::item* it = singleton<oglui::oglui_interface>::get_instance()->get_item_by_string_id(e.id, e.string_id, e.type);
  if (it == nullptr) return;
  switch (e.type) {
    case oglui::type_slider: {
      const auto* s = static_cast<const oglui::slider*>(it);
      local.min_value = local.rescale_min = s->get_min_value();
      local.max_value = local.rescale_max = s->get_max_value();
      break;
    }
    case oglui::type_slider_ltc: {
      const auto* s = static_cast<const oglui::slider_ltc*>(it);
      local.min_value = local.rescale_min = s->get_min_value();
      local.max_value = local.rescale_max = s->get_max_value();
      break;
    }
    case oglui::type_combo: {
      const auto* c = static_cast<const oglui::combo*>(it);
      const int n = c->get_item_count();
      local.min_value = local.rescale_min = 0.0;
      // The upper bound is the entry count, not the last index, so each entry gets an equal share.
      // With 4 entries, a share of 0.9 scales to 3.6 and picks index 3; a full share gives 4,
      // which apply_mapping clamps to 3.
      local.max_value = local.rescale_max = n;
      local.l_values.clear();
      for (int i = 0; i < n; ++i)
        if (const oglui::combo_item* entry = c->get_item(i)) local.l_values.push_back(entry->id);
      break;
    }
    case oglui::type_list:
      // A list has no range: apply_mapping sends back this same value and caller id whenever the
      // mapping is applied.
      local.value = e.i_value;
      local.list_caller_id = e.caller_id;
      break;
    default:
      break;
  }
}

}  // namespace oxel::mapping
