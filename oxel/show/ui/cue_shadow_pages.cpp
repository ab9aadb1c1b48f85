// The Clip Editor's pages of Cue and Shadow Session clips: the cues of the
// cue system, narrowed to one cue list and to search words, and the recorded
// shadow sessions, narrowed to search words; each marks the clip's own and a
// chosen row becomes the clip's cue or session.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/playlist.h"
#include "oxel/shadow/shadow_engine.h"
#include "oxel/shadow/shadow_manager.h"
#include "oxel/shadow/shadow_session.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::show {

namespace {

constexpr int cue_page_lists_item = 280;
constexpr int cue_page_search_item = 281;
constexpr int cue_page_cue_list_item = 226;
constexpr int shadow_page_search_item = 290;
constexpr int shadow_page_session_list_item = 291;
constexpr int cue_shadow_page_width = 425;
constexpr int cue_shadow_row_width = 405;
constexpr int cue_shadow_built_list_width = 205;
// The lists leave this much of the page area's height below them.
constexpr int cue_shadow_list_margin = 60;
constexpr int cue_shadow_search_row_width = 188;
constexpr int cue_shadow_search_row_spacing = 2;
constexpr int cue_shadow_magnifier_style = 68;
constexpr int cue_shadow_search_style = 15;

oglui::widget* cue_shadow_box(int layout, int margin, int spacing) {
  auto* box = new oglui::widget("", oglui::invalid_id, true, false, true);
  box->set_layout_mode(layout);
  if (margin >= 0) box->set_margin(margin);
  box->set_spacing(spacing);
  return box;
}

// The search row: an editable field and the magnifier, 188 pixels in all.
oglui::widget* cue_shadow_search_row(int search_id) {
  oglui::widget* row = cue_shadow_box(1, 0, cue_shadow_search_row_spacing);
  auto* search = new oglui::label("", search_id);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(cue_shadow_search_style);
  search->set_colors({1.0, 1.0, 1.0, 1.0}, {1.0, 1.0, 1.0, 1.0});
  search->set_text_colors({1.0, 1.0, 1.0, 1.0});
  auto* magnifier = new oglui::label("", oglui::invalid_id);
  magnifier->set_style(cue_shadow_magnifier_style);
  search->set_size(std::max(16, cue_shadow_search_row_width - magnifier->get_width() - cue_shadow_search_row_spacing),
                   search->get_height());
  row->add_item(search);
  row->add_item(magnifier);
  return row;
}

oglui::list* cue_shadow_list(const std::string& title, int id) {
  auto* rows = new oglui::list(title, id, true, true, true);
  rows->set_min_size(cue_shadow_built_list_width, rows->get_min_size().y());
  rows->set_max_size(cue_shadow_built_list_width, rows->get_max_size().y());
  rows->set_selection_mode(2);
  return rows;
}

oglui::widget* cue_shadow_stacked_page() {
  auto* page = new oglui::widget("", oglui::invalid_id, true, false, true);
  page->set_margin(0);
  page->set_spacing(0);
  page->set_layout_mode(0);
  return page;
}

// The list as high as the page area leaves, its rows 405 wide.
void fit_cue_shadow_list(oglui::list& rows, const oglui::container* page_area) {
  const int height = std::max(16, (page_area != nullptr ? page_area->get_height() : 0) - cue_shadow_list_margin);
  rows.set_min_size(cue_shadow_page_width, height);
  rows.set_max_size(cue_shadow_page_width, height);
  rows.set_items_size(cue_shadow_row_width, rows.get_items_size().y());
}

// The search words, in lower case; a text matches when it holds every one.
std::vector<std::string> search_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(string_utils::to_lower(text));
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool holds_every_word(const std::string& text, const std::vector<std::string>& words) {
  const std::string lower = string_utils::to_lower(text);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& w) { return lower.find(w) != std::string::npos; });
}

