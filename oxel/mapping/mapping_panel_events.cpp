// What the mapping panel's presets column, its menus and the tables' controls
// do with their events.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/notification_center.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/program_folders.h"
#include "platform/window/virtual_keys.h"

namespace oxel::mapping {

namespace {

// A modal "Confirmation Box": "Delete" (Enter) sends a Delete Selection event
// with the value 1 to the list, "Cancel" (Escape) one with 0.
void confirm_list_deletion(const std::string& message, int list_id, const std::string& list_string_id) {
  // Without a toolkit the question cannot be shown and nothing is deleted, because the deletion
  // itself waits for the accept event.
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr) return;
  namespace vk = platform::window::vk;
  oglui::event accept(oglui::type_list, list_id, 1);
  // Both answers are addressed to the list, so they come back through the same handlers as its
  // other events. The string id tells apart the tables' names lists, which share one numeric id;
  // the presets list passes an empty one.
  accept.event_type = oglui::event_type::delete_selection;
  accept.string_id = list_string_id;
  // Copied after event_type and string_id are set, so that the two answers differ in i_value
  // alone. The handlers delete on 1 and do nothing on other values.
  oglui::event cancel = accept;
  cancel.i_value = 0;
  auto* box = new oglui::message_box("Confirmation Box", message, oglui::invalid_id, ui->get_default_position(), true,
                                     oglui::message_box_button("Cancel", 0, cancel, vk::escape),
                                     oglui::message_box_button("Delete", 1, accept, vk::enter));
  ui->push_modal_container(box, true);
}

// The choice comes back as an event whose id is result_id, so callers pass it with the manager's
// base id already added. on_preset_event then reads b_value and s_value from that event.
void open_preset_dialog(int result_id, bool save) {
  if (oglui::toolkit() == nullptr) return;
  oglui::run_file_dialog(result_id, {oglui::file_filter{"files (*.iop)", {"*.iop"}}},
                         win32::get_current_directory() + "/config",
                         save ? oglui::file_dialog::save_file : oglui::file_dialog::open_files,
                         save ? "Export I/O preset" : "Import I/O presets", save ? "Export" : "Import", false);
}

// The preset id and the mapping id of a row's string id; false when it names none.
bool parse_row(const std::string& text, std::int32_t& preset_id, std::int32_t& mapping_id) {
  // "3 17" gives preset 3 and mapping 17. "3" alone returns false although preset_id has already
  // become 3, so neither output may be used after a false return.
  std::istringstream in(text);
  return static_cast<bool>(in >> preset_id >> mapping_id);
}

}  // namespace

