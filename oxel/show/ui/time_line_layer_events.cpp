// The timeline's composition, layer header and layer handlers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "platform/window/virtual_keys.h"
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
namespace layer_item {
// Each handler subtracts ui_id_base from the event's id and compares the rest with these. They
// must equal the offsets the widgets were created with, or the events pass by unhandled.
constexpr int add_composition = 1124;
constexpr int merge_into_composition = 1125;
constexpr int header_name = 1088;
constexpr int header_lock = 1089;
constexpr int header_hide = 1090;
constexpr int header_alpha_title = 1091;
constexpr int header_alpha = 1092;
constexpr int header_offline = 1237;
constexpr int header_properties = 1093;
constexpr int header_hide_this = 1094;
constexpr int header_columns = 1095;
constexpr int header_lock_hide_toggle = 1096;
constexpr int header_alpha_toggle = 1097;
constexpr int show_hide_layer = 30228;
constexpr int recenter = 30229;
constexpr int insert_layer = 1057;
constexpr int append_layer = 1058;
constexpr int search_filter = 50863200;
constexpr int advanced_search = 50863201;
constexpr int delete_layer = 118;
constexpr int next_layer = 172;
constexpr int previous_layer = 173;
// The two lists share one handler; which of them sent the event decides
// sequence_interface::follow_composition.
constexpr int layer_list = 1052;
constexpr int composition_layer_list = 1259;
constexpr int row_lock = 1098;
constexpr int row_hide = 1099;
constexpr int row_offline = 1235;
constexpr int row_alpha = 1100;
constexpr int layer_number = 136;
}  // namespace layer_item

// Used as the id of the confirmation box, and as the value a header menu event carries when it was
// not opened on a particular column.
constexpr int anonymous_item_id = -999999999;
constexpr int delete_key = 46;
// Bits of layer_header_flags, with the values 2 and 4. One bit covers the whole lock, hide and
// offline group, so those columns come and go together.
constexpr std::uint32_t lock_hide_columns = 1u << 1;
constexpr std::uint32_t alpha_column = 1u << 2;

undo_manager* undo() { return singleton<undo_manager>::get_instance(); }

// Such a row is left out when stepping through layers, and its button folds its sub-sequence where
// another row's button asks for deletion.
bool is_master_row(const layer& row) { return row.holds_single_kind14_container(); }

// The integers of a text separated by blanks.
std::vector<int> read_ints(const std::string& text) {
  // Reading stops at the first thing that is not an integer: "12 7" gives 12 and 7, "5 x 9" gives
  // just 5, and an empty text gives nothing. Callers check the count before indexing.
  std::istringstream in(text);
  std::vector<int> out;
  int value = 0;
  while (in >> value) out.push_back(value);
  return out;
}

// A layer that becomes locked lets go of its clips' selection.
void set_layer_lock(layer& row, bool locked) {
  // Unlocking does not bring the old selection back.
  row.lock = locked;
  if (locked) row.clear_container_selection();
}

// After the current layer changed: the selection becomes the clip under
// `at` on it, unless it is locked.
void select_clip_under(sequence& seq, layer* row, const timing::time& at) {
  // The old selection goes first, even when there is no row or the row is locked, so either case
  // ends with nothing selected.
  clear_container_selection(seq);
  if (row == nullptr || row->lock) return;
  if (const auto clip = row->find_container_at(at, seq.duration)) clip->selected = true;
}

}  // namespace

// Does not recompute widget sizes, so handlers that change the number of rows call
// update_widget_sizes right after it.
void time_line::refresh_layer_views() {
  rebuild_rows();
  update_clip_items();
  request_layer_interface_update();
}

