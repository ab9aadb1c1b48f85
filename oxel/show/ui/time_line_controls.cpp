// The timeline's event handlers: the toolbar and a sequence's properties
// window, the clip panel below the timeline, and the view's pan-zoom.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {

namespace {

// Item offsets from the timeline's `ui_id_base`.
namespace offset {
// A handler subtracts ui_id_base from an event's id and switches on the result. Two constants used
// in the same switch must therefore differ, or it does not compile, and the code that creates or
// refreshes a widget has to use the same number.
constexpr int strobe_backward = 288;
constexpr int strobe_forward = 289;
constexpr int play = 1015;
constexpr int pause = 1016;
constexpr int time_strobe = 1011;
constexpr int previous_frame = 168;
constexpr int next_frame = 169;
constexpr int back_ten_frames = 170;
constexpr int forward_ten_frames = 171;
constexpr int current_time = 1013;
constexpr int time_bar = 1041;
constexpr int clip_panel_time_bar = 1256;
constexpr int previous_key = 1042;
constexpr int next_key = 1043;
constexpr int go_to_selection = 1044;
constexpr int time_code_enable = 1017;
constexpr int time_code_id = 1228;
constexpr int time_code_auto_play = 1229;
constexpr int time_code_auto_stop = 1238;
constexpr int free_run = 178;
constexpr int cross_fade_enable = 1249;
constexpr int cross_fade_time = 1248;
constexpr int time_code_preview = 1019;
constexpr int time_code_preview_text = 1018;
constexpr int properties_window = 1225;
constexpr int duration = 1226;
constexpr int auto_loop = 1227;
constexpr int play_pause_composition = 50643088;

constexpr int splitter = 1251;
constexpr int composition_pan_zoom = 1255;
constexpr int lock_layer = 1260;
constexpr int offline_layer = 1236;
constexpr int hide_layer = 1261;
constexpr int layer_alpha = 1262;
constexpr int composition_time = 1264;
constexpr int composition_pause = 1265;
constexpr int composition_free_run = 1266;
constexpr int wave_channel = 1268;
constexpr int lock_source = 1269;

constexpr int view_pan_zoom = 1051;
constexpr int view_window = 1054;
}  // namespace offset

// The same parameter index that update reads to fill the composition controls.
constexpr int free_run_parameter = 9;
constexpr int minimum_panel_height = 32;
constexpr int minimum_timeline_height = 120;

timing::time time_of_frame(double frame) {
  timing::time t;
  t.from_frames(static_cast<std::int64_t>(std::llround(frame)));
  return t;
}

// The two integers of a row control's string id; both -1 when absent.
std::pair<int, int> read_row_ids(const std::string& text) {
  // "12 7" gives {12, 7}, "12" gives {12, -1}, and empty or non-numeric text gives {-1, -1}.
  std::istringstream in(text);
  int first = -1;
  int second = -1;
  if (!(in >> first)) return {-1, -1};
  // The value is set back explicitly because a failed number extraction can store 0, which would
  // look like a real id.
  if (!(in >> second)) second = -1;
  return {first, second};
}

oglui::item* find_ui_item(int id) {
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  return singleton<oglui::oglui_interface>::get_instance()->get_item(id, 0);
}

}  // namespace

namespace {

// The timeline's chain of handlers, in the order they are offered an event.
struct event_link {
  const char* name;
  // Returning true means the event is taken, and the handlers after this one do not see it.
  bool (*handle)(time_line& line, oglui::event& e);
};

// Order matters, since the first handler that returns true ends the walk. An id claimed by two
// handlers goes to the earlier entry. The lambdas capture nothing, which is what lets them convert
// to plain function pointers.
const event_link event_links[] = {
    {"transport", [](time_line& line, oglui::event& e) { return line.handle_toolbar_event(e); }},
    {"sequence_list", [](time_line& line, oglui::event& e) { return line.on_sequence_event(e) != 0; }},
    {"compositions", [](time_line& line, oglui::event& e) { return line.compositions_callback(e); }},
    {"time_regions", [](time_line& line, oglui::event& e) { return line.on_region_event(e); }},
    {"all_layers", [](time_line& line, oglui::event& e) { return line.all_layers_callback(e); }},
    {"one_layer", [](time_line& line, oglui::event& e) { return line.layers_callback(e); }},
    {"containers", [](time_line& line, oglui::event& e) { return line.containers_callback(e); }},
    {"composition_layer_header", [](time_line& line, oglui::event& e) { return line.handle_clip_panel_event(e); }},
    {"pan_zoom_and_editing_area", [](time_line& line, oglui::event& e) { return line.handle_view_event(e); }},
    {"sources_adjustment", [](time_line& line, oglui::event& e) { return line.sources_adjustment_callback(e); }},
    {"find_panel", [](time_line& line, oglui::event& e) { return line.find_callback(e); }},
    {"screen_mixer", [](time_line& line, oglui::event& e) { return line.mixer.oglui_callback(e); }},
};

}  // namespace

