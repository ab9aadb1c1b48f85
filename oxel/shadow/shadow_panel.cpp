// The "Shadow" panel of the input-recording interface: its items, their
// refresh from the catalogue and the handling of their events.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/shadow/shadow_interface.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/file_operations.h"

namespace oxel::shadow {

namespace {

constexpr int escape_key = 27;
constexpr int key_down = 1;

shadow_manager& manager() { return *singleton<shadow_manager>::get_instance(); }

oglui::oglui_interface* toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* section(const std::string& name, int id, bool side_by_side) {
  auto* w = new oglui::widget(name, id, true, false, true);
  if (side_by_side) w->set_layout_mode(1);
  return w;
}

oglui::list* make_list(const std::string& name, int id, int width, int height, bool editable) {
  auto* l = new oglui::list(name, id, true, false, true);
  l->set_editable(editable);
  l->set_min_size(width, height);
  l->set_max_size(width, height);
  l->set_items_size(width - 10, l->get_items_size().y());
  return l;
}

// Rows labelled as given; rebuilt only when they differ.
void show_rows(int id, const std::vector<std::pair<std::string, int>>& rows, int selected) {
  oglui::oglui_interface* ui = toolkit();
  auto* l = ui == nullptr ? nullptr : dynamic_cast<oglui::list*>(ui->get_item(id, oglui::type_list));
  if (l == nullptr) return;
  bool same = l->get_row_count() == static_cast<int>(rows.size());
  for (int i = 0; same && i < l->get_row_count(); ++i) {
    const oglui::list_item* row = l->get_list_item(i);
    same = row != nullptr && row->get_label() == rows[static_cast<std::size_t>(i)].first &&
           row->get_custom_id() == rows[static_cast<std::size_t>(i)].second;
  }
  if (!same) {
    l->clear();
    std::vector<oglui::list_item*> made;
    for (const auto& [text, custom_id] : rows) made.push_back(new oglui::list_item(text, custom_id));
    l->add_list_items(made);
  }
  if (selected != l->get_selected_index() && selected < l->get_row_count()) l->select_item(selected);
}

void show_toggle(int id, bool value) {
  oglui::oglui_interface* ui = toolkit();
  if (auto* t = ui == nullptr ? nullptr : dynamic_cast<oglui::toggle*>(ui->get_item(id, oglui::type_toggle)))
    t->set_value(value);
}

void show_label(int id, const std::string& text) {
  oglui::oglui_interface* ui = toolkit();
  if (auto* l = ui == nullptr ? nullptr : dynamic_cast<oglui::label*>(ui->get_item(id, oglui::type_label)))
    if (l->get_label() != text) l->set_label(text);
}

}  // namespace

void shadow_interface::build_panel(int base_id) {
  base_id_ = base_id;
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  oglui::container* panel = ui->get_container(base_id, oglui::type_any);
  if (panel == nullptr) {
    auto* made = new oglui::widget("Shadow", base_id, false, true, false);
    made->set_size(500, 300);
    ui->add_container(made);
    panel = made;
  }
  panel->set_layout_mode(1);

  auto* lists = section("", base_id + lists_section, false);
  lists->add_item(make_list("Default Shadows", base_id + default_list, 160, 90, false));
  auto* custom = section("Custom Shadows", oglui::invalid_id, false);
  auto* shadow_buttons = section("", oglui::invalid_id, true);
  shadow_buttons->add_item(new oglui::button("add", base_id + add_shadow_button));
  shadow_buttons->add_item(new oglui::button("import", base_id + import_shadow_button));
  shadow_buttons->add_item(new oglui::button("export", base_id + export_shadow_button));
  custom->add_item(shadow_buttons);
  auto* custom_rows = make_list("Custom Shadows", base_id + custom_list, 160, 120, true);
  custom_rows->set_items_draggable(true);
  custom_rows->set_allow_internal_drops(true);
  custom->add_item(custom_rows);
  lists->add_item(custom);
  panel->add_item(lists);

  auto* sessions = section("Session", base_id + session_section, false);
  auto* session_buttons = section("", oglui::invalid_id, true);
  session_buttons->add_item(new oglui::button("add", base_id + add_session_button));
  session_buttons->add_item(new oglui::button("import", base_id + import_session_button));
  session_buttons->add_item(new oglui::button("export", base_id + export_session_button));
  sessions->add_item(session_buttons);
  auto* session_rows = section("", oglui::invalid_id, true);
  auto* session_list = make_list("Sessions", base_id + sessions_list, 140, 200, true);
  session_list->set_items_draggable(true);
  session_rows->add_item(session_list);
  session_rows->add_item(make_list("load", base_id + load_list, 44, 200, false));
  session_rows->add_item(make_list("load", base_id + play_list, 44, 200, false));
  sessions->add_item(session_rows);
  panel->add_item(sessions);

  auto* details = section("Session", base_id + details_section, false);
  auto* recording = section("Record Options", base_id + record_options, false);
  recording->add_item(new oglui::toggle("Record", base_id + record_toggle, false));
  recording->add_item(new oglui::toggle("Keyboard & Mouse", base_id + record_input_toggle,
                                        (engine_.get_record_types() & shadow_engine::pointer_events) != 0));
  recording->add_item(new oglui::toggle("PSN", base_id + record_tracker_toggle,
                                        (engine_.get_record_types() & shadow_engine::tracker_events) != 0));
  details->add_item(recording);
  auto* playing = section("Play Options", base_id + play_options, false);
  playing->add_item(new oglui::toggle("Keyboard & Mouse", base_id + play_input_toggle,
                                      (engine_.get_play_types() & shadow_engine::pointer_events) != 0));
  playing->add_item(new oglui::toggle("PSN", base_id + play_tracker_toggle,
                                      (engine_.get_play_types() & shadow_engine::tracker_events) != 0));
  playing->add_item(new oglui::slider("psn id offset", base_id + tracker_offset_slider,
                                      engine_.get_tracker_id_offset(), 0.0, 9999.0));
  details->add_item(playing);
  for (const auto& [text, offset] : {std::pair<const char*, int>{"Title", title_label}, {"Description", description_label}}) {
    auto* l = new oglui::label(text, base_id + offset);
    l->set_editable(true);
    l->set_min_size(200, 20);
    details->add_item(l);
  }
  details->add_item(new oglui::label("", base_id + status_label));
  panel->add_item(details);
  refresh_panel();
}

void shadow_interface::refresh_panel() {
  if (base_id_ < 0 || toolkit() == nullptr) return;
  shadow_manager& m = manager();
  std::vector<std::pair<std::string, int>> rows;
  for (const shadow& s : m.get_sessions(shadow_manager::recordings_key)) rows.emplace_back(s.lbl, s.s_id);
  const bool on_default = m.get_current_key() != shadow_manager::custom_key;
  show_rows(base_id_ + default_list, rows, on_default ? m.get_current_shadow_index() : -1);
  rows.clear();
  for (const shadow& s : m.get_sessions(shadow_manager::custom_key)) rows.emplace_back(s.lbl, s.s_id);
  show_rows(base_id_ + custom_list, rows, on_default ? -1 : m.get_current_shadow_index());

  std::vector<std::pair<std::string, int>> sessions;
  std::vector<std::pair<std::string, int>> loads;
  std::vector<std::pair<std::string, int>> plays;
  const shadow* current = m.get_current_shadow();
  if (current != nullptr)
    for (const shadow_session& s : current->sessions) {
      sessions.emplace_back(s.lbl, s.id);
      loads.emplace_back("load", s.id);
      plays.emplace_back("play", s.id);
    }
  const int selected = current == nullptr ? -1 : current->sssi;
  show_rows(base_id_ + sessions_list, sessions, selected);
  show_rows(base_id_ + load_list, loads, -1);
  show_rows(base_id_ + play_list, plays, -1);

  const shadow_session* session = m.get_current_session();
  show_label(base_id_ + title_label, session == nullptr ? "Title" : session->tl);
  show_label(base_id_ + description_label, session == nullptr ? "Description" : session->desc);
  show_toggle(base_id_ + record_toggle, engine_.is_recording());
  show_label(base_id_ + status_label,
             engine_.is_recording() ? "recording" : engine_.is_playing() ? "playing (Escape stops)" : "");
}

bool shadow_interface::on_oglui_event(const oglui::event& e) {
  if (e.network_event || base_id_ < 0) return false;
  const int item = e.id - base_id_;
  if (item < 0 || item > 9999) return false;
  if (!handle_panel_event(e, item)) return false;
  write_shadow_file("");
  refresh_panel();
  return true;
}

void shadow_interface::start_playing(int index) {
  shadow_manager& m = manager();
  if (shadow* current = m.get_current_shadow()) current->select_session(index);
  if (engine_.is_playing()) {
    engine_.stop_playback();
    return;
  }
  const std::string path = m.get_current_session_path();
  if (engine_.is_recording() || path.empty()) return;
  oglui::oglui_interface* ui = toolkit();
  if (ui != nullptr) {
    const int command = base_id_ + escape_command;
    escape_subscription_ = ui->get_key_listeners().add_callback([command](int key, int state) {
      if (key != escape_key || state != key_down) return;
      oglui::event stop;
      stop.id = command;
      if (oglui::oglui_interface* toolkit_now = toolkit()) toolkit_now->dispatch_event(stop);
    });
  }
  write_shadow_file("");
  request_load(path + ".vrx");
  engine_.start_playback(path);
  m.select_session_in_current(m.get_current_session_index() + 1);
}

bool shadow_interface::handle_panel_event(const oglui::event& e, int item) {
  shadow_manager& m = manager();
  shadow* current = m.get_current_shadow();
  const int i = e.i_value;
  const bool selection = e.event_type == oglui::event_type::selection_changed;
  switch (item) {
    case record_toggle:
      if (engine_.is_playing()) return true;
      if (e.b_value) {
        const std::string path = m.get_current_session_path();
        if (path.empty()) return true;
        request_save(path + ".vrx");
        engine_.start_recording(path);
      } else {
        engine_.stop_recording();
      }
      return true;
    case custom_list:
      if (selection) {
        m.set_current_shadow(i, shadow_manager::custom_key);
      } else if (e.event_type == oglui::event_type::button_pressed) {
        m.remove_shadow(i);
      } else if (e.event_type == oglui::event_type::rename) {
        m.rename_shadow(i, e.s_value);
      } else if (e.event_type == oglui::event_type::selection_moved) {
        m.move_shadow(i, static_cast<int>(e.a_data) + static_cast<int>(e.c_data));
      } else if (e.event_type == oglui::event_type::drop) {
        shadow* source = m.get_shadow(std::atoi(e.caller_string_id.c_str()), shadow_manager::custom_key);
        const int target_index = static_cast<int>(e.c_data);
        shadow* target = m.get_shadow(target_index, shadow_manager::custom_key);
        const shadow_session* dropped = source == nullptr || e.l_value.empty() ? nullptr : source->get_session(e.l_value[0]);
        if (source != nullptr && target != nullptr && dropped != nullptr) {
          const shadow_session copy = *dropped;
          const shadow from = *source;
          target->copy_session_from(copy, from);
        }
        m.set_current_shadow(target_index, shadow_manager::custom_key);
      } else {
        return false;
      }
      return true;
    case default_list:
      if (!selection) return false;
      m.select_session(e.caller_id, shadow_manager::recordings_key);
      return true;
    case add_shadow_button:
      m.add_new_shadow();
      return true;
    case sessions_list:
      if (current == nullptr) return true;
      if (selection) current->select_session(i);
      else if (e.event_type == oglui::event_type::button_pressed) current->remove_session(i);
      else if (e.event_type == oglui::event_type::rename) current->rename_session(i, e.s_value);
      else if (e.event_type == oglui::event_type::selection_moved)
        current->move_session(i, static_cast<int>(e.a_data) + static_cast<int>(e.c_data));
      else
        return false;
      return true;
    case load_list:
      if (!selection || current == nullptr) return false;
      current->select_session(i);
      if (!m.get_current_session_path().empty()) {
        write_shadow_file("");
        request_load(m.get_current_session_path() + ".vrx");
      }
      return true;
    case play_list:
      if (!selection) return false;
      start_playing(i);
      return true;
    case escape_command:
      engine_.stop_playback();
      escape_subscription_.reset();
      return true;
    case add_session_button:
      if (current != nullptr) current->new_session(shadow_manager::custom_key, true);
      return true;
    case title_label:
    case description_label:
      if (shadow_session* session = m.get_current_session()) (item == title_label ? session->tl : session->desc) = e.s_value;
      return true;
    case play_input_toggle:
    case play_tracker_toggle: {
      const std::int32_t bits = item == play_input_toggle ? shadow_engine::pointer_events | shadow_engine::key_events
                                                          : shadow_engine::tracker_events;
      engine_.set_play_types(e.b_value ? engine_.get_play_types() | bits : engine_.get_play_types() & ~bits);
      return true;
    }
    case record_input_toggle:
      engine_.set_flags(shadow_engine::pointer_events | shadow_engine::key_events, e.b_value, false);
      return true;
    case record_tracker_toggle:
      engine_.set_flags(shadow_engine::tracker_events, e.b_value, false);
      return true;
    case tracker_offset_slider:
      engine_.set_tracker_id_offset(static_cast<std::int32_t>(e.d_value));
      return true;
    case import_shadow_button:
    case import_session_button:
      oglui::run_file_dialog(base_id_ + (item == import_shadow_button ? import_shadow_chosen : import_session_chosen),
                             {oglui::file_filter{item == import_shadow_button ? "Shadow (*.shd)" : "Session (*.ssd)",
                                                 {item == import_shadow_button ? "*.shd" : "*.ssd"}}},
                             folder_, oglui::file_dialog::open_files, "Import", "Import", true);
      return true;
    case export_shadow_button:
    case export_session_button:
      oglui::run_file_dialog(base_id_ + (item == export_shadow_button ? export_shadow_chosen : export_session_chosen),
                             {}, folder_, oglui::file_dialog::save_file, "Export", "Export", false);
      return true;
    case import_shadow_chosen:
      if (e.b_value) m.import_shadow(e.s_value.substr(0, e.s_value.find('|')));
      return true;
    case import_session_chosen:
      if (e.b_value) m.import_session(e.s_value.substr(0, e.s_value.find('|')));
      return true;
    case export_shadow_chosen:
      if (e.b_value) m.export_shadow(e.s_value);
      return true;
    case export_session_chosen:
      if (e.b_value) m.export_session(e.s_value);
      return true;
    default:
      return false;
  }
}

}  // namespace oxel::shadow
