/*
 * Keeps the items in a map by lower-case name and files each item's Name into the system playlists
 * whose filter accepts it. Storing an item, or replacing them all, raises the items revision and
 * then brings the system playlists into step, all under one hold of the mutex. The mutex is
 * recursive, so methods that hold it can call others that lock it again. Saving writes the items
 * and user playlists but no system playlist. Loading parses a record into separate contents first,
 * swaps them in, then reads the thumbnail cache and refills the system playlists from their
 * filters.
 */
#include "oxel/media/media_library.h"

#include <istream>
#include <ostream>

#include "oxel/log_stream.h"
#include "oxel/media/media_text_internal.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

// The key for the item and thumbnail maps: "Clip.MP4" and "clip.mp4" both give "clip.mp4", so they
// are one item. Playlist names and locked names do not pass through here and are matched exactly.
std::string key_of(const std::string& name) { return string_utils::to_lower(name); }

}  // namespace

// An empty name is turned away silently, an unsavable one with a log entry, both before the mutex
// is taken. A thumbnail already kept under the name stays when its item is replaced.
bool media_library::put_media(const media& item) {
  const std::string name = item.get_name();
  if (name.empty()) return false;
  if (!is_valid_media_name(name)) {
    log_error.begin_message("media") << "media_library::put_media : the media name \"" << name
                                     << "\" holds a line that cannot be saved; the media is not added"
                                     << log_end;
    return false;
  }
  std::lock_guard lock(mutex_);
  // The item replaced may have been named in other letter case: its name leaves the playlists.
  if (const auto old = items_.find(key_of(name)); old != items_.end() && old->second.get_name() != name)
    for (auto& [playlist_name, entry] : system_playlists_) entry.playlist.remove_media(old->second.get_name());
  // Must come after the search above, because the assignment overwrites the old item and its
  // spelling would be lost. When "Clip.mp4" is replaced by "clip.mp4", the first spelling is taken
  // out of the playlists and file_in_system_playlists then handles the second.
  items_[key_of(name)] = item;
  ++items_revision_;
  file_in_system_playlists(item);
  return true;
}

bool media_library::add_media_with_thumbnail(const media& item, const picture<3>& thumbnail) {
  // Held over both steps, so no other thread can find the new item with its previous thumbnail.
  // put_media takes the same recursive mutex again.
  std::lock_guard lock(mutex_);
  if (!put_media(item)) return false;
  set_thumbnail(item.get_name(), thumbnail);
  return true;
}

// The mutex is not held while the files are deleted; the media lock marks the name instead, and
// its callbacks let users close the file first. An unknown name gives an empty item, so nothing is
// deleted and the failure is logged, yet the lock and unlock callbacks still run.
bool media_library::delete_media(const std::string& name) {
  // A copy, because the media type and name are still needed after remove_media has taken the item
  // out.
  const media item = get_media(name);
  lock_media(name);
  const bool deleted = !item.empty() && item.delete_files();
  if (deleted) {
    remove_media(name);
    if (item.get_media_type() == media_kind_model)
      singleton<sg::model_library>::get_instance()->remove_model(item.get_name());
  } else {
    log_error.begin_message("") << "Cannot delete media : " << name << log_end;
  }
  // Reached after success and failure alike. After a success the item has already left the
  // library, so a callback that asks for it here gets an empty item.
  unlock_media(name);
  return deleted;
}

bool media_library::has_user_playlist(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return user_playlists_.count(name) != 0;
}

bool media_library::is_synchronizable() const {
  std::lock_guard lock(mutex_);
  return synchronizable_;
}

void media_library::set_synchronizable(bool on) {
  std::lock_guard lock(mutex_);
  synchronizable_ = on;
}

bool media_library::has_system_playlist(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return system_playlists_.count(name) != 0;
}

date_time media_library::get_modification_date(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(key_of(name));
  return found == items_.end() ? date_time() : found->second.get_modification_date();
}

