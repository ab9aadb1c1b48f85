// The model's command handler (every toolkit event the application acts on),
// the routing of mouse events, and the forwarding to other servers.
#include <array>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>

#include "header/menu_window_support.h"
#include "header/varelo_oglui_menu.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/socket/network_assistant_defs.h"
#include "oxel/socket/network_communication.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/time.h"
#include "oxel/undo_manager.h"
#include "platform/os/power.h"
#include "platform/os/process.h"
#include "platform/window/events.h"

namespace oxel {
namespace {

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

// One row of a resolution menu: value is the choice id that arrives in e.i_value, and width and
// height are what gets stored for it. A width may also be one of the two triple markers below
// instead of a pixel count.
struct size_choice {
  int value;
  int width;
  int height;
};

// Searched when the event id is 40008. The ids for the custom choice are left out on purpose:
// on_station_resolution handles 40018 itself once the search has found nothing.
constexpr size_choice projector_sizes[] = {
    {40009, 500, 500},     {40010, 1024, 768},    {40011, 1280, 720},     {40012, 1280, 768},
    {40013, 1280, 1024},   {40014, 1400, 1050},   {40015, 1600, 1200},    {40016, 1920, 1080},
    {40017, 1920, 1200},   {40041, 720, 576},     {40042, 720, 487},      {10003023, 1280, 800},
    {10003048, 1440, 900}, {10003050, 1680, 1050}, {10003072, 10243, 768}, {10003066, 12803, 768},
    {10003067, 12803, 1024},
};
constexpr size_choice controller_sizes[] = {
    {40022, 1024, 768},    {40023, 2048, 768},    {40024, 1280, 720},     {40025, 2560, 720},
    {40026, 1280, 768},    {40027, 2560, 768},    {40028, 1280, 1024},    {40029, 2560, 1024},
    {40030, 1400, 1050},   {40031, 2800, 1050},   {40032, 1600, 1200},    {40033, 3200, 1200},
    {40034, 1920, 1080},   {40035, 3840, 1080},   {40036, 1920, 1200},    {40037, 3840, 1200},
    {10003005, 1680, 1050}, {10003006, 3360, 1050}, {10003021, 1280, 800}, {10003049, 1440, 900},
};
// Markers stored in the width field for the side-by-side choices, not widths to compute with.
// on_station_resolution accepts them for stations with three outputs, and on_output_list turns
// them back into 1280 and 1024 when the output count is no longer three.
constexpr int triple_1280 = 12803;
constexpr int triple_1024 = 10243;

// Linear search over the half-open range [begin, end). A null result is a normal outcome that the
// caller must test, since the custom choices have no row.
const size_choice* find_size(const size_choice* begin, const size_choice* end, int value) {
  for (const size_choice* c = begin; c != end; ++c)
    if (c->value == value) return c;
  return nullptr;
}

// Ids whose change of the station records is undone as one snapshot.
bool takes_station_snapshot(int id) {
  // Tested on the id after remote_offset has been taken off, so a station change from another
  // server matches as well; for those the undo manager's is_enable_ flag is already false.
  return id == 10100241 || id == 10100294 || id == 10003401 || id == 10113800 || id == 1013799 ||
         (id >= 40008 && id <= 41100);
}

// The show's transport as the cluster shares it whatever fired it: the
// timeline's play and pause (which Space becomes), its time typed or clicked
// on the time bar, and the frame rate. Each sets a state rather than stepping
// one, so a server that ran the same cue and takes the command again is
// left as it was.
bool is_transport_command(int id) {
  // oglui_callback asks this after dispatch, when the id may have been rewritten. The toggle
  // 10003064, for example, has become 20001015 or 20001016 by then and so counts as transport.
  constexpr int timeline = 20000000;
  return id == timeline + 1015 || id == timeline + 1016 || id == timeline + 1013 || id == timeline + 1041 ||
         id == 10003038;
}

// Ids of the show that the application consumes after the show handled them.
bool consumed_show_id(int id) {
  // dispatch_command replaces a listed id with anonymous_id after the show has seen the event,
  // which also keeps oglui_callback from forwarding it.
  static constexpr int ids[] = {20000119, 20000120, 20000121, 20000122, 20030103, 20030104, 20030158,
                                20030159, 20001820, 20001821, 20001825, 20001836, 20001837, 20001852};
  for (int candidate : ids)
    if (candidate == id) return true;
  return false;
}

}  // namespace

// Entry point for local, cue-fired and network events alike. The order matters: strip the network
// offset, let the cue system and the mappings see the event, take the undo snapshot, dispatch,
// then forward. Handlers may rewrite e.id, and the forwarding step works with what they leave
// there. Negative ids are ignored.
void varelo_model::oglui_callback(oglui::event& e) {
  if (e.id < 0) return;
  undo_manager* undo = singleton<undo_manager>::get_instance();
  // Kept because the network branch switches undo off for the length of this call; both later
  // exits put this value back.
  const bool undo_enabled = undo->is_enable_;
  // Whether an event came from the network is decided here from its id alone, so whatever the
  // caller left in the flag is discarded.
  e.network_event = false;
  bool forward = false;
  // Ids up to remote_offset are local. A sender adds the offset before writing the event, so a
  // higher id marks one that another server sent, and subtracting the offset gives back the
  // original id.
  if (e.id <= remote_offset) {
    // A plain operator event skips this step; the ones raised by a remote, an external trigger or
    // a cue are handed to the toolkit first.
    if (e.remote_event || e.external_trigger || e.cue_trigger) toolkit()->apply_event(e);
    forward = !e.cue_trigger;
  } else {
    // Changes made on behalf of another server must not enter this server's undo history. Forward
    // also stays false in this branch, so a received event is not sent out again and cannot circle
    // between servers.
    undo->is_enable_ = false;
    e.id -= remote_offset;
    e.network_event = true;
    const int type = e.event_type;
    // These event types are not applied to the toolkit when they come from another server, with
    // type 9 on item 120000032 as the one exception. They still go through the rest of the
    // handling below.
    const bool window_change = type == 9 || type == 18 || type == 19 || type == 20;
    if (!window_change || (type == 9 && e.id == 120000032)) toolkit()->apply_event(e);
  }
  // Leaves before the cue system, the mappings, dispatch and forwarding see the event, so this
  // exit has to restore the undo flag itself.
  if (e.id == 42003) {
    e.id = anonymous_id;
    undo->is_enable_ = undo_enabled;
    return;
  }
  // The cue system records the event into the cue being recorded, and
  // handles it when it belongs to the Cue Editor.
  singleton<cue_interface>::get_instance()->on_ui_event(e);
  // Mapped items tell their sources their new values (MIDI faders follow).
  singleton<mapping::mapping_manager>::get_instance()->on_local_event(e);
  // Must come before dispatch_command, so that the snapshot holds the records as they were before
  // the change.
  if (takes_station_snapshot(e.id)) undo->push_action(save_varelo_data());
  dispatch_command(e);
  // Every server runs its cues itself, but a cue that a graph, a cue clip or
  // another cue started may have run on this server alone (a graph fed by
  // its own inputs): its transport reaches the others as the operator's does.
  if (e.cue_trigger && !e.network_event && is_transport_command(e.id)) forward = true;
  // Reads the id after dispatch: a handler that sets anonymous_id has consumed the event and
  // thereby keeps it on this server. Without a cluster hook nothing is sent.
  if (forward && e.id != anonymous_id && e.id >= 0 && cluster_hook_) {
    // The offset is added just for writing the message and removed again, so the caller gets back
    // the local id. The leading line "1" tells this message from a mouse message, which
    // route_mouse_event starts with "12".
    e.id += remote_offset;
    std::ostringstream text;
    text << 1 << "\n";
    oglui::event::write(text, e);
    cluster_hook_(text.str());
    e.id -= remote_offset;
  }
  undo->is_enable_ = undo_enabled;
}

// Picks the handler by id range first and by single id afterwards; the first match wins, so the
// order of the tests is part of the behaviour. The local copy id keeps the incoming value even
// when a handler rewrites e.id, and the rewritten value is what oglui_callback looks at next.
void varelo_model::dispatch_command(oglui::event& e) {
  const bool remote = e.network_event;
  const int id = e.id;
  // Show ids end here even when no show is loaded, so on_project_command and the switch below
  // don't get them.
  if (id >= 20000000 && id <= 119999999) {
    if (show_ != nullptr) show_->oglui_callback(e);
    if (consumed_show_id(id)) e.id = anonymous_id;
    return;
  }
  // A true result means the event has been dealt with. Project commands are asked before the
  // remaining ranges and therefore take precedence over them.
  if (on_project_command(e)) return;
  if (id >= 130000000 && id <= 130999999) {
    on_menu_event(e);
    return;
  }
  // The other subsystems' ranges (3D editor, input recording, mappings,
  // the other menus, configuration and log panels) are theirs; their
  // handlers are not part of the model. The I/O host hands its events to
  // the modules.
  if (id >= 120000000 && id <= 120199999) {
    on_scene_editor_event(e);
    return;
  }
  if (id >= 120215000 && id <= 120215499) {
    varelo_oglui_menu::on_advanced_options_event(id, e.b_value, e.d_value);
    return;
  }
  if (id >= 120312001 && id <= 120314000) {
    oxel::singleton<oxel::color_correction_interface>::get_instance()->oglui_callback(e);
    return;
  }
  if (id >= 10147000 && id <= 10246999) {
    io_module_interface_.on_ui_event(e);
    return;
  }
  if (id >= 120500000 && id <= 120509999) {
    shadow_interface_.on_oglui_event(e);
    return;
  }
  if (id >= 10500000 && id <= 10599999) {
    singleton<mapping::mapping_manager>::get_instance()->on_oglui_event(e);
    return;
  }
  if ((id >= 120215000 && id <= 120215499) ||
      (id >= 120237000 && id <= 120237099))
    return;
  // Of this block just 401 to 404 have an effect; the other ids are dropped here and don't reach
  // the default branch of the switch.
  if (id >= 400 && id <= 598) {
    if (id == 402 && show_ != nullptr) {
      const int kind = std::atoi(e.string_id.c_str());
      // The kind comes from text and is used as an array index, so it has to be checked against
      // both ends first.
      if (kind >= 0 && kind < show::clip_kind_count) {
        show::clip_color& c = show_->get_show_data().default_clips_color[static_cast<std::size_t>(kind)];
        c.r = e.a_data;
        c.g = e.b_data;
        c.b = e.c_data;
      }
    } else if (id == 401 || id == 403 || id == 404) {
      dispatch_application_command(e);
    }
    return;
  }
  oglui::oglui_interface* ui = toolkit();
  switch (id) {
    // The choices guarded by !remote act on the screen or history of the machine where they were
    // made; a server that receives one leaves its own state alone.
    case 16:
      if (!remote) ui->set_ui_visible(!ui->is_ui_visible());
      return;
    case 17:
    case 18:
      if (!remote) ui->cycle_foreground_container(id == 18);
      return;
    case 313:
      if (!remote) singleton<undo_manager>::get_instance()->undo();
      return;
    case 314:
      if (!remote) singleton<undo_manager>::get_instance()->redo();
      return;
    // The local server turns the toggle into a state by writing the new value into e.b_value, and
    // the others take that value as it is. If vsync is on here, false is sent, and a server that
    // already had it off stays off instead of flipping on.
    case 328:
      if (!remote && views_ != nullptr) e.b_value = !views_->get_vsync();
      if (views_ != nullptr) views_->set_vsync(e.b_value);
      return;
    case 316:
      // Acting on the press alone keeps one click from toggling the window more than once.
      if (e.event_type == oglui::event_type::button_pressed) varelo_oglui_menu::toggle_logs_window();
      return;
    case 10003065:
      if (!remote) log_info.begin_message("") << "There is no console window to show or hide" << log_end;
      return;
    case 10003024:
      data_->lock_state = e.i_value;
      return;
    // Quit requests from other servers are ignored. A local one goes on only once
    // defer_until_faded returns true; until then neither the workspace nor the project is written.
    // A quit_action_, when set, replaces both the save to default_project and the posted quit.
    case quit_item:
      if (remote) return;
      if (!defer_until_faded(e)) return;
      if (views_ != nullptr) views_->write_workspace(0);
      if (quit_action_) {
        quit_action_();
      } else {
        save(default_project);
        platform::window::post_quit();
      }
      return;
    case 274:
    case 329:
      run_power_command(e, id == 274);
      return;
    case 39221:
      if (!remote) log_info.begin_message("") << "There is no commit command on this system" << log_end;
      return;
    case 343:
      apply_on_connected_systems_ = e.b_value;
      return;
    case reset_project_item:
      reset_project();
      return;
    // e.string_id holds primitive ids separated by white space, such as "12 15 40", and the change
    // is made to each in turn. Reading stops at the first piece that isn't a number. The values
    // arrive as percentages: 150 is stored as 1.5.
    case 227:
    case 228:
    case 10003047: {
      sg::scene_graph* scene = show_ != nullptr ? show_->scene_graph : nullptr;
      std::istringstream ids(e.string_id);
      int primitive_id = 0;
      while (scene != nullptr && ids >> primitive_id) {
        const menu_windows::picture_adjustment p =
            menu_windows::picture_adjustment_of(scene->get_primitive(primitive_id));
        // Primitives without picture settings are passed over, so a mixed selection still changes
        // the ones that have them.
        if (p.brightness == nullptr) continue;
        if (id == 227) *p.brightness = e.d_value * 0.01;
        if (id == 228) *p.contrast = e.d_value * 0.01;
        // Resets to the neutral values, brightness 0 and contrast 1, whatever e.d_value holds.
        if (id == 10003047) {
          *p.brightness = 0.0;
          *p.contrast = 1.0;
        }
      }
      if (views_ != nullptr) views_->refresh_interface(8);
      return;
    }
    case 272:
      data_->master_contrast = e.d_value * 0.01;
      return;
    case 10003064: {
      if (show_ == nullptr) return;
      // The show's own speed report: the clock, the timeline (saved with
      // the project) and the layers take it together. A show at rest plays,
      // also one whose clock never started (a new project's).
      const double speed = show_->get_show_data().master_clock.is_running() ? 0.0 : 1.0;
      show::type::show_update_event report;
      report.kind = show::type::show_update_event::set_play_speed;
      // Points at a local variable, so the report is valid only while this case runs.
      report.data = &speed;
      show_->on_update_event(report);
      // The toggle leaves as the state it led to: a show at rest gets speed 1.0 and id 20001015, a
      // running one gets 0.0 and 20001016. Forwarding the toggle itself would flip a server whose
      // clock was in the other state.
      e.id = speed != 0.0 ? 20001015 : 20001016;
      return;
    }
    case 10003038: {
      static constexpr std::array<std::pair<int, int>, 8> rates = {{{10113742, 23976},
                                                                    {10003043, 24000},
                                                                    {10003044, 25000},
                                                                    {10003045, 29970},
                                                                    {10003046, 30000},
                                                                    {10003094, 50000},
                                                                    {10113743, 59940},
                                                                    {10003095, 60000}}};
      // The event id names the menu, and the chosen rate is in e.i_value. A choice that isn't in
      // the table leaves the frame rate alone, but the interface is refreshed all the same.
      for (const auto& [choice, rate] : rates)
        if (choice == e.i_value && show_ != nullptr) show_->set_frame_rate(rate);
      if (views_ != nullptr) views_->refresh_interface(10003035);
      return;
    }
    case 10003118:
    case 10003119:
    case 10003120:
    case 10003121:
      // The four ids are consecutive so that the difference gives the kind: 10003120 yields 2, the
      // clip duration. Inserting an id between them would shift the kinds.
      set_default_duration(id - 10003118, e.s_value);
      if (views_ != nullptr) views_->refresh_interface(10003035);
      return;
    case 10003201:
      if (show_ != nullptr) show_->get_show_data().master_clock.set_network_sync_max_frame_offset(e.d_value);
      return;
    case 10003206:
      data_->accurate_vsync = e.b_value;
      return;
    case 10003207:
      // atof gives 0 for text that doesn't start with a number, so set_vsync_fps has to cope with
      // 0.
      set_vsync_fps(std::atof(e.s_value.c_str()));
      if (views_ != nullptr) views_->refresh_interface(10003200);
      return;
    // In these three master menus the entry "-default-" is a label rather than a station name, so
    // it is stored as an empty string.
    case 10003301:
      data_->set_morvane_master(e.s_value == "-default-" ? std::string() : e.s_value);
      return;
    case 10003302:
      data_->set_autocalib_master(e.s_value == "-default-" ? std::string() : e.s_value);
      return;
    case 10003303:
      data_->set_io_master(e.s_value == "-default-" ? std::string() : e.s_value);
      return;
    case 10003054:
      set_canvas_view_mode(1);
      return;
    case 10003055:
      set_canvas_view_mode(3);
      return;
    // Both ids share one handler, which reads e.id again to tell projector from controller.
    case 40008:
    case 40021:
      on_station_resolution(e);
      return;
    case 10003016:
      on_output_list(e);
      return;
    default:
      dispatch_application_command(e);
      return;
  }
}

// Saves the project and asks the system to reboot or power off. The permission check comes first,
// so that a refused remote request doesn't start the fade or write to disk.
void varelo_model::run_power_command(oglui::event& e, bool reboot) {
  // Another server may not switch this machine off unless allowed.
  if (e.network_event && !remote_power_allowed_) return;
  if (!defer_until_faded(e)) return;
  // Each save has its own try block inside the loop, so a failure on the first path doesn't
  // prevent the second, and neither prevents the power request.
  for (const char* path : {default_project, backup_project}) {
    try {
      save(path);
    } catch (...) {
      std::cout << "Exception happened\n" << std::flush;
    }
  }
  const platform::os::power_request request =
      reboot ? platform::os::power_request::reboot : platform::os::power_request::poweroff;
  if (!platform::os::request_power(request))
    log_error.begin_message("") << "The system did not take the request to " << platform::os::to_string(request)
                                << log_end;
  // Keeps oglui_callback from forwarding the command, so it isn't passed on to the other servers
  // after it has run here.
  e.id = anonymous_id;
}

// The kinds are 0 sequence, 1 composition, 2 clip and 3 region; messages and targets must keep
// that order. Returns false and changes nothing when the text can't be parsed or is out of range.
// Without a show the text is still checked, and true then means valid, not stored.
bool varelo_model::set_default_duration(int kind, const std::string& text) {
  static const char* const messages[] = {
      "Invalid default sequence time duration", "Invalid default composition time duration",
      "Invalid default clip time duration", "Invalid default region time duration"};
  if (kind < 0 || kind > 3) return false;
  // Sequences and compositions have a lower limit above zero, while clips and regions may go down
  // to a default-constructed time.
  const timing::time minimum = kind <= 1 ? timing::time(0, 1, 0, 0) : timing::time();
  timing::time value;
  show::show_data* show_data = show_ != nullptr ? &show_->get_show_data() : nullptr;
  // The show's own limit applies when there is one; the fixed value stands in for it otherwise.
  // Both limits are inclusive.
  const timing::time maximum = show_data != nullptr ? show_data->max_show_time : timing::time(30, 0, 0, 0);
  if (!timing::time::parse(text, value) || value < minimum || maximum < value) {
    log_warning.begin_message("") << messages[kind] << log_end;
    return false;
  }
  if (show_data != nullptr) {
    timing::time* targets[] = {&show_data->sequence_show_time, &show_data->composition_show_time,
                               &show_data->clip_show_time, &show_data->region_show_time};
    *targets[kind] = value;
  }
  return true;
}

// Common last step for changes to a station's display options. It works on a copy, since the
// projector offset may have to be derived first. Windows are rebuilt only when the station is this
// machine, because the others' windows are not ours to rebuild.
void varelo_model::apply_station_options(varelo_data& station, const ui_options& options) {
  ui_options ui = options;
  // In the side-by-side modes the projector area starts where the controller area ends: a
  // controller width of 1920 gives an offset of 1920. In other modes the offset passed in is kept.
  if (ui.projector_resolution_x == triple_1280 || ui.projector_resolution_x == triple_1024)
    ui.projector_x_offset = ui.controller_resolution_x;
  station.set_ui_options(ui);
  if (station.get_ip_id() == get_local_station().get_ip_id()) rebuild_windows();
}

// Changes a copy of the station's options and hands it to apply_station_options. Choosing 40016 in
// the projector menu, for example, stores 1920 by 1080 and clears the custom flag.
void varelo_model::on_station_resolution(oglui::event& e) {
  varelo_data* station = select_station(e.string_id);
  if (station != nullptr) {
    ui_options ui = station->ui;
    const bool projector = e.id == 40008;
    const size_choice* choice =
        projector ? find_size(std::begin(projector_sizes), std::end(projector_sizes), e.i_value)
                  : find_size(std::begin(controller_sizes), std::end(controller_sizes), e.i_value);
    const bool triple = choice != nullptr && (choice->width == triple_1280 || choice->width == triple_1024);
    // The side-by-side choices only fit a station of three outputs.
    if (!(triple && station->get_output_count() != 3)) {
      // A table match sets the size and ends custom mode. The custom choices just raise the flag
      // and leave the stored size alone, so switching to custom starts from the previous
      // resolution.
      if (choice != nullptr && projector) {
        ui.projector_resolution_x = choice->width;
        ui.projector_resolution_y = choice->height;
        ui.custom_projector_resolution = false;
      } else if (choice != nullptr) {
        ui.controller_resolution_x = choice->width;
        ui.controller_resolution_y = choice->height;
        ui.custom_controller_resolution = false;
      } else if (projector && e.i_value == 40018) {
        ui.custom_projector_resolution = true;
      } else if (!projector && e.i_value == 40038) {
        ui.custom_controller_resolution = true;
      }
      apply_station_options(*station, ui);
    }
  }
  // Runs even when the station wasn't found or the choice was refused, so the menus are brought up
  // to date in those cases too.
  if (views_ != nullptr) views_->refresh_menus();
}

// Handles three event types on a station's output list: 13 selects an output, 7 renames one and 0
// removes one. e.i_value is the output's index in each case.
void varelo_model::on_output_list(oglui::event& e) {
  varelo_data* station = find_station(e.string_id);
  if (station == nullptr) return;
  const int count = station->get_output_count();
  switch (e.event_type) {
    case 13:
      if (e.i_value >= 0 && e.i_value < count) station->selected_output = e.i_value;
      break;
    case 7:
      if (varelo_output* output = station->get_output(e.i_value)) output->name = e.s_value;
      break;
    case 0: {
      // Checked against the count taken before the removal; an index out of range changes nothing.
      if (e.i_value < 0 || e.i_value >= count) break;
      station->remove_output(e.i_value);
      ui_options ui = station->ui;
      // Asks for the count again because an output has just been removed. Going from three outputs
      // to two turns a stored 12803 into 1280, since the side-by-side mode needs exactly three.
      if (station->get_output_count() != 3) {
        if (ui.projector_resolution_x == triple_1280) ui.projector_resolution_x = 1280;
        if (ui.projector_resolution_x == triple_1024) ui.projector_resolution_x = 1024;
      }
      apply_station_options(*station, ui);
      break;
    }
    default:
      break;
  }
  if (views_ != nullptr) views_->refresh_menus();
}

// Sends a mouse event to the owner of its item id range; other ids are ignored. What reaches the
// cluster differs by owner: the show forwards a single item, the I/O modules forward everything in
// their range, and the scene editor forwards nothing. The caller can handle an event without
// sending it by setting suppress_forwarding.
void varelo_model::route_mouse_event(const oglui::mouse_event& e, bool suppress_forwarding) {
  auto forward = [this, &e] {
    if (!cluster_hook_) return;
    std::ostringstream text;
    text << 12 << "\n";
    oglui::write_mouse_data(text, e);
    cluster_hook_(text.str());
  };
  if (e.item_id >= 20000000 && e.item_id <= 119999999) {
    if (show_ != nullptr) show_->on_mouse_event(e);
    if (!suppress_forwarding && e.item_id == 20030127) forward();
  } else if (e.item_id >= 120000000 && e.item_id <= 120000999) {
    data_->get_scene_graph().sg_ui_.on_view_mouse_event(e);
  } else if (e.item_id >= 10147000 && e.item_id <= 10246999) {
    io_module_interface_.on_mouse_event(e);
    if (!suppress_forwarding) forward();
  }
}

namespace {

// The assistant's datagrams through the cluster-communication object.
class communication_link : public network_assistant_link {
 public:
  // Keeps a reference and doesn't own the object, so the communication object must outlive this
  // link.
  explicit communication_link(socket::network_communication& communication) : communication_(communication) {}
  std::vector<std::string> receive() override {
    std::vector<std::string> texts = communication_.get_network_assistant_messages();
    // Empty texts are removed here, so process_network_assistant_messages gets no blank entries to
    // parse.
    std::erase_if(texts, [](const std::string& text) { return text.empty(); });
    return texts;
  }
  void send(const std::string& text) override { communication_.send_network_assistant_message(text); }

