/*
 * Holds the state of the media manager view and keeps its panels in step with it. Preferences are
 * the shared state: changes to them mark panels dirty, and a full update refreshes the dirty ones,
 * then applies visibility and fits the window. Task notifications are queued by the listener and
 * take effect only when update dispatches them. The view also saves and loads its records as
 * tagged text, filters and sorts playlist contents, and maintains the order in which playlists are
 * listed.
 */
#include "oxel/media/media_view.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/queued_notification_listener.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

namespace text = ::oxel::media::detail;

// The view's own listener: it keeps the saved order of the user playlists,
// and when an import or a conversion starts, the tasks overview appears.
class media_view::listener : public queued_notification_listener {
 public:
  explicit listener(media_view& view) : queued_notification_listener(media_task_manager::notifier_name), view_(view) {}
  ~listener() override { unsubscribe(); }
  void process_notification_object(const notifier* sender,
                                   const std::shared_ptr<notification_object>& payload) override {
    const media_system* system = view_.get_owner();
    // Drops notifications from another system's task manager. When the view has no owner or the
    // sender is null, there is nothing to compare and the notification goes through.
    if (system && sender && sender != &system->get_task_manager().get_notifier()) return;
    if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
    const auto& note = static_cast<const media_task_notification&>(*payload);
    // Runs before the started test below, because the playlist order changes on done
    // notifications, which that test would discard.
    view_.on_task_notification(note);
    const std::shared_ptr<media_task>& task = note.get_task();
    if (note.get_code() != media_task_notification::code_started || !task) return;
    if (task->get_type() != media_task_import::type && task->get_type() != media_task_convert::type) return;
    // The change goes through set_preferences instead of setting the flag directly, so the panels
    // are laid out again with the tasks overview included.
    media_view_preferences changed = view_.preferences;
    changed.task_view_visible = true;
    view_.set_preferences(changed);
  }
 private:
  media_view& view_;
};

media_view::media_view() : listener_(std::make_unique<listener>(*this)) {}

// Defined here because destroying the listener through its owning pointer needs the complete
// class, which exists only in this file.
media_view::~media_view() = default;

std::vector<media_sub_view*> media_view::get_sub_views() {
  return {&toolbar, &status_bar, &playlist, &detail, &thumbnail, &preview, &tasks, &settings, &dialogs};
}

// Only the playlist, detail and thumbnail panels have records of their own. read takes them in
// this same order, so a panel added or moved here must be added or moved there too.
void media_view::write(std::ostream& out) const {
  out << "<media_view>\n" << "<preferences>\n";
  preferences.write(out);
  out << "\n</preferences>\n" << "<sub_views>\n";
  playlist.write(out);
  detail.write(out);
  thumbnail.write(out);
  out << "\n</sub_views>\n" << "\n</media_view>\n";
}

bool media_view::read(std::istream& in) {
  static const char* const where = "media_view::read";
  // When the opening tag is absent, the stream is put back and the view keeps its state. Later
  // failures also return false, but what was read up to then stays in place.
  if (!text::take_open_tag(in, "<media_view>")) return false;
  // A closing tag out of place is one warning naming the record it is met
  // in: the view's own tags or one of its sections.
  const xml_utils::record_scope record([] { return std::string("media view <media_view>"); }, "media");
  std::string token;
  while (in && token != "</media_view>") {
    // Tokens that open neither section are skipped one by one until the closing tag or the end of
    // the stream.
    if (!(in >> token)) break;
    if (token == "<preferences>") {
      preferences.read(in);
      text::expect_token(in, "</preferences>", where);
    } else if (token == "<sub_views>") {
      playlist.read(in);
      detail.read(in);
      thumbnail.read(in);
      text::expect_token(in, "</sub_views>", where);
    }
  }
  const bool closed = xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</media_view>");
  // Runs even when the closing tag was wrong, so the panels always show the values now held.
  for (media_sub_view* panel : get_sub_views()) panel->dirty = true;
  apply_visibility();
  return closed;
}

