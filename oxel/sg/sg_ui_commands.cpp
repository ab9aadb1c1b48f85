// The editor's command dispatcher: every event of the editor's items comes
// here with its command number (the item id minus the editor's base); the
// command runs, records the undo it needs, and what the editor does not
// take goes on to the scene presets. Events replayed from another server
// (network flag) run the same commands, without dialogs, focus or undo.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector3 = math::vector<3, double>;

using oglui::toolkit;

void push(std::unique_ptr<undo_action> action) { singleton<undo_manager>::get_instance()->push_action(std::move(action)); }

// Senders whose events come while they move (sliders): their undo is
// recorded only with the event that ends the move (b_value set).
bool is_slider_type(int type) { return type == 4 || type == 5 || type == 6 || type == 7 || type == 15; }

vector3 event_color(const oglui::event& e) { return {e.a_data, e.b_data, e.c_data}; }

// The "Top" ... "Right" views: position and aim.
struct axis_view {
  int command;
  vector3 position;
  vector3 aim;
};
constexpr double side = 5.0;
// The first two views look along the vertical axis and aim 0.01 beside the origin. From a height
// of 5 that tilts the line of sight by 0.01 / 5 = 0.002 radians, about 0.11 degrees, so it is not
// exactly vertical.
const axis_view axis_views[] = {
    {2310, {0.0, side, 0.0}, {0.01, 0.0, 0.0}},  {2311, {0.0, -side, 0.0}, {0.01, 0.0, 0.0}},
    {2312, {0.0, 0.0, side}, {0.0, 0.0, 0.0}},   {2313, {0.0, 0.0, -side}, {0.0, 0.0, 0.0}},
    {2314, {-side, 0.0, 0.0}, {0.0, 0.0, 0.0}},  {2315, {side, 0.0, 0.0}, {0.0, 0.0, 0.0}},
};

// A side panel choice: the direct command sets it from b_value, the
// shortcut one sets it or toggles it off.
void choose_side_panel(std::int32_t& v3vwm, std::int32_t value, const oglui::event& e, bool toggles) {
  // With panel 2 open, the shortcut for 2 closes it (0) and the shortcut for 3 switches to 3. The
  // direct command with b_value off closes whichever panel is open, not just its own.
  if (e.b_value) v3vwm = value;
  else if (toggles) v3vwm = v3vwm == value ? 0 : value;
  else v3vwm = 0;
}

}  // namespace

// ---- Handlers of the other command families ----

// The auto-calibration engine fills the "SLAC Options" box and answers its items.
bool sg_ui::process_structured_light_event(oglui::event& e) {
  using engine = calibration::structured_light_auto_calibration;
  // Existence is tested before the instance is fetched, and a negative base id means the engine
  // has no panel whose items could be matched. Returning false lets the scene presets have the
  // event.
  if (!singleton<engine>::exists()) return false;
  engine* slac = singleton<engine>::get_instance();
  if (slac->get_panel_base_id() < 0) return false;
  return slac->on_panel_event(e);
}

// ---- Routing ----

void sg_ui::read_operation_parameters(oglui::event& e) {
  // Copies slider values into the event before it is dispatched, so the handlers read them from
  // the event alone. A replayed event keeps the values it arrived with; reading this machine's
  // sliders would give a different result than on the sender.
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || e.network_event) return;
  const int c = e.id - ui_id_base;
  const auto value = [&](int offset) { return ui->get_slider_value(ui_id_base + offset, "").second; };
  // The first and third values lose their fraction here: sliders at 12.7, 0.5 and 3.2 travel as
  // 12, 0.5 and 3.
  if (c == 2706) {
    e.a_data = static_cast<int>(value(2707));
    e.b_data = value(2708);
    e.c_data = static_cast<int>(value(2709));
  } else if (c == 10077 || c == 10078 || c == 10208) {
    e.a_data = value(10076);
    e.b_data = value(10211);
  }
}

