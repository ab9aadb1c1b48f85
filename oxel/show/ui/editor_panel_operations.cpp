// Steps of the show's editors: previous and next media, next and previous
// keyframe, the keyframe editor's entries, the sequence properties window.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel::show {
namespace {

// The sequence and the first selected clip a selection item text names.
struct decoded_selection {
  // Null when there is no show data or no such sequence; the clip is then empty too.
  sequence* seq = nullptr;
  // Can be empty while the sequence is set, so step_media tests both before it goes on.
  std::shared_ptr<layer_container> clip;
};

// The text is read as whitespace-separated tokens, and the number following a marker is its value:
// "</sid> 3 </cid> 7" names sequence 3 and container 7. Other tokens are skipped, and a repeated
// marker overrides the earlier one.
decoded_selection decode_selection(show_data* data, const std::string& text) {
  decoded_selection out;
  if (data == nullptr) return out;
  std::istringstream in(text);
  std::string token;
  int container_id = -1;
  while (in >> token) {
    int value = -1;
    if (token == "</sid>" && in >> value) out.seq = data->sequence_iface.find_sequence(value);
    if (token == "</cid>" && in >> value) container_id = value;
  }
  if (out.seq == nullptr) return out;
  const auto selected = out.seq->get_selected_containers();
  // The sequence's live selection wins over the container named in the text, which counts only
  // when nothing is selected.
  out.clip = !selected.empty() ? selected.front() : out.seq->find_container(container_id);
  return out;
}

// A key carries no selection text: it acts on the first selected clip of
// the current sequence.
decoded_selection current_selection(show_data* data) {
  decoded_selection out;
  out.seq = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  if (out.seq == nullptr) return out;
  const auto selected = out.seq->get_selected_containers();
  if (!selected.empty()) out.clip = selected.front();
  return out;
}

// Stands in for the editor's own playlist_medias lookup in step_media when none is set, hence the
// same two parameters. Without a media system the result is an empty list, which step_media
// handles like a playlist without matches.
std::vector<std::string> media_system_playlist(const std::string& playlist, const std::string& search) {
  std::vector<std::string> names;
  media::media_system* system = show_interface::get_media_system();
  if (system == nullptr) return names;
  std::vector<media::media> items;
  system->get_view().get_playlist_medias(playlist, items, search);
  for (const media::media& item : items) names.push_back(item.get_name());
  return names;
}

// Null while no interface exists; the callers below check for that before they touch a widget.
oglui::oglui_interface* editor_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

}  // namespace

namespace {

// Moves the clip by one name within its playlist, step being -1 or 1. The names are narrowed by
// the editor's search text, so media the search hides are stepped over.
void step_media(layer_interface& editor, const oglui::event& e, int step) {
  const decoded_selection found = e.string_id.empty() ? current_selection(editor.get_show_data())
                                                      : decode_selection(editor.get_show_data(), e.string_id);
  // Clips of another kind have no media to step through and are left alone.
  if (found.seq == nullptr || !found.clip || found.clip->state.mm != clip_kind_media) return;
  std::string candidate = e.s_value;
  // A remote event brings the media name in s_value, which is taken as it is; only a local one
  // looks through the playlist.
  if (!e.remote_event) {
    const auto lookup = editor.playlist_medias ? editor.playlist_medias : media_system_playlist;
    const std::vector<std::string> names = lookup(found.clip->state.pname, editor.media_search_text);
    // With no name or a single one there is nowhere to step, and the candidate stays what the
    // event carried.
    if (names.size() > 1) {
      const int count = static_cast<int>(names.size());
      for (int i = 0; i < count; ++i)
        if (names[static_cast<std::size_t>(i)] == found.clip->state.mn2) {
          // Adding count keeps the left side of % from going negative, so the step wraps at both
          // ends: of three names, going back from index 0 gives (0 - 1 + 3) % 3 = 2, and going on
          // from index 2 gives 0.
          candidate = names[static_cast<std::size_t>((i + step + count) % count)];
          break;
        }
      // Reached with an empty candidate when the clip's present media is not among the names, for
      // instance because the search hides it: the step then lands on the first name.
      if (candidate.empty()) candidate = names.front();
    }
  }
  if (candidate.empty()) return;
  // The undo action is pushed before the name is set, while the clip still has its old media. When
  // no action comes back, the media changes all the same, just without an undo step.
  if (auto action = editor.push_modify_containers_action(found.seq->id, editor.multiple_selection_item_id,
                                                         {found.clip->id}, e.event_name, false))
    singleton<undo_manager>::get_instance()->push_action(std::move(action));
  found.seq->set_container_media_name(found.clip->id, candidate, true);
  editor.call_update_callback_ids(1, 8);
}

}  // namespace