// The list is built from event_links at the first call and kept in a function static, so the
// returned reference stays valid for later calls and the names keep the order of the chain.
const std::vector<std::string>& time_line::get_event_link_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const event_link& link : event_links) out.emplace_back(link.name);
    return out;
  }();
  return names;
}

// Offers the event to the chain until one handler takes it, and answers whether that happened.
// Without show data or a window no handler is asked. The hook, if set, runs before each handler
// that is tried, including the one that ends up taking the event.
bool time_line::oglui_callback(oglui::event& e) {
  if (get_show_data() == nullptr || window == nullptr) return false;
  monitoring::profiler_scope section("time_line::oglui_callback()");
  for (const event_link& link : event_links) {
    if (event_link_hook) event_link_hook(link.name);
    if (link.handle != nullptr && link.handle(*this, e)) return true;
  }
  return false;
}

// Writes the text of the preview label and nothing else; the play head does not move.
void time_line::show_time_code(double frames) {
  if (oglui::item* text = find_ui_item(ui_id_base + offset::time_code_preview_text))
    text->set_label(time_of_frame(frames).to_string());
}

// Play, speed and time requests are passed to the update callbacks and not applied here, while
// simple settings are stored directly. A known item returns true even when there was nothing to
// act on, for example without a current sequence, so that later handlers are not offered it.
// Unknown items return false.
bool time_line::handle_toolbar_event(oglui::event& e) {
  const int item = e.id - ui_id_base;
  show_data* data = get_show_data();
  sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  const std::int64_t frame = time_current.to_frames();
  const auto report_time = [this](const timing::time& t, bool composition, bool guarded) {
    call_update_callback_time(t, 0, composition, guarded);
  };
  const auto report_speed = [this](double speed) {
    call_update_callback_speed(speed);
  };
  switch (item) {
    case offset::play:
      report_speed(1.0);
      return true;
    case offset::pause:
      report_speed(0.0);
      return true;
    case offset::strobe_backward:
      // Each press changes the speed by one whole step: from 1.0, one step back stops at 0.0 and
      // the next one gives -1.0.
      report_speed(play_speed - 1.0);
      return true;
    case offset::strobe_forward:
      report_speed(play_speed + 1.0);
      return true;
    case offset::time_strobe:
      report_speed(e.d_value);
      return true;
    case offset::next_frame:
      report_time(time_of_frame(static_cast<double>(frame + 1)), false, true);
      return true;
    case offset::forward_ten_frames:
      report_time(time_of_frame(static_cast<double>(frame + 10)), false, true);
      return true;
    case offset::previous_frame:
      // Steps backwards stop at frame 0, so ten frames back from frame 4 gives 0. The forward
      // steps have no upper limit here.
      report_time(time_of_frame(static_cast<double>(std::max<std::int64_t>(frame - 1, 0))), false, true);
      return true;
    case offset::back_ten_frames:
      report_time(time_of_frame(static_cast<double>(std::max<std::int64_t>(frame - 10, 0))), false, true);
      return true;
    case offset::current_time:
      report_time(time_of_frame(e.d_value), false, false);
      return true;
    case offset::time_bar:
      if (current != nullptr) report_time(time_of_frame(e.d_value), false, true);
      return true;
    case offset::clip_panel_time_bar:
      // This bar belongs to the clip panel, so its time is reported with the composition flag set,
      // unlike that of the main time bar.
      report_time(time_of_frame(e.d_value), true, false);
      return true;
    case offset::previous_key:
    case offset::next_key: {
      // Servers replaying the event go to the sender's frame.
      if (!e.network_event) e.d_data = static_cast<double>(frame);
      // Local and replayed events both read the frame from d_data, which a local event has just
      // filled in. The numbers c_data and b_data act as flags with 0.5 as the threshold: c_data
      // includes keyframes, b_data limits the search to selected clips.
      const timing::time at = time_of_frame(e.d_data);
      if (item == offset::next_key)
        go_to_next_key(at, e.c_data > 0.5, e.b_data > 0.5);
      else
        go_to_previous_key(at, e.c_data > 0.5, e.b_data > 0.5);
      return true;
    }
    case offset::go_to_selection:
      if (current != nullptr) {
        const auto selected = current->get_selected_containers();
        if (!selected.empty()) {
          // Goes to the start of the first clip in the selection list, then scrolls the view after
          // it. An empty selection changes nothing.
          report_time(selected.front()->start, false, false);
          scroll_view(0.2);
          call_update_callback(1);
        }
      }
      return true;
    case offset::time_code_enable:
      ltc_running = e.b_value;
      return true;
    case offset::time_code_id:
      tc_id = e.i_value;
      return true;
    case offset::time_code_auto_play:
      tc_auto = e.b_value;
      return true;
    case offset::time_code_auto_stop:
      tc_auto_stop = e.b_value;
      return true;
    case offset::free_run:
      if (data != nullptr) data->global_free_run = e.b_value;
      return true;
    case offset::cross_fade_enable:
      if (data != nullptr) data->sequence_iface.cfe = e.b_value;
      return true;
    case offset::cross_fade_time:
      if (data != nullptr) data->sequence_iface.cft = e.d_value;
      return true;
    case offset::time_code_preview:
      show_time_code(e.d_value);
      return true;
    case offset::properties_window:
      if (e.event_type == oglui::event_type::close || e.i_value == 1) {
        // A window inside another container is removed through its parent, a top-level one through
        // the interface. Finding the item already shows that the interface exists, so get_instance
        // needs no further test.
        if (oglui::item* window_item = find_ui_item(e.id)) {
          if (oglui::container* parent = window_item->get_parent())
            parent->remove_item(window_item, true);
          else if (auto* top = dynamic_cast<oglui::container*>(window_item))
            singleton<oglui::oglui_interface>::get_instance()->remove_container(top, true);
        }
      }
      return true;
    case offset::duration:
      change_duration(e);
      return true;
    case offset::auto_loop:
      if (data != nullptr)
        if (sequence* seq = data->sequence_iface.find_sequence(std::atoi(e.string_id.c_str())))
          seq->auto_loop = e.b_value;
      return true;
    case offset::play_pause_composition:
      if (current != nullptr) {
        const auto clip = current->get_single_selected_container();
        // The clock belongs to the clip's layer, and it is toggled only for a selected Composition
        // clip whose free-run parameter is above 0.5. For other clips the event is taken without
        // effect.
        if (clip && clip->state.mm == clip_kind_composition && clip->get_default_value(free_run_parameter) > 0.5)
          if (layer* row = current->find_layer_of_container(clip)) {
            if (row->clock_paused)
              row->resume_clock();
            else
              row->pause_clock();
          }
      }
      return true;
    default:
      return false;
  }
}

