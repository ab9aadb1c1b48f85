/*
 * Holds the cue system's undo steps, its cue and playlist lookups, the reset of its data and the
 * switch that shows its panel. An undo step is an XML snapshot of either the whole system or only
 * the playlists, and the step's name alone tells which reader restores it. Playlists refer to cues
 * by name while the selection is kept by id, so the lookups here translate between the two. Code
 * that changes cues or playlists settles the selection first and refreshes the view last.
 */
#include "oxel/panels/cue_interface.h"

#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/notification_center.h"
#include "oxel/panels/cue_editor_items.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace oxel {

namespace {

// The place by which log readers know the missing-widget report.
constexpr const char* panel_check_file = "oxel/cue_interface_impl";
// Fixed rather than taken from __LINE__, so edits to this file do not move the reported place.
constexpr unsigned panel_check_line = 3063;

// These names are also keys: make_inverse_action() and apply_action() compare against them to
// choose the snapshot's form.
constexpr const char* cue_step_name = "cue_interface_undo_action";
constexpr const char* playlist_step_name = "playlist_undo_action";

// An undo step owned by the cue system holding the element the writer gives.
template <typename Writer>
std::unique_ptr<undo_action> make_step(cue_interface* owner, const char* name, const Writer& write_element) {
  // A null step is a normal result; update() relies on it by switching is_enable_ off around the
  // events it sends.
  if (!owner->is_undo_enabled() || !singleton<undo_manager>::get_instance()->is_enable_) return nullptr;
  auto action = std::make_unique<undo_action>(owner, name);
  std::ostringstream text;
  // Runs at once, so the step holds the state as it is now and must be made before the change.
  write_element(text);
  std::istringstream in(text.str());
  action->set_undo_data(xml_stream::make_shared_from_stream(in, true));
  return action;
}

}  // namespace

cue_interface::cue_interface() : notifier("CUE_INTERFACE") {}

cue_interface::~cue_interface() { forget_editor(); }

void cue_interface::notify_dirty() const { send_notification_text(this, dirty_message); }

// --------------------------------------------------------------- undo

std::unique_ptr<undo_action> cue_interface::make_undo_action() {
  return make_step(this, cue_step_name, [this](std::ostream& out) { write(out); });
}

std::unique_ptr<undo_action> cue_interface::make_playlist_undo_action() {
  return make_step(this, playlist_step_name, [this](std::ostream& out) { playlists.write_xml(out); });
}

// Saves the present state in the same form as the given step, so it has to run before that step is
// applied.
std::unique_ptr<undo_action> cue_interface::make_inverse_action(const undo_action& action) {
  if (action.get_name() == playlist_step_name) return make_playlist_undo_action();
  if (action.get_name() == cue_step_name) return make_undo_action();
  return nullptr;
}

void cue_interface::apply_action(const undo_action& action) {
  if (oglui::widget* w = get_editor_widget())
    singleton<oglui::oglui_interface>::get_instance()->set_foreground_container(w);
  const xml_stream_ptr data = action.get_undo_data();
  if (data == nullptr) return;
  std::istringstream in(data->to_string());
  // Any name but the playlist one is read as a whole cue system.
  if (action.get_name() != playlist_step_name) {
    read(in);  // which shows the cues read
    return;
  }
  playlists.read_xml(in);
  // The restored playlist may no longer list the selected cue, so the selection is settled before
  // the view is drawn from it.
  reselect_cue();
  apply_view_mode();
}

// --------------------------------------------------------------- queries

cue* cue_interface::find_cue(std::int32_t id) { return cues.find(id); }

const cue* cue_interface::find_cue(std::int32_t id) const { return cues.find(id); }

// When several cues share a name, the first in list order wins.
std::int32_t cue_interface::find_cue_id(const std::string& name) const {
  for (const cue& c : cues)
    if (c.name == name) return c.id;
  return -1;
}

