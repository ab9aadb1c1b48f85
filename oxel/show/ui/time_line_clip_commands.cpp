// The timeline's clip commands: adding, selecting, copying and pasting,
// trims and set points, Push / Agglutinate, duplicate, slice, colour,
// delete and rename.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// Item offsets from the timeline's id base.
namespace clip_item {
// Both toolkit copy and paste events arrive under this one id and are told apart by event_type;
// copy_request and paste_request reach the same branches by id alone.
constexpr int copy_paste = 1000;
constexpr int copy_request = 1086;
constexpr int paste_request = 1087;
constexpr int select_current_screen = 1084;
constexpr int select_all_screens = 1085;
constexpr int select_media = 1083;
constexpr int next_clip = 177;
constexpr int previous_clip = 176;
constexpr int trim_in = 1059;
constexpr int trim_out = 1060;
constexpr int set_in = 1061;
constexpr int set_out = 1062;
constexpr int set_fade_in = 1354;
constexpr int set_fade_out = 1355;
constexpr int show_push_panel = 1063;
constexpr int push_mode = 1064;
constexpr int push_ref = 1065;
constexpr int push_offset = 1066;
constexpr int push_current_screen = 1067;
constexpr int push_all_screens = 1234;
constexpr int push_move_regions = 1351;
constexpr int duplicate = 1068;
constexpr int slice = 1069;
constexpr int slice_on_new_layer = 1070;
constexpr int change_color = 1080;
constexpr int color_value = 1081;
constexpr int reset_color = 1115;
constexpr int create_playlist = 1233;
constexpr int delete_clips = 1078;
constexpr int rename = 1079;
constexpr int add_submenu = 1107;
constexpr int clip_area = 1053;
constexpr int composition_clip_area = 1258;
// A clip's block in the clip area: this plus the clip id.
constexpr int clip_block = 100000;
}  // namespace clip_item

// The kind of clip each "Add" command makes.
struct add_command {
  int offset;
  // Besides choosing the clip, the kind indexes the sequence's table of default clip colours, so
  // it must be a valid index there.
  int kind;
};
// The callback searches this table before its switch, so an offset listed here would hide a switch
// case with the same number.
constexpr add_command add_commands[] = {
    {1071, clip_kind_empty},         {1072, clip_kind_media},          {1073, clip_kind_input_device},
    {1074, clip_kind_fx_stack},      {1075, clip_kind_cue},            {1076, clip_kind_proxy},
    {1077, clip_kind_composer},      {1113, clip_kind_virtual_projector}, {1230, clip_kind_fx_graph},
    {1231, clip_kind_composition},   {1232, clip_kind_particle_system}, {1272, clip_kind_shadow_session},
};

undo_manager* clip_undo() { return singleton<undo_manager>::get_instance(); }

// Builds a time from a whole frame count. Passing a time's own to_frames() through here aligns it
// to a frame, which is how the callback gets its `now`.
timing::time time_of_frames(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// "Multi " + label for two or more clips.
std::string counted_label(const std::string& label, std::size_t count) {
  return count >= 2 ? "Multi " + label : label;
}

// Keeps the order of the clips and expects no null pointers among them.
std::vector<int> ids_of(const std::vector<std::shared_ptr<layer_container>>& clips) {
  std::vector<int> ids;
  for (const auto& clip : clips) ids.push_back(clip->id);
  return ids;
}

// The layers of `after` that `before` did not hold, and the ids of their clips.
void added_layers(const std::vector<layer*>& before, const std::vector<layer*>& after, std::vector<int>& layer_ids,
                  std::vector<int>& clip_ids) {
  // Rows are compared by address, so `before` has to be a list taken ahead of the edit. With
  // before {A, B} and after {A, C, B}, C's id and the ids of its clips are added. The output
  // vectors are appended to, not cleared.
  for (layer* row : after) {
    if (std::find(before.begin(), before.end(), row) != before.end()) continue;
    layer_ids.push_back(row->id);
    for (const auto& clip : row->containers) clip_ids.push_back(clip->id);
  }
}

// The text written to the stream is thrown away on return; the call is made for its effect on the
// two clip ids.
void copy_mappings(int from_clip, int to_clip) {
  std::ostringstream dropped;
  get_remapped_mappings_text(dropped, from_clip, to_clip);
}

}  // namespace