void layer_interface::select_previous_media(const oglui::event& e) { step_media(*this, e, -1); }
void layer_interface::select_next_media(const oglui::event& e) { step_media(*this, e, 1); }

namespace {

// Shared body of the two keyframe steps. With search the step stays within the clip's current
// parameter, otherwise it crosses all of them; with move the view's current time follows to the
// keyframe found.
void step_keyframe(keyframe_editor& editor, int view, bool search, bool move, bool next) {
  if (view < 0 || view >= static_cast<int>(editor.views.size())) return;
  show_data* data = editor.get_show_data();
  if (data == nullptr) return;
  const auto clip = data->sequence_iface.get_selected_container(true);
  if (!clip) return;
  const std::int64_t p = clip->current_parameter;
  const parameter_entry* state = clip->find_parameter_state(p);
  // Stepping needs the parameter's keyframes both enabled and visible, so a hidden keyframe list
  // does not change the selection.
  if (state == nullptr || !state->keyframes_enabled || !state->keyframes_visible) return;
  timing::time from = editor.views[static_cast<std::size_t>(view)].current_time;
  // The step counts from the selected keyframe if it is the only one and belongs to the current
  // parameter, otherwise from the view's time. Keyframe times are relative to the clip: a key at 2
  // s in a clip starting at 10 s gives 12 s.
  if (const container_keyframe* selected = clip->get_single_selected_keyframe();
      selected != nullptr && selected->parameter_name == p)
    from = clip->start + selected->time;
  std::int64_t searched = search ? p : all_parameters_id;
  // A solo parameter, -1 meaning none, overrides the search flag: only its keyframes are visited,
  // and nothing happens while some other single parameter is current.
  if (editor.solo_parameter != -1) {
    if (p != editor.solo_parameter && p != all_parameters_id) return;
    searched = editor.solo_parameter;
  }
  container_keyframe* found =
      next ? clip->find_next_keyframe(from, searched, true) : clip->find_previous_keyframe(from, searched, true);
  // Leaving before the selection is cleared keeps the present keyframe selected when there is none
  // further on.
  if (found == nullptr) return;
  // Default keyframes and listed ones are stored apart, so both are cleared before the found one
  // is marked; that leaves one keyframe selected in the clip, which the next step can start from.
  for (auto& [id, entry] : clip->default_keyframes) entry.default_keyframe.selected = false;
  for (auto& [id, list] : clip->keyframe_lists)
    for (auto& key : list) key->selected = false;
  // The current parameter follows the keyframe. Otherwise, after a step across parameters, the
  // next call would not accept this keyframe as its starting point.
  clip->current_parameter = found->parameter_name;
  found->selected = true;
  found->changed = true;
  if (move) editor.views[static_cast<std::size_t>(view)].current_time = clip->start + found->time;
}

}  // namespace

void keyframe_editor::select_next_keyframe(int view, bool search, bool move) {
  step_keyframe(*this, view, search, move, true);
}

void keyframe_editor::select_previous_keyframe(int view, bool search, bool move) {
  step_keyframe(*this, view, search, move, false);
}

// Null for an index outside the entries; the methods below rely on this instead of checking the
// range themselves.
keyframe_editor::entry* keyframe_editor::get_entry(int index) {
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  return entries[static_cast<std::size_t>(index)].get();
}

