#include "oxel/media/media_system_module.h"

#include <algorithm>
#include <utility>

#include "oxel/media/media_system.h"
#include "oxel/playlist.h"
#include "oxel/string_utils.h"

namespace oxel::media {

namespace {

const media_playlist* find_by_name(const media_playlist_interface& playlists, const std::string& name) {
  for (const media_playlist& playlist : playlists.get_user_playlists())
    if (playlist.name == name) return &playlist;
  for (int number = media_playlist_interface::first_built_in_number;; ++number) {
    const media_playlist* built_in = playlists.get_playlist(number);
    if (!built_in) return nullptr;
    if (built_in->name == name) return built_in;
  }
}

// Names compare without case first, so "b" follows "A"; the exact name breaks ties.
bool name_before(const media& a, const media& b) {
  return string_utils::compare_ignoring_case(a.get_name(), b.get_name()) < 0;
}

}  // namespace

bool media_system_module::get_playlist_medias(const std::string& playlist_name, std::vector<media>& out,
                                              const std::string& search) const {
  out.clear();
  const media_playlist* playlist = find_by_name(playlists_, playlist_name);
  if (!playlist) return false;
  const media_library& library = system_.get_media_library();
  for (const media_playlist_item_param& entry : playlist->items) {
    media item = library.get_media(entry.name);
    if (item.empty() || !string_utils::contains_all_words(item.get_name(), search)) continue;
    out.push_back(std::move(item));
  }
  switch (sort_) {
    case playlist_sort::by_name:
      std::stable_sort(out.begin(), out.end(), name_before);
      break;
    case playlist_sort::by_duration:
      std::stable_sort(out.begin(), out.end(),
                       [](const media& a, const media& b) { return a.get_duration() < b.get_duration(); });
      break;
    case playlist_sort::by_type:
      std::stable_sort(out.begin(), out.end(), [](const media& a, const media& b) {
        if (a.get_media_type() != b.get_media_type()) return a.get_media_type() < b.get_media_type();
        return name_before(a, b);
      });
      break;
    case playlist_sort::none:
      break;
  }
  return true;
}

}  // namespace oxel::media