// Routes by number range, and the first matching branch wins, so a command inside one of the
// ranges does not reach run_command. The return value says whether the editor or the scene presets
// took the event.
bool sg_ui::process_event(oglui::event& e) {
  // Asked once, before any handler runs, and passed down so that the whole command works with the
  // same answer.
  const bool undo_possible = can_record_undo();
  const int c = e.id - ui_id_base;
  read_operation_parameters(e);
  bool result = false;
  if (c >= 10000 && c <= 10000 + 99999) {
    // The fixture numbers lie inside the property range, so they have to be picked out first:
    // 14003 goes to the fixtures, 14002 and 14603 to the properties.
    if (c >= 14003 && c <= 14602) result = forward_fixture_event(e);
    else result = apply_property_event(e);
  } else if (c >= 2400 && c <= 2699) {
    run_output_display_option(c, e);
    result = true;
  } else if (c == 1114) {
    // The surfaces are named by the event's id list, not by the selection.
    if (sg_ != nullptr) sg_->add_surfaces_to_current_views(e.l_value_ids);
    result = true;
  } else if (c >= 5000 && c <= 8999) {
    result = process_structured_light_event(e);
  } else if (c >= 1160 && c <= 1199) {
    result = process_manual_calibration_event(e);
  } else if (c >= curve_editor_first_item && c <= curve_editor_last_item) {
    // The curve editor's range is its own, whether or not an item of it answers.
    if (curve_editor) curve_editor->process_event(e);
    // Runs after the editor has handled the event, so the record receives the curve as just
    // edited.
    store_automation_curve();
    result = true;
  } else if (apply_automation_event(e)) {
    result = true;
  } else {
    result = run_command(c, e, undo_possible);
  }
  // False from a handler is not a failure; it offers the event to the scene presets as well. Some
  // commands do their work and still return false for that reason. A redraw is requested only when
  // one of the two took the event.
  if (!result && (sg_ == nullptr || !sg_->get_scene_presets().process_event(e))) return false;
  if (sg_ != nullptr) {
    sg_->sg_renderer_.request_redraw();
    sg_->mark_for_update();
  }
  return true;
}