void media_view::copy_records(const media_view& other) {
  // The search text belongs to this view, so it is set aside before the assignment overwrites all
  // preferences and put back afterwards.
  const std::string search = preferences.search_text;
  preferences = other.preferences;
  preferences.search_text = search;
  detail.copy_record(other.detail);
  thumbnail.thumb_size = other.thumbnail.thumb_size;
  for (media_sub_view* panel : get_sub_views()) panel->dirty = true;
  apply_visibility();
}

void media_view::apply_visibility() {
  // The two media panels exclude each other: mode 0 shows the detail panel, mode 1 the thumbnails,
  // and any other value hides both.
  detail.set_visible(preferences.view_mode == 0);
  thumbnail.set_visible(preferences.view_mode == 1);
  preview.set_visible(preferences.preview_view_visible);
  tasks.set_visible(preferences.task_view_visible);
}

void media_view::forget_widgets() {
  body_ = content_ = nullptr;
  placed_ = {};
  for (media_sub_view* panel : get_sub_views()) panel->forget_widgets();
}

void media_view::update(bool full) {
  // Queued events come first because they can change preferences and mark panels dirty; a full
  // update then refreshes those panels in the same call. Without `full`, the events are still
  // handled, but the dirty flags wait for the next full update.
  listener_->dispatch_queued_events();
  for (media_sub_view* panel : get_sub_views()) panel->dispatch_queued_notifications();
  if (!full) return;
  for (media_sub_view* panel : get_sub_views()) {
    if (!panel->dirty) continue;
    // Cleared before the panel updates, so a panel that marks itself dirty while updating is
    // refreshed again next time instead of losing the request.
    panel->dirty = false;
    panel->update();
  }
  apply_visibility();
  fit_to_window();
}

void media_view::set_preferences(const media_view_preferences& changed) {
  preferences = changed;
  // Only these four panels are marked; the others are not refreshed by a preference change alone.
  // The layout below uses the width and height just assigned.
  for (media_sub_view* panel : std::initializer_list<media_sub_view*>{&toolbar, &status_bar, &detail, &thumbnail})
    panel->dirty = true;
  layout_panels(preferences.width, preferences.height);
}

bool media_view::get_playlist_medias(const std::string& playlist_name, std::vector<media>& out,
                                     const std::string& search) const {
  // Emptied first, so a false result never leaves old items behind. True with an empty list means
  // that the playlist exists but has nothing to show.
  out.clear();
  const media_system* system = get_media_system();
  if (!system) return false;
  const media_library& library = system->get_media_library();
  if (!library.has_playlist(playlist_name)) return false;
  out = library.get_playlist_media_items(playlist_name);
  if (!search.empty() || preferences.hide_original_format) {
    const bool hide_originals = preferences.hide_original_format;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const media& item) {
                               // An item goes if either test rejects it: it is a convertible
                               // original while those are hidden, or its name lacks one of the
                               // search words.
                               return (hide_originals && is_convertible_extension(item.get_extension())) ||
                                      !string_utils::contains_all_words(item.get_name(), search);
                             }),
              out.end());
  }
  sort_medias(out, preferences.sorting_preferences.property_type, preferences.sorting_preferences.ascending);
  return true;
}

namespace {

// The names of `saved` that `names` holds, in saved order, then the rest of
// `names` in their order.
std::vector<std::string> in_saved_order(const std::vector<std::string>& saved, std::vector<std::string> names) {
  // With `saved` C, A, X and `names` A, B, C the result is C, A, B: X is gone from the library and
  // B is new.
  std::vector<std::string> ordered;
  for (const std::string& name : saved) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) continue;
    ordered.push_back(name);
    // Removing each match leaves only the unsaved names for the end, and keeps a name that `saved`
    // lists twice from appearing twice.
    names.erase(found);
  }
  ordered.insert(ordered.end(), names.begin(), names.end());
  return ordered;
}

}  // namespace

std::vector<std::string> media_view::get_system_playlist_names() const {
  const media_system* system = get_media_system();
  if (!system) return {};
  // The merged order is only returned here, whereas the user playlists' version below also stores
  // it.
  return in_saved_order(preferences.system_playlists_prefered_order,
                        system->get_media_library().get_system_playlist_names());
}

