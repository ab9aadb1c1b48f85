// The media library's queries and changes used by the media tasks and the
// media manager window, the playlist's item list, the item's name setters
// and the small text helpers of the tasks.
#include <random>

#include "oxel/media/media_library.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

// The library's items are looked up under this lower-case form, so "Clip.MOV" and "clip.mov" reach
// the same entry.
std::string key_of(const std::string& name) { return string_utils::to_lower(name); }

// The lower-case name without its last extension.
std::string stem_key(const std::string& name) {
  const std::string extension = string_utils::get_extension(name);
  // Only the extension's own length is cut from the end. Stems are compared only with other
  // results of this function, so both sides lose their extension in the same way.
  return key_of(name.substr(0, name.size() - extension.size()));
}

// Takes every spelling of the name (case ignored) out of the playlist.
void remove_any_case(media_playlist& playlist, const std::string& name) {
  const std::string key = key_of(name);
  // The loop walks a copy of the names, because remove_media changes the playlist while the loop
  // runs.
  for (const std::string& entry : std::set<std::string>(playlist.get_media_names()))
    if (key_of(entry) == key) playlist.remove_media(entry);
}

// Stands in for a playlist entry that the library does not know.
media named_only(const std::string& name) {
  media item;
  item.set_name(name);
  return item;
}

}  // namespace

// ---------------------------------------------------------------- media item

void media::set_name(const std::string& name) {
  // The property has to exist before it takes a value; a second call keeps it and replaces the
  // value.
  if (!has_property(media_property_name)) create_property(media_property_name);
  set_property_value(media_property_name, name);
}

void media::set_extension(const std::string& extension) {
  if (!has_property(media_property_extension)) create_property(media_property_extension);
  set_property_value(media_property_extension, extension);
}

// ---------------------------------------------------------------- playlist

std::vector<media> media_playlist::get_medias(const media_library& library) const {
  std::vector<media> items;
  items.reserve(names_.size());
  for (const std::string& name : names_) {
    media item = library.get_media(name);
    // One item comes out per name, in the order of names_, so a name missing from the library
    // still keeps its place.
    items.push_back(item.empty() ? named_only(name) : std::move(item));
  }
  return items;
}

// ---------------------------------------------------------------- library

std::vector<media> media_library::get_playlist_media_items(const std::string& playlist_name) const {
  std::lock_guard lock(mutex_);
  // System playlists are searched first, so a user playlist of the same name is not reached.
  if (const auto system = system_playlists_.find(playlist_name); system != system_playlists_.end())
    return system->second.playlist.get_medias(*this);
  if (const auto user = user_playlists_.find(playlist_name); user != user_playlists_.end())
    return user->second.get_medias(*this);
  return {};
}

int media_library::get_playlist_size(const std::string& playlist_name) const {
  std::lock_guard lock(mutex_);
  if (const auto system = system_playlists_.find(playlist_name); system != system_playlists_.end())
    return static_cast<int>(system->second.playlist.size());
  if (const auto user = user_playlists_.find(playlist_name); user != user_playlists_.end())
    return static_cast<int>(user->second.size());
  // An unknown playlist gives 0, the same as an empty one.
  return 0;
}

media media_library::find_converted_media(const std::string& name) const {
  const std::string wanted = stem_key(name);
  std::lock_guard lock(mutex_);
  for (const auto& [key, item] : items_) {
    const std::string item_name = item.get_name();
    // Extension index 1 stands for the converted form here. The first item with that index and the
    // same stem is returned, so the name of a converted media finds itself.
    if (get_supported_extension_index(string_utils::get_extension(item_name)) == 1 && stem_key(item_name) == wanted)
      return item;
  }
  return {};
}

bool media_library::has_converted_version(const media& item) const {
  // The library's own entry for the item is compared too, so an item whose extension is not
  // convertible counts as its own converted version.
  const std::string wanted = stem_key(item.get_name());
  std::lock_guard lock(mutex_);
  for (const auto& [key, other] : items_) {
    const std::string other_name = other.get_name();
    // An extension outside the table is no conversion source either.
    if (stem_key(other_name) == wanted && !is_convertible_extension(other_name)) return true;
  }
  return false;
}