// Works in two stages. The first switch holds commands that return by themselves and record their
// own undo where they have one. What falls through reaches the second switch, whose commands share
// one undo of the editor's settings.
bool sg_ui::run_command(int c, oglui::event& e, bool undo_possible) {
  // The handlers below use the scene without testing it again.
  if (sg_ == nullptr) return false;
  switch (c) {
    case 1:
      on_container_event(e);
      return false;
    case 15: case 24: case 2361: case 2362: case 2363:  // add by name, "Duplicate", mirrored duplicates
      run_creation_command(c, e, undo_possible);
      return true;
    case 16:  // "Delete"
      // The undo action is made while the selected primitives still exist.
      if (undo_possible) push(make_sg_undo_action());
      sg_->remove_selected_primitives();
      focus_primitive_list();
      update_oglui();
      layout_view_panel();
      return true;
    case 50: {  // "Preset Presence"
      primitive* p = sg_->get_primitive(std::atoi(e.string_id.c_str()));
      // The primitive's id arrives as text; atoi gives 0 for text that is not a number.
      sg_animation_key_interface& presets = sg_->get_scene_presets();
      scene_state_key* preset = presets.get_current_scene_preset();
      if (p == nullptr || preset == nullptr) return true;
      std::string before;
      if (undo_possible) {
        // The undo works on text: the presets are written out whole before the change.
        std::ostringstream out;
        presets.write_xml(out);
        before = out.str();
      }
      if (e.b_value) {
        // Presence is set, not toggled, so switching on a primitive that already has an entry must
        // not add a second one.
        if (preset->find_entry(p->get_id()) == nullptr)
          preset->add_entry(scene_animation_key_data(p->get_id(), p->get_animation_keys().current_id, -1));
      } else {
        preset->remove_entry(p->get_id());
      }
      if (undo_possible) push(make_named_undo_action(before, "scene_preset_undo"));
      return true;
    }
    case 51: {  // "Visibility"
      primitive* p = sg_->get_primitive(std::atoi(e.string_id.c_str()));
      if (p == nullptr) return true;
      const std::string before = undo_possible ? write_primitive_save({p}) : std::string();
      // Showing always sets full opacity, so a primitive at 0.4 ends at 1.0. Hiding leaves one
      // alone that is already at zero.
      if (e.b_value) p->set_opacity(1.0, true);
      else if (p->get_opacity() > 0.0) p->set_opacity(0.0, true);
      if (undo_possible) push(make_primitive_undo_action(before));
      return true;
    }
    case 2356: {  // "Import primitives" result
      if (!e.b_value) return false;
      // A replay carries the file's text, not its path.
      if (!e.network_event) e.s_value = read_primitive_file(e.s_value);
      // Taken after the file is read but before the import adds anything. The event's text now
      // holds the file's content, which is what a replay needs on a machine without that file.
      if (undo_possible && !e.network_event) push(make_sg_undo_action());
      import_primitives(e.s_value);
      return false;
    }
    case 2333:  // "Import Primitives"
      if (e.network_event) return false;
      run_file_command(e, 2356);
      return false;
    case 2332:  // "Export Primitive"
      if (!e.network_event) run_file_command(e, 2357);
      return false;
    case 2357:  // "Export primitives" result
      if (!e.network_event && e.b_value) export_primitives(e.s_value);
      return false;
    case 2701:  // "Import Fixtures"
      if (!e.network_event) open_import_lighting_fixture_dialog(e);
      return false;
    case 2702:  // "Import Lighting Fixture" result
      if (!e.network_event && e.b_value) import_lighting_fixtures(e.s_value);
      return false;
    case 2380:
      extend_selected_projectors();
      return true;
    case 2706: {  // "Compute Triangulation", its sliders' values carried in the event
      // An event without them (-1) counts none.
      const auto whole = [](double v) { return v > 0.0 ? static_cast<unsigned>(v) : 0u; };
      triangulate_selected_point_clouds(whole(e.a_data), e.b_data, whole(e.c_data));
      return false;
    }
    case 2344: case 2381: case 2387: {  // "Auto-Calibrate (Full)", "(Merge)", "Clean Points"
      // The devices marked in the device list, unless the event names them.
      if (!e.network_event && e.string_id.empty()) {
        for (const primitive* p : sg_->get_primitive_list())
          if (const auto* device = dynamic_cast<const projector*>(p); device != nullptr && device->selected_for_calibration) {
            if (!e.string_id.empty()) e.string_id += '|';
            e.string_id += std::to_string(p->get_id());
          }
      }
      std::vector<std::int32_t> ids;
      for (const std::string& piece : string_utils::split(e.string_id, '|', false))
        if (!piece.empty()) ids.push_back(std::atoi(piece.c_str()));
      // The only difference between the full and the merging calibration is this flag, true for
      // 2381, which asks for the points to be appended.
      if (c == 2387) clean_calibration(ids);
      else auto_calibrate(ids, c == 2381);
      return true;
    }
    case fixture_type_command: case add_fixture_command:
      return run_fixture_command(c, e);
    default:
      // Selection commands come before the shared undo, so the settings are not written out for
      // them.
      if (run_selection_command(c, e, undo_possible)) return true;
      break;
  }
  // The commands that share the settings undo: the settings as they were
  // before, recorded after the command unless it is marked no undo.
  const std::string before = undo_possible ? write_data_text() : std::string();
  // Two separate answers: result false passes the event on to the scene presets, records false
  // drops the settings undo. A command may set either without the other.
  bool result = true;
  bool records = true;
  const auto no_undo = [&records] { records = false; };
  switch (c) {
    // ---- Panels ----
    case 1133: case 1155: choose_side_panel(v3vwm, 1, e, c == 1155); no_undo(); break;
    case 1134: case 1156: choose_side_panel(v3vwm, 2, e, c == 1156); no_undo(); break;
    case 1136: case 1157: choose_side_panel(v3vwm, 3, e, c == 1157); no_undo(); break;
    case 2373: case 2374: choose_side_panel(v3vwm, 4, e, c == 2374); no_undo(); break;
    case 1137: sav = e.b_value; set_view_size(view_size); no_undo(); break;
    case 1158: sav = !sav; set_view_size(view_size); no_undo(); break;
    // This command and the next act only on a replay. A local event is still counted as taken,
    // without any change here.
    case 2306:
      if (e.network_event) read_vcd(e.s_value);
      no_undo();
      break;
    case 2307:
      if (e.network_event) apply_remote_sgui_data(e);
      no_undo();
      break;
    case 2322: case 2346: layout_view_panel(); no_undo(); break;
    case 2324: case 2325: case 2326:
      // Maps 2324, 2325 and 2326 to 1, 2 and 3. Choosing the current value again returns to 0, so
      // with 2 active, command 2325 gives 0.
      if (!e.network_event) vcom = vcom == c - 2323 ? 0 : c - 2323;
      no_undo();
      break;
    case 2384: pss.mode = e.i_value; no_undo(); result = false; break;
    case 2385: pss.lmin = static_cast<int>(e.d_value); no_undo(); result = false; break;
    case 2386: pss.lmax = static_cast<int>(e.d_value); no_undo(); result = false; break;
    case 54:
      if (e.event_type == 9) {
        fvs = {static_cast<std::int32_t>(e.a_data), static_cast<std::int32_t>(e.b_data)};
        layout_floating_view_panels();
      }
      no_undo();
      result = false;
      break;
    case 500:
      if (e.event_type == 19 || e.event_type == 20) layout_view_panel();
      no_undo();
      result = false;
      break;
    case 2327: case 2328: case 2367:
      // One calibration window open at a time: the others fold to their bars.
      if (e.event_type == 20)
        if (oglui::oglui_interface* ui = toolkit())
          for (const int other : {2327, 2328, 2367})
            if (other != c)
              if (auto* window = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + other, 0)))
                window->minimize();
      no_undo();
      result = false;
      break;
    case 1102:
      // The new width and height arrive in a_data and b_data with this event type only; other
      // events of the item leave the size alone.
      if (e.event_type == 9) set_view_size({static_cast<std::int32_t>(e.a_data), static_cast<std::int32_t>(e.b_data)});
      no_undo();
      result = false;
      break;
    default:
      // An unknown command leaves here, before the undo is recorded, and goes to the scene
      // presets.
      if (!run_display_command(c, e, records)) return false;
      break;
  }
  // Replays record nothing, since undo belongs to the server where the user acted. An item outside
  // the slider types is recorded whatever its b_value is, so switching something off can be undone
  // too.
  if (records && undo_possible && !e.network_event && (!is_slider_type(e.type) || e.b_value))
    push(make_sg_ui_undo_action(before));
  return result;
}