// Fills `out` all or nothing: it is written after all four controls were found with the expected
// type. A missing control and one of another type both give a null cast and the same false result.
bool time_line::read_push_panel(push_values& out) const {
  if (push_window == nullptr) return false;
  const auto find = [this](int offset) { return push_window->find_item(ui_id_base + offset, oglui::type_any); };
  auto* mode = dynamic_cast<oglui::combo*>(find(clip_item::push_mode));
  auto* ref = dynamic_cast<oglui::slider_ltc*>(find(clip_item::push_ref));
  auto* offset = dynamic_cast<oglui::slider_ltc*>(find(clip_item::push_offset));
  auto* regions = dynamic_cast<oglui::toggle*>(find(clip_item::push_move_regions));
  if (mode == nullptr || ref == nullptr || offset == nullptr || regions == nullptr) return false;
  out.mode = mode->get_selected_id();
  // The sliders hold frame counts as their values; the cast drops any fraction.
  out.ref_frames = static_cast<std::int64_t>(ref->get_value());
  out.offset_frames = static_cast<std::int64_t>(offset->get_value());
  out.move_regions = regions->get_value();
  return true;
}

// Does nothing without a timeline widget or toolkit instance, so commands can call it
// unconditionally.
void time_line::focus_clip_area() {
  if (timeline_widget == nullptr || !singleton<oglui::oglui_interface>::exists()) return;
  singleton<oglui::oglui_interface>::get_instance()->set_focus_item(timeline_widget);
}