// Deletes nothing itself. The accept button sends a delete_selection event back to the list, and
// on_layer_list_event then calls delete_layer without asking again.
void time_line::ask_layer_deletion(const layer& row, int list_id) {
  oglui::event accept;
  accept.event_type = oglui::event_type::delete_selection;
  accept.id = list_id;
  accept.value_type = oglui::value_type::integer;
  accept.i_value = 1;
  // The layer is named by id, so the answer still hits the right one if another layer becomes
  // current while the question is open.
  accept.string_id = std::to_string(row.id);
  const std::string message = "Are you sure you want to delete '" + row.name + "' from this project ?";
  // When this callback is set it replaces the message box, and sending the accept event is left to
  // it.
  if (ask_confirmation) {
    ask_confirmation(message, accept);
    return;
  }
  // With no interface to show the box, the question is dropped and the layer stays.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  // The same event with a value of 0, which the delete_selection case ignores. Escape sends this
  // one and Enter the accepting one.
  oglui::event cancel = accept;
  cancel.i_value = 0;
  auto* box = new oglui::message_box(
      "Confirmation Box", message, anonymous_item_id, oglui::vector2i(0, 0), true,
      oglui::message_box_button("Cancel", 0, cancel, platform::window::vk::escape),
      oglui::message_box_button("Delete", 1, accept, platform::window::vk::enter));
  singleton<oglui::oglui_interface>::get_instance()->push_modal_container(box, true);
}

// Returns true only if a layer was really removed. A call with ask set returns false at once,
// since the answer comes later as an event.
bool time_line::delete_layer(const layer& row, bool ask, bool record) {
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  if (ask) {
    // The answer must come from the list now in use, because layers_callback sets
    // follow_composition from the id it receives.
    const int list = data->sequence_iface.follow_composition ? layer_item::composition_layer_list
                                                             : layer_item::layer_list;
    ask_layer_deletion(row, ui_id_base + list);
    return false;
  }
  sequence* s = data->sequence_iface.get_current_sequence(true);
  sub_sequence* part = s != nullptr ? s->find_sub_sequence_of_layer(row.id) : nullptr;
  // Stays -1 when no sub-sequence holds the layer, which the test below treats like the first
  // layer: nothing is removed.
  const int index = part != nullptr ? part->get_layer_index(row.id) : -1;
  // The first layer stays, and so nothing is recorded for it: its undo
  // would bring back a second first layer.
  const bool removed = index >= 1;
  if (removed) {
    // Recorded before the removal, while the layer and its index can still be read.
    if (record)
      undo()->push_action(push_delete_layer_action(part->id, index, *part->layers[static_cast<std::size_t>(index)],
                                                   "Delete Layer"));
    // The show:: prefix is needed, as the member function of the same name hides the free one
    // here. `row` may refer to the layer being removed, so nothing reads it after this.
    show::delete_layer(*s, row.id);
  }
  // Runs even when nothing was removed.
  refresh_layer_views();
  update_widget_sizes();
  call_update_callback_ids(type::show_update_event::refresh_modules, 4);
  return removed;
}

// Like append_layer, returns the new layer or null and leaves refreshing the views to the caller.
layer* time_line::insert_layer(bool record) { return add_timeline_layer(true, record); }

layer* time_line::append_layer(bool record) { return add_timeline_layer(false, record); }

layer* time_line::add_timeline_layer(bool insert, bool record) {
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  if (s == nullptr) return nullptr;
  // The new layer goes next to the one the Timeline marks, on its screen.
  s->settle_current_layer();
  sub_sequence* screen = s->get_current_sub_sequence();
  if (screen == nullptr) return nullptr;
  // Both snapshots go into the undo step, so they are taken before the new layer changes the
  // current layer and the selection.
  const current_layer_list current_before = s->get_current_layer_ids();
  const std::vector<int> selected_before = s->get_selected_container_ids();
  layer* row = screen->add_layer(insert);
  // The new layer is the sequence's current one, not only its screen's.
  if (row != nullptr) s->set_current_layer(row->id);
  // Cleared even if no layer could be added; the method then returns null and records nothing.
  clear_container_selection(*s);
  // Recorded after the insertion, because the step needs the new layer's index and content.
  if (row != nullptr && record)
    undo()->push_action(push_add_layer_action(screen->id, screen->get_layer_index(row->id), *row,
                                              insert ? "Insert Layer" : "Append Layer", current_before,
                                              &selected_before));
  return row;
}