void media_library::select_playlist(const std::string& name) {
  std::lock_guard lock(mutex_);
  // Kept even when no playlist has this name; the name is not checked.
  current_playlist_ = name;
  const auto system = system_playlists_.find(name);
  if (system == system_playlists_.end()) return;
  // Emptied before refilling, so names whose items no longer pass the filter drop out. A playlist
  // without a filter stays empty.
  system->second.playlist.clear_medias();
  for (const auto& [key, item] : items_)
    if (system->second.filter && system->second.filter(item)) system->second.playlist.add_media(item.get_name());
}

std::string media_library::get_current_playlist() const {
  std::lock_guard lock(mutex_);
  return current_playlist_;
}

void media_library::select_medias(const std::set<std::string>& names) {
  std::lock_guard lock(mutex_);
  if (&names != &selection_) selection_ = names;
}

std::set<std::string> media_library::get_selected_medias() const {
  std::lock_guard lock(mutex_);
  return selection_;
}

// The media name need not belong to an item in the library. In a system playlist the addition
// bypasses the filter, so the next refill drops it if the filter refuses the item.
void media_library::add_to_playlist(const std::string& playlist_name, const std::string& media_name) {
  if (media_name.empty()) return;
  std::lock_guard lock(mutex_);
  if (const auto system = system_playlists_.find(playlist_name); system != system_playlists_.end()) {
    system->second.playlist.add_media(key_of(media_name));
  } else if (const auto user = user_playlists_.find(playlist_name); user != user_playlists_.end()) {
    user->second.add_media(key_of(media_name));
  }
}

// Does not lock, so the caller must hold the mutex. The removal branch matters for an item stored
// again with changed properties: it leaves the playlists that accepted it before.
void media_library::file_in_system_playlists(const media& item) {
  const std::string name = item.get_name();
  for (auto& [playlist_name, entry] : system_playlists_) {
    if (entry.filter && entry.filter(item))
      entry.playlist.add_media(name);
    else
      entry.playlist.remove_media(name);
  }
}

media media_library::get_media(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(key_of(name));
  return found == items_.end() ? media{} : found->second;
}

bool media_library::has_media(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return items_.count(key_of(name)) != 0;
}

media media_library::get_original_media(const std::string& name) const {
  // With items "clip.avi" and "clip.mov", both convertible, a request for "Clip.vci" gives the
  // stem "clip" and returns "clip.avi", the first in key order. A convertible item can also be
  // returned for its own name.
  const std::string stem = string_utils::to_lower(string_utils::remove_extension(name));
  std::lock_guard lock(mutex_);
  for (const auto& [key, item] : items_)
    if (string_utils::to_lower(string_utils::remove_extension(item.get_name())) == stem && is_convertible(item))
      return item;
  return media();
}

std::vector<std::string> media_library::get_media_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  names.reserve(items_.size());
  // The order is that of the lower-case keys, but the names returned keep their own letter case.
  for (const auto& [key, item] : items_) names.push_back(item.get_name());
  return names;
}

std::uint64_t media_library::get_items_revision() const {
  std::lock_guard lock(mutex_);
  return items_revision_;
}

std::map<std::string, std::uint64_t> media_library::get_media_sizes() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::uint64_t> sizes;
  // The result is keyed in lower case, unlike get_media_names, so a caller must lower a Name
  // before looking it up. An item without the property is absent, not zero.
  for (const auto& [key, item] : items_)
    if (item.has_property(media_property_size)) sizes[key] = item.get_property_value<std::uint64_t>(media_property_size);
  return sizes;
}

std::size_t media_library::get_media_count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

void media_library::remove_media(const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::string key = key_of(name);
  // The revision moves only if an item was really there, while the thumbnail data below is dropped
  // in either case. User playlists are not touched and may go on listing the name.
  if (items_.erase(key) != 0) ++items_revision_;
  thumbnails_.erase(key);
  thumbnail_stamps_.erase(key);
  waiting_thumbnails_.erase(key);
  remove_from_system_playlists(name);
}