// Reads the typed text and accepts it if it is longer than one second and no longer than
// sequence_show_time; exactly one second is refused. Whether accepted or not, the field is
// rewritten from the stored duration at the end, so a refused entry falls back to the old value.
// With an unknown sequence id nothing happens.
void time_line::change_duration(const oglui::event& e) {
  show_data* data = get_show_data();
  if (data == nullptr) return;
  sequence* seq = data->sequence_iface.find_sequence(std::atoi(e.string_id.c_str()));
  if (seq == nullptr) return;
  timing::time value;
  const timing::time one_second(1e6);
  if (timing::time::parse(e.s_value, value) && value > one_second && value <= data->sequence_show_time) {
    // Clips are checked, not changed: one that ends exactly at the new duration is still within
    // bounds, and one that ends later stays as it is and leads to a warning.
    bool out_of_bounds = false;
    for (const auto& clip : seq->get_containers())
      if (clip->start + clip->duration > value) out_of_bounds = true;
    seq->duration = value;
    // An event replayed from the network changes the duration without a message, so the warning
    // appears where the edit was made.
    if (out_of_bounds && !e.network_event) {
      const std::string message = "Warning : some clips are now out of bounds in \"" + seq->name + "\".";
      // A caller can take over the message by setting show_information; otherwise the standard box
      // is shown.
      if (show_information)
        show_information(message);
      else
        oglui::show_information_box(message);
    }
  } else {
    singleton<log_manager>::get_instance()->add_message("Could not change duration : invalid time", 1,
                                                        "show.timeline");
  }
  if (oglui::item* field = find_ui_item(ui_id_base + offset::duration)) field->set_label(seq->duration.to_string());
  call_update_callback(1);
}