bool media_library::has_converted_version(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(key_of(name));
  // The other overload locks mutex_ again while it is held here, so the mutex must allow a second
  // lock by the same thread.
  return found != items_.end() && has_converted_version(found->second);
}

void media_library::remove_from_system_playlists(const std::string& name) {
  std::lock_guard lock(mutex_);
  // User playlists are not touched and keep the name.
  for (auto& [playlist_name, entry] : system_playlists_) remove_any_case(entry.playlist, name);
}

void media_library::remove_from_playlist(const std::string& playlist_name, const std::string& media_name) {
  std::lock_guard lock(mutex_);
  if (const auto system = system_playlists_.find(playlist_name); system != system_playlists_.end())
    remove_any_case(system->second.playlist, media_name);
  else if (const auto user = user_playlists_.find(playlist_name); user != user_playlists_.end())
    remove_any_case(user->second, media_name);
}

void media_library::rename_user_playlist(const std::string& old_name, const std::string& new_name) {
  if (old_name == new_name) return;
  std::lock_guard lock(mutex_);
  const auto found = user_playlists_.find(old_name);
  if (found == user_playlists_.end()) return;
  // The playlist is moved out before the erase destroys the map's entry. Its own name and its map
  // key are then both changed, so that they agree.
  media_playlist moved = std::move(found->second);
  user_playlists_.erase(found);
  moved.set_name(new_name);
  user_playlists_[new_name] = std::move(moved);
}

void media_library::clear() {
  std::lock_guard lock(mutex_);
  clear_medias();
  // These three are keyed by item name, so they are emptied together with the items. The counter
  // behind the stamps is not reset here.
  thumbnails_.clear();
  thumbnail_stamps_.clear();
  waiting_thumbnails_.clear();
}

void media_library::set_media_net_state(const std::string& name, int value) {
  std::lock_guard lock(mutex_);
  const auto found = items_.find(key_of(name));
  if (found == items_.end()) return;
  // The item model keeps Net as a flag: held by every server or not.
  if (!found->second.has_property(media_property_net)) found->second.create_property(media_property_net);
  // Any nonzero value is stored as true: 3 becomes true, 0 becomes false.
  found->second.set_property_value(media_property_net, value != 0);
}

void media_library::update_system_playlists(const media& item) {
  std::lock_guard lock(mutex_);
  file_in_system_playlists(item);
}

void media_library::rebuild_system_playlist(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto found = system_playlists_.find(name);
  if (found == system_playlists_.end()) return;
  // Emptied first, so that items which no longer pass the filter drop out. A playlist without a
  // filter stays empty.
  found->second.playlist.clear_medias();
  for (const auto& [key, item] : items_)
    if (found->second.filter && found->second.filter(item)) found->second.playlist.add_media(item.get_name());
}

// ---------------------------------------------------------------- helpers

std::string make_random_name(std::size_t length) {
  static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // One generator per thread, seeded on its first use, so concurrent calls need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  // The alphabet has 10 + 26 + 26 = 62 characters. The range includes both ends, so 0 to 61
  // reaches them all and never the closing zero byte.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string name(length, '0');
  for (char& c : name) c = alphabet[pick(generator)];
  return name;
}

std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& taken) {
  std::string candidate = base;
  // Numbering starts at 2: with "Clip" and "Clip (2)" taken, the result is "Clip (3)". Without a
  // taken function the base is returned as it is.
  for (int n = 2; taken && taken(candidate); ++n) candidate = base + " (" + std::to_string(n) + ")";
  return candidate;
}

std::int64_t find_last_separator(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  // For "media/a.mov" the result is 5; -1 tells that the path has neither kind of slash.
  return at == std::string::npos ? -1 : static_cast<std::int64_t>(at);
}

}  // namespace oxel::media
