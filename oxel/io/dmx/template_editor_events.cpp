// The "Custom Fixtures" window's events: template and control edits under
// the channel checks, each pushed into the fixtures made from the template,
// and the file dialogs of the export and the import.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"
#include "oxel/io/dmx/template_editor_internal.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::io::dmx {

namespace {

using namespace detail::editor_item;
using oglui::toolkit;

// Shown by move_to and by the fine channel edit when the wanted channel is taken; the edit is then
// dropped and the template stays as it was.
constexpr const char* channel_used_message = "This DMX Channel is already used by another control.";
constexpr const char* value_used_message = "Error : This value is already used by another attribute.";

// Boxes appear only for an event raised on this machine. The same event arriving over the network
// is refused in the same way, but silently.
void tell(bool local, const char* message) {
  if (local && toolkit() != nullptr) oglui::show_information_box(message);
}

// A control key from a break and a channel; none when a typed channel lies
// beyond the channels' reach, which a project could not read back.
std::optional<std::int32_t> key_of(std::int32_t break_number, std::int64_t channel) {
  // The check runs on the 64-bit channel, before the cast below, so a huge typed number is refused
  // and cannot wrap into a valid key.
  if (!is_channel_in_reach(channel)) return std::nullopt;
  // Break 1 with channel 10 gives key 10, break 2 with channel 10 gives 522. This must equal the
  // key under which set_control files the control, because move_to propagates by this number.
  return static_cast<std::int32_t>((break_number - 1) * 512 + channel);
}

// Splits the import answer's text at each bar: "a.fix|b.fix" gives two paths. The result is never
// empty, since a text without a bar, even an empty one, comes back as a single entry.
std::vector<std::string> split_paths(const std::string& text) {
  std::vector<std::string> paths;
  std::size_t from = 0;
  for (;;) {
    const std::size_t bar = text.find('|', from);
    paths.push_back(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return paths;
    from = bar + 1;
  }
}

// The dialogs start in the working folder's "config".
std::string config_folder() { return std::filesystem::current_path().string() + "/config"; }

// Selects the list's last row and opens its text editor.
void edit_last_row(int list_id) {
  // Used right after an addition, when the new entry is the last row. The row is selected first
  // because edit_selected_item works on the selection.
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  auto* rows = dynamic_cast<oglui::list*>(ui->get_item(list_id, oglui::type_list));
  if (rows == nullptr || rows->get_row_count() == 0) return;
  rows->select_item(rows->get_row_count() - 1);
  rows->edit_selected_item();
}

}  // namespace

// Window-wide events are handled and returned from in the first switch; what is left edits one
// control, found by string id, in the second. Data edits run for local and network events alike,
// while dialogs, message boxes and text editors are kept to the machine where the event began.
void artnet_fixture_manager::on_template_editor_event(const oglui::event& e) {
  if (!OXEL_ASSERT(oglui_base_id_ != oglui::invalid_id, "oglui_base_id_ != ::oxel::oglui::invalid_id")) return;
  const int offset = e.id - oglui_base_id_;
  // Accepts offsets 575 to 599 except the two containers, the window and the controls panel, which
  // have no edits of their own.
  if (offset < edit_fixtures || offset > fine_channel || offset == window || offset == controls_panel) return;
  const bool local = !e.network_event;
  // Set for each accepted event, before it is known whether the event changes anything.
  rebuild_fixture_panels = true;

  switch (offset) {
    case edit_fixtures:
      if (local) open_custom_fixtures_window();
      return;
    case new_template:
      add_template();
      if (local) {
        // The list has to hold the new row before edit_last_row can select it, so the refresh
        // comes first.
        refresh_custom_fixtures_list();
        edit_last_row(oglui_base_id_ + template_list);
      }
      return;
    case import_button:
      if (local) import_fixtures(e);
      else take_cluster_saved_form(e.s_data);
      return;
    case export_button:
      if (local) export_current_template(e);
      return;
    case template_list:
      if (e.event_type == oglui::event_type::selection_changed) {
        // The rows carry the template id as their own id, so caller_id is a template id here, not
        // a row position.
        if (e.caller_id != current_custom_fixture_id) {
          current_custom_fixture_id = e.caller_id;
          refresh_template_controls_panel();
        }
      } else if (e.event_type == oglui::event_type::rename) {
        rename_template(e.caller_id, e.s_value);
      } else if (e.event_type == oglui::event_type::button_pressed) {
        remove_template(e.caller_id);
      }
      return;
    case new_control:
      // The "New" button's string id names the template it was built for, so a network event adds
      // the control to the sender's template even if another one is current here.
      add_template_control(string_utils::from_string<std::int32_t>(e.string_id));
      build_template_controls_panel(nullptr);
      if (local) edit_last_row(oglui_base_id_ + control_list);
      return;
    case import_answer:
      if (!local) {
        take_cluster_saved_form(e.s_data);
      } else if (e.b_value) {
        import_fixture_files(split_paths(e.s_value));
        // Once handled, the answer goes on to the other servers of the
        // cluster (it is the application's own event, not a const one). The
        // files are this machine's, so it carries the manager's whole saved
        // form, which they read instead.
        std::ostringstream form;
        // Written after the import, so the form already contains the fixtures just read.
        write_xml(form);
        const_cast<oglui::event&>(e).s_data = form.str();
      }
      return;
    case export_answer:
      // The file is written only on the machine where the dialog was answered.
      if (local && e.b_value) export_template(e.s_value);
      return;
    default: break;
  }

  // The rest edit one control, named by the row's string id.
  std::int32_t template_id = -1;
  std::int32_t key = -1;
  // For the control list, string_id would be the list's own, which holds just the template id; the
  // row's id with both numbers arrives as caller_string_id. The other widgets carry both numbers
  // themselves.
  detail::parse_control_string_id(offset == control_list ? e.caller_string_id : e.string_id, template_id, key);
  fixture_template* edited = find_template(template_id);
  if (edited == nullptr) return;
  const auto found = edited->controls.find(key);
  if (found == edited->controls.end()) return;
  fixture_control& control = found->second;
  // Moves the control to a free key, which both keys' fixtures follow.
  const auto move_to = [&](std::optional<std::int32_t> new_key, const auto& apply) {
    // Typing the control's present channel or break again gives its own key. That must end here,
    // or the next test would report the control as a conflict with itself.
    if (!new_key || *new_key == key) return;
    if (edited->controls.count(*new_key) != 0) {
      tell(local, channel_used_message);
      return;
    }
    // Copied before the erase, since control refers into the map entry that is about to go.
    fixture_control moved = control;
    apply(moved);
    edited->controls.erase(found);
    edited->set_control(moved);
    // The template no longer has the old key, so this call removes that control from the fixtures.
    // The next one gives them a fresh copy under the new key, with the template's default value in
    // place of the value they had.
    propagate_template_control(edited, key);
    propagate_template_control(edited, *new_key);
    // The control count is unchanged by a move, so the regular refresh would not rebuild, and the
    // widgets would keep string ids with the old key.
    build_template_controls_panel(nullptr);
  };

  switch (offset) {
    case control_list:
      if (e.event_type == oglui::event_type::rename) {
        control.name = e.s_value;
        propagate_template_control(edited, key);
      } else if (e.event_type == oglui::event_type::button_pressed) {
        // From here on found and control are dangling. Propagating the missing key erases the
        // control from the fixtures too, and the changed count makes the panel's refresh rebuild
        // its rows.
        edited->controls.erase(found);
        propagate_template_control(edited, key);
      }
      return;
    case break_number: {
      // A number outside the breaks is pulled to the nearest one, not refused.
      const int wanted = std::clamp(string_utils::from_string<int>(e.s_value), first_break, last_break);
      move_to(key_of(wanted, control.dmx_channel), [wanted](fixture_control& c) { c.break_group_value_ = wanted; });
      return;
    }
    case channel: {
      // The typed channel is 1-based; outside the break's window it is kept
      // (the writer ignores it) as far as the channels reach.
      const std::int64_t typed = static_cast<std::int64_t>(string_utils::from_string<int>(e.s_value)) - 1;
      move_to(key_of(control.break_group_value_, typed),
              [typed](fixture_control& c) { c.dmx_channel = static_cast<std::int32_t>(typed); });
      return;
    }
    case fine_channel: {
      const std::int64_t fine = static_cast<std::int64_t>(string_utils::from_string<int>(e.s_value)) - 1;
      // The edited control is part of this loop, so its fine channel cannot be its own main
      // channel either. Another control's fine channel counts only if its depth is above 1; an
      // 8-bit control merely stores one.
      for (const auto& entry : edited->controls) {
        const fixture_control& other = entry.second;
        if (other.break_group_value_ != control.break_group_value_) continue;
        if (other.dmx_channel == fine || (other.channel_depth > 1 && other.dmx_channel_fine == fine)) {
          tell(local, channel_used_message);
          return;
        }
      }
      if (!is_channel_in_reach(fine)) return;
      // The fine channel is no part of the key, so the control is changed in place and needs no
      // move.
      control.dmx_channel_fine = static_cast<std::int32_t>(fine);
      propagate_template_control(edited, key);
      build_template_controls_panel(nullptr);
      return;
    }
    case depth:
      // Choosing the same depth again keeps a fine channel set by hand. A real change resets it to
      // the next channel: main channel 4 gets fine channel 5.
      if (e.i_value != control.channel_depth) {
        control.channel_depth = e.i_value;
        control.dmx_channel_fine = control.dmx_channel + 1;
      }
      break;
    case type: control.set_type(e.i_value, false); break;
    // Fixtures that already have the control keep their own value; the default reaches only copies
    // made later.
    case default_value: control.value = string_utils::from_string<double>(e.s_value); break;
    case min_value: control.min_value = string_utils::from_string<double>(e.s_value); break;
    // A new range rescales the fixtures' values: one at 127.5 in 0 to 255 moves to 50 when the
    // maximum becomes 100.
    case max_value: control.max_value = string_utils::from_string<double>(e.s_value); break;
    case inverted: control.is_inverted = e.b_value; break;
    case hidden: control.is_visible = !e.b_value; break;
    case predefined_values:
      // The id -1 is the combo's "New..." entry. The new value is one above the highest: 0 and 5
      // are followed by 6, and an empty map starts at 0.
      if (e.i_value == -1) {
        const std::int32_t next =
            control.predefined_values.empty() ? 0 : control.predefined_values.rbegin()->first + 1;
        control.predefined_values[next] = "Attribute " + std::to_string(next);
        control.selected_predefined_value = next;
        break;
      }
      // Selecting an entry is not propagated, as update_fixture_control does not copy the
      // selection.
      control.selected_predefined_value = e.i_value;
      return;
    case predefined_text: {
      const auto selected = control.predefined_values.find(control.selected_predefined_value);
      if (selected == control.predefined_values.end()) return;
      selected->second = e.s_value;
      break;
    }
    case predefined_value: {
      const auto selected = control.predefined_values.find(control.selected_predefined_value);
      if (selected == control.predefined_values.end()) return;
      const std::int32_t wanted = string_utils::from_string<std::int32_t>(e.s_value);
      if (wanted == selected->first) return;
      if (control.predefined_values.count(wanted) != 0) {
        tell(local, value_used_message);
        return;
      }
      // A map key cannot be changed in place, so the text is saved, the entry erased and added
      // again under the new number, and the selection follows it.
      const std::string text = selected->second;
      control.predefined_values.erase(selected);
      control.predefined_values[wanted] = text;
      control.selected_predefined_value = wanted;
      break;
    }
    case delete_predefined: {
      const auto selected = control.predefined_values.find(control.selected_predefined_value);
      if (selected == control.predefined_values.end()) return;
      control.predefined_values.erase(selected);
      // Differs from -1, so the combo does not fall back to "New...".
      control.selected_predefined_value = -2;
      break;
    }
    default: return;
  }
  // Reached by edits that leave the key as it was, so one call updates the fixtures.
  propagate_template_control(edited, key);
}

void artnet_fixture_manager::take_cluster_saved_form(const std::string& form) {
  // An event without a form (a click, a cancelled answer) changes nothing.
  if (form.empty()) return;
  std::istringstream in(form);
  read_xml(in);
}

void artnet_fixture_manager::export_current_template(const oglui::event& e) {
  if (find_template(current_custom_fixture_id) == nullptr) return;
  // Both dialogs are the toolkit's here; without the new dialog the event
  // first waits until full screen is left.
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // The menu state is tested first: when it is set, the event is not deferred and the dialog opens
  // at once.
  if (!config_singleton::get_static_menu_state(31) && ui->defer_event_outside_fullscreen(e)) return;
  open_export_dialog();
}

// Nothing is returned here; the chosen path comes back later as an export_answer event.
void artnet_fixture_manager::open_export_dialog() {
  oglui::run_file_dialog(oglui_base_id_ + export_answer,
                         {{"Varelo fixture (*.fix)", {"*.fix"}}, {"All files", {"*.*"}}}, config_folder(), 3,
                         "Export fixture", "Export", false);
}

void artnet_fixture_manager::import_fixtures(const oglui::event& e) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  if (!config_singleton::get_static_menu_state(31) && ui->defer_event_outside_fullscreen(e)) return;
  open_import_dialog();
}

// The answer comes back as an import_answer event, whose text may hold several paths joined by
// bars.
void artnet_fixture_manager::open_import_dialog() {
  oglui::run_file_dialog(oglui_base_id_ + import_answer,
                         {{"Varelo fixture (*.fix)", {"*.fix"}},
                          {"grandMA2 fixture (*.xml)", {"*.xml"}},
                          {"All files", {"*.*"}}},
                         config_folder(), 1, "Import fixture", "Import", false);
}

}  // namespace oxel::io::dmx