// Handles the active view, the display options, the panes and the file tools. The caller's records
// flag comes in true, and a command clears it to stay out of the settings undo. False means the
// number is unknown here.
bool sg_ui::run_display_command(int c, oglui::event& e, bool& records) {
  sg::view_control& view = get_active_view_control();
  for (const axis_view& a : axis_views)
    if (a.command == c) {
      // The axis views leave records set, so a jump to one of them can be undone like a changed
      // setting.
      view.reset();
      view.view_fovy = 0.0;
      view.set_position(a.position);
      view.aim_at(a.aim);
      return true;
    }
  // Shared by the task mode commands. Commands 1110 and 1154 enter the same mode 1 and differ only
  // in cdo.enable, which is on for 1154 and off for the other modes too. The mode is set before
  // the refresh and the layout so that both see the new one.
  const auto mode = [&](int task) {
    task_mode = task;
    cdo.enable = c == 1154;
    if (task == 1) choose_default_calibration_display();
    update_oglui();
    layout_view_panel();
    records = false;
  };
  switch (c) {
    // ---- View and mode ----
    case 17: transformation_reference = e.i_value; break;
    // Swaps between 0 and 1; any value other than 0 becomes 0.
    case 18: transformation_reference = transformation_reference == 0 ? 1 : 0; break;
    case 19: case 43: show_grid = e.b_value; break;
    case 20: view.travel(0.3); break;
    case 21: view.travel(-0.3); break;
    case 22: view.pan_by_distance(-0.03); break;
    case 23: view.pan_by_distance(0.03); break;
    case 34: apply_property_event(e); update_oglui(); records = false; break;
    case 35: sg_tm = 1; update_oglui(); records = false; break;
    case 36: sg_tm = 2; update_oglui(); records = false; break;
    case 37:
      // During the temporary view mode this only ends that mode and leaves sg_tm untouched, so the
      // previous tool is back. Outside it, the command selects tool 3.
      if (temporary_view_mode) temporary_view_mode = false;
      else sg_tm = 3;
      update_oglui();
      records = false;
      break;
    case 2364: temporary_view_mode = true; records = false; break;
    // Event type 6 steps through the modes and wraps, 0, 1, 2, 3 and back to 0, as (3 + 1) % 4 is
    // 0. Other events carry the chosen mode.
    case 40: rendering_mode = e.event_type == 6 ? (rendering_mode + 1) % 4 : e.i_value; break;
    // The event holds the wanted distance but dolly takes a change: at distance 10 with 8 wanted,
    // it gets 2.
    case 90: view.dolly(view.get_distance() - e.d_value); break;
    case 95: view.set_view_fovy(e.d_value); break;
    case 91: case 92: case 93: case 94: break;
    case 1104: frame_selected_primitive(); break;
    case 1105: frame_all(); break;
    case 1106: reset_view(); break;
    case 1109: mode(0); break;
    case 1110: case 1154: mode(1); break;
    case 1111: mode(2); break;
    case 1112: mode(3); break;
    case 1139: show_axis = e.b_value; break;
    // The numbers do not follow the mode values: 1142 to 1145 select modes 0, 3, 1 and 2.
    case 1142: rendering_mode = 0; break;
    case 1143: rendering_mode = 3; break;
    case 1144: rendering_mode = 1; break;
    case 1145: rendering_mode = 2; break;
    // The field of view and the projection mode are changed together, 60 with mode 0 and 0 with
    // mode 1 in the next command, so that they stay a matching pair.
    case 2308: view.set_view_fovy(60.0); view.projection_mode = 0; break;
    case 2309: view.set_view_fovy(0.0); view.projection_mode = 1; break;
    case 2329: selected_reference_model = selected_sg_model; break;
    case 2372: view_camera_id = e.i_value; break;
    // ---- Display options ----
    case 42: cdo.display_grid = !cdo.display_grid; break;
    case 1117: cdo.display_grid = e.b_value; break;
    case 1118: cdo.p3d_size = e.d_value; break;
    case 1119: cdo.p2d_size = e.d_value; break;
    case 1122: cdo.window_zoom = e.d_value; break;
    // The pickers open only for a press on this server.
    case 1123: {
      // The picker starts from the background of the current task mode and answers with command
      // 1127, which writes to the same place. A mode without its own background starts from
      // cdo.bg_color.
      const vector3* background = task_mode_background();
      if (!e.network_event)
        open_color_picker("Background Color", background != nullptr ? *background : cdo.bg_color, 1127);
      break;
    }
    case 1124: if (!e.network_event) open_color_picker("Mesh Color", cdo.mesh_color, 1128); break;
    case 1125: if (!e.network_event) open_color_picker("Points Color", cdo.cross_color, 1129); break;
    case 1126: if (!e.network_event) open_color_picker("Selected Points Color", cdo.sel_cross_color, 1130); break;
    case 1127:
      // The mode is looked up again when the answer comes, so the colour goes to the mode active
      // at that moment.
      if (vector3* background = task_mode_background()) *background = event_color(e);
      break;
    case 1128: cdo.mesh_color = event_color(e); break;
    case 1129: cdo.cross_color = event_color(e); break;
    case 1130: cdo.sel_cross_color = event_color(e); break;
    case 1131:
      cdo.bg_color = {1.0, 0.0, 0.0};
      cdo.mesh_color = {1.0, 1.0, 1.0};
      cdo.cross_color = {0.0, 1.0, 0.0};
      cdo.sel_cross_color = {1.0, 1.0, 1.0};
      break;
    case 1150: cdo.enable = e.b_value; break;
    case 1151: cdo.line_width = e.d_value; break;
    case 1152: cdo.display_calib_cross = e.b_value; break;
    case 1153: cdo.display_calib_line = e.b_value; break;
    case 1159: cdo.lock_control = e.b_value; break;
    case 2305: cdo.silent_calibration = e.b_value; break;
    case 2316: cdo.display_zoom = e.b_value; break;
    case 2317: cdo.display_preview = e.b_value; break;
    case 2320: preview_mode = e.i_value; break;
    case 2368: cdo.display_ident = e.b_value; break;
    case 2371: {
      static const vector3 defaults[] = {{0.2, 0.2, 0.2}, {1.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.15}};
      // The pointer test also guards the array index: the pointer is null unless task_mode is 0 to
      // 3, the four entries of the table.
      if (vector3* background = task_mode_background()) *background = defaults[task_mode];
      break;
    }
    // ---- Panes ----
    case 2349: case 2350: case 2354: case 2382: {
      records = false;
      oglui::oglui_interface* ui = toolkit();
      if (e.network_event || ui == nullptr) break;
      // Two pairs of panes share this code, 2348 with 2331 and 2383 with 2355. The command names
      // the pane to toggle and the other of its pair is hidden, so the two are not open together.
      // For example, 2349 toggles 2348 and hides 2331.
      const bool editor_panes = c == 2349 || c == 2350;
      const int options = editor_panes ? 2348 : 2383;
      const int blending = editor_panes ? 2331 : 2355;
      const bool options_toggled = c == 2349 || c == 2382;
      oglui::item* hidden = ui->get_item_in_container(ui_container_id, ui_id_base + (options_toggled ? blending : options), 0);
      oglui::item* toggled = ui->get_item_in_container(ui_container_id, ui_id_base + (options_toggled ? options : blending), 0);
      if (hidden != nullptr) hidden->set_visible(false);
      // Either pane can be absent from the container, so each is tested by itself.
      if (toggled != nullptr) {
        toggled->set_visible(!toggled->is_visible());
        if (toggled->is_visible() || !editor_panes) ui->set_focus_item(toggled);
      }
      break;
    }
    case 2704:
      if (!e.network_event)
        if (oglui::oglui_interface* ui = toolkit())
          if (oglui::item* pane = ui->get_item_in_container(ui_container_id, ui_id_base + 2705, 0))
            pane->set_visible(!pane->is_visible());
      break;
    // ---- Files and tools ----
    case 39:
      singleton<model_library>::get_instance()->reload();
      pending_primitive_names.clear();
      break;
    case 44:
      // The file tools come in pairs: one command opens the dialog and names the command that will
      // receive the path, here 2360, which does the work. Replays skip both halves, so a file is
      // written only on the server where the user asked for it.
      if (!e.network_event)
        run_file_command(e, 2360);
      break;
    case 45:
      if (!e.network_event)
        run_file_command(e, 2358);
      break;
    case 2358:
      if (!e.network_event) request_uv_export(e.s_value);
      break;
    case 2318:
      if (!e.network_event) run_file_command(e, 2359);
      break;
    case 2359:
      if (!e.network_event) export_scan_points(e.s_value);
      break;
    case 2365:
      if (!e.network_event) run_file_command(e, 2366);
      break;
    case 2366:
      if (!e.network_event) export_model(e.s_value);
      break;
    case 2369:
      if (!e.network_event) run_file_command(e, 2370);
      break;
    case 2370:
      if (!e.network_event) export_projection_study_csv(e.s_value);
      break;
    case 2360:
      if (!e.network_event) request_snapshot(e.s_value);
      break;
    default:
      return false;
  }
  return true;
}