void cue_interface::remove_all_cues() {
  cues.clear();
  active_events.clear();
  recording = cue_recording();
  playlists = media_playlist_interface();
  selected_cue_id = -1;
  search_text.clear();
  // Comes last so that the refresh sees the emptied lists and no selection.
  apply_view_mode();
}

// --------------------------------------------------------------- playlists

media_playlist* cue_interface::current_playlist() { return playlists.get_playlist(playlists.get_current_playlist()); }

const media_playlist* cue_interface::current_playlist() const {
  return playlists.get_playlist(playlists.get_current_playlist());
}

void cue_interface::update_system_playlists() {
  // 48 x 3600 seconds. With now at 1000000 the limit is 827200: a cue made at that second is
  // listed, one made at 827199 is not.
  constexpr std::int64_t recent_seconds = 172800;
  const std::int64_t now = timing::get_calendar_time().seconds;
  media_playlist* all = playlists.get_playlist(media_playlist_interface::first_built_in_number);
  media_playlist* recent = playlists.get_playlist(media_playlist_interface::first_built_in_number + 1);
  // Emptied before the refill, otherwise each call would list every cue again.
  if (all != nullptr) all->items.clear();
  if (recent != nullptr) recent->items.clear();
  for (const cue& c : cues.items()) {
    if (all != nullptr) all->items.push_back({c.name, true});
    if (recent != nullptr && c.creation_time >= now - recent_seconds) recent->items.push_back({c.name, true});
  }
}

void cue_interface::reselect_cue() {
  const media_playlist* list = current_playlist();
  if (list == nullptr || list->items.empty()) {
    selected_cue_id = -1;
    return;
  }
  // Entries carry names, so the selected id is turned into its cue's name before comparing.
  if (const cue* selected = find_cue(selected_cue_id))
    for (const media_playlist_item_param& entry : list->items)
      if (entry.name == selected->name) return;
  // Gives -1 when the first entry names no cue.
  selected_cue_id = find_cue_id(list->items.front().name);
}

std::vector<media_playlist> cue_interface::get_system_cue_lists() const {
  std::vector<media_playlist> lists;
  // Built-in numbers are taken as consecutive: the first one without a playlist ends the loop.
  for (int number = media_playlist_interface::first_built_in_number;; ++number) {
    const media_playlist* list = playlists.get_playlist(number);
    if (list == nullptr) break;
    lists.push_back(*list);
  }
  return lists;
}

std::vector<media_playlist> cue_interface::get_user_cue_lists() const { return playlists.get_user_playlists(); }

std::vector<cue_container> cue_interface::get_cue_list_cues(int cue_list_id) const {
  std::vector<cue_container> out;
  const media_playlist* list = playlists.get_playlist(cue_list_id);
  if (list == nullptr) {
    for (const cue& c : cues) out.push_back({c.name, c.id});
    return out;
  }
  // The first cue of each name and of each id, found once for the whole list.
  std::unordered_map<std::string, std::int32_t> id_of_name;
  // emplace() keeps the entry already there, so a repeated name resolves to its first cue, as in
  // find_cue_id().
  for (const cue& c : cues) id_of_name.emplace(c.name, c.id);
  for (const media_playlist_item_param& item : list->items) {
    const auto named = id_of_name.find(item.name);
    // An entry may outlast its cue's name; it is skipped, while a name listed twice comes out
    // twice.
    if (named == id_of_name.end()) continue;
    if (const cue* c = find_cue(named->second)) out.push_back({c->name, c->id});
  }
  return out;
}

// --------------------------------------------------------------- panel

void cue_interface::set_panel_visible(bool visible) {
  oglui::item* w_0 =
      singleton<oglui::oglui_interface>::get_instance()->get_item(base_id + offset::widget, oglui::type_widget);
  // The assertion's result also guards the pointer used below.
  if (!report_assertion(w_0 != 0, "w_0 != 0", panel_check_file, panel_check_line, nullptr)) return;
  w_0->set_visible(visible);
}

}  // namespace oxel
