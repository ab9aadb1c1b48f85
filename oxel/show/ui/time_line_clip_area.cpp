// The events of the timeline's clip areas: what the operator did with the
// pointer on the rows (select, move, trim, rename, drop files, delete, pan,
// zoom, auto-scroll) applied to the show, each edit recorded for undo first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "platform/window/virtual_keys.h"

namespace oxel::show {
namespace {

// Both message boxes opened here take this id, so it is not tied to the timeline's id base or to
// any one clip.
constexpr int clip_area_anonymous_id = -999999999;
// Offsets from the timeline's id base.
constexpr int clip_area_offset = 1053;
// Used only when the composition view's delete question is built, and then replaced by the
// widget's own id if that widget exists.
constexpr int composition_clip_area_offset = 1258;
// A clip's block has the id base plus this offset plus the clip's id: with a base of 0, clip 7 has
// block 100007. Renaming adds the offset to find a block, the selection refresh subtracts it to
// get back to the clip, so the two must stay in step.
constexpr int clip_area_block_offset = 100000;
// The Delete key.
constexpr int clip_area_delete_key = 46;
// The clip parameter of a clip's sound level.
constexpr std::int64_t clip_area_volume_parameter = 14;

undo_manager* clip_area_undo() { return singleton<undo_manager>::get_instance(); }

// Why a row takes no dropped media, for the status bar; empty when it takes them.
std::string refused_drop_reason(const sequence& s, const layer& row) {
  // The screen test comes before the lock test, so a locked row of that kind is still refused with
  // the screen's message. That message names the screen, the other one the layer.
  const sub_sequence* screen = s.find_sub_sequence_of_layer(row.id);
  if (screen != nullptr && row.holds_single_kind14_container())
    return "The \"" + screen->name +
           "\" row holds no clips: drop the media on a layer's row below it (the Append Layer button beside "
           "\"Layers\" adds one).";
  if (row.lock) return "The layer \"" + row.name + "\" is locked: unlock it to add clips to it.";
  return {};
}

// Says in the status bar (and the log) why an action did nothing.
void tell_refusal(const std::string& reason) {
  // If the bottom bar is not a status bar the cast gives null and the reason reaches the log
  // alone.
  if (auto* status = dynamic_cast<oglui::status_bar*>(singleton<oglui::oglui_interface>::get_instance()->get_bottom_bar()))
    status->set_status_text(reason);
  singleton<log_manager>::get_instance()->add_message(reason, INFO, "");
}

// Reads integers separated by white space and stops at the first piece that is not one: "12 7 x 9"
// gives 12 and 7. Empty text gives an empty list, so callers check the size before they index it.
std::vector<int> clip_area_numbers(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream in(text);
  int value = 0;
  while (in >> value) numbers.push_back(value);
  return numbers;
}

// Builds the undo label: three clips and "Delete Clip" give "Multi Delete Clip", while zero or one
// leave the label as it is.
std::string clip_area_counted(const std::string& label, std::size_t count) {
  return count >= 2 ? "Multi " + label : label;
}

timing::time clip_area_time_of(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

// The media type the library gives the file (0 when it does not know it).
int clip_area_media_type(const std::string& path) {
  // Without a library the answer is 0, the same as for an unknown file, so a drop then accepts
  // nothing.
  const media::media_library* library = layer::get_media_library();
  if (library == nullptr) return 0;
  return library->get_media(path).get_media_type();
}

// True only when the master clip is alone in the row; an empty row, or one with a second clip
// beside the master, does not count. The null test has to come before the state is read.
bool clip_area_is_master_layer(const layer& row) {
  return row.containers.size() == 1 && row.containers.front() != nullptr &&
         row.containers.front()->state.mm == clip_kind_master;
}

// A sound file makes a silent clip audible.
void clip_area_volume_default(layer_container& clip, const std::string& path) {
  if (clip_area_media_type(path) != 3) return;
  // A level above zero is kept, so dropping another sound on a clip that is already audible does
  // not reset its volume.
  if (clip.get_default_value(clip_area_volume_parameter) > 0.0) return;
  clip.set_default_value(clip_area_volume_parameter, 10.0);
}

}  // namespace

// Carries out a move or copy once it is decided whether sources are adjusted, for local and
// network events alike. It notes where the clips were, records undo, lets the sequence move its
// selection, then compares the old and new ids and screens to give displaced clips their mappings.
void time_line::on_containers_moved(sequence& s, double frames, int grabbed_layer_id, int target_layer_id, bool copy,
                                    bool local, bool adjust_sources) {
  const std::vector<int> ids = s.get_selected_container_ids();
  // A local move with nothing selected ends here, before an undo entry that would hold no change
  // is pushed. A network move has no such test.
  if (local && ids.empty()) return;
  // The clips that move, index by index with the screen holding each: a clip
  // that comes out with a new id or on another screen gets their mappings.
  std::vector<int> moved_ids;
  std::vector<int> moved_screens;
  // The old ids and screens must be read before the move, because afterwards the selection may
  // hold other ids and the clips may sit on other screens.
  for (const auto& clip : s.get_selected_containers()) {
    if (clip->state.mm == clip_kind_master) continue;
    moved_ids.push_back(clip->id);
    if (const sub_sequence* holder = s.find_sub_sequence_of_container(clip->id))
      moved_screens.push_back(holder->id);
  }
  // A move may take clips to other layers: the whole sequence is recorded,
  // with the mappings, which the moved clips' duplicates below join.
  if (local)
    clip_area_undo()->push_action(push_modify_sequence_action(
        s.id, clip_area_counted(copy ? "Copy Clip" : "Move Clip", ids.size()), true));
  s.move_selected_containers(frames, grabbed_layer_id, target_layer_id, copy, adjust_sources);
  // The selection is read a second time because the clips selected after the move need not be the
  // ones selected before it.
  const auto landed = s.get_selected_containers();
  // Old and new clips are paired by position, which means something only while both lists have the
  // same length.
  if (OXEL_ASSERT(landed.size() == moved_ids.size(), "the moved clips no longer match the selection")) {
    for (std::size_t i = 0; i < landed.size() && i < moved_screens.size(); ++i) {
      const sub_sequence* holder = s.find_sub_sequence_of_container(landed[i]->id);
      // A clip that kept both its id and its screen needs nothing. Clip 12 copied as clip 40 on
      // the same screen passes on the id, and clip 12 moved from screen 1 to screen 2 passes on
      // the screen. A clip that no screen holds is skipped.
      if (holder == nullptr || (landed[i]->id == moved_ids[i] && holder->id == moved_screens[i])) continue;
      // The text written here is discarded with the stream; the call is made for the duplicates
      // that join the show's mappings.
      std::ostringstream dropped;
      get_remapped_mappings_text(dropped, moved_ids[i], landed[i]->id, moved_screens[i], holder->id);
    }
  }
  update_clip_items();
  call_update_callback_ids(1, 1u << 2);
  request_layer_interface_update();
  // The keys go on acting on the moved clips; a move from the network leaves
  // the operator's focus where it is.
  if (local && singleton<oglui::oglui_interface>::exists()) {
    const show_data* data = get_show_data();
    const bool composition = data != nullptr && data->sequence_iface.follow_composition;
    if (oglui::item* canvas = composition ? composition_timeline : timeline_widget)
      singleton<oglui::oglui_interface>::get_instance()->set_focus_item(canvas);
  }
}

// Settles the source adjustment question, then hands over to on_containers_moved. The event's text
// starts as "ask_user" and becomes "true" or "false"; an event that already carries an answer
// skips the question. Any text other than the exact "true" moves the clips without adjusting them.
void time_line::move_selected_containers(oglui::event& e, sequence& s) {
  const bool local = !e.network_event;
  const int from = static_cast<int>(e.a_data);
  const int to = static_cast<int>(e.b_data);
  const bool copy = e.c_data > 0.5;
  if (e.s_data == "adjust_sources=ask_user") {
    // Three outcomes: automatic mode, or a move that needs no adjustment, becomes "true" unasked;
    // a needed adjustment in the never mode becomes "false"; the remaining case asks the operator.
    if (source_adjustment_mode != source_adjustment_automatic && s.is_source_adjustment_needed(from, to, copy)) {
      if (source_adjustment_mode != source_adjustment_never) {
        // The answer comes back as a copy of this move; over the network the
        // question cannot be asked, so the move is dropped.
        if (!local) return;
        // Each answer is a full copy of the event with only the text changed, so frames, layers
        // and the copy flag survive the wait. When it comes back as a new move event its text is
        // no longer "ask_user", so the question is not put twice. Until then no clip has moved.
        oglui::event yes = e;
        yes.s_data = "adjust_sources=true";
        oglui::event no = e;
        no.s_data = "adjust_sources=false";
        const std::string message =
            "Some clips sources were modified, do you want them to be adjusted automatically ?";
        // When this hook is set it replaces the message box and receives both possible answers;
        // the clips move once one of them is sent back.
        if (ask_source_adjustment) {
          ask_source_adjustment(message, yes, no);
          return;
        }
        // With no interface there is nobody to ask, so the move is dropped.
        if (!singleton<oglui::oglui_interface>::exists()) return;
        oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
        auto* box = new oglui::message_box(
            "Automatic Source Adjustment", message, clip_area_anonymous_id, ui->get_mouse_position(), true,
            oglui::message_box_button(" Yes, adjust sources for me ", 2, yes, platform::window::vk::enter),
            oglui::message_box_button(" No, let me do it ", 1, no),
            oglui::message_box_button(" Cancel Move ", 0, oglui::event(), platform::window::vk::escape));
        ui->push_modal_container(box, true);
        return;
      }
      // The event is the caller's own, so the decision written into it is still there after this
      // method returns.
      e.s_data = "adjust_sources=false";
    } else {
      e.s_data = "adjust_sources=true";
    }
  }
  on_containers_moved(s, e.d_value, from, to, copy, local, e.s_data == "adjust_sources=true");
}

// Returns false only when there is no show data or the event type has no case here. True means the
// event was taken, even if nothing changed, as with an unknown clip id or an empty selection.
bool time_line::on_clip_area_event(oglui::event& e, bool composition_view) {
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  sequence_interface& sequences = data->sequence_iface;
  // on_containers_moved reads this flag later to choose which of the two timelines gets the focus,
  // so it has to match the view the event came from.
  sequences.follow_composition = composition_view;
  sequence* s = sequences.get_current_sequence(true);
  if (s == nullptr) return true;
  monitoring::profiler_scope section("time_line::clip_area_event()");
  const bool local = !e.network_event;
  // Puts the action on the undo stack for local events only. The argument is built before the call
  // either way, so for a network event the action is created and then discarded.
  const auto record = [&](std::unique_ptr<undo_action> action) {
    if (local) clip_area_undo()->push_action(std::move(action));
  };
  const auto refresh = [this] {
    update_clip_items();
    call_update_callback_ids(1, 1u << 2);
  };
  oglui::timeline_widget* area = composition_view ? composition_timeline : timeline_widget;
  // A snapshot from before any case runs; the trim and delete cases use it for both the undo entry
  // and its label.
  const std::vector<int> selected_ids = s->get_selected_container_ids();

  switch (e.event_type) {
    case oglui::event_type::mouse_up:
      // The pending values are cleared along with the speeds, since the per-frame update scrolls
      // by the pending ones.
      auto_scroll_x = 0.0;
      auto_scroll_y = 0.0;
      pending_scroll_x = 0.0;
      pending_scroll_y = 0;
      return true;

    case oglui::event_type::mouse_motion: {
      if (!local || area == nullptr) return true;
      // The smallest box over the clip area and every item holding it.
      int left = 0;
      int top = 0;
      int width = 0;
      int height = 0;
      bool first = true;
      // The first pass takes the clip area's own values unconditionally. Compared with the initial
      // zeros, no positive width or height would ever count as smaller.
      for (const oglui::item* it = area; it != nullptr; it = it->get_parent()) {
        const oglui::vector2i place = it->get_position() + it->get_display_offset();
        if (first || place.x() < left) left = place.x();
        if (first || place.y() < top) top = place.y();
        if (first || it->get_width() < width) width = it->get_width();
        if (first || it->get_height() < height) height = it->get_height();
        first = false;
      }
      auto_scroll_x = 0.0;
      auto_scroll_y = 0.0;
      if (width > 0) {
        // The pointer's place as a share of the box's width, 0 to 1 while inside. Speed grows with
        // the distance outside: with left 0, width 1000 and the pointer at 1050, m is 1.05 and the
        // speed 0.005. From 1100 on it stays at the limit of 0.01.
        const double m = (left + e.a_data) / width;
        if (m < 0.0) auto_scroll_x = std::max(m / width * 100.0, -0.01);
        if (m > 1.0) auto_scroll_x = std::min((m - 1.0) / width * 100.0, 0.01);
      }
      if (height > 0) {
        // The same rule with a higher limit: with top 0, height 400 and the pointer at 420, n is
        // 1.05 and the speed 0.0125.
        const double n = (top + e.b_data) / height;
        if (n < 0.0) auto_scroll_y = std::max(n / height * 100.0, -0.05);
        if (n > 1.0) auto_scroll_y = std::min((n - 1.0) / height * 100.0, 0.05);
      }
      // The per-frame update scrolls by them: the view by the horizontal
      // speed, the rows by the vertical one in hundreds of pixels.
      if (!composition_view) {
        pending_scroll_x = auto_scroll_x;
        // The limit of 0.05 makes this at most 5 either way; a speed of 0.0125 rounds to 1, and
        // one below 0.005 rounds to 0.
        pending_scroll_y = static_cast<int>(std::lround(auto_scroll_y * 100.0));
      }
      return true;
    }

    case oglui::event_type::shortcut_key: {
      if (!local || e.i_value != clip_area_delete_key || selected_ids.empty()) return true;
      oglui::event accept;
      // Nothing is deleted here. The accept event is addressed to this clip area and comes back as
      // a delete_selection event, whose case does the work.
      accept.event_type = oglui::event_type::delete_selection;
      accept.id = ui_id_base + (composition_view ? composition_clip_area_offset : clip_area_offset);
      if (area != nullptr) accept.id = area->get_id();
      accept.value_type = oglui::value_type::integer;
      accept.i_value = 1;
      oglui::event cancel = accept;
      // Cancelling sends the same event with 0, so that case removes nothing but still refreshes
      // the view and returns the focus.
      cancel.i_value = 0;
      std::string message = "Are you sure you want to delete all the following clips from this project :\n";
      for (const auto& clip : s->get_selected_containers()) message += "\n" + clip->get_name();
      // This hook replaces the box and is given the accepting event alone.
      if (ask_confirmation) {
        ask_confirmation(message, accept);
        return true;
      }
      if (!singleton<oglui::oglui_interface>::exists()) return true;
      oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
      auto* box = new oglui::message_box(
          "Confirmation Box", message, clip_area_anonymous_id, ui->get_mouse_position(), true,
          oglui::message_box_button("Delete", 1, accept, platform::window::vk::enter),
          oglui::message_box_button("Cancel", 0, cancel, platform::window::vk::escape));
      ui->push_modal_container(box, true);
      return true;
    }

    case oglui::event_type::rename: {
      record(push_modify_containers_action(s->id, selected_ids, "Rename Clip"));
      // The second number is the clip's id: "3 42" renames clip 42. The first is not used here.
      const std::vector<int> ids = clip_area_numbers(e.string_id);
      if (ids.size() < 2) return true;
      const auto clip = s->find_container(ids[1]);
      if (!clip) return true;
      // The media's own name is shown anyway: it is not stored as the clip's name.
      if (e.s_value != clip->state.mn2) clip->name = e.s_value;
      request_layer_interface_update();
      // The block is relabelled in place. It shows get_name() and not the typed text, because the
      // typed text is not stored when it equals the media's name.
      if (area != nullptr)
        if (auto* block = dynamic_cast<oglui::layer_clip_item*>(
                area->find_item(ui_id_base + clip_area_block_offset + clip->id, oglui::type_any)))
          block->set_label(clip->get_name());
      return true;
    }

    case oglui::event_type::move: {
      double& low = composition_view ? composition_time_pos_min : time_pos_min;
      double& high = composition_view ? composition_time_pos_max : time_pos_max;
      // The shift is cut so that the range stays inside the show, ending
      // exactly on its edge.
      double shift = e.a_data;
      // Positions are shares of the show from 0 to 1, and the width of the range is kept. A view
      // of 0.1 to 0.4 shifted by -0.25 would start at -0.15, so the shift becomes -0.1 and the
      // view 0 to 0.3. The edge is assigned as a constant because adding the shift back could miss
      // it by a rounding error.
      double new_low = low + shift;
      double new_high = high + shift;
      if (new_low < 0.0) {
        shift = -low;
        new_low = 0.0;
        new_high = high + shift;
      }
      if (new_high > 1.0) {
        shift = 1.0 - high;
        new_high = 1.0;
        new_low = low + shift;
      }
      if (composition_view)
        set_composition_view_range(new_low, new_high);
      else
        set_view_range(new_low, new_high);
      if (!composition_view && center_area_w != nullptr)
        center_area_w->set_vertical_scroll(center_area_w->get_scroll_offset().y() + e.b_data);
      update_widget_sizes();
      return true;
    }

    case oglui::event_type::resize: {
      double low = composition_view ? composition_time_pos_min : time_pos_min;
      double high = composition_view ? composition_time_pos_max : time_pos_max;
      const double w = high - low;
      double focus = 0.0;
      // A nonzero c_data zooms around the pointer, zero around the current time. The focus is a
      // share of the visible range, not of the show: with a view of 0.2 to 0.6 and the current
      // time at 0.5, it is 0.75.
      if (e.c_data != 0.0) {
        // The pointer's place over the visible part of the rows.
        // The pointer's x is the clip area's view's.
        const int track = track_width();
        focus = track > 0 ? e.d_value / track : 0.0;
      } else {
        const double duration = static_cast<double>(s->duration.to_frames());
        const double now = duration > 0.0 ? static_cast<double>(time_current.to_frames()) / duration : 0.0;
        focus = w > 0.0 ? (now - low) / w : 0.0;
      }
      // A current time outside the view is clamped to the nearer edge, so the zoom holds that edge
      // still.
      focus = std::clamp(focus, 0.0, 1.0);
      if (e.a_data <= 0.0) {
        // Zooming in stops at this width. Written as a negated comparison, the test also returns
        // when the width is not a number.
        if (!(w > 5e-6)) return true;
        // One step in removes an eighth of the width, split so that the focus point stays put:
        // width 0.4 and focus 0.25 move low by 0.0125 and high by 0.0375. One step out adds a
        // fifth, so the two do not cancel: 0.4 goes to 0.35 and then to 0.42.
        low += focus * w * 0.125;
        high -= (1.0 - focus) * w * 0.125;
      } else {
        low -= focus * w * 0.2;
        high += (1.0 - focus) * w * 0.2;
      }
      if (composition_view)
        set_composition_view_range(low, high);
      else
        set_view_range(low, high);
      update_widget_sizes();
      return true;
    }

    case oglui::event_type::drop: {
      std::vector<std::string> paths;
      std::string path;
      std::istringstream in(e.s_data);
      while (std::getline(in, path, '|')) {
        const int type = clip_area_media_type(path);
        if (type >= 1 && type <= 3)
          paths.push_back(path);
        else if (!path.empty())
          singleton<log_manager>::get_instance()->add_message("Dropped file is not in the media library : " + path,
                                                              WARNING, "");
      }
      // Ends before the selection or the undo stack is touched when no file was accepted.
      if (paths.empty()) return true;
      const std::vector<int> ids = clip_area_numbers(e.string_id);
      // 0 is a drop on a clip, whose id is the second number; 1 is a drop on a row, whose layer id
      // is the first. Other values change nothing.
      const int where = static_cast<int>(e.a_data);
      const clip_color media_colour = data->default_clips_color[static_cast<std::size_t>(clip_kind_media)];
      const auto make_media = [&](layer_container& clip, const std::string& file) {
        // The kind must be tested before the next line changes it. A clip that already held media
        // keeps its colour, one of another kind takes the media colour.
        if (clip.state.mm != clip_kind_media) clip.state.cc_v2 = media_colour;
        s->set_container_kind(clip.id, clip_kind_media);
        s->set_container_media_name(clip.id, file, true);
        clip_area_volume_default(clip, file);
      };
      if (where == 0) {
        if (ids.size() < 2) return true;
        const auto clip = s->find_container(ids[1]);
        if (!clip) return true;
        layer* row = s->find_layer_of_container(clip);
        s->clear_container_selection();
        if (clip->state.mm == clip_kind_master) {
          // A file dropped on a screen's master clip starts a new layer under it.
          if (row == nullptr) return true;
          sub_sequence* part = s->find_sub_sequence_of_layer(row->id);
          if (part == nullptr) return true;
          // Taken before the current layer changes below, so that the undo entry can carry the
          // layer each screen had as current.
          current_layer_list current_before;
          for (const sub_sequence* screen : s->sub_sequences)
            if (screen != nullptr) current_before.emplace_back(screen->id, screen->current_layer_id);
          s->set_current_layer(row->id);
          layer* added = part->add_layer(true);
          if (added == nullptr) return true;
          const auto fresh =
              s->add_container(added->id, clip_area_time_of(static_cast<std::int64_t>(e.c_data)), clip_kind_empty);
          if (!fresh) return true;
          fresh->duration = data->clip_show_time;
          s->set_current_layer(added->id);
          s->select_containers({fresh->id}, false);
          // A drop on a clip uses the first accepted file alone, while a drop on a row uses them
          // all.
          make_media(*fresh, paths.front());
          int index = 0;
          for (std::size_t i = 0; i < part->layers.size(); ++i)
            if (part->layers[i] == added) index = static_cast<int>(i);
          // Recorded last, unlike the other edits, because the action is given the finished layer
          // with its clip and its place in the screen's list.
          record(push_add_layer_action(part->id, index, *added, "Add Clip", current_before));
        } else {
          if (row != nullptr) s->set_current_layer(row->id);
          s->select_containers({clip->id}, false);
          // Recorded while the clip still has its former kind and media.
          record(push_modify_containers_action(s->id, {clip->id}, "Changed Media"));
          make_media(*clip, paths.front());
        }
        request_media_file_interface_update();
        request_layer_interface_update();
        set_play_speed(play_speed);
        rebuild_rows();
        update_clip_items();
        call_update_callback_ids(1, 0xffffffffu);
        focus_clip_area();
      } else if (where == 1) {
        if (ids.empty()) return true;
        layer* row = s->find_layer(ids[0]);
        if (row == nullptr) return true;
        // Tested before anything is recorded, so a refused drop leaves no undo entry and keeps the
        // selection.
        if (const std::string reason = refused_drop_reason(*s, *row); !reason.empty()) {
          tell_refusal(reason);
          return true;
        }
        // One entry ahead of the loop covers all the files, so a single undo takes back the whole
        // drop.
        record(push_modify_layers_action(s->id, {row->id}, "Add Clip", false));
        timing::time at = clip_area_time_of(static_cast<std::int64_t>(e.c_data));
        s->clear_container_selection();
        s->set_current_layer(row->id);
        for (const std::string& file : paths) {
          const auto clip = s->add_container(row->id, at, clip_kind_empty);
          // A file whose clip cannot be added does not advance the time, so the next file takes
          // its place. Otherwise the clips lie end to end: dropped at frame 100, clips of 50 and
          // 80 frames start at 100 and 150.
          if (!clip) continue;
          clip->selected = true;
          clip->state.cc_v2 = media_colour;
          make_media(*clip, file);
          // The next file starts where this clip ends.
          at = clip_area_time_of(at.to_frames() + clip->duration.to_frames());
        }
        request_media_file_interface_update();
        request_layer_interface_update();
        update_clip_items();
        call_update_callback_ids(1, 0xffffffffu);
        focus_clip_area();
      }
      return true;
    }

    case oglui::event_type::selection_changed: {
      if (!e.string_id.empty()) {
        // The first number is the layer and the rest are clips: "3 41 42" makes layer 3 current
        // and selects clips 41 and 42. An unknown layer is ignored but its clips are still passed
        // on. Text without any number leaves the selection alone; only empty text clears it.
        std::vector<int> ids = clip_area_numbers(e.string_id);
        if (!ids.empty()) {
          const int layer_id = ids.front();
          ids.erase(ids.begin());
          if (s->find_layer(layer_id) != nullptr) s->set_current_layer(layer_id);
          s->select_containers(ids, e.a_data > 0.5);
        }
      } else {
        s->clear_container_selection();
      }
      request_layer_interface_update();
      call_update_callback_ids(1, composition_view ? 0x3u : 0x7u);
      if (!composition_view) update_widget_sizes();
      // The blocks show the new selection; the rows stay, so a press that
      // selected a clip can go on into a move.
      if (area != nullptr)
        for (oglui::layer_widget* row : area->get_rows())
          for (oglui::item* it : row->get_items())
            if (auto* block = dynamic_cast<oglui::layer_clip_item*>(it)) {
              const auto clip = s->find_container(block->get_id() - ui_id_base - clip_area_block_offset);
              if (clip) block->selected = clip->selected;
            }
      return true;
    }

    case oglui::event_type::selection_moved:
      move_selected_containers(e, *s);
      return true;

    case 15: {
      const bool in_edge = e.a_data != 0.0;
      const std::string label = in_edge ? "Changed Clip's In Point" : "Changed Clip's Out Point";
      record(push_modify_containers_action(s->id, selected_ids, clip_area_counted(label, selected_ids.size())));
      // Rounds down to a whole frame, also below zero: 12.9 gives 12 and -0.5 gives -1, where a
      // plain cast would give 0.
      s->trim_selected_clips(static_cast<std::int64_t>(std::floor(e.d_value)), in_edge ? 1 : 0);
      refresh();
      request_layer_interface_update();
      return true;
    }

    case oglui::event_type::delete_selection:
      if (e.i_value == 1) {
        // Recorded before the removal, while the sequence still holds the clips the ids refer to.
        record(push_delete_containers_action(s->id, selected_ids,
                                             clip_area_counted("Delete Clip", selected_ids.size())));
        s->remove_selected_containers();
      }
      request_layer_interface_update();
      request_media_file_interface_update();
      refresh();
      focus_clip_area();
      return true;

    case oglui::event_type::minimize: {
      const std::vector<int> ids = clip_area_numbers(e.string_id);
      if (ids.empty()) return true;
      layer* row = s->find_layer(ids.front());
      // Only a row holding nothing but its master clip can set its screen's time; other rows are
      // ignored, as is a screen whose flag below is off.
      if (row == nullptr || !clip_area_is_master_layer(*row)) return true;
      sub_sequence* part = s->find_sub_sequence_of_layer(row->id);
      if (part == nullptr || !part->ite) return true;
      // The event gives a share of the whole sequence, cut to a whole frame: 0.25 of 1001 frames
      // is frame 250. Only this screen's time engine is set.
      const auto frames = static_cast<std::int64_t>(static_cast<double>(s->duration.to_frames()) * e.d_value);
      part->get_time_engine().set_time(clip_area_time_of(frames));
      return true;
    }

    default:
      return false;
  }
}

}  // namespace oxel::show
