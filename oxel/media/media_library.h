#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/date_time.h"
#include "oxel/media/media.h"
#include "oxel/picture/picture.h"
#include "oxel/media/media_playlist.h"
#include "oxel/media/thumbnail_textures.h"

namespace oxel::media {

// The media items the program knows, by name (letter case ignored), the
// built-in playlists that hold the items their filter accepts, the user's
// playlists, and the items that running media tasks hold. Users of a file
// (players, the show) register a callback that the library calls with an
// item's name when its state changes, for example when a task takes a file
// they may hold open. Thread-safe: one recursive mutex guards everything.
class media_library {
 public:
  using media_callback = callback_list<void(const std::string&)>;
  using filter_function = std::function<bool(const media&)>;

  // What the saved library record holds: the items by lower-case name and the
  // user playlists by name.
  struct contents {
    std::map<std::string, media> items;
    std::map<std::string, media_playlist> user_playlists;
  };

  // Stores the item under its Name, replacing an item of that name, and puts
  // the name into every system playlist whose filter accepts the item (out of
  // the others). An item without a Name is ignored; one whose Name cannot be
  // saved (is_valid_media_name) is refused with an ERROR. True when stored.
  bool put_media(const media& item);
  // The same as put_media (the stand-in's name, kept for its callers).
  void add_media(const media& item) { put_media(item); }
  // put_media, then the item's thumbnail: a picture without area removes it.
  bool add_media_with_thumbnail(const media& item, const picture<3>& thumbnail);
  // Deletes the item's files; when that succeeds the item leaves the library
  // (and a 3D model the loaded models). The name is locked meanwhile; a
  // failure logs "Cannot delete media : <name>" and keeps the item.
  bool delete_media(const std::string& name);
  // A copy of the item of that name, or an empty item.
  media get_media(const std::string& name) const;
  bool has_media(const std::string& name) const;
  // The item a converted one was made from: the first item, in name order,
  // whose name without its extension is `name`'s (case ignored) and whose
  // Extension the conversion takes; an empty item when there is none.
  media get_original_media(const std::string& name) const;
  // The Names of every item, in the library's order.
  std::vector<std::string> get_media_names() const;
  std::size_t get_media_count() const;
  // Grows whenever an item is stored or removed, or the items are replaced.
  std::uint64_t get_items_revision() const;
  // The Size property of every item that has one, by lower-case name.
  std::map<std::string, std::uint64_t> get_media_sizes() const;
  // Takes the item and its thumbnail out of the library and the name out of
  // every system playlist (case ignored).
  void remove_media(const std::string& name);
  // Drops every item and empties every system and user playlist's name set.
  void clear_medias();

  // Registers a built-in playlist (replacing one of that name) and fills it.
  void set_system_playlist(const std::string& name, filter_function filter);
  // Refills every system playlist from its filter over all items.
  void refresh_system_playlists();
  std::vector<std::string> get_system_playlist_names() const;

  // Stores a user playlist under its name, replacing one of that name; a name
  // that is empty or cannot be saved is refused with an ERROR. True when stored.
  bool set_user_playlist(const media_playlist& playlist);
  bool remove_user_playlist(const std::string& name);
  // Only user playlists count.
  bool has_user_playlist(const std::string& name) const;
  bool has_system_playlist(const std::string& name) const;
  // The Modification Date of the item of that name; the zero date without one.
  date_time get_modification_date(const std::string& name) const;
  // The current playlist becomes the name; a system playlist of that name is
  // refilled from the items, a user playlist stays as it is.
  void select_playlist(const std::string& name);
  std::string get_current_playlist() const;
  // The selection becomes a copy of the names.
  void select_medias(const std::set<std::string>& names);
  std::set<std::string> get_selected_medias() const;
  static bool is_convertible(const media& item) { return is_convertible_extension(item.get_extension()); }
  // Adds the lower-case media name to the system playlist of that name, else
  // to the user playlist of that name; nothing for an empty media name or an
  // unknown playlist.
  void add_to_playlist(const std::string& playlist_name, const std::string& media_name);
  void clear_user_playlists();
  std::vector<std::string> get_user_playlist_names() const;
  // A system or a user playlist of that name.
  bool has_playlist(const std::string& name) const;
  // The names of a system or user playlist (system first); empty when none.
  std::set<std::string> get_playlist_medias(const std::string& name) const;