 private:
  socket::network_communication& communication_;
};

// Works the name out on the first call and keeps it for the life of the process, so the returned
// reference stays valid. Both kinds of slash are accepted as separators: "/opt/show/player" gives
// "player", and a path without one is returned whole.
const std::string& executable_file_name() {
  static const std::string name = [] {
    const std::string path = platform::os::get_own_executable_path();
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
  }();
  return name;
}

}  // namespace

// Passes cue events in two id ranges straight to the show, without the recording, undo and
// forwarding of oglui_callback. False means the id is outside those ranges, there is no show, or
// the show itself returned false.
bool varelo_model::cue_event_callback(oglui::event& e) {
  const bool show_cue = (e.id >= 20531000 && e.id <= 20540999) || (e.id >= 70645101 && e.id <= 70645600);
  if (!show_cue || show_ == nullptr) return false;
  // Overwrites the type in the caller's event, so the show answers with a value instead of
  // treating it as an operator's action. The change remains after the call.
  e.event_type = oglui::event_type::value_request;
  return show_->oglui_callback(e);
}

// Writes the driver state to the log. An empty version means there is nothing to report, so the
// profile and buffering lines are skipped as well.
void varelo_model::report_gpu_driver(const std::string& version, const std::string& profile,
                                     bool triple_buffering) {
  static constexpr const char* recommended = "Workstation App - Dynamic Streaming";
  if (version.empty()) return;
  log_info.begin_message("") << "GPU Driver Version : " << version << log_end;
  // Looks for the recommended name anywhere in the profile text, so extra words around it don't
  // raise the warning.
  if (profile.find(recommended) == std::string::npos)
    log_warning.begin_message("") << "GPU Driver Current Profile : " << profile << " - should be set to : "
                                  << recommended << log_end;
  else
    log_info.begin_message("") << "GPU Driver Current Profile : " << profile << log_end;
  if (triple_buffering)
    log_info.begin_message("") << "GPU triple buffering is active." << log_end;
  else
    log_warning.begin_message("") << "GPU triple buffering is NOT active." << log_end;
}

// Builds a lower-case key so that spellings differing only in case meet: "Stage-PC2" and
// "STAGE-pc2" both give "stage-pc2".
std::string varelo_model::station_key_of_host(const std::string& host_name) {
  if (host_name.empty()) return "localhost";
  std::string key = host_name;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The unique pointer owns the link while assistant_link_ is the plain pointer that gets used. They
// must be set together, as replacing the owned link destroys the old one.
void varelo_model::open_network_assistant_link() {
  own_assistant_link_ = std::make_unique<communication_link>(communication());
  assistant_link_ = own_assistant_link_.get();
}

// Drains the waiting messages and answers them in order. Does nothing until a link has been set.
void varelo_model::process_network_assistant_messages() {
  if (assistant_link_ == nullptr) return;
  for (const std::string& text : assistant_link_->receive()) {
    int type = -1;
    std::string value;
    std::string data;
    // Text that doesn't parse is skipped without a log entry; one that parses but has an unknown
    // type is logged as an error below.
    if (!socket::parse_network_assistant_message(text, type, value, data)) continue;
    if (type == socket::network_assistant_quit_request) {
      oglui::event quit;
      quit.id = quit_item;
      // Goes through the normal event path as a local event. That matters because the quit case
      // ignores events marked as coming from the network.
      oglui_callback(quit);
    } else if (type == socket::network_assistant_name_request) {
      assistant_link_->send(socket::build_network_assistant_message(socket::network_assistant_name_reply,
                                                                    executable_file_name(), std::string()));
    } else {
      log_error.begin_message("") << "Received invalid Network Assistant command : " << type << log_end;
    }
  }
}

}  // namespace oxel