// Without a clip panel the event is left to the later handlers. With one, an item known here
// counts as taken even if its sequence, layer or clip is no longer found; the event then has no
// effect.
bool time_line::handle_clip_panel_event(const oglui::event& e) {
  if (clip_panel == nullptr) return false;
  const int item = e.id - ui_id_base;
  show_data* data = get_show_data();
  switch (item) {
    case offset::splitter:
      if (e.event_type == oglui::event_type::mouse_double_click)
        collapse_clip_panel();
      else if (e.event_type == oglui::event_type::move)
        drag_clip_panel_splitter(static_cast<int>(std::lround(e.b_data)));
      // Collapsing and dragging just change heights and visibility, so the widgets have to be laid
      // out again afterwards.
      update_widget_sizes();
      return true;
    case offset::composition_pan_zoom:
      if (e.event_type == oglui::event_type::value_changed) {
        set_composition_view_range(e.a_data, e.b_data);
      } else if (e.event_type == oglui::event_type::auto_value) {
        // Shifts the visible range by a fifth of its own width and keeps the zoom: 0.2 to 0.7
        // becomes 0.3 to 0.8.
        const double width = composition_time_pos_max - composition_time_pos_min;
        set_composition_view_range(composition_time_pos_min + 0.2 * width, composition_time_pos_max + 0.2 * width);
      }
      update_widget_sizes();
      return true;
    case offset::lock_layer:
    case offset::offline_layer:
    case offset::hide_layer:
    case offset::layer_alpha: {
      const auto [sequence_id, layer_id] = read_row_ids(e.string_id);
      // An id of 0 is treated as no sequence, and the lookup is not tried.
      sequence* seq = data != nullptr && sequence_id != 0 ? data->sequence_iface.find_sequence(sequence_id) : nullptr;
      if (seq == nullptr) return true;
      sub_sequence* own = seq->find_sub_sequence_by_screen(-1);
      if (own == nullptr) return true;
      const bool whole_sequence = item == offset::lock_layer || item == offset::offline_layer;
      // Lock and offline look for the layer in the whole sequence, whereas hide and alpha accept a
      // layer of the sub-sequence for screen -1 and no other.
      layer* row = whole_sequence ? find_layer_in_sequence(*seq, layer_id) : own->find_layer(layer_id);
      if (row == nullptr) return true;
      data->sequence_iface.follow_composition = true;
      const char* label = item == offset::lock_layer      ? "Lock Layer"
                          : item == offset::offline_layer ? "Offline Rendering Layer"
                          : item == offset::hide_layer    ? "Hide Layer"
                                                          : "Changed Layer Alpha";
      // The undo action is created while the row still has its old values. For alpha it is pushed
      // just on events with b_value set, so the other slider events change the value without
      // adding an undo step.
      if (item != offset::layer_alpha || e.b_value)
        singleton<undo_manager>::get_instance()->push_action(push_modify_layers_action(seq->id, layer_id, label));
      switch (item) {
        case offset::lock_layer:
          row->lock = e.b_value;
          // Clips of a layer that has been locked do not stay selected.
          if (e.b_value) row->clear_container_selection();
          break;
        case offset::offline_layer:
          row->offline_render = e.b_value;
          break;
        case offset::hide_layer:
          // The toggle says "hide", so on means not visible, the reverse of the stored field.
          row->visible = !e.b_value;
          break;
        default:
          row->alpha = e.d_value;
          break;
      }
      // Lock and offline redraw the clips and the composition rows, whose blocks are enabled or
      // disabled by the lock. Hide and alpha do without it; rebuilding the rows would replace the
      // very slider that is being moved.
      if (whole_sequence) {
        update_clip_items();
        update_composition_layer_rows();
        update_composition_layer_list();
        update_composition_timeline();
      }
      return true;
    }
    case offset::composition_time: {
      // For the composition controls the second number is a clip id, not a layer id as in the row
      // controls. The clip's layer comes back through the last argument.
      const auto [sequence_id, container_id] = read_row_ids(e.string_id);
      sequence* seq = data != nullptr && sequence_id != 0 ? data->sequence_iface.find_sequence(sequence_id) : nullptr;
      if (seq == nullptr) return true;
      layer* row = nullptr;
      const auto clip = find_container_in_sequence(*seq, container_id, &row);
      if (!clip || row == nullptr) return true;
      const sequence* linked = data->sequence_iface.find_sequence(clip->state.comst.id);
      if (linked == nullptr) return true;
      const timing::time t = time_of_frame(e.d_value);
      const double speed = clip->get_default_value(15);
      timing::time elapsed;
      // Turns a position in the linked sequence into the distance played since the clip's entry.
      // Forwards that is counted from os: with os at 20 and t at 80 it is 60 frames. Backwards it
      // is counted down from oe, or from the end of the linked sequence when os and oe are equal
      // and so mark no range.
      if (speed >= 0.0)
        elapsed = t - clip->state.os;
      else if (clip->state.oe != clip->state.os)
        elapsed = clip->state.oe - t;
      else
        elapsed = linked->duration - t;
      // Distance becomes running time by dividing by the speed, so 60 frames at speed 2 or -2 take
      // 30. Speed 0 is left out because it cannot be divided by.
      if (speed != 0.0) elapsed = time_of_frame(static_cast<double>(elapsed.to_frames()) / std::fabs(speed));
      row->seek_composition(elapsed.get_milliseconds());
      return true;
    }
    case offset::composition_pause:
    case offset::composition_free_run: {
      const auto [sequence_id, container_id] = read_row_ids(e.string_id);
      sequence* seq = data != nullptr && sequence_id != 0 ? data->sequence_iface.find_sequence(sequence_id) : nullptr;
      if (seq == nullptr) return true;
      layer* row = nullptr;
      const auto clip = find_container_in_sequence(*seq, container_id, &row);
      if (!clip || row == nullptr) return true;
      // Pausing works on the clock of the clip's layer, while the free-run toggle changes a
      // parameter of the clip itself.
      if (item == offset::composition_pause) {
        if (e.b_value)
          row->pause_clock();
        else
          row->resume_clock();
      } else {
        // Switched on stores 0.0 and switched off stores 1.0. update shows the toggle by the same
        // inverse rule, so the two lines must be changed together.
        clip->set_default_value(free_run_parameter, e.b_value ? 0.0 : 1.0);
      }
      return true;
    }
    case offset::wave_channel:
      wave_channel = e.i_value;
      return true;
    case offset::lock_source:
      lock_source = e.b_value;
      return true;
    default:
      return false;
  }
}

