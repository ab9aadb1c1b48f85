// The application commands beside the show's values: the program and its
// projects, the support files, the network assistant, the system tools, the
// default clip colours, the undo participation and the station settings.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "header/tool_windows.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/assert.h"
#include "oxel/gl/nv_sync.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/run_file_dialog.h"
#include "oxel/log_stream.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/file_sequence_impl.h"
#include "oxel/system/win32/registry_values.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_utils.h"
#include "platform/os/process.h"
#include "platform/window/window.h"

namespace oxel {
namespace {

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

// The system tools of another platform: the command says once per request
// that there is no such tool here.
void report_missing_tool(const char* tool) {
  log_info.begin_message("") << tool << " is not available on this system" << log_end;
}

// Text with no leading number gives 0, so callers can't tell "0" from an empty or unreadable
// string; "12px" gives 12.
int read_int(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

// Writes the event as text under a first line holding 1 and hands the whole to the hook. The event
// is written as it stands at the call, so a caller must change its id beforehand. Without a hook
// nothing is sent.
void varelo_model::forward_to_servers(oglui::event& e) {
  if (!cluster_hook_) return;
  std::ostringstream text;
  text << 1 << "\n";
  oglui::event::write(text, e);
  cluster_hook_(text.str());
}

const std::string recipients_key = "recipients";
const std::string server_name_key = "server_name";
const std::string remove_server_from_ring_key = "remove_server_from_ring";

// Builds the message that case 120340014 hands to the cluster hook: the selected station's key,
// then the names of name_set_, each inside its own tag within the outer one. It only reads state;
// the caller decides whether to send.
std::string varelo_model::remove_server_text() const {
  using xml_utils::get_close_tag_line;
  using xml_utils::get_open_tag_line;
  std::string recipients;
  // The separator goes before every name once the string has content, so A and B give "A|B", one
  // name stands alone and an empty set leaves an empty recipients line.
  for (const std::string& name : name_set_) recipients += (recipients.empty() ? "" : "|") + name;
  std::ostringstream text;
  text << get_open_tag_line(remove_server_from_ring_key) << get_open_tag_line(server_name_key)
       << data_->get_selected_varelo() << "\n"
       << get_close_tag_line(server_name_key) << get_open_tag_line(recipients_key) << recipients << "\n"
       << get_close_tag_line(recipients_key) << get_close_tag_line(remove_server_from_ring_key);
  return text.str();
}

// Looks up the install folder, starts the program and logs a warning when the start fails. The
// caller gets no result and treats the command as handled either way.
void varelo_model::launch_network_assistant(const oglui::event& e) {
  std::string folder;
  win32::read_registry_string(network_assistant_key, "InstallDir", folder);
  std::string program = network_assistant_program;
  // With no folder from the registry the bare program name is used, so finding the program is left
  // to whatever starts it.
  if (!folder.empty()) program = (std::filesystem::path(folder) / network_assistant_program).string();
  // A launcher_ that is set takes the place of the platform's own spawn. The program appears twice
  // because it is also the first entry of its argument list.
  const bool started = launcher_ ? launcher_(program, {program}) : platform::os::spawn_detached(program, {program}, 0);
  if (!started)
    log_warning.begin_message("") << "The network assistant could not be started from " << program << log_end;
  // Asked by another server: this program's window comes back to the front once the assistant is up.
  if (e.network_event && views_ != nullptr && views_->get_window_count() > 0) {
    // This blocks the calling thread for a full second, but only for a request that came over the
    // network and when there is a window to bring forward.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    platform::window::set_focus(views_->get_window_handle(0));
  }
}

// Returns true when the command was recognised, even if a condition made it do nothing; unknown
// ids go on to on_station_command, whose result is returned. Some cases overwrite e.id with
// anonymous_id, so after the call the event no longer carries the command's number. Callers must
// not rely on e.id being unchanged.
bool varelo_model::dispatch_application_command(oglui::event& e) {
  const bool remote = e.network_event;
  oglui::oglui_interface* ui = toolkit();
  const int id = e.id;
  switch (id) {
    case 19:
      if (remote) return true;
      if (ui->is_fullscreen())
        ui->leave_fullscreen();
      else
        ui->restore_fullscreen();
      return true;
    // A restart takes two steps: the box is opened with 327, the case below that looks at the
    // answer in i_value. A request from the network opens no box here.
    case 273:
      if (!remote)
        oglui::open_confirmation_box(327, "", "Are you sure you want to restart ?", 1, 0, "Yes", "Cancel", false);
      return true;
    case 327:
      // The value 1 is accepted from here and from the network, while 2 counts only when it was
      // raised locally. Any other value, such as 0 for Cancel, leaves the program running.
      if (e.i_value == 1 || (e.i_value == 2 && !remote)) {
        // When defer_until_faded returns false the restart stops here and the event keeps its id
        // 327; the id is cleared only after save_default_and_restart has been called.
        if (!defer_until_faded(e)) return true;
        save_default_and_restart();
        e.id = anonymous_id;
      }
      return true;
    case 41202:
      // The cast gives null when item 41203 is absent or is not a label, and the text is then left
      // alone. Nothing but the label changes here.
      if (auto* label = dynamic_cast<oglui::label*>(ui->get_item(41203, oglui::type_label)))
        label->set_label(e.b_value ? "Auto Import Status : OFF" : "Auto Import Status : ON");
      return true;
    case auto_import_check_item:
      if (remote) return true;
      // The status is read from the window at the moment of the request. While it is off the
      // request is not stored, only logged.
      if (menu_windows::read_auto_import_window().running)
        auto_import_.request_check();
      else
        log_info.begin_message("media") << "Auto Import is paused: its folder is looked at once its status is on"
                                        << log_end;
      return true;
    case 307:
      launch_network_assistant(e);
      return true;
    case 279:
      report_missing_tool("The network connections panel");
      // The id is replaced so that whoever looks at the event after this call no longer finds the
      // tool's command in it. The other tool cases below do the same.
      e.id = anonymous_id;
      return true;
    case 280:
      report_missing_tool("The NVIDIA Control Panel");
      e.id = anonymous_id;
      return true;
    case 281:
      report_missing_tool("The display settings panel");
      e.id = anonymous_id;
      return true;
    case 282:
      report_missing_tool("The audio volumes panel");
      e.id = anonymous_id;
      return true;
    case 10003113:
      report_missing_tool("The system properties panel");
      e.id = anonymous_id;
      return true;
    case 10003114:
      report_missing_tool("The computer management console");
      e.id = anonymous_id;
      return true;
    case 39220:
      if (!remote)
        oglui::open_confirmation_box(39224, "",
                                     "Are you sure you want to commit and reboot all connected Varelo Servers?", 1,
                                     0, "Yes", "Cancel", false);
      return true;
    case 39224:
      // Any answer other than 0 counts as yes. An answer from the network neither forwards nor
      // reports, so the command is not passed round again between servers.
      if (e.i_value != 0 && !remote) {
        // Command 39221 for the other servers.
        e.id = remote_offset + 39221;
        // The id has to be changed before this call, because the forwarded text is written from
        // the event itself. It is then replaced once more below, for every answer, so the offset
        // number does not stay in the event.
        forward_to_servers(e);
        report_missing_tool("The commit command");
      }
      e.id = anonymous_id;
      return true;
    case 340:
      if (!remote)
        oglui::open_confirmation_box(341, e.caller_string_id,
                                     "Are you sure you want to sync from : \"" + e.caller_string_id + "\" ?", 1, 0,
                                     "Yes", "Cancel", false);
      return true;
    case 341:
      if (e.b_value)
        log_info.begin_message("") << "Synchronising " << get_local_station_key() << " from " << e.string_id
                                   << " is not available on this system" << log_end;
      return true;
    case 602:
      // An unknown name yields no object, and the command then counts as handled without effect.
      if (undoable_object* object = singleton<undo_manager>::get_instance()->get_object(e.string_id))
        object->set_undo_enabled(e.b_value);
      return true;
    case 10003203:
      if (show_ != nullptr) show_->get_show_data().time_code_sync_max_frame_offset = e.d_value;
      return true;
    case 10003204:
      if (show_ != nullptr) show_->get_show_data().audio_sync_max_frame_offset = e.d_value;
      return true;
    case 10113750:
      // The main window takes the keyboard.
      if (views_ != nullptr && views_->get_window_count() > 0) platform::window::set_focus(views_->get_window_handle(0));
      return true;
    case 10003033:
      // The cast drops the fraction, so 3.9 starts cue 3. Case 10113768 converts the same way but
      // goes straight to the cue interface instead of through this model.
      start_cue_at(static_cast<int>(e.d_value), e.cue_trigger);
      return true;
    case 10113768:
      singleton<cue_interface>::get_instance()->start_cue(static_cast<int>(e.d_value), e.cue_trigger);
      return true;
    case 10113745:
      singleton<gl::nv_sync>::get_instance()->update();
      return true;
    case 10113746:
      singleton<gl::nv_sync>::get_instance()->set_sync(e.b_value);
      return true;
    case 10113747:
      singleton<gl::nv_sync>::get_instance()->set_external_source(e.b_value);
      return true;
    case 10113749:
      singleton<gl::nv_sync>::get_instance()->set_monitoring(e.b_value);
      return true;
    case 120340014:
      // The message goes out only for a local request, with a hook set, and only when the selected
      // station is another one; this station is never named for removal here.
      if (!remote && data_->get_selected_varelo() != data_->get_local_varelo() && cluster_hook_)
        cluster_hook_(remove_server_text());
      return true;
    case 401: {
      if (show_ == nullptr) return true;
      // The clip kind travels as text in string_id. Text without a number reads as 0 and therefore
      // selects kind 0 rather than being refused.
      const int kind = read_int(e.string_id);
      // This check keeps the table index below within bounds: -1 and clip_kind_count are both
      // refused, clip_kind_count - 1 is the last one accepted.
      if (kind < 0 || kind >= show::clip_kind_count) return true;
      const show::clip_color& c = show_->get_show_data().default_clips_color[static_cast<std::size_t>(kind)];
      // The picker starts from the current default colour with alpha fixed at 1.0. It is given 402
      // with the kind as text, the same form in which this case received it.
      ui->show_color_picker(show::get_clip_kind_name(kind) + " Default Color", oglui::color4{c.r, c.g, c.b, 1.0},
                            402, std::to_string(kind), anonymous_id, std::string());
      return true;
    }
    case 403: {
      if (show_ == nullptr) return true;
      // The table is reset first because the loop below paints the buttons from it. The reset also
      // holds when the panel is not there: box is then null and the loop ends before its first
      // pass.
      show_->get_show_data().set_default_clip_colors();
      oglui::container* box = dynamic_cast<oglui::container*>(ui->get_item(401, 0));
      for (int kind = 0; box != nullptr && kind < show::clip_kind_count; ++kind) {
        const show::clip_color& c = show_->get_show_data().default_clips_color[static_cast<std::size_t>(kind)];
        // Every button shares the id 401 and is told apart by its kind number as text, "0", "1"
        // and so on. A kind without a button is skipped.
        if (oglui::item* button = box->find_item_by_string_id(401, std::to_string(kind), oglui::type_button))
          button->set_colors(oglui::color4{c.r, c.g, c.b, 1.0}, oglui::color4{c.r, c.g, c.b, 1.0});
      }
      return true;
    }
    case 404: {
      if (show_ == nullptr) return true;
      show::show_data& show_data = show_->get_show_data();
      // Writes the present default colours into the clips of every sequence, but only where
      // has_default_color accepts the clip; the others keep their colour. This copies the colour,
      // so a later change of the defaults reaches these clips only when the command runs again.
      for (show::sequence* sequence : show_data.sequence_iface.get_sequences())
        for (const auto& clip : sequence->get_containers())
          if (has_default_color(clip->state.mm))
            clip->state.cc_v2 = show_data.default_clips_color[static_cast<std::size_t>(clip->state.mm)];
      // The clips were changed directly in the data, so the show is told afterwards to refresh,
      // with the time line's bit set.
      show::type::show_update_event update;
      update.kind = show::type::show_update_event::refresh_modules;
      update.modules.set_bit_value(show::time_line::module_type, true);
      show_->on_update_event(update);
      return true;
    }
    default:
      return on_station_command(e);
  }
}

// Tests the two id ranges first, then the single ids, and returns false for an id it does not
// know. As above, true means recognised, not that something changed.
bool varelo_model::on_station_command(oglui::event& e) {
  const int id = e.id;
  sg::scene_graph& scene = data_->get_scene_graph();
  // Both refresh helpers do nothing while there are no views, so the cases can change station data
  // and call them without a check of their own.
  auto refresh = [this](int item) {
    if (views_ != nullptr) views_->refresh_interface(item);
  };
  auto refresh_all = [this] {
    if (views_ != nullptr) views_->refresh_menus();
  };
  // Stations are matched by their ip id, not by key or address in memory. The cases use this to
  // touch the windows only when the edited station is the one running here.
  auto is_local = [this](const varelo_data& station) { return station.get_ip_id() == get_local_station().get_ip_id(); };
  if (id >= 43000 && id <= 43499) {
    const std::vector<std::string>& keys = data_->get_station_keys();
    // The row comes from caller_id, not from the offset of id within the range. With three keys, 0
    // to 2 select a station; any other value keeps the selection, though the panel is still
    // refreshed.
    if (e.caller_id >= 0 && e.caller_id < static_cast<int>(keys.size()))
      data_->set_selected_varelo(keys[static_cast<std::size_t>(e.caller_id)]);
    refresh(10003008);
    return true;
  }
  if (id >= 41000 && id <= 41100) {
    std::istringstream words(e.string_id);
    std::string key;
    int index = -1;
    // string_id holds a station key, a blank and an output index: "A 2" means output 2 of station
    // A. If either part can't be read, or the station or output is not found, no link is changed,
    // but the scene and menus are still updated.
    if (words >> key >> index)
      if (varelo_data* station = find_station(key))
        if (varelo_output* output = station->get_output(index)) output->linked_output = e.i_value;
    scene.mark_for_update();
    refresh_all();
    return true;
  }
  switch (id) {
    case 40019:
    case 40020:
    case 40039:
    case 40040:
    case 40046:
    case 40047: {
      varelo_data* station = select_station(e.string_id);
      if (station == nullptr) return true;
      const int value = read_int(e.s_value);
      // This is a copy. The new size is set in it and handed to apply_station_options while
      // station->ui still holds the earlier values, so the two can differ during that call.
      ui_options ui = station->ui;
      varelo_output* output = station->get_output(station->selected_output);
      if (id == 40019 || id == 40020) {
        // The conditional picks the member itself, not its value, so the assignment writes into
        // the output. Without a selected output only the station's options receive the size.
        if (output != nullptr) (id == 40019 ? output->c_width : output->c_height) = value;
        int& size = id == 40019 ? ui.projector_resolution_x : ui.projector_resolution_y;
        if (size != value) size = value;
        apply_station_options(*station, ui);
      } else if (id == 40039 || id == 40040) {
        int& size = id == 40039 ? ui.controller_resolution_x : ui.controller_resolution_y;
        if (size != value) size = value;
        apply_station_options(*station, ui);
      } else {
        // Every negative position is stored as -1: -25 becomes -1, while 0 and 40 stay as they
        // are.
        if (output != nullptr) (id == 40046 ? output->o_x : output->o_y) = value < 0 ? -1 : value;
        if (is_local(*station)) rebuild_windows();
      }
      refresh_all();
      return true;
    }
    case 10003032: {
      varelo_data* station = select_station(e.string_id);
      if (station == nullptr) return true;
      if (!is_local(*station)) {
        data_->remove_station(e.string_id);
        refresh(10003008);
        refresh(15);
      } else {
        // Removing this station from the list ends the program here.
        oglui::event quit(2, quit_item, 0);
        oglui_callback(quit);
      }
      return true;
    }
    case 10003017:
      // An event from the network adds the output at once without a question. A local one only
      // opens the box, and the output is added when its answer arrives as 10003400.
      if (e.network_event) {
        add_output_to_station(e);
      } else {
        oglui::open_confirmation_box(10003400, e.string_id,
                                     "Do you want to create a Projector in the 3D Scene and link it to this output?",
                                     1, 0, "Yes", "No", false);
        e.id = anonymous_id;
      }
      scene.mark_for_update();
      return true;
    case 10003400: {
      // The output is added before the answer is looked at, so "No" still adds it; only a value of
      // 1 or more also creates and links a projector.
      varelo_output* output = add_output_to_station(e);
      if (e.i_value >= 1 && output != nullptr) {
        // The projector takes the output's name, or its label when the name is empty.
        const std::shared_ptr<sg::primitive> pj =
            scene.create_primitive(sg::projector_type, output->name.empty() ? output->label : output->name);
        scene.add_primitive_tree(pj, true);
        if (OXEL_ASSERT(pj != 0, "pj != 0")) output->linked_output = pj->get_id();
      }
      scene.mark_for_update();
      refresh_all();
      return true;
    }
    case 10003084: {
      varelo_data* station = select_station(e.string_id);
      if (station == nullptr) return true;
      // Sets the canvas again from the chosen station's own stored size and passes true, whereas
      // the entered sizes in the next case pass false.
      set_canvas_width(station->canvas_width, true);
      set_canvas_height(station->canvas_height, true);
      return true;
    }
    case 10003085:
    case 10003086: {
      // Integer division makes the size even by rounding towards zero: 1921.7 becomes 1921, then
      // 960 * 2 = 1920.
      const int value = static_cast<int>(e.d_value) / 2 * 2;
      if (id == 10003085)
        set_canvas_width(value, false);
      else
        set_canvas_height(value, false);
      return true;
    }
    case 10003087:
      get_local_station().ui.auto_move_windows = e.b_value;
      return true;
    case 10003116:
    case 10003401:
    case 10100241:
    case 10100294: {
      varelo_data* station = select_station(e.string_id);
      if (station == nullptr) return true;
      bool rebuild = false;
      if (id == 10003116) {
        // The comparison must come before the assignment below, or the values would always be
        // equal and the windows would never be rebuilt. An unchanged value, or another station,
        // needs no rebuild.
        rebuild = station->msaa != e.b_value && is_local(*station);
        station->msaa = e.b_value;
        if (rebuild && views_ != nullptr) {
          // The views and the toolkit get the new setting before rebuild_windows runs at the end
          // of the case, so the windows are rebuilt with it already in place.
          views_->set_output_msaa(e.b_value);
          toolkit()->set_multisample(e.b_value);
        }
        refresh(10003008);
      } else if (id == 10003401) {
        station->ui.draw_canvas_view = e.b_value;
        rebuild = is_local(*station);
        refresh(10003008);
      } else if (id == 10100241) {
        // The event's value is the opposite of the stored one: true turns automatic window
        // creation off. On this station, false also returns to the desktop resolution before the
        // windows are rebuilt.
        station->auto_window_creation = !e.b_value;
        refresh_all();
        if (is_local(*station)) {
          if (!e.b_value && views_ != nullptr) views_->use_desktop_resolution();
          rebuild = true;
        }
      } else {
        station->letter_boxed_window = e.b_value;
        refresh(10003008);
      }
      if (rebuild) rebuild_windows();
      return true;
    }
    case 1013799:
    case 10113800:
      get_local_station().ui.view_flag = id == 10113800 ? 1 : 0;
      refresh(8);
      return true;
    case 10003078:
      if (!e.network_event && e.caller_id == 10003300 && e.event_type == 13) refresh(10003300);
      return true;
    case 10003300:
      refresh(10003300);
      return true;
    default:
      return false;
  }
}

// Passes events to the scene editor but holds back deletions until they are confirmed. A deletion
// with b_value false opens a box holding a copy with b_value true; when that copy comes back here
// it passes the same tests and is carried out.
void varelo_model::on_scene_editor_event(oglui::event& e) {
  // The editor numbers its items from 120000000 and the scene presets'
  // panels from its base + 500; the editor hands them what it does not take.
  sg::sg_ui& editor = data_->get_scene_graph().sg_ui_;
  editor.ui_id_base = 120000000;
  editor.ui_container_id = 120000001;
  sg::sg_animation_key_interface& presets = data_->get_scene_graph().get_scene_presets();
  presets.ui_id_base = 120000500;
  presets.editor_id_base = 120000000;
  const bool delete_selected = e.id == 120000016;
  const bool delete_one = e.id == 120000003 && e.event_type == 0;
  // Of the list's key events only the Delete key (46, no data) deletes.
  const bool delete_key = e.id == 120000003 && e.event_type == 6 && e.i_value == 46 && e.a_data == 0.0 &&
                          e.b_data == 0.0 && e.c_data == 0.0;
  if (!delete_selected && !delete_one && !delete_key) {
    // The editor's own bulk-addition notice needs nothing here.
    if (e.id == 120014000 && !e.network_event) return;
    editor.process_event(e);
    return;
  }
  sg::scene_graph& scene = data_->get_scene_graph();
  if (!e.b_value) {
    // An unconfirmed deletion from the network is dropped, so no box opens here for another
    // station's request; a confirmed one goes on to the deletion below.
    if (e.network_event) return;
    // The primitives the deletion names: the one of the event, or the selection.
    std::size_t listed = scene.get_selected_primitive_ids().size();
    // A single deletion counts the primitive named in i_value, whatever is selected. If it no
    // longer exists the count is 0, and the singular text is used for that too, since it covers
    // every count below 2.
    if (delete_one) listed = scene.get_primitive(e.i_value) != nullptr ? 1 : 0;
    const std::string text = listed < 2
                                 ? "Deleting this primitive will also erase its Timeline data.\nAre you sure you "
                                   "want to proceed?"
                                 : "Deleting theses primitives will also erase their Timeline data.\nAre you "
                                   "sure you want to proceed?";
    oglui::event confirmed = e;
    confirmed.b_value = true;
    // Only the type -1 is replaced. The list's deletions need their types 0 and 6 to be recognised
    // again on the second pass, so these must stay as they are.
    if (confirmed.event_type == -1) confirmed.event_type = oglui::event_type::button_pressed;
    auto* box = new oglui::message_box("Message Box", text, anonymous_id, oglui::vector2i(0, 0), true,
                                       oglui::message_box_button("OK", 1, confirmed, 13),
                                       oglui::message_box_button("Cancel", 0, oglui::event(), 27));
    toolkit()->push_modal_container(box, true);
    return;
  }
  // Confirmed: the project as it was, then the editor deletes.
  singleton<undo_manager>::get_instance()->push_action(save_data());
  // The order matters: save_data has to run while the primitives are still in the scene, otherwise
  // the undo step would hold the project without them.
  editor.process_event(e);
}

// Asks auto_import_ which files are due, drops those the conflict setting excludes and passes the
// rest to the media controller. With nothing left it returns without logging.
void varelo_model::update_auto_import() {
  const auto_import_settings settings = menu_windows::read_auto_import_window();
  media::media_system& media = data_->get_media_system();
  const media::media_library& library = media.get_media_library();
  // Looks a name up in the library by reference, so the answer reflects the library at the time of
  // each call. It serves both take_due_files and the filter below.
  const auto held = [&library](const std::string& name) { return library.has_media(name); };
  std::vector<std::string> files = auto_import_.take_due_files(settings, timing::get_system_time_ms_64(), held);
  // With keep_existing, a file whose name the library already has is removed from the list. Only
  // the last part of the path counts: "in/a.mov" is looked up as "a.mov", so the folder makes no
  // difference.
  if (settings.on_conflict == auto_import_settings::conflict::keep_existing)
    std::erase_if(files, [&](const std::string& path) { return held(std::filesystem::path(path).filename().string()); });
  if (files.empty()) return;
  log_info.begin_message("media") << "Auto Import: " << files.size() << " file(s) of " << settings.folder
                                  << " to import" << log_end;
  // The last argument is true only for the ask setting. For keep_existing the known names are
  // already gone from the list, so it is false there.
  media.get_controller().import_files(files, {}, settings.on_conflict == auto_import_settings::conflict::ask);
}

}  // namespace oxel