// These options bypass run_command, so they record no settings undo. A number in the range without
// a case changes nothing, yet process_event still counts it as taken and redraws.
void sg_ui::run_output_display_option(int c, oglui::event& e) {
  switch (c) {
    case 2404: cdo.display_ident_text = e.b_value; break;
    case 2405: cdo.display_ident_dot = e.b_value; break;
    case 2406: cdo.output_type = e.i_value; break;
    case 2407: cdo.test_pattern = e.i_value; break;
    case 2408:
      // As with the other colours, the picker's answer returns as the next number, 2409, and only
      // that one changes the colour.
      if (!e.network_event) open_color_picker("Display Solid Color", cdo.solid_color, 2409);
      break;
    case 2409: cdo.solid_color = event_color(e); break;
    case 2410: cdo.gradient_type = e.i_value; break;
    case 2411: cdo.gradient_fuzzyness = static_cast<float>(e.d_value); break;
    case 2412: cdo.gradient_show_positions = e.b_value; break;
    case 2413:
      if (!e.network_event) open_color_picker("Gradient Source", cdo.gradient_src_color, 2414);
      break;
    case 2414: cdo.gradient_src_color = event_color(e); break;
    case 2415: cdo.gradient_src_pos[0] = e.d_value; break;
    case 2416: cdo.gradient_src_pos[1] = e.d_value; break;
    case 2417:
      if (!e.network_event) open_color_picker("Gradient Destination", cdo.gradient_dst_color, 2418);
      break;
    case 2418: cdo.gradient_dst_color = event_color(e); break;
    case 2419: cdo.gradient_dst_pos[0] = e.d_value; break;
    case 2420: cdo.gradient_dst_pos[1] = e.d_value; break;
    default: break;
  }
}