std::vector<std::string> media_view::get_user_playlist_names() {
  const media_system* system = get_media_system();
  if (!system) return {};
  // Writing the merged order back drops names the library no longer has and gives new playlists a
  // fixed place at the end. This is why the method is not const.
  preferences.user_playlists_prefered_order =
      in_saved_order(preferences.user_playlists_prefered_order, system->get_media_library().get_user_playlist_names());
  return preferences.user_playlists_prefered_order;
}

void media_view::on_task_notification(const media_task_notification& note) {
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task || note.get_code() != media_task_notification::code_done) return;
  // Edits a copy, which is stored only after a case has handled the task; other kinds return with
  // the preferences untouched.
  std::vector<std::string> order = preferences.user_playlists_prefered_order;
  switch (task->get_type()) {
    case media_task_create_playlist::type:
      // If the name was already merged in, this adds a second entry, which the next
      // get_user_playlist_names removes, keeping the first.
      order.push_back(static_cast<const media_task_create_playlist&>(*task).get_playlist_name());
      break;
    case media_task_delete_playlist::type: {
      const std::string name = static_cast<const media_task_delete_playlist&>(*task).get_playlist_name();
      order.erase(std::remove(order.begin(), order.end(), name), order.end());
      break;
    }
    case media_task_rename_playlist::type: {
      const auto& rename = static_cast<const media_task_rename_playlist&>(*task);
      // Replacing in place keeps the playlist's position. Otherwise the merge would drop the old
      // name and put the new one at the end.
      std::replace(order.begin(), order.end(), rename.get_old_playlist_name(), rename.get_new_playlist_name());
      break;
    }
    case media_task_reorder_playlist::type: {
      const std::vector<std::int32_t> indices = static_cast<const media_task_reorder_playlist&>(*task).get_indices();
      // The loop overwrites `order` while it reads earlier positions, so it needs this snapshot.
      // With A, B, C and indices 2, 0, 1 the result is C, A, B. An index out of range leaves its
      // position as it was, and so does a list shorter than the order for the positions past its
      // end.
      const std::vector<std::string> before = order;
      for (std::size_t i = 0; i < std::min(indices.size(), before.size()); ++i)
        if (indices[i] >= 0 && static_cast<std::size_t>(indices[i]) < before.size())
          order[i] = before[static_cast<std::size_t>(indices[i])];
      break;
    }
    default:
      return;
  }
  preferences.user_playlists_prefered_order = std::move(order);
}

namespace {

// A menu of 180 x 24 entries numbered from the base id.
std::shared_ptr<oglui::contextual_menu> make_menu(int id, int base_id,
                                                  std::initializer_list<std::pair<const char*, int>> entries) {
  auto menu = std::make_shared<oglui::contextual_menu>("", id);
  for (const auto& [label, offset] : entries) {
    // The id reported for an entry is the base plus its offset, so offsets must differ within one
    // menu.
    oglui::menu_button entry(label, base_id + offset);
    entry.set_size(180, 24);
    menu->add_button(entry);
  }
  return menu;
}

}  // namespace

std::shared_ptr<oglui::contextual_menu> media_view::get_media_menu() {
  // Built on first use and then shared by every caller. The ids are fixed at that point from
  // base_id_, so a later change of the base would not reach an existing menu.
  if (!media_menu_)
    media_menu_ = make_menu(base_id_ + media_menu_offset, base_id_,
                            {{"Force Refresh", force_refresh_offset},
                             {"Convert", media_view_toolbar::convert_offset},
                             {"Delete", media_view_detail::delete_media_offset},
                             {"Remove From Playlist", remove_from_playlist_offset},
                             {"Show In Folder", show_in_folder_offset},
                             {"Sync Selected", sync_selected_offset}});
  return media_menu_;
}

std::shared_ptr<oglui::contextual_menu> media_view::get_task_menu() {
  // Cached in the same way as the media menu, with its own id taken from the tasks panel's
  // offsets.
  if (!task_menu_)
    task_menu_ = make_menu(base_id_ + media_view_tasks::task_menu_offset, base_id_,
                           {{"Retry", media_view_tasks::retry_offset},
                            {"Remove", media_view_tasks::remove_offset},
                            {"Move On Top", media_view_tasks::move_on_top_offset},
                            {"Cancel", media_view_tasks::cancel_offset}});
  return task_menu_;
}

}  // namespace oxel::media