void media_library::clear_medias() {
  std::lock_guard lock(mutex_);
  items_.clear();
  // Raised even when the library was already empty. Thumbnails are not dropped here.
  ++items_revision_;
  for (auto& [name, entry] : system_playlists_) entry.playlist.clear_medias();
  for (auto& [name, playlist] : user_playlists_) playlist.clear_medias();
}

void media_library::set_system_playlist(const std::string& name, filter_function filter) {
  std::lock_guard lock(mutex_);
  system_playlist& entry = system_playlists_[name];
  entry.filter = std::move(filter);
  // A fresh playlist discards the names gathered under a replaced filter before the loop fills it
  // again.
  entry.playlist = media_playlist(name);
  for (const auto& [key, item] : items_)
    if (entry.filter && entry.filter(item)) entry.playlist.add_media(item.get_name());
}

void media_library::refresh_system_playlists() {
  std::lock_guard lock(mutex_);
  for (auto& [name, entry] : system_playlists_) {
    entry.playlist.clear_medias();
    for (const auto& [key, item] : items_)
      if (entry.filter && entry.filter(item)) entry.playlist.add_media(item.get_name());
  }
}

std::vector<std::string> media_library::get_system_playlist_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, entry] : system_playlists_) names.push_back(name);
  return names;
}

// Names are compared exactly, so "Show" and "show" are two playlists.
bool media_library::set_user_playlist(const media_playlist& playlist) {
  if (playlist.get_name().empty() || !is_valid_playlist_name(playlist.get_name())) {
    log_error.begin_message("media") << "media_library::set_user_playlist : the playlist name \""
                                     << playlist.get_name() << "\" cannot be saved; the playlist is not stored"
                                     << log_end;
    return false;
  }
  std::lock_guard lock(mutex_);
  user_playlists_[playlist.get_name()] = playlist;
  return true;
}

bool media_library::remove_user_playlist(const std::string& name) {
  std::lock_guard lock(mutex_);
  return user_playlists_.erase(name) != 0;
}

void media_library::clear_user_playlists() {
  std::lock_guard lock(mutex_);
  user_playlists_.clear();
}

std::vector<std::string> media_library::get_user_playlist_names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, playlist] : user_playlists_) names.push_back(name);
  return names;
}

bool media_library::has_playlist(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return system_playlists_.count(name) != 0 || user_playlists_.count(name) != 0;
}

std::set<std::string> media_library::get_playlist_medias(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // The system playlist hides a user playlist of the same name, even when the system one is empty.
  if (const auto found = system_playlists_.find(name); found != system_playlists_.end())
    return found->second.playlist.get_media_names();
  if (const auto found = user_playlists_.find(name); found != user_playlists_.end())
    return found->second.get_media_names();
  return {};
}

// The mutex is held throughout, so the record shows the library at a single moment.
void media_library::write(std::ostream& out) const {
  std::lock_guard lock(mutex_);
  out << "<media_library>\n";
  for (const auto& [key, item] : items_) {
    std::int32_t kind = 0;
    // Checked before the opening tag is written, so a skipped item leaves no half-written element
    // behind. On refusal, kind names the property for the log.
    if (!item.is_writable(&kind)) {
      log_error.begin_message("media") << "media_library::write : the media \"" << item.get_name()
                                       << "\" is left out: its property " << kind
                                       << " holds a line that would not read back" << log_end;
      continue;
    }
    out << "<media>\n";
    item.write(out);
    out << "\n</media>\n";
  }
  for (const auto& [name, playlist] : user_playlists_) {
    if (!playlist.is_writable()) {
      log_error.begin_message("media") << "media_library::write : the playlist \"" << name
                                       << "\" is left out: a name in it would not read back" << log_end;
      continue;
    }
    out << "<playlist>\n";
    playlist.write(out);
    out << "\n</playlist>\n";
  }
  out << "\n</media_library>\n";
  // Writing the record to any stream also saves the thumbnail cache when a folder is set.
  save_thumbnail_cache();
}