  // The "<media_library>" record. Items and playlists whose texts would not
  // read back the same are left out, each with an ERROR naming it.
  void write(std::ostream& out) const;
  // Reads a "<media_library>" record and, when its closing tag was reached,
  // replaces the items and user playlists with what it held. A cut or broken
  // record changes nothing (and logs an ERROR). Absent: nothing changes and
  // the stream stays where it was. True when the record was taken.
  bool read(std::istream& in);
  // Reads the record's contents into `out` without touching any library.
  // True when the record was there and its closing tag was reached.
  static bool read_contents(std::istream& in, contents& out);
  // Puts read contents in place of the items and user playlists, keeps the
  // system playlists' definitions and refills them.
  void replace_contents(contents&& replacement);

  // Whether the library's server takes part in the media synchronisation.
  bool is_synchronizable() const;
  void set_synchronizable(bool on);

  // One record of the thumbnail cache.
  struct thumbnail_record {
    std::string name;
    picture<3> thumbnail;
    date_time creation_date;
    date_time modification_date;
  };
  // The widest and tallest thumbnail the cache reader accepts.
  static constexpr std::int32_t max_thumbnail_side = 4096;

  // The thumbnail cache "thumb.cache" lives in this folder.
  void set_folder(const std::string& folder);
  std::string get_folder() const;
  // The cache file's path; empty while the library has no folder.
  std::string get_thumbnail_cache_path() const;
  // Writes one record per item that has a thumbnail of at least 1 x 1, in name
  // order, to a temporary file that then replaces the cache: a failed save
  // leaves the previous cache whole. Nothing is written without a folder.
  void save_thumbnail_cache() const;
  // Drops every thumbnail and pending request, then reads the cache: each
  // record's picture becomes its name's thumbnail and its dates replace those
  // of the item of that name. A missing cache leaves the library without
  // thumbnails.
  void load_thumbnail_cache();
  // The records of a cache file's text. A picture whose sides exceed
  // max_thumbnail_side or whose bytes the stream does not hold is logged and
  // read as empty (0 x 0).
  static std::vector<thumbnail_record> read_thumbnail_records(std::istream& in);
  static void write_thumbnail_record(std::ostream& out, const thumbnail_record& record);

  // Stores a copy as the name's thumbnail, or removes the name's thumbnail for
  // a picture with a side below 1; either way the name no longer waits.
  void set_thumbnail(const std::string& name, const picture<3>& thumbnail);
  // The name's thumbnail; an empty picture when it has none.
  picture<3> get_thumbnail(const std::string& name) const;
  // A number that changes whenever the name's thumbnail is stored again; 0
  // while the name has none.
  std::uint64_t get_thumbnail_stamp(const std::string& name) const;
  bool has_thumbnail(const std::string& name) const;
  // Marks the name as waiting for a thumbnail until set_thumbnail answers it.
  void request_thumbnail(const std::string& name);
  bool is_thumbnail_waiting(const std::string& name) const;

  // The icon shown for a media kind (media::get_media_type); setting it
  // again replaces it. An empty picture for a kind without one.
  void set_media_type_icon(int kind, const picture<3>& icon);
  picture<3> get_media_type_icon(int kind) const;

  // The picture the lists show for a name: a name the library does not hold
  // shows the icon of kind -1, an item its own thumbnail, else the icon of
  // its media kind; an empty picture when there is none of these.
  picture<3> get_thumbnail_picture(const std::string& name) const;
  // A number that changes whenever that picture changes (another thumbnail
  // stored, another icon set, the item gone); 0 while there is no picture.
  std::uint64_t get_thumbnail_picture_stamp(const std::string& name) const;
  // That picture as a texture, uploaded on first use and again once the
  // picture changed; the empty texture, cached under no name, when there is
  // no picture. Main thread only (a GL context current).
  gl::texture_rectangle get_thumbnail_texture(const std::string& name) const;
  // How many names have a texture.
  std::size_t get_thumbnail_texture_count() const;

  // A running task holds the item: users must let go of its file. Each name
  // is held or not (locking twice and unlocking once frees it). Locking and
  // unlocking call the callbacks with the name.
  void lock_media(const std::string& name);
  void unlock_media(const std::string& name);
  // True while a running media task holds the item of that name.
  bool is_media_locked(const std::string& name) const;