// Shrinks the panel to its splitter and hides the content. The caller runs update_widget_sizes
// afterwards, as nothing is laid out here.
void time_line::collapse_clip_panel() {
  clip_panel_collapsed = true;
  clip_panel_height = clip_panel_splitter_height;
  if (clip_panel_content != nullptr) clip_panel_content->set_visible(false);
}

void time_line::drag_clip_panel_splitter(int dy) {
  // Without a window the stored area height serves as the total height.
  const int area = window != nullptr ? window->get_height() : clip_panel_area_height;
  // A positive dy makes the panel lower. With a height of 60, a move of 20 leaves 40 and the
  // content stays visible; a move of 30 leaves 30, under the minimum of 32, and hides it.
  const bool expanded = clip_panel_height - dy >= minimum_panel_height;
  clip_panel_collapsed = !expanded;
  if (clip_panel_content != nullptr) clip_panel_content->set_visible(expanded);
  // The height changes only if more than 120 units remain for the timeline. With an area of 400
  // and a panel of 270, a dy of -20 would leave 110, so the panel keeps its height.
  if (area - clip_panel_height + dy > minimum_timeline_height) clip_panel_height -= dy;
}

bool time_line::handle_view_event(const oglui::event& e) {
  const int item = e.id - ui_id_base;
  if (item == offset::view_pan_zoom) {
    if (e.event_type == oglui::event_type::value_changed) {
      set_view_range(e.a_data, e.b_data);
      update_widget_sizes();
    } else if (e.event_type == oglui::event_type::auto_value) {
      // Here the view is scrolled without an explicit layout call, whereas a changed range is
      // followed by update_widget_sizes.
      scroll_view(0.2);
    }
    return true;
  }
  if (item == offset::view_window) {
    // Other events of the window are also taken, but just a resize leads to a new layout.
    if (e.event_type == oglui::event_type::resize) update_widget_sizes();
    return true;
  }
  return false;
}

