/*
 * Keeps the user playlists and two built-in ones in separate vectors and finds them by number or
 * by id. Adding and duplicating both draw a fresh id and then go through one bounded append.
 * Returned pointers point into the vectors, so a later append that reallocates invalidates them.
 */
#include "oxel/playlist.h"

#include <limits>
#include <string>
#include <utility>

namespace oxel {

media_playlist_interface::media_playlist_interface() {
  // The order matters: get_playlist turns number 500 into index 0 and 501 into index 1.
  built_in_playlists_.push_back({first_built_in_number, "All", false, {}});
  built_in_playlists_.push_back({first_built_in_number + 1, "Recently Added", false, {}});
}

media_playlist* media_playlist_interface::append(media_playlist playlist) {
  // The limit also keeps positions added here below 500, where the built-in numbers begin.
  if (static_cast<int>(user_playlists_.size()) >= max_user_playlists) return nullptr;
  user_playlists_.push_back(std::move(playlist));
  return &user_playlists_.back();
}

int media_playlist_interface::take_next_id() {
  const int id = next_playlist_id_;
  // A saved next id at the top of the range stays there rather than overflowing.
  if (next_playlist_id_ < std::numeric_limits<int>::max()) ++next_playlist_id_;
  return id;
}

media_playlist* media_playlist_interface::add_playlist() {
  media_playlist playlist;
  playlist.id = take_next_id();
  playlist.name = "playlist " + std::to_string(playlist.id);
  playlist.user_playlist = true;
  return append(std::move(playlist));
}

media_playlist* media_playlist_interface::duplicate_playlist(const media_playlist& playlist) {
  // A copy first: `playlist` may be an element that the append moves.
  media_playlist copy = playlist;
  copy.name = "Copy of " + playlist.name;
  copy.id = take_next_id();
  return append(std::move(copy));
}

media_playlist* media_playlist_interface::get_playlist(int number) {
  return const_cast<media_playlist*>(std::as_const(*this).get_playlist(number));
}

const media_playlist* media_playlist_interface::get_playlist(int number) const {
  if (number >= 0 && number < static_cast<int>(user_playlists_.size()))
    return &user_playlists_[static_cast<std::size_t>(number)];
  // 501 gives index 1. An unused low number such as 3 gives -497 and falls through to null.
  const long built_in = static_cast<long>(number) - first_built_in_number;
  if (built_in >= 0 && built_in < static_cast<long>(built_in_playlists_.size()))
    return &built_in_playlists_[static_cast<std::size_t>(built_in)];
  return nullptr;
}

media_playlist* media_playlist_interface::find_playlist(int id) {
  for (media_playlist& playlist : user_playlists_)
    if (playlist.id == id) return &playlist;
  return nullptr;
}

}  // namespace oxel