// Runs one clip command and returns true when the event was taken, even if it changed nothing.
// Events come from the local UI or from the network. For commands that depend on local UI state,
// the local path first writes that state into `e`, and both paths then read it from there. A
// network event must therefore arrive with those fields filled in.
bool time_line::containers_callback(oglui::event& e) {
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  sequence_interface& sequences = data->sequence_iface;
  sequence* s = sequences.get_current_sequence(true);
  if (s == nullptr) return false;
  monitoring::profiler_scope section("time_line::containers_callback()");
  const int item = e.id - ui_id_base;
  const bool local = !e.network_event;
  // Undo steps are kept for local events alone. The argument is built before this test, so the
  // push_..._action call runs for network events too and its result is dropped. Actions for
  // changes to existing clips are recorded before the edit; those that need the ids of new clips
  // or layers come after it.
  const auto record = [&](std::unique_ptr<undo_action> action) {
    if (local) clip_undo()->push_action(std::move(action));
  };
  // The light refresh, for edits that leave the rows as they are: clip items are updated and a
  // single change bit is sent.
  const auto refresh = [this] {
    update_clip_items();
    call_update_callback_ids(1, 1u << 2);
  };
  // The full refresh, for commands that may add layers or change more than the clips: rows are
  // rebuilt before the clip items, and all change bits are sent.
  const auto full_refresh = [this] {
    rebuild_rows();
    update_clip_items();
    call_update_callback_ids(1, 0xffffffffu);
  };
  // Clips get their points at the start of the frame the play head is in:
  // while the show plays it stands between two frames, and a clip starting
  // there would show its In, Out and Dur (whole frames each) apart.
  const timing::time now = time_of_frames(time_current.to_frames());
  // Compared by full id and ahead of the command lookup, so an event from the composition timeline
  // goes to the clip area handler whatever its offset would match below.
  if (composition_timeline != nullptr && e.id == composition_timeline->get_id()) return on_clip_area_event(e, true);

  for (const add_command& command : add_commands) {
    if (item != command.offset) continue;
    int layer_id = -1;
    timing::time at = now;
    // An Add from the context menu uses the layer and frame stored when add_submenu was handled,
    // not the play head. They travel in the event's two number fields, so a network event lands at
    // the sender's place.
    if (e.string_id == "ctx_menu") {
      if (local) {
        e.a_data = context_menu_layer_id;
        e.b_data = static_cast<double>(context_menu_frame);
      }
      layer_id = static_cast<int>(e.a_data);
      at = time_of_frames(static_cast<std::int64_t>(e.b_data));
    } else {
      // The layer the Timeline marks, its screen the current one: the Clip
      // Editor shows the new clip there.
      s->settle_current_layer();
      // Without a current layer the id stays -1 and is passed to add_container like that.
      if (const layer* current = s->get_current_layer()) layer_id = current->id;
    }
    const auto clip = s->add_container(layer_id, at, command.kind);
    // When no clip was made the command still counts as handled; nothing is recorded and the
    // selection stays as it was.
    if (!clip) return true;
    clip->state.cc_v2 = data->default_clips_color[static_cast<std::size_t>(command.kind)];
    // Recorded after the clip exists, because the action needs its id.
    record(push_add_containers_action(s->id, {clip->id}, "Add " + get_clip_kind_name(command.kind) + " Clip", false,
                                      true));
    // The clearing has to come before the new clip is marked, or it would unmark it too.
    clear_container_selection(*s);
    clip->selected = true;
    refresh();
    request_layer_interface_update();
    focus_clip_area();
    return true;
  }

  // Taken before any command runs. Duplicating changes the selection, yet its undo action still
  // needs the ids that were selected at the start.
  const std::vector<int> selected_ids = s->get_selected_container_ids();
  // Shared path of the trim and set-point commands: the undo action is recorded first, then the
  // edit runs, then the views are refreshed. With three clips selected, "Set Clip's In Point" is
  // recorded as "Multi Set Clip's In Point". It returns true so that a case can return its result
  // directly.
  const auto points = [&](const char* label, auto edit) {
    record(push_modify_containers_action(s->id, selected_ids, counted_label(label, selected_ids.size())));
    edit();
    refresh();
    request_layer_interface_update();
    return true;
  };
  const bool copy_event = item == clip_item::copy_paste && e.event_type == oglui::event_type::copy;
  const bool paste_event = item == clip_item::copy_paste && e.event_type == oglui::event_type::paste;

  switch (item) {
    case clip_item::select_current_screen:
      // A hidden or minimized part leaves the selection untouched, though the refresh below still
      // runs.
      if (sub_sequence* part = s->get_current_sub_sequence(); part != nullptr && part->visible && !part->minimized) {
        clear_container_selection(*s);
        // Clips on locked layers stay unselected after the clearing above, and master clips are
        // set to unselected explicitly.
        for (layer* row : part->layers)
          if (!row->lock)
            for (const auto& clip : row->containers) clip->selected = clip->state.mm != clip_kind_master;
      }
      full_refresh();
      request_layer_interface_update();
      focus_clip_area();
      return true;
    case clip_item::select_all_screens:
    case clip_item::select_media:
      if (item == clip_item::select_all_screens)
        s->select_all_containers();
      else
        s->select_all_media_containers();
      full_refresh();
      request_layer_interface_update();
      focus_clip_area();
      return true;
    case clip_item::copy_paste:
    case clip_item::copy_request:
    case clip_item::paste_request:
      if (copy_event || item == clip_item::copy_request) {
        // Unlike pasting, copying records no undo step and refreshes nothing.
        copy_containers(false);
      } else if (paste_event || item == clip_item::paste_request) {
        // Recorded ahead of the paste, since the action covers the whole sequence rather than
        // named clips.
        record(push_modify_sequence_action(s->id, "Copy/Paste Clip", true));
        paste_containers(now, false);
        full_refresh();
        request_layer_interface_update();
        call_update_callback_speed(play_speed);
        focus_clip_area();
      } else {
        // Any other event type under the shared copy/paste id is reported as not handled.
        return false;
      }
      return true;
    case clip_item::next_clip:
    case clip_item::previous_clip:
      // The search starts from the exact play head time, not from the frame-aligned `now`.
      if (sequence* plain = sequences.get_current_sequence(false)) {
        if (item == clip_item::next_clip)
          plain->select_next_container(time_current);
        else
          plain->select_previous_container(time_current);
      }
      update_clip_items();
      call_update_callback_ids(1, 0xffffffffu);
      focus_clip_area();
      return true;
    case clip_item::trim_in:
      return points("Trim Clip's In Point", [&] { s->trim_selected_containers_in(now); });
    case clip_item::trim_out:
      return points("Trim Clip's Out Point", [&] { s->trim_selected_containers_out(now); });
    case clip_item::set_in:
      return points("Set Clip's In Point", [&] { s->set_selected_in_point(now); });
    case clip_item::set_out:
      return points("Set Clip's Out Point", [&] { s->set_selected_out_point(now); });
    case clip_item::set_fade_in:
      return points("Set Clip's Fade-in Point", [&] { s->set_selected_fade_in_point(now); });
    case clip_item::set_fade_out:
      return points("Set Clip's Fade-out Point", [&] { s->set_selected_fade_out_point(now); });
    case clip_item::show_push_panel:
      if (local && singleton<oglui::oglui_interface>::exists()) open_push_window();
      request_layer_interface_update();
      return true;
    case clip_item::push_current_screen:
    case clip_item::push_all_screens: {
      // The panel exists on the local side, so its values are packed into the event: mode and
      // region flag in i_value and b_value, reference, offset and screen in the three number
      // fields. The code below reads nothing but the event.
      if (local) {
        push_values values;
        if (read_push_panel(values)) {
          record(push_modify_sequence_action(s->id, "Agglutinate", false));
          e.i_value = values.mode;
          e.b_value = values.move_regions;
          e.a_data = static_cast<double>(values.ref_frames);
          e.b_data = static_cast<double>(values.offset_frames);
          // The screen stays at -100 unless the current-screen command finds a sub sequence to
          // take an id from.
          e.c_data = -100;
          if (item == clip_item::push_current_screen)
            if (const sub_sequence* part = s->get_current_sub_sequence()) e.c_data = part->screen_id;
        }
      }
      // Mode 1 pushes and mode 2 agglutinates. Zero or a negative mode skips both the edit and the
      // refresh.
      if (e.i_value > 0) {
        const timing::time ref = time_of_frames(static_cast<std::int64_t>(e.a_data));
        timing::time offset = time_of_frames(static_cast<std::int64_t>(e.b_data));
        const int screen = static_cast<int>(e.c_data);
        if (e.i_value == 1)
          s->push_containers(ref, offset, screen, e.b_value);
        else if (e.i_value == 2)
          s->agglutinate_containers(ref, offset, screen, e.b_value);
        rebuild_rows();
        refresh();
      }
      request_layer_interface_update();
      return true;
    }
    case clip_item::duplicate: {
      // The layers, current layers and selected clips are all captured before duplicating, because
      // the call changes them and the undo action and mapping copy need the earlier state.
      const std::vector<layer*> before = s->get_layers();
      const current_layer_list current_before = s->get_current_layer_ids();
      std::vector<std::shared_ptr<layer_container>> sources = s->get_selected_containers();
      s->duplicate_selected_containers();
      std::vector<int> layer_ids;
      std::vector<int> clip_ids;
      added_layers(before, s->get_layers(), layer_ids, clip_ids);
      // Recorded after the edit, as the ids of the new layers and clips are known only then.
      record(push_duplicate_containers_action(s->id, selected_ids, layer_ids, clip_ids, "Duplicate Clip", current_before));
      // Each copy sits on the new layer below its source, in the same order.
      std::vector<std::shared_ptr<layer_container>> copies = s->get_selected_containers();
      // Master clips are dropped so that sources and copies pair up by index. With sources master
      // 4, 7 and 9 and copies 20 and 21, the pairs become 7 to 20 and 9 to 21.
      std::erase_if(sources, [](const auto& clip) { return clip->state.mm == clip_kind_master; });
      // The smaller size bounds the loop, so lists of unequal length cannot be read past their
      // end.
      for (std::size_t k = 0; k < std::min(sources.size(), copies.size()); ++k)
        copy_mappings(sources[k]->id, copies[k]->id);
      full_refresh();
      request_layer_interface_update();
      focus_clip_area();
      return true;
    }
    case clip_item::slice: {
      const auto clips = s->get_selected_containers();
      // Each layer is listed once, in the order first met: clips on layers 3, 3 and 5 give {3, 5}.
      // The action names layers, not clips, because slicing adds clips to them.
      std::vector<int> layer_ids;
      for (const auto& clip : clips)
        if (layer* row = s->find_layer_of_container(clip))
          if (std::find(layer_ids.begin(), layer_ids.end(), row->id) == layer_ids.end()) layer_ids.push_back(row->id);
      record(push_modify_layers_action(s->id, layer_ids, clips.size() >= 2 ? "Multi Slice Clip" : "Slice Clip", true));
      // Must be read before the slice; a clip id absent from this list afterwards marks a second
      // part.
      const std::vector<int> before_ids = ids_of(s->get_containers());
      s->slice_selected_containers(now, false);
      // The second parts are the clips that were not there before; each
      // follows its first part on the same layer.
      for (layer* row : s->get_layers())
        for (std::size_t k = 1; k < row->containers.size(); ++k) {
          // Counting starts at 1 because a second part needs a clip before it. If a layer holding
          // 7 and 12 becomes 7, 30, 12, then 30 is the one new id and takes its mappings from 7.
          const int id = row->containers[k]->id;
          if (std::find(before_ids.begin(), before_ids.end(), id) != before_ids.end()) continue;
          copy_mappings(row->containers[k - 1]->id, id);
        }
      refresh();
      request_layer_interface_update();
      focus_clip_area();
      return true;
    }
    case clip_item::slice_on_new_layer: {
      const std::vector<layer*> before = s->get_layers();
      const current_layer_list current_before = s->get_current_layer_ids();
      // These are separate objects, not shared pointers to the live clips, so they keep the start
      // and duration from before the slice. Both the undo action and the matching below rely on
      // that.
      std::vector<std::shared_ptr<layer_container>> copies;
      for (const auto& clip : s->get_selected_containers())
        copies.push_back(std::make_shared<layer_container>(*clip));
      s->slice_selected_containers(now, true);
      std::vector<int> layer_ids;
      std::vector<int> clip_ids;
      added_layers(before, s->get_layers(), layer_ids, clip_ids);
      record(push_split_duplicate_containers_action(s->id, now, copies, layer_ids, clip_ids, "Slice Edit Clip",
                                                    current_before));
      // A new layer sits right after the layer of the clips it took the second parts of.
      const std::vector<layer*> after = s->get_layers();
      // Starts at 1 because a new layer is matched with the layer before it.
      for (std::size_t i = 1; i < after.size(); ++i) {
        if (std::find(before.begin(), before.end(), after[i]) != before.end()) continue;
        // A part belongs to the copy whose old span it starts inside, both ends excluded; a zero
        // duration counts as open-ended. With copies spanning 0 to 100 and 200 to 250, a part
        // starting at 40 takes its mappings from the first.
        const layer* source = after[i - 1];
        for (const auto& part : after[i]->containers)
          for (const auto& copy : copies)
            if (source->find_container(copy->id) && copy->start < part->start &&
                (copy->duration.is_zero() || part->start < copy->start + copy->duration))
              copy_mappings(copy->id, part->id);
      }
      full_refresh();
      request_layer_interface_update();
      focus_clip_area();
      return true;
    }
    case clip_item::change_color: {
      const auto clips = s->get_selected_containers();
      // The picker opens with the colour of the first selected clip. Nothing changes or is
      // recorded here; the colour is applied by color_value, whose id is handed to the picker.
      if (local && !clips.empty() && singleton<oglui::oglui_interface>::exists()) {
        const clip_color& c = clips.front()->state.cc_v2;
        singleton<oglui::oglui_interface>::get_instance()->show_color_picker(
            "Clip Color", oglui::color4(c.r, c.g, c.b, c.a),
            ui_id_base + clip_item::color_value, "", -999999999, "");
      }
      request_layer_interface_update();
      return true;
    }
    case clip_item::color_value:
      // An undo step is recorded just for events with mouse_state 0, before the colours below are
      // changed. Events with another state apply their colour without adding a step.
      if (e.mouse_state == 0)
        record(push_modify_containers_action(s->id, selected_ids, counted_label("Set Clip's Color", selected_ids.size())));
      // Red, green and blue come from the event's three number fields; alpha keeps its value.
      for (const auto& clip : s->get_selected_containers()) {
        clip->state.cc_v2.r = e.a_data;
        clip->state.cc_v2.g = e.b_data;
        clip->state.cc_v2.b = e.c_data;
      }
      update_clip_items();
      request_layer_interface_update();
      return true;
    case clip_item::reset_color:
      record(push_modify_containers_action(s->id, selected_ids, counted_label("Set Clip's Color", selected_ids.size())));
      // The range check guards the colour table index; a clip whose kind lies outside it keeps its
      // colour.
      for (const auto& clip : s->get_selected_containers())
        if (clip->state.mm >= 0 && clip->state.mm < clip_kind_count)
          clip->state.cc_v2 = data->default_clips_color[static_cast<std::size_t>(clip->state.mm)];
      refresh();
      request_layer_interface_update();
      return true;
    case clip_item::create_playlist:
      // The media task reaches the other servers by itself.
      if (local) create_playlist_with_clips();
      return true;
    case clip_item::delete_clips:
      // A network event is declined here. The local command is turned into a delete_selection
      // event for the clip area, and that event does the work.
      if (!local) return false;
      if (!selected_ids.empty()) {
        // Without the toolkit route this function calls itself once with the new event. Its id is
        // a clip area id, so the second pass ends in on_clip_area_event and cannot come back to
        // this case.
        oglui::event remove;
        remove.event_type = oglui::event_type::delete_selection;
        // The id follows the composition setting, so the delete goes to the clip area that is in
        // use.
        remove.id = ui_id_base + (sequences.follow_composition ? clip_item::composition_clip_area : clip_item::clip_area);
        remove.value_type = oglui::value_type::integer;
        remove.i_value = 1;
        // Through the toolkit while the timeline's window is in it, else straight here.
        if (window != nullptr && singleton<oglui::oglui_interface>::exists())
          singleton<oglui::oglui_interface>::get_instance()->dispatch_event(remove);
        else
          containers_callback(remove);
      }
      return true;
    // With several clips selected, the first alone gets its name editor. Clip 42 is looked up at
    // offset 100042 from the id base; if no clip item is found there, nothing happens.
    case clip_item::rename:
      // The clip item's name editor comes back as a rename event of the clip area.
      if (local && !selected_ids.empty() && singleton<oglui::oglui_interface>::exists())
        if (auto* block = dynamic_cast<oglui::layer_clip_item*>(singleton<oglui::oglui_interface>::get_instance()->get_item(
                ui_id_base + clip_item::clip_block + selected_ids.front(), 0)))
          block->start_label_edit();
      return true;
    case clip_item::add_submenu: {
      // Stored for a later Add command from the menu. Text that is not a number gives layer id 0.
      context_menu_layer_id = std::atoi(e.s_value.c_str());
      // The pointer's place along the rows (the clip area's left edge lies
      // right of the editor's left column), within the sequence.
      double width = 0.0;
      double left = 0.0;
      if (timeline_widget != nullptr) {
        // The margin is taken off both sides of the width, and the left edge moves in by one
        // margin, so the pointer is measured within the rows themselves.
        const int margin = timeline_widget->get_margin();
        width = static_cast<double>(timeline_widget->get_width() - 2 * margin);
        left = static_cast<double>(timeline_widget->get_absolute_position().x() + margin);
      }
      double pointer = 0.0;
      if (singleton<oglui::oglui_interface>::exists())
        pointer = singleton<oglui::oglui_interface>::get_instance()->get_mouse_position().x() - left;
      // Without a usable width the place is 0, which also avoids dividing by zero. Given width
      // 1040, margin 20 and left edge 100, a pointer at x 370 is 250 into 1000, so 0.25; in a
      // sequence of 2000 frames that is frame 500. Pointers outside the rows are clamped to the
      // sequence's start or end.
      const double place = width > 0.0 ? std::clamp(pointer / width, 0.0, 1.0) : 0.0;
      context_menu_frame = static_cast<std::int64_t>(static_cast<double>(s->duration.to_frames()) * place);
      return true;
    }
    case clip_item::clip_area:
      return on_clip_area_event(e, false);
    case clip_item::composition_clip_area:
      // The composition's layer names share this id: only the delete event is the clip area's.
      if (e.event_type != oglui::event_type::delete_selection) return false;
      return on_clip_area_event(e, true);
    default:
      return false;
  }
}

}  // namespace oxel::show