  // ---- Queries and changes for the media tasks and the media manager window.
  // Operations kept under their earlier names: delete_user_playlist is
  // remove_user_playlist, rebuild_system_playlists is refresh_system_playlists,
  // the playlist's get_medias is media_playlist::get_medias(library), and the
  // item's fill_file_properties is the free fill_file_properties(item, name,
  // folder id) of media_32_bits_task_manager.h.

  // The library's copies of the playlist's media, in the playlist's order (a
  // system playlist first, else a user playlist); a name the library does not
  // hold gives an item with only that Name. Empty for an unknown playlist.
  std::vector<media> get_playlist_media_items(const std::string& playlist_name) const;
  // The number of names of the system playlist, else the user playlist; 0 when none.
  int get_playlist_size(const std::string& playlist_name) const;
  // The first item (by key) of the program's own clip format whose name
  // without extension equals the given one's, case ignored; an empty item when none.
  media find_converted_media(const std::string& name) const;
  // True when an item with the same name without extension (case ignored)
  // has an extension that is not a conversion source (clip.vci, clip.vc4).
  bool has_converted_version(const media& item) const;
  bool has_converted_version(const std::string& name) const;
  // Takes the name out of every system playlist (case ignored).
  void remove_from_system_playlists(const std::string& name);
  // Takes the media out of the system playlist of that name, else the user one.
  void remove_from_playlist(const std::string& playlist_name, const std::string& media_name);
  // Moves a user playlist to a new name, overwriting a playlist already
  // there; nothing for an unknown old name or an unchanged name.
  void rename_user_playlist(const std::string& old_name, const std::string& new_name);
  // clear_medias, and every thumbnail goes too.
  void clear();
  // Sets the Net property of the item of that name (created when absent).
  void set_media_net_state(const std::string& name, int value);
  // Files the item's name into the system playlists whose filter takes it
  // and out of the others.
  void update_system_playlists(const media& item);
  // Refills one system playlist from its filter; nothing for an unknown name.
  void rebuild_system_playlist(const std::string& name);

  // The callback stays registered until the handle is destroyed.
  [[nodiscard]] std::unique_ptr<callback_handle> register_callback(media_callback::function_type callback);
  // Calls every registered callback with the name.
  void notify_media_changed(const std::string& name);
  std::size_t get_callback_count() const { return callbacks_.size(); }

 private:
  struct system_playlist {
    filter_function filter;
    media_playlist playlist;
  };

  void file_in_system_playlists(const media& item);
  // Where a name's picture comes from: own_thumbnail, or the media kind whose
  // icon it shows (-1 for a name the library does not hold).
  static constexpr int own_thumbnail = -1000;
  int thumbnail_source_kind(const std::string& name) const;

  mutable std::recursive_mutex mutex_;
  std::map<std::string, media> items_;  // by lower-case name
  std::uint64_t items_revision_ = 0;
  std::uint64_t thumbnails_revision_ = 0;                 // the last stamp given
  std::map<std::string, std::uint64_t> thumbnail_stamps_;  // by lower-case name, as thumbnails_
  std::string current_playlist_;
  bool synchronizable_ = true;
  std::set<std::string> selection_;
  std::map<std::string, system_playlist> system_playlists_;
  std::map<std::string, media_playlist> user_playlists_;
  std::string folder_;
  std::map<std::string, picture<3>> thumbnails_;  // by lower-case name
  std::set<std::string> waiting_thumbnails_;      // lower-case names
  std::map<int, picture<3>> media_type_icons_;
  std::map<int, std::uint64_t> media_type_icon_stamps_;  // from the thumbnails' revision
  mutable thumbnail_textures textures_;
  std::set<std::string> locked_;
  media_callback callbacks_;
};

// One picture of the thumbnail cache: "width height max\n", then width x
// height x 3 raw bytes. Sides below 1 give an empty picture without reading a
// byte; sides beyond max_thumbnail_side, or bytes the stream does not hold,
// are logged and give an empty picture without reading the bytes.
picture<3> read_thumbnail_picture(std::istream& in);

}  // namespace oxel::media