// Returns false just for events that are not its own or when there is no show data; an accepted
// event gives true even if it changed nothing.
bool time_line::compositions_callback(oglui::event& e) {
  const int item = e.id - ui_id_base;
  if (item != layer_item::add_composition && item != layer_item::merge_into_composition) return false;
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  sequence_interface& sequences = data->sequence_iface;
  if (item == layer_item::add_composition) {
    // The undo step is recorded before the change, and events from the network leave no step in
    // the local history.
    if (!e.network_event) undo()->push_action(push_modify_sequences_action("Add Sequence", false));
    // Has to come before add_composition, while the current sequence is still the one whose clips
    // are to be switched off.
    if (sequence* current = sequences.get_current_sequence())
      for (const auto& clip : current->get_containers()) set_container_mappings_active(clip->id, false);
    sequences.add_composition();
    call_update_callback(1);
    return true;
  }
  sequence* s = sequences.get_current_sequence();
  if (s == nullptr) return true;
  merge_selection_into_composition(*s);
  call_update_callback(1);
  return true;
}

// Copies the selected clips into a new composition, removes the originals and puts one composition
// clip over their time span. Returns null if there was nothing to merge or the composition could
// not be set up. Show data must exist, as it is used unchecked.
sequence* time_line::merge_selection_into_composition(sequence& s) {
  show_data* data = get_show_data();
  std::vector<std::shared_ptr<layer_container>> clips;
  // Gathered from every sub-sequence, leaving out master clips. The shared pointers keep the clips
  // alive after they are removed from the sequence.
  for (sub_sequence* part : s.sub_sequences)
    for (const auto& clip : part->get_selected_containers())
      if (clip->state.mm != clip_kind_master) clips.push_back(clip);
  if (clips.empty()) return nullptr;
  // Starts at the sequence's end so that any earlier clip lowers it. Clips from 10 to 20 and from
  // 15 to 40 seconds give t0 = 10 and t1 = 40, so the link lasts 30 seconds.
  timing::time t0 = s.duration;
  timing::time t1;
  for (const auto& clip : clips) {
    t0 = std::min(t0, clip->start);
    // A duration of zero frames is taken as running to the end of the sequence.
    t1 = clip->duration.to_frames() == 0 ? s.duration : std::max(t1, clip->start + clip->duration);
  }
  sequence* compo = data->sequence_iface.add_composition();
  if (compo == nullptr) return nullptr;
  sub_sequence* target = compo->find_sub_sequence_by_screen(-1);
  if (target == nullptr) return nullptr;
  // Positions in this list number the rows across all sub-sequences, which lets clips from several
  // of them keep their vertical distance in the composition.
  const std::vector<layer*> all_layers = s.get_layers();
  int first_layer_id = -1;
  int lowest = -1;
  std::map<int, int> layer_map;
  std::vector<std::shared_ptr<layer_container>> copies;
  for (const auto& clip : clips) {
    sub_sequence* part = s.find_sub_sequence_of_container(clip->id);
    layer* row = s.find_layer_of_container(clip);
    if (part == nullptr || row == nullptr) continue;
    // The layer of the first clip handled is where the composition clip goes at the end.
    if (first_layer_id == -1) first_layer_id = row->id;
    const int index = static_cast<int>(std::find(all_layers.begin(), all_layers.end(), row) - all_layers.begin());
    lowest = lowest == -1 ? index : std::min(lowest, index);
    layer_container copy(*clip);
    // Times in the composition count from t0: with t0 at 10, a clip starting at 15 starts at 5.
    copy.start = clip->start - t0;
    if (copy.start < timing::time()) {
      if (clip->start + clip->duration <= t0 && !clip->duration.is_zero()) continue;
      if (!clip->duration.is_zero()) copy.duration = clip->duration + copy.start;
      copy.start = timing::time();
    }
    // Grows the composition until the copy fits; it is not shortened here.
    if (copy.start + copy.duration > compo->duration) compo->duration = copy.start + copy.duration;
    // Counts from 1, so the target's layer 0 gets no clips. Clips from rows 4 and 6, in that
    // order, land on layers 1 and 3; the loop below adds layers until that index exists, and layer
    // 2 stays empty.
    const int target_index = index + 1 - lowest;
    while (static_cast<int>(target->layers.size()) <= target_index) target->add_layer(false);
    layer* to = target->layers[static_cast<std::size_t>(target_index)];
    const auto inserted = target->add_container_copy(to->id, copy);
    if (!inserted) continue;
    // Old layer id to new one, used after the loop to redirect references between layers.
    layer_map[row->id] = to->id;
    // The text written is dropped. The ids that follow go in pairs, old then new: clip,
    // sub-sequence, sequence.
    std::ostringstream ignored;
    get_remapped_mappings_text(ignored, clip->id, inserted->id, part->id, target->id, s.id, compo->id);
    copies.push_back(inserted);
  }
  // The originals go after the loop, which still has to find each one's layer and sub-sequence.
  s.remove_selected_containers();
  for (const auto& copy : copies) {
    copy->selected = true;
    // Waits until layer_map is complete, since a copy may refer to a layer whose clips were copied
    // after it.
    copy->remap_source_layers(layer_map);
  }
  // The merged-from sequence is made current again, so the user stays there and not in the new
  // composition.
  data->sequence_iface.set_current_sequence(s.id);
  // Still -1 if no clip had a layer, and then no link is added.
  if (first_layer_id != -1) {
    layer_container link;
    link.start = t0;
    link.duration = t1 - t0;
    link.set_kind(clip_kind_composition);
    // The kind is set before this, because the parameters depend on it; the sequence id and colour
    // follow, so the rebuild cannot overwrite them.
    link.rebuild_kind_parameters();
    link.state.comst.id = compo->id;
    link.state.cc_v2 = data->default_clips_color[clip_kind_composition];
    s.add_container_copy(first_layer_id, link);
  }
  return compo;
}