// Returns a pointer into this object so callers can read the colour or overwrite it in place. It
// is null for a mode outside 0 to 3, and callers must test for that.
math::vector<3, double>* sg_ui::task_mode_background() {
  switch (task_mode) {
    case 0: return &m_bg;
    case 1: return &cdo.bg_color;
    case 2: return &ps_bg;
    case 3: return &o_bg;
    default: return nullptr;
  }
}

void sg_ui::open_color_picker(const std::string& title, const math::vector<3, double>& color, int result_command) {
  // The editor's base is added to the result command because process_event subtracts it again. The
  // alpha is fixed at 1, as the stored colours have three components.
  if (oglui::oglui_interface* ui = toolkit())
    ui->show_color_picker(title, oglui::color4{color[0], color[1], color[2], 1.0}, ui_id_base + result_command, "",
                          -999999999, "");
}

void sg_ui::run_file_command(const oglui::event& e, int result_command) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // Both dialogs are the toolkit's here and answer at the result command.
  // Without the new dialog the save dialog opens outside full screen.
  if (!config_singleton::get_static_menu_state(31) && ui->defer_event_outside_fullscreen(e)) return;
  // The dialog gets only the number of the result command; the chosen path arrives later in that
  // command's event.
  open_file_dialog(result_command);
}

void sg_ui::focus_primitive_list() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  // The lookup also asks for the list type, and nothing is focused when the container has no such
  // item.
  if (oglui::item* list = ui->get_item_in_container(ui_container_id, ui_id_base + 3, oglui::type_list))
    ui->set_focus_item(list);
}

void sg_ui::request_uv_export(const std::string& path) {
  // Only stores the request; the export is left to the code that reads the flag. The flag is set
  // last, when the path is complete: "map" becomes "map.png", while "map.png" stays as it is. An
  // empty path requests nothing.
  uv_export_path = path;
  if (path.empty()) return;
  if (path.find(".png") == std::string::npos) uv_export_path += ".png";
  uv_export_requested = true;
}

}  // namespace oxel::sg