namespace {

// A key strictly on the searched side of `t`, else `t` itself (the
// sequence answers 0 when it finds none).
timing::time key_or_none(const timing::time& key, const timing::time& t, bool forward) {
  // Compared in whole frames, so a key within the same frame as t does not count. Searching
  // forward from frame 50, an answer of 0 gives back 50, which go_to_key reads as "nothing found".
  return (forward ? key.to_frames() > t.to_frames() : key.to_frames() < t.to_frames()) ? key : t;
}

}  // namespace

// Finds the nearest clip edge and, if asked, the nearest keyframe on the searched side of t, and
// reports the closer one as the new time. When neither exists the target is t itself, and the time
// is reported all the same.
void time_line::go_to_key(const timing::time& t, bool with_keyframes, bool selected_only, bool forward) {
  show_data* data = get_show_data();
  const sequence* seq = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (seq == nullptr) return;
  const auto edge = [&](const timing::time& from) {
    return key_or_none(forward ? seq->get_next_edge(from, key_mode, selected_only)
                               : seq->get_previous_edge(from, key_mode, selected_only),
                       from, forward);
  };
  const auto keyframe = [&](const timing::time& from) {
    return key_or_none(forward ? seq->get_next_keyframe_time(from, selected_only)
                               : seq->get_previous_keyframe_time(from, selected_only),
                       from, forward);
  };
  // A key the play head has just crossed (it lies behind the direction of
  // play, within a second of frames at this speed) is passed over once.
  const double skip = 30.0 * std::fabs(play_speed);
  // Skipping applies when the search runs against the direction of play. Playing forward at speed
  // 1 from a key at 100, a "previous" request at frame 110 is 10 frames away, less than 30, so the
  // search goes on to the key before 100. Without this the play head would keep returning to the
  // same key.
  const bool skipping = forward ? play_speed < 0.0 : play_speed > 0.0;
  const auto passed = [&](const timing::time& key) {
    return skipping && static_cast<double>(std::llabs(key.to_frames() - t.to_frames())) < skip;
  };
  timing::time target = edge(t);
  // The second search starts from the crossed key. If nothing lies beyond it, edge returns that
  // key, so the jump still goes there. When the first search found nothing, repeating it from t
  // gives t again.
  if (passed(target)) target = edge(target);
  if (with_keyframes) {
    timing::time k = keyframe(t);
    if (passed(k)) k = keyframe(k);
    const std::int64_t now = t.to_frames();
    // A target equal to the present frame means that no edge was found, and the keyframe is taken.
    // Otherwise the nearer one wins: at frame 100, with an edge at 130 and a keyframe at 115, the
    // result is 115. On equal distance the edge is kept.
    if (target.to_frames() == now ||
        (k.to_frames() != now && std::llabs(now - k.to_frames()) < std::llabs(now - target.to_frames())))
      target = k;
  }
  call_update_callback_time(target, 0, false, true);
  // The slider's cursor is a fraction of the sequence, so a duration of 0 frames must be kept out
  // of the division. The cursor is set before the view scrolls.
  if (zoom_slider != nullptr && seq->duration.to_frames() > 0) {
    zoom_slider->set_cursor_value(static_cast<double>(target.to_frames()) /
                                  static_cast<double>(seq->duration.to_frames()));
    scroll_view(0.2);
  }
  call_update_callback(1);
}

void time_line::go_to_next_key(const timing::time& t, bool with_keyframes, bool selected_only) {
  go_to_key(t, with_keyframes, selected_only, true);
}

void time_line::go_to_previous_key(const timing::time& t, bool with_keyframes, bool selected_only) {
  go_to_key(t, with_keyframes, selected_only, false);
}

}  // namespace oxel::show