// Handles the header above the layers, whose controls act on all layers at once. The first switch
// turns away foreign ids before any show data is looked at.
bool time_line::all_layers_callback(oglui::event& e) {
  const int item = e.id - ui_id_base;
  switch (item) {
    case layer_item::header_lock:
    case layer_item::header_hide:
    case layer_item::header_alpha:
    case layer_item::header_offline:
    case layer_item::header_properties:
    case layer_item::header_hide_this:
    case layer_item::header_columns:
    case layer_item::header_lock_hide_toggle:
    case layer_item::header_alpha_toggle:
      break;
    default:
      return false;
  }
  show_data* data = get_show_data();
  sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (s == nullptr) return false;
  // Showing or hiding a column changes the header's layout, so the sizes are redone along with the
  // rows.
  const auto header_changed = [this] {
    rebuild_rows();
    update_widget_sizes();
  };
  // Call it before changing anything, so that the step holds the old state.
  const auto record_sequence = [&](const char* label, bool mappings) {
    if (!e.network_event) undo()->push_action(push_modify_sequence_action(s->id, label, mappings));
  };
  switch (item) {
    case layer_item::header_properties:
      // Remembers whether the menu was opened on a column, which enables its entry for hiding that
      // column.
      if (e.event_type == oglui::event_type::menu) header_hide_this_enabled = e.i_value != anonymous_item_id;
      return true;
    case layer_item::header_columns:
      return true;
    // The value carries the full id of the column's widget. Any column of a group clears the
    // group's bit; an id outside both groups changes nothing and skips the refresh.
    case layer_item::header_hide_this: {
      const int header = e.i_value - ui_id_base;
      if (header == layer_item::header_name || header == layer_item::header_lock ||
          header == layer_item::header_hide || header == layer_item::header_offline)
        layer_header_flags &= ~lock_hide_columns;
      else if (header == layer_item::header_alpha_title || header == layer_item::header_alpha)
        layer_header_flags &= ~alpha_column;
      else
        return true;
      header_changed();
      return true;
    }
    case layer_item::header_lock_hide_toggle:
      // XOR flips one bit and leaves the other: flags of 6 become 4, and 6 again on the next
      // press.
      layer_header_flags ^= lock_hide_columns;
      header_changed();
      return true;
    case layer_item::header_alpha_toggle:
      layer_header_flags ^= alpha_column;
      header_changed();
      return true;
    case layer_item::header_lock:
      record_sequence("Lock All Layers", true);
      for (layer* row : s->get_layers()) set_layer_lock(*row, e.b_value);
      rebuild_rows();
      // Locking also clears selections, so the clips have to be redrawn with the rows.
      update_clip_items();
      return true;
    case layer_item::header_hide:
      record_sequence("Hide All Layers", true);
      // The button's value is the visibility itself: true shows all layers and false hides them.
      for (layer* row : s->get_layers()) row->visible = e.b_value;
      rebuild_rows();
      return true;
    case layer_item::header_offline:
      record_sequence("Hide All Layers", true);
      for (layer* row : s->get_layers()) row->offline_render = e.b_value;
      rebuild_rows();
      return true;
    case layer_item::header_alpha:
      // Just events with b_value set record a step. The others change the alpha without one, so a
      // run of values that sets it once can be undone in one go.
      if (e.b_value) record_sequence("Set All Layers Alpha", false);
      for (layer* row : s->get_layers()) row->alpha = e.d_value;
      rebuild_rows();
      return true;
    default:
      return true;
  }
}

