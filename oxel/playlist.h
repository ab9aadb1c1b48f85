#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace oxel {

// One entry of a playlist: a media referred to by name.
struct media_playlist_item_param {
  std::string name;
  bool valid = true;
};

// A named list of media names that the operator plays in order.
struct media_playlist {
  int id = -1;  // -1 until assigned
  std::string name;
  // Made by the user or read from a file; false for the built-in lists. Not saved.
  bool user_playlist = true;
  std::vector<media_playlist_item_param> items;

  // The <media_playlist> element, one tag or value per line.
  void write_xml(std::ostream& out) const;
  // Reads a <media_playlist> element into this playlist, replacing its items;
  // when the next token opens no such element the stream is left where it was.
  void read_xml(std::istream& in);
};

// The playlists of the cue system: up to 500 user playlists and the built-in
// "All" and "Recently Added". Main thread only.
class media_playlist_interface {
 public:
  static constexpr int max_user_playlists = 500;
  // Playlist numbers from this one on select the built-in playlists.
  static constexpr int first_built_in_number = 500;

  media_playlist_interface();

  // Appends "playlist N" with the next id N; null (the id still used up) when
  // the user playlists are full.
  media_playlist* add_playlist();
  // Appends a copy of `playlist` named "Copy of " + its name with the next id;
  // null (the id still used up) when the user playlists are full.
  media_playlist* duplicate_playlist(const media_playlist& playlist);

  // Numbers 0 .. count - 1 select user playlists by position, 500 "All" and
  // 501 "Recently Added"; null for any other number.
  media_playlist* get_playlist(int number);
  const media_playlist* get_playlist(int number) const;
  // The first user playlist with this id, or null; built-in ones are not searched.
  media_playlist* find_playlist(int id);

  std::vector<media_playlist>& get_user_playlists() { return user_playlists_; }
  const std::vector<media_playlist>& get_user_playlists() const { return user_playlists_; }
  int get_current_playlist() const { return current_playlist_; }
  void set_current_playlist(int number) { current_playlist_ = number; }
  int get_next_playlist_id() const { return next_playlist_id_; }

  // The <media_playlist_interface> section; the built-in playlists are not saved.
  void write_xml(std::ostream& out) const;
  // Replaces the user playlists with those of a <media_playlist_interface>
  // section; when the next token opens no such section nothing changes and
  // the stream is left where it was.
  void read_xml(std::istream& in);

 private:
  // The next id, which is then counted up.
  int take_next_id();
  // Appends while there is room; the new element or null.
  media_playlist* append(media_playlist playlist);

  int current_playlist_ = first_built_in_number;
  int next_playlist_id_ = 1;
  std::vector<media_playlist> user_playlists_;
  std::vector<media_playlist> built_in_playlists_;
};

}  // namespace oxel