// Works only on the stream and the given contents, so it needs no lock. Tokens that open neither a
// media nor a playlist are skipped.
bool media_library::read_contents(std::istream& in, contents& out) {
  if (!detail::take_open_tag(in, "<media_library>")) return false;
  // A closing tag out of place is one warning naming the record it is met
  // in: a media, a playlist, or the library itself.
  const xml_utils::record_scope record([] { return std::string("media library <media_library>"); }, "media");
  std::string token;
  while (in && token != "</media_library>") {
    if (!(in >> token)) break;
    if (token == "<media>") {
      media item;
      {
        // The scope's lambda refers to item, so the inner block ends the scope before item is
        // moved into the map.
        const xml_utils::record_scope item_record([&item] { return "media <media> \"" + item.get_name() + "\""; },
                                                  "media", &item);
        item.read(in);
        detail::expect_token(in, "</media>", "media_library::read");
      }
      const std::string name = item.get_name();
      // The name was copied first because the move empties item. Items without a name are dropped,
      // and of two whose names differ only in case, the later one in the record wins.
      if (!name.empty()) out.items[key_of(name)] = std::move(item);
    } else if (token == "<playlist>") {
      media_playlist playlist;
      {
        const xml_utils::record_scope playlist_record(
            [&playlist] { return "playlist <media_playlist> \"" + playlist.get_name() + "\""; }, "media", &playlist);
        playlist.read(in);
        detail::expect_token(in, "</playlist>", "media_library::read");
      }
      // std::move is only a cast, so the key is read from the playlist before the assignment moves
      // its contents.
      out.user_playlists[playlist.get_name()] = std::move(playlist);
    }
  }
  // A record cut short ends with a failed extraction, so fail() is true and the result false. A
  // closing tag at the very end of the stream sets only the end-of-file state, which fail() does
  // not count.
  return xml_utils::closes_as_expected("media_library::read", xml_utils::token_met(in, token), "</media_library>") &&
         !in.fail();
}

bool media_library::read(std::istream& in) {
  // Remembered to tell an absent record from a broken one: if the stream has neither moved nor
  // failed, read returns false without logging.
  const std::istream::pos_type start = in.tellg();
  // Parsed into a local object without holding the mutex; the library changes only once the whole
  // record has been read.
  contents read;
  if (read_contents(in, read)) {
    replace_contents(std::move(read));
    return true;
  }
  if (in.tellg() != start || in.fail())
    log_error.begin_message("media") << "media_library::read : the library record is cut or broken; "
                                        "the library is kept as it was"
                                     << log_end;
  return false;
}

// The order matters. The cache's dates are written onto the items, so the items must be in place
// first, and the filters run last so that they see those dates. The selection, current playlist
// and media locks are left alone.
void media_library::replace_contents(contents&& replacement) {
  std::lock_guard lock(mutex_);
  items_ = std::move(replacement.items);
  ++items_revision_;
  user_playlists_ = std::move(replacement.user_playlists);
  load_thumbnail_cache();
  refresh_system_playlists();
}

// Only stores the path. The cache there is not read until load_thumbnail_cache runs, for instance
// through replace_contents.
void media_library::set_folder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  folder_ = folder;
}

std::string media_library::get_folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void media_library::lock_media(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    // Kept as spelled, so unlock_media and is_media_locked must be given the same letter case.
    // Locking a held name changes nothing in the set but still calls the callbacks.
    locked_.insert(name);
  }
  // Outside the library's lock: callbacks ask is_media_locked.
  notify_media_changed(name);
}

void media_library::unlock_media(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    locked_.erase(name);
  }
  // The preview opens again a file it closed while a task held it.
  notify_media_changed(name);
}

bool media_library::is_media_locked(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return locked_.count(name) != 0;
}

std::unique_ptr<callback_handle> media_library::register_callback(media_callback::function_type callback) {
  return callbacks_.add_callback(std::move(callback));
}

// Takes no lock itself, but a caller that already holds the mutex keeps it while the callbacks
// run.
void media_library::notify_media_changed(const std::string& name) { callbacks_.call(name); }

}  // namespace oxel::media