// Returns true when the id belongs to the presets column, even if the event changed nothing, and
// false otherwise. The global preset is a member of its own outside presets_, so rows of the
// presets list are plain indexes into presets_, while the selection is kept as an id and survives
// reordering.
bool mapping_manager::on_preset_event(oglui::event& e) {
  const int n = e.id - base_id_;
  oglui::oglui_interface* ui = oglui::toolkit();
  // Common tail of the edits below. It has to run after the edit, since it updates the panel from
  // the state it finds.
  const auto changed = [this] {
    mappings_changed_ = true;
    send_notification_text(this, dirty_message);
    update_oglui();
  };
  // A missing toolkit, a missing item and an item of another class all give null, so callers need
  // a single check.
  const auto preset_list = [&]() -> oglui::list* {
    return ui != nullptr ? dynamic_cast<oglui::list*>(ui->get_item(base_id_ + panel_preset_list, oglui::type_list))
                         : nullptr;
  };
  const auto ask_to_delete_current = [&] {
    const mapping_preset* current = find_preset(current_preset_id_);
    // The global preset is refused here because it must always exist: it is the fallback selection
    // when the last other preset goes.
    if (current == nullptr || current == &global_preset_ || e.network_event) return;
    confirm_list_deletion("Are you sure you want to delete the I/O preset '" + current->name + "' from this project ?",
                          base_id_ + panel_preset_list, "");
  };
  switch (n) {
    case panel_new_preset:
      set_current_preset_id(create_preset());
      changed();
      return true;
    case panel_duplicate_preset: {
      const std::int32_t copy = duplicate_preset(current_preset_id_);
      // A negative id means there is no copy to select, so the selection stays where it is.
      if (copy >= 0) set_current_preset_id(copy);
      changed();
      return true;
    }
    case panel_overwrite_global:
      if (const mapping_preset* current = find_preset(current_preset_id_); current != nullptr && current != &global_preset_) {
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        // The global preset takes over the current one's content but keeps its own name and id,
        // because the selection and the export find it by that id.
        global_preset_ = mapping_preset(global_preset_.name, global_preset_.id, *current);
      }
      // Also reached when nothing was copied, so the command ends with the global preset selected
      // either way.
      set_current_preset_id(global_preset_.id);
      changed();
      return true;
    case panel_delete_preset:
      ask_to_delete_current();
      return true;
    case panel_global_toggle:
      set_current_preset_id(global_preset_.id);
      changed();
      return true;
    case panel_rename_preset:
      // This only starts the editing in the list. The new name arrives later as a rename event of
      // panel_preset_list.
      if (!e.network_event)
        if (oglui::list* presets = preset_list()) presets->edit_selected_item();
      return true;
    case panel_import_preset:
      if (!e.network_event) open_preset_dialog(base_id_ + panel_import_chosen, false);
      return true;
    case panel_export_preset:
      // The menu of the global preset's toggle exports the global preset.
      if (!e.network_event)
        open_preset_dialog(base_id_ + (e.caller_id == base_id_ + panel_global_toggle ? panel_export_global_chosen
                                                                                    : panel_export_chosen),
                           true);
      return true;
    case panel_import_chosen: {
      if (!e.b_value) return true;
      std::istringstream paths(e.s_value);
      // Several files come in one string, as in "a.iop|b.iop". One that cannot be opened or parsed
      // is skipped and the others are still imported.
      for (std::string path; std::getline(paths, path, '|');) {
        std::ifstream in(path);
        mapping_preset read;
        if (!in || !read_mapping_preset(in, read)) continue;
        // Taken for each file after it has been read, so the mutex is not held during disk access.
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Each import gets a fresh id, so loading the same file twice gives two separate presets.
        // The selection moves along with every file and ends on the last one read.
        const std::int32_t id = next_generate_preset_id_++;
        presets_.emplace_back(read.name, id, read);
        current_preset_id_ = id;
      }
      changed();
      return true;
    }
    case panel_export_chosen:
    case panel_export_global_chosen:
      if (e.b_value && !e.s_value.empty())
        export_preset(n == panel_export_global_chosen ? global_preset_.id : current_preset_id_, e.s_value);
      return true;
    case panel_preset_list:
      switch (e.event_type) {
        case oglui::event_type::rename:
          // i_value is a row position, so -1 or a row past the end is ignored instead of indexing
          // outside presets_.
          if (e.i_value >= 0 && e.i_value < static_cast<int>(presets_.size())) {
            presets_[static_cast<std::size_t>(e.i_value)].name = e.s_value;
            changed();
          }
          return true;
        case oglui::event_type::selection_changed:
          if (e.i_value >= 0 && e.i_value < static_cast<int>(presets_.size())) {
            set_current_preset_id(presets_[static_cast<std::size_t>(e.i_value)].id);
            changed();
          }
          return true;
        case oglui::event_type::selection_moved: {
          // The moved preset goes before the target row, after it when dropped below.
          const int from = e.i_value;
          int to = static_cast<int>(e.a_data + std::max(e.c_data, 0.0));
          const int count = static_cast<int>(presets_.size());
          if (from < 0 || from >= count) return true;
          mapping_preset moved = std::move(presets_[static_cast<std::size_t>(from)]);
          presets_.erase(presets_.begin() + from);
          // Erasing shifts the later rows up by one. Moving B before D in A, B, C, D has from 1
          // and to 3; after the erase D sits at 2, so to becomes 2 and the result is A, C, B, D.
          if (to > from) --to;
          // One element is out at this point, so count - 1 is the end position and still valid for
          // insert.
          to = std::clamp(to, 0, count - 1);
          presets_.insert(presets_.begin() + to, std::move(moved));
          changed();
          return true;
        }
        case oglui::event_type::shortcut_key:
          // The list's one binding is the Delete key.
          ask_to_delete_current();
          return true;
        case oglui::event_type::delete_selection:
          if (e.i_value == 1) {
            const auto found = std::find_if(presets_.begin(), presets_.end(),
                                            [this](const mapping_preset& p) { return p.id == current_preset_id_; });
            if (found != presets_.end()) {
              // The selection passes to the preset that followed, else to the last one left, else
              // to the global preset. Deleting B from A, B, C selects C; deleting C from A, C
              // selects A.
              std::int32_t next = global_preset_.id;
              const std::lock_guard<std::recursive_mutex> lock(mutex_);
              const auto after = presets_.erase(found);
              if (after != presets_.end()) next = after->id;
              else if (!presets_.empty()) next = presets_.back().id;
              current_preset_id_ = next;
              // Runs with the mutex still held, which works because the mutex is recursive and
              // this thread may lock it again.
              changed();
            }
          }
          return true;
        default:
          return true;
      }
    default:
      return false;
  }
}