// Handles the toolbar's layer commands, the layer lists and the controls in each row. Without a
// current sequence and screen it returns false even for its own ids.
bool time_line::layers_callback(oglui::event& e) {
  const int item = e.id - ui_id_base;
  switch (item) {
    case layer_item::show_hide_layer:
    case layer_item::recenter:
    case layer_item::insert_layer:
    case layer_item::append_layer:
    case layer_item::advanced_search:
    case layer_item::search_filter:
    case layer_item::delete_layer:
    case layer_item::next_layer:
    case layer_item::previous_layer:
    case layer_item::layer_list:
    case layer_item::composition_layer_list:
    case layer_item::row_lock:
    case layer_item::row_hide:
    case layer_item::row_offline:
    case layer_item::row_alpha:
    case layer_item::layer_number:
      break;
    default:
      return false;
  }
  show_data* data = get_show_data();
  if (data == nullptr) return false;
  sequence_interface& sequences = data->sequence_iface;
  sequence* s = sequences.get_current_sequence(true);
  sub_sequence* screen = s != nullptr ? s->get_current_sub_sequence() : nullptr;
  if (s == nullptr || screen == nullptr) return false;
  const bool local = !e.network_event;
  // Like the sequence version above, called before the change and silent for network events.
  const auto record_layer = [&](int layer_id, const char* label) {
    if (local) undo()->push_action(push_modify_layers_action(s->id, layer_id, label));
  };
  switch (item) {
    case layer_item::show_hide_layer:
      if (layer* row = s->get_current_layer()) row->visible = !row->visible;
      rebuild_rows();
      return true;
    case layer_item::recenter: {
      // A sequence of no length would make the division below fail.
      if (zoom_slider == nullptr || s->duration.get_usec() <= 0.0) return true;
      // Keeps the zoom and puts the cursor a fifth of the way in: with a width of 0.5 and the
      // cursor at 30 of 100 seconds, the view runs from 0.2 to 0.7.
      const double width = view_max - view_min;
      const double cursor = time_current.get_usec() / s->duration.get_usec();
      set_view_range(cursor - width / 5.0, cursor - width / 5.0 + width);
      update_widget_sizes();
      return true;
    }
    case layer_item::insert_layer:
    case layer_item::append_layer: {
      if (item == layer_item::insert_layer) insert_layer(local);
      else append_layer(local);
      refresh_layer_views();
      update_widget_sizes();
      call_update_callback_speed(play_speed);
      return true;
    }
    case layer_item::advanced_search:
      // A network event must not open a window on this machine.
      if (local) open_search_window();
      return true;
    case layer_item::search_filter:
      // An unchanged text is ignored, which spares a new search. The member is set first, as the
      // calls after it get no argument.
      if (e.s_value != search_filter) {
        search_filter = e.s_value;
        update_screen_filter();
        search_containers();
        toolbar_refresh_requested = true;
        update_toolbar_oglui();
      }
      return true;
    case layer_item::delete_layer:
      if (local) {
        delete_current_layer();
      } else if (const layer* current = s->get_current_layer()) {
        // A network event deletes the current layer directly, with no question and no local undo
        // step.
        show::delete_layer(*s, current->id);
      }
      refresh_layer_views();
      update_widget_sizes();
      return true;
    case layer_item::next_layer:
    case layer_item::previous_layer: {
      // Steps through layers of visible sub-sequences, leaving out master rows, so the current
      // layer never lands on a hidden or master row by stepping.
      std::vector<layer*> rows;
      for (sub_sequence* part : s->sub_sequences)
        if (part->visible)
          for (layer* row : part->layers)
            if (!is_master_row(*row)) rows.push_back(row);
      layer* current = s->get_current_layer();
      const auto at = std::find(rows.begin(), rows.end(), current);
      // Does nothing if the current layer is not in that list, and stops at either end without
      // wrapping around.
      if (at != rows.end()) {
        if (item == layer_item::next_layer && at + 1 != rows.end()) s->set_current_layer((*(at + 1))->id);
        if (item == layer_item::previous_layer && at != rows.begin()) s->set_current_layer((*(at - 1))->id);
      }
      // Runs even when the layer did not change, so the selection returns to the clip under the
      // time cursor.
      select_clip_under(*s, s->get_current_layer(), time_current);
      refresh_layer_views();
      return true;
    }
    case layer_item::layer_list:
    case layer_item::composition_layer_list:
      sequences.follow_composition = item == layer_item::composition_layer_list;
      return on_layer_list_event(e, *s);
    case layer_item::row_lock:
    case layer_item::row_hide:
    case layer_item::row_offline:
    case layer_item::row_alpha: {
      // The row's text holds the sub-sequence id, then the layer id. Fewer than two numbers, or
      // ids that are not found, count as handled and change nothing.
      const std::vector<int> ids = read_ints(e.string_id);
      if (ids.size() < 2) return true;
      sub_sequence* part = sequences.find_sub_sequence(ids[0]);
      layer* row = part != nullptr ? part->find_layer(ids[1]) : nullptr;
      if (row == nullptr) return true;
      if (item == layer_item::row_lock) {
        record_layer(row->id, "Lock Layer");
        set_layer_lock(*row, e.b_value);
        // Needed because locking may have cleared selected clips; the other row controls do not
        // touch the selection.
        update_clip_items();
      } else if (item == layer_item::row_hide) {
        record_layer(row->id, "Hide Layer");
        row->visible = e.b_value;
      } else if (item == layer_item::row_offline) {
        record_layer(row->id, "Offline Rendering Layer");
        row->offline_render = e.b_value;
      } else {
        // As for the header's alpha, just events with b_value set leave an undo step.
        if (e.b_value) record_layer(row->id, "Changed Layer Alpha");
        row->alpha = e.d_value;
      }
      return true;
    }
    case layer_item::layer_number: {
      const std::vector<layer*> rows = s->get_layers();
      // Layers are numbered from 1 for the user: 3 selects index 2. An entry of 0 gives -1 and,
      // with five layers, 6 gives 5; both are out of range and leave the current layer as it is.
      const int index = static_cast<int>(e.d_value) - 1;
      if (index >= 0 && index < static_cast<int>(rows.size())) s->set_current_layer(rows[static_cast<std::size_t>(index)]->id);
      refresh_layer_views();
      return true;
    }
    default:
      return true;
  }
}