// Entry k of the "Playlists" combo: the system lists (500 + index), then the
// user's lists (their index).
std::vector<std::pair<std::string, int>> wanted_cue_lists(const cue_interface& cues) {
  std::vector<std::pair<std::string, int>> wanted;
  const std::vector<media_playlist> system = cues.get_system_cue_lists();
  for (std::size_t i = 0; i < system.size(); ++i)
    wanted.emplace_back(system[i].name, media_playlist_interface::first_built_in_number + static_cast<int>(i));
  const std::vector<media_playlist> user = cues.get_user_cue_lists();
  for (std::size_t i = 0; i < user.size(); ++i) wanted.emplace_back(user[i].name, static_cast<int>(i));
  return wanted;
}

// The combo holds the wanted entries, its choice kept.
void fill_cue_lists_combo(oglui::combo& c, const std::vector<std::pair<std::string, int>>& wanted) {
  bool same = c.get_item_count() == static_cast<int>(wanted.size());
  for (std::size_t k = 0; same && k < wanted.size(); ++k) same = c.get_item(static_cast<int>(k))->id == wanted[k].second;
  if (same) {
    for (std::size_t k = 0; k < wanted.size(); ++k) c.set_item_name(static_cast<int>(k), wanted[k].first);
    return;
  }
  const int chosen = c.get_selected_index();
  c.clear();
  for (const auto& [name, id] : wanted) c.add_item(oglui::combo_item(name, id));
  c.set_selected_index(chosen < static_cast<int>(wanted.size()) ? chosen : -1);
}

// The shown rows of a list: rebuilt when the row count or the search text
// changed, otherwise relabelled at each entry's position; the rows whose key
// is the clip's are selected. `shown` tells which entries the words keep.
struct cue_shadow_row {
  std::string text;
  int custom_id = -1;
  bool shown = false;
  bool selected = false;
};

void fill_cue_shadow_rows(oglui::list& rows, const std::vector<cue_shadow_row>& entries, bool rebuild) {
  if (rebuild) rows.clear();
  int shown_index = 0;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const cue_shadow_row& entry = entries[n];
    if (!entry.shown) continue;
    if (rebuild) {
      rows.add_item(new oglui::list_item(entry.text, entry.custom_id));
    } else if (oglui::list_item* row = rows.get_list_item(static_cast<int>(n))) {
      row->set_label(entry.text);
      row->set_custom_id(entry.custom_id);
    }
    if (entry.selected) rows.add_to_selection(shown_index);
    else rows.remove_from_selection(shown_index);
    ++shown_index;
  }
}

}  // namespace

void layer_interface::build_cue_properties_w() {
  if (!has_window() || page_area_w_ == nullptr) return;
  // Each turn to a Cue clip shows every cue again.
  current_playlist_index = -1;
  if (get_kind_page(clip_kind_cue) != nullptr) return;
  const int base = ui_id_base;
  oglui::widget* page = cue_shadow_stacked_page();
  oglui::widget* top = cue_shadow_box(1, -1, 18);
  auto* lists = new oglui::combo("Playlists", base + cue_page_lists_item);
  lists->set_size(212, lists->get_height());
  lists->set_dropdown_max_height(240);
  top->add_item(lists);
  top->add_item(cue_shadow_search_row(base + cue_page_search_item));
  page->add_item(top);
  page->add_item(cue_shadow_list("Select source cue", base + cue_page_cue_list_item));
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_cue] = page;
}

void layer_interface::update_cue_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_cue);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  // 1. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  const cue_interface& cues = *singleton<cue_interface>::get_instance();
  // 2. The cue lists.
  if (auto* lists = oglui::find_typed_item<oglui::combo>(page, ui_id_base + cue_page_lists_item, oglui::type_combo))
    fill_cue_lists_combo(*lists, wanted_cue_lists(cues));
  // 3. to 7. The chosen list's cues that hold every search word.
  auto* rows = oglui::find_typed_item<oglui::list>(page, ui_id_base + cue_page_cue_list_item, oglui::type_list);
  if (rows == nullptr) return;
  const std::vector<cue_container> listed = cues.get_cue_list_cues(current_playlist_index);
  fit_cue_shadow_list(*rows, page_area_w_);
  const bool rebuild = static_cast<int>(listed.size()) != rows->get_row_count() || playlist_text != cue_search_seen_;
  cue_search_seen_ = playlist_text;
  const std::vector<std::string> words = search_words(playlist_text);
  std::vector<cue_shadow_row> entries;
  for (const cue_container& c : listed)
    entries.push_back({"Cue " + std::to_string(c.cue_id) + " : " + c.cue_name, c.cue_id,
                       holds_every_word(c.cue_name, words), c.cue_id == clip->state.ci});
  fill_cue_shadow_rows(*rows, entries, rebuild);
}