bool mapping_manager::on_mapping_event(oglui::event& e) {
  const int n = e.id - base_id_;
  if (n == create_event_offset) {
    on_create_event(e);
    return true;
  }
  oglui::oglui_interface* ui = oglui::toolkit();
  // Pass true when the edit changes which rows or controls the tables show, or how they look. With
  // false the existing widgets stay in place.
  const auto changed = [this](bool rebuild) {
    mappings_changed_ = true;
    send_notification_text(this, dirty_message);
    if (rebuild) refresh_mapping_editor();
  };
  // The names list of the preset the event names.
  const auto names_list = [&](const std::string& preset_text) -> oglui::list* {
    if (ui == nullptr) return nullptr;
    return dynamic_cast<oglui::list*>(ui->get_item_by_string_id(base_id_ + panel_names, preset_text, oglui::type_list));
  };
  std::int32_t preset_id = -1, mapping_id = -1;
  // Besides finding the mapping, this fills preset_id and mapping_id, which the device change and
  // the duplicate check below rely on. Null means the text names no mapping, and the cases then
  // leave everything as it is.
  const auto row_mapping = [&](const std::string& row) -> mapping_data* {
    if (!parse_row(row, preset_id, mapping_id)) return nullptr;
    return find_in_preset(preset_id, mapping_id);
  };
  const auto ask_to_delete = [&](const std::string& preset_text) {
    if (e.network_event) return;
    confirm_list_deletion("Are you sure you want to delete all the selected I/O mapping from this preset ?",
                          base_id_ + panel_names, preset_text);
  };
  switch (n) {
    case panel_names:
      switch (e.event_type) {
        case oglui::event_type::rename:
          if (mapping_data* m = row_mapping(e.caller_string_id)) {
            m->local_event.name = e.s_value;
            changed(false);
          }
          return true;
        case oglui::event_type::shortcut_key:
          ask_to_delete(e.string_id);
          return true;
        case oglui::event_type::delete_selection: {
          if (e.i_value != 1) return true;
          oglui::list* names = names_list(e.string_id);
          if (names == nullptr) return true;
          // The ids are copied out of the selected rows first, so that the erasing below no longer
          // depends on the list's widgets.
          std::vector<std::pair<std::int32_t, std::int32_t>> doomed;
          for (const oglui::list_item* row : names->get_selected_items())
            if (row != nullptr && parse_row(row->get_string_id(), preset_id, mapping_id))
              doomed.emplace_back(preset_id, mapping_id);
          const std::lock_guard<std::recursive_mutex> lock(mutex_);
          // A row's text does not say which device its mapping is filed under, so the lists of all
          // devices are searched. A preset that cannot be found is skipped.
          for (const auto& [p, id] : doomed)
            if (mapping_preset* preset = find_preset(p))
              for (auto& [device, list] : preset->mappings)
                std::erase_if(list, [id = id](const mapping_data& m) { return m.id == id; });
          if (!doomed.empty()) changed(true);
          return true;
        }
        default:
          return true;
      }
    case panel_delete_mapping:
      // The menu's caller is a row such as "3 17", while the names list is known by the preset id
      // alone, so the text is cut at the space to "3".
      ask_to_delete(e.caller_string_id.substr(0, e.caller_string_id.find(' ')));
      return true;
    case panel_rename_mapping:
      if (!e.network_event) {
        std::int32_t p = -1, id = -1;
        if (parse_row(e.caller_string_id, p, id))
          if (oglui::list* names = names_list(std::to_string(p))) names->edit_selected_item();
      }
      return true;
    case panel_dynamic:
      if (mapping_data* m = row_mapping(e.string_id)) {
        m->dynamic = e.b_value;
        // A mapping made dynamic becomes inactive and the reverse. The device change below keeps
        // the two flags opposite in the same way.
        m->active = !e.b_value;
        changed(true);
      }
      return true;
    case panel_local_min:
    case panel_local_max:
    case panel_external_min:
    case panel_external_max:
      if (mapping_data* m = row_mapping(e.string_id)) {
        if (n == panel_local_min) m->local_event.rescale_min = e.d_value;
        if (n == panel_local_max) m->local_event.rescale_max = e.d_value;
        if (n == panel_external_min) m->external_event.rescale_min = e.d_value;
        if (n == panel_external_max) m->external_event.rescale_max = e.d_value;
        changed(false);
      }
      return true;
    case panel_device_type:
      if (mapping_data* m = row_mapping(e.string_id)) {
        const std::string device = e.s_value;
        // Choosing the present device again must stop here, or the mapping's external settings
        // would be replaced by the defaults.
        if (device == m->external_device_type) return true;
        mapping_preset* preset = find_preset(preset_id);
        // The copy is needed because the erase below destroys the element m points to. It keeps
        // the mapping's id, so the row's text stays valid.
        mapping_data moved = *m;
        moved.external_device_type = device;
        const mappable_object* source = find_mappable_object(device);
        moved.external_event = source != nullptr ? source->get_default_external_event() : external_event_data{};
        // Dynamic needs both sides: a source that supports it and a local item whose string id
        // holds the cid token, the condition that also enables the table's toggle.
        moved.dynamic = source != nullptr && source->is_dynamic() &&
                        moved.local_event.string_id.find("</cid>") != std::string::npos;
        moved.active = !moved.dynamic;
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (auto& [type, list] : preset->mappings)
          std::erase_if(list, [id = mapping_id](const mapping_data& d) { return d.id == id; });
        // Mappings are filed by device, so a new device means a new list. This follows the loop
        // because the subscript may add an entry to the container being walked.
        preset->mappings[device].push_back(std::move(moved));
        changed(true);
      }
      return true;
    case panel_mapping_mode:
      if (mapping_data* m = row_mapping(e.string_id)) {
        m->external_event.mapping_mode = e.i_value;
        changed(true);
      }
      return true;
    case panel_map_learned:
      // Ignored unless learning is on, a local item has been learned and no mapping question is
      // open, so repeated presses cannot stack questions.
      if (learning_ && !mapping_question_open_ && learned_local_event_.id != oglui::invalid_id) {
        mapping_data learned;
        learned.external_device_type = no_external_device_type;
        learned.local_event = learned_local_event_;
        learned.external_event.max_value = learned.external_event.rescale_max = 1.0;
        confirm_mapping(learned);
      }
      return true;
    default:
      break;
  }
  if (n < panel_parameters || n > panel_parameters_last) return false;
  mapping_data* m = row_mapping(e.string_id);
  // The id was one of the parameter controls, so the event counts as handled even though its row
  // is gone.
  if (m == nullptr) return true;
  // The parameter whose editor ids hold the event's: the last one keyed at or before it.
  const int relative = n - panel_parameters;
  auto& parameters = m->external_event.parameters;
  // With parameters keyed at 0, 10 and 20, an event at 13 makes upper_bound return 20, and the
  // step back gives 10. When every key lies above the event, or there are none, begin comes back
  // and there is nothing to step to.
  auto it = parameters.upper_bound(relative);
  if (it == parameters.begin()) return true;
  --it;
  auto_parameter* parameter = it->second.get();
  if (parameter == nullptr) return true;
  std::ostringstream before;
  // The edit is applied first and judged afterwards, so the old state is saved as text to be read
  // back if it has to be undone.
  parameter->write(before);
  apply_auto_parameter_event(parameter, relative, e);
  bool duplicate = false;
  if (const mapping_preset* preset = find_preset(preset_id)) {
    const auto list = preset->mappings.find(m->external_device_type);
    if (list != preset->mappings.end()) {
      // Taken after the edit, so the comparison sees the new tag. Mappings clash when preset,
      // device, local id, local string id and tag all agree; the mapping itself is left out by its
      // id.
      const std::string tag = m->external_event.get_tag_text();
      for (const mapping_data& other : list->second)
        duplicate = duplicate || (other.id != m->id && other.local_event.id == m->local_event.id &&
                                  other.local_event.string_id == m->local_event.string_id &&
                                  other.external_event.get_tag_text() == tag);
    }
  }
  if (duplicate) {
    std::istringstream back(before.str());
    parameter->read(back);
    if (ui != nullptr && !e.network_event) {
      auto* box = new oglui::message_box(
          "Error", "A mapping with the same LOCAL ITEM and EXTERNAL DEVICE already exist.\n\nChanges made will not be applied.",
          oglui::invalid_id, ui->get_default_position(), true,
          oglui::message_box_button("OK", 0, oglui::event(), platform::window::vk::enter));
      ui->push_modal_container(box, true);
    }
    // The editors may still show the rejected value, so they are rebuilt from the restored
    // parameter.
    refresh_mapping_editor();
    return true;
  }
  // One parameter can affect the state of others. When the source reports such a change the tables
  // are rebuilt, otherwise the editors are left alone.
  if (mappable_object* source = find_mappable_object(m->external_device_type))
    if (source->update_parameter_states(m->external_event)) {
      changed(true);
      return true;
    }
  changed(false);
  return true;
}

}  // namespace oxel::mapping