void keyframe_editor::set_entry_time(const timing::time& time, int index) {
  show_data* data = get_show_data();
  const sequence_interface* sequences = data != nullptr ? &data->sequence_iface : nullptr;
  timing::time t = time;
  // While the sequences follow the composition, its time replaces the one passed in.
  if (sequences != nullptr && sequences->follow_composition) t = sequences->get_composition_time();
  // Views and entries share the index but are checked separately, so a view gets its time even
  // when it has no entry.
  if (index >= 0 && index < static_cast<int>(views.size())) views[static_cast<std::size_t>(index)].current_time = t;
  entry* e = get_entry(index);
  if (e == nullptr) return;
  e->time = t;
  oglui::oglui_interface* ui = editor_ui();
  // The entry's time is already stored here; the rest only brings the widgets of an existing
  // window up to date.
  if (ui == nullptr || e->container_id < 0 || ui->get_item(e->container_id, oglui::type_widget) == nullptr) return;
  auto* ruler = dynamic_cast<oglui::time_bar_widget*>(ui->get_item_in_container(e->container_id, e->ruler_id, 0));
  if (ruler != nullptr) ruler->set_current_time(t);
  if (const sequence* current = sequences != nullptr ? sequences->get_current_sequence(true) : nullptr) {
    const double length = static_cast<double>(current->duration.to_frames());
    const double frames = static_cast<double>(t.to_frames());
    // The position is a fraction of the sequence: frame 50 of 200 gives 0.25. An empty sequence
    // keeps the old position, which avoids a division by zero.
    if (length > 0.0) e->time_bar_position = frames / length;
    if (auto* slider = dynamic_cast<oglui::slider*>(
            ui->get_item_in_container(e->container_id, ui_id_base + entry_time_slider_offset, 0))) {
      slider->set_value(frames, true);
      slider->set_max_value(length);
    }
    if (ruler != nullptr) ruler->set_max_time_frame(current->duration);
    if (auto* graph = dynamic_cast<oglui::keyframe_editor_widget*>(
            ui->get_item_in_container(e->container_id, ui_id_base + graph_offset, 0)))
      graph->current_time = t;
  }
  e->view_time = t;
}

void keyframe_editor::set_entry_enabled(bool enabled, int index) {
  entry* e = get_entry(index);
  if (e == nullptr) return;
  // Stored before the window is looked for, so the state holds even when there is no toggle to
  // show it.
  e->enabled = enabled;
  oglui::oglui_interface* ui = editor_ui();
  if (ui == nullptr || e->container_id < 0 || ui->get_item(e->container_id, oglui::type_widget) == nullptr) return;
  if (auto* toggle = dynamic_cast<oglui::toggle*>(
          ui->get_item_in_container(e->container_id, ui_id_base + entry_enable_toggle_offset, 0)))
    toggle->set_value(enabled);
}

void keyframe_editor::show_entry(bool visible, int index) {
  // A window the start-up could not build (no sequence then) is built now.
  if (visible && index == 0 && (get_entry(0) == nullptr || get_entry(0)->container_id < 0)) create_window(nullptr, -1);
  // Looked up only now, because create_window above may have just made the entry or given it its
  // container.
  entry* e = get_entry(index);
  oglui::oglui_interface* ui = editor_ui();
  if (e == nullptr || ui == nullptr || e->container_id < 0) return;
  if (oglui::item* panel = ui->get_item(e->container_id, oglui::type_widget)) panel->set_visible(visible);
}

void time_line::show_sequence_properties() {
  show_data* data = get_show_data();
  const sequence* current = data != nullptr ? data->sequence_iface.get_current_sequence() : nullptr;
  oglui::oglui_interface* ui = editor_ui();
  if (current == nullptr || ui == nullptr) return;
  const std::string id_text = std::to_string(current->id);
  // The windows of all sequences share one item id, and the sequence's id as string id tells them
  // apart. Asking again for the same sequence therefore shows its present window instead of
  // stacking a second one.
  if (oglui::item* existing = ui->get_item_by_string_id(ui_id_base + 1225, id_text, oglui::type_message_box)) {
    existing->set_visible(true);
    return;
  }
  auto* content = new oglui::container("", -999999999, true, false, false, oglui::vector2i(0, 0));
  content->set_string_id(id_text);
  content->add_item(new oglui::line(160, 8, 0.0f, false, -999999999));
  auto* row = new oglui::container("", -999999999, true, false, false, oglui::vector2i(0, 0));
  row->set_layout_mode(1);
  auto* caption = new oglui::label("Duration : ", -999999999);
  caption->set_width(120);
  auto* duration = new oglui::label(current->duration.to_string(), ui_id_base + 1226);
  duration->set_width(120);
  duration->set_editable(true);
  row->add_item(caption);
  row->add_item(duration);
  row->set_width(160);
  content->add_item(row);
  content->add_item(new oglui::line("", -999999999));
  content->add_item(new oglui::toggle("Enable Auto Loop", ui_id_base + 1227, current->auto_loop));
  content->add_item(new oglui::line(160, 8, 0.0f, false, -999999999));
  const oglui::vector2i pointer = ui->get_mouse_position();
  auto* window = new oglui::message_box(current->name + " - Properties", "", ui_id_base + 1225, pointer, false,
                                        oglui::message_box_button("OK", 1), content);
  window->set_string_id(id_text);
  // The window is moved by its own height, known only once it is built around its content: with
  // the pointer at (400, 300) and a height of 120 it goes to (400, 180).
  window->set_position(pointer.x(), pointer.y() - window->get_height());
  ui->add_container(window);
}

}  // namespace oxel::show