void layer_interface::on_container_source_cue_event(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  layer_container& clip = *item.containers.front();
  record_labelled_edit(item, e, e.event_name.c_str());
  clip.state.ci = e.caller_id;
  item.seq->set_container_media_name(clip.id, e.s_value, false);
  call_update_callback_ids(1, 6u);
}

void layer_interface::build_shadow_properties_w() {
  if (!has_window() || page_area_w_ == nullptr || get_kind_page(clip_kind_shadow_session) != nullptr) return;
  const int base = ui_id_base;
  oglui::widget* page = cue_shadow_stacked_page();
  oglui::widget* top = cue_shadow_box(1, -1, 18);
  top->add_item(cue_shadow_search_row(base + shadow_page_search_item));
  page->add_item(top);
  page->add_item(cue_shadow_list("Select Shadow", base + shadow_page_session_list_item));
  page_area_w_->add_item(page);
  kind_pages_[clip_kind_shadow_session] = page;
}

void layer_interface::update_shadow_properties_w() {
  oglui::container* page = get_kind_page(clip_kind_shadow_session);
  if (!has_window() || page == nullptr || data_ == nullptr) return;
  // 1. The selection.
  sequence* seq = data_->sequence_iface.get_current_sequence(true);
  if (seq == nullptr) return;
  const std::shared_ptr<layer_container> clip = seq->get_single_selected_container();
  if (!clip) return;
  // 2. to 6. The sessions whose label and title hold every search word;
  // a row's custom id is the session's place among all of them.
  auto* rows =
      oglui::find_typed_item<oglui::list>(page, ui_id_base + shadow_page_session_list_item, oglui::type_list);
  if (rows == nullptr) return;
  const std::vector<shadow::shadow_session> sessions = singleton<shadow::shadow_manager>::get_instance()->get_all_shadows();
  fit_cue_shadow_list(*rows, page_area_w_);
  const bool rebuild = static_cast<int>(sessions.size()) != rows->get_row_count() || shadow_text != shadow_search_seen_;
  shadow_search_seen_ = shadow_text;
  const std::vector<std::string> words = search_words(shadow_text);
  std::vector<cue_shadow_row> entries;
  for (std::size_t n = 0; n < sessions.size(); ++n)
    entries.push_back({sessions[n].lbl, static_cast<int>(n), holds_every_word(sessions[n].lbl + sessions[n].tl, words),
                       sessions[n].id == clip->state.sss.s_id});
  fill_cue_shadow_rows(*rows, entries, rebuild);
}

void layer_interface::select_recorded_stream(const oglui::event& e) {
  const selection_item item = decode_selection_item(e.string_id);
  if (item.seq == nullptr || item.containers.empty()) return;
  const std::vector<shadow::shadow_session> sessions = singleton<shadow::shadow_manager>::get_instance()->get_all_shadows();
  if (e.caller_id < 0 || e.caller_id >= static_cast<int>(sessions.size())) return;
  layer_container& clip = *item.containers.front();
  record_labelled_edit(item, e, e.event_name.c_str());
  // Another session replaces the clip's; its own again only renames it.
  const int chosen = sessions[static_cast<std::size_t>(e.caller_id)].id;
  if (chosen != clip.state.sss.s_id) clip.state.sss.s_id = chosen;
  item.seq->set_container_media_name(clip.id, e.s_value, false);
  // The clip lasts as long as the recording (the stamp of its last event).
  const std::int64_t length_ms = shadow::shadow_engine::read_recording_length(
      singleton<shadow::shadow_manager>::get_instance()->get_session_path(chosen));
  if (length_ms > 0) clip.duration.from_milliseconds(static_cast<double>(length_ms));
  call_update_callback_ids(1, 6u);
}

}  // namespace oxel::show