// `row` is the layer the event came from and may be null, so each case that uses it checks it
// first. The delete key and an unnamed deletion act on the current layer instead.
bool time_line::on_layer_list_event(oglui::event& e, sequence& s) {
  const std::vector<int> caller = read_ints(e.caller_string_id);
  // The second number is the layer id, as in the row controls; -1 stands for a missing one.
  const int layer_id = caller.size() >= 2 ? caller[1] : -1;
  layer* row = s.find_layer(layer_id);
  const bool local = !e.network_event;
  // Needs a non-null row. It folds or unfolds the whole sub-sequence that holds the row, which
  // changes the number of rows shown.
  const auto toggle_minimized = [&] {
    sub_sequence* part = s.find_sub_sequence_of_layer(row->id);
    if (part != nullptr) part->minimized = !part->minimized;
    refresh_layer_views();
    update_widget_sizes();
  };
  switch (e.event_type) {
    case oglui::event_type::button_pressed:
      if (row == nullptr) return true;
      if (is_master_row(*row))
        toggle_minimized();
      else if (local)
        delete_layer(*row, true);
      return true;
    case oglui::event_type::mouse_double_click:
      if (row != nullptr && is_master_row(*row)) toggle_minimized();
      return true;
    case oglui::event_type::shortcut_key:
      // Just a local key press opens the question; over the network this event is accepted without
      // effect.
      if (e.i_value == delete_key && local)
        if (layer* current = s.get_current_layer()) delete_layer(*current, true);
      return true;
    case oglui::event_type::rename:
      if (row == nullptr) return true;
      // Recorded while the layer still has its old name.
      if (local) undo()->push_action(push_modify_layers_action(s.id, row->id, "Rename Layer"));
      row->name = e.s_value;
      request_layer_interface_update();
      return true;
    case oglui::event_type::selection_changed: {
      if (row == nullptr) return true;
      // This and the screen id are read before set_current_layer, which changes both.
      const bool was_current = s.get_current_layer() == row;
      const int screen_before = s.current_screen_id;
      // Also the marked row: its screen becomes current, where "+" and the
      // clip commands then act.
      s.set_current_layer(row->id);
      // Choosing the row that is already current keeps the clip selection, and the views are
      // refreshed only if its screen was not the current one.
      if (was_current) {
        if (s.current_screen_id != screen_before) refresh_layer_views();
        return true;
      }
      select_clip_under(s, row, time_current);
      refresh_layer_views();
      update_widget_sizes();
      return true;
    }
    case oglui::event_type::selection_moved: {
      if (local) {
        undo()->push_action(push_modify_sequence_action(s.id, "Move Layer", true));
        // The local Ctrl state is written into the event itself, and the move below reads it from
        // there. A network event keeps the value it arrived with, so this machine's keyboard has
        // no say in it.
        e.b_value = e.key_modifiers_state.ctrl;
      }
      s.move_layer(e.i_value, static_cast<int>(e.a_data + e.c_data), e.b_value);
      refresh_layer_views();
      return true;
    }
    case oglui::event_type::delete_selection: {
      // Here the answer to ask_layer_deletion arrives: 1 deletes, and 0 from the cancel button is
      // dropped.
      if (e.i_value != 1) return true;
      const layer* target = nullptr;
      // A named layer that no longer exists gives null and deletes nothing; it does not fall back
      // to the current layer, which is used just for an event without a name.
      if (!e.string_id.empty()) {
        const std::vector<int> ids = read_ints(e.string_id);
        target = ids.empty() ? nullptr : s.find_layer(ids[0]);
      } else {
        target = s.get_current_layer();
      }
      // Asking is off, as the question would otherwise come up again after each answer. Just local
      // deletions are recorded for undo.
      if (target != nullptr) delete_layer(*target, false, local);
      return true;
    }
    default:
      return true;
  }
}

}  // namespace oxel::show
