#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace oxel::media {

class media;
class media_library;

// A playlist of the media library: a name and a set of media names. It holds
// names only; a name that no media item bears stays in the set.
class media_playlist {
 public:
  media_playlist() = default;
  explicit media_playlist(std::string name, std::set<std::string> names = {})
      : name_(std::move(name)), names_(std::move(names)) {}

  const std::string& get_name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::set<std::string>& get_media_names() const { return names_; }
  void add_media(const std::string& name) { names_.insert(name); }
  void remove_media(const std::string& name) { names_.erase(name); }
  void clear_medias() { names_.clear(); }
  bool has_media(const std::string& name) const { return names_.count(name) != 0; }
  std::size_t size() const { return names_.size(); }
  // The library's copy of each named media in order; a name the library does
  // not hold gives an item with only that Name, so missing media still show.
  std::vector<media> get_medias(const media_library& library) const;

  // The "<media_playlist>" record.
  void write(std::ostream& out) const;
  // Reads a "<media_playlist>" record: empties the name set, then takes a
  // non-empty name and adds each non-empty media name. When the next token
  // does not open one, the playlist and the stream position stay as they were.
  void read(std::istream& in);
  // Whether write gives a text that reads back the same (no name holds a line
  // that is its closing tag or ends in CR, no media name is empty).
  bool is_writable() const;

 private:
  std::string name_;
  std::set<std::string> names_;
};

// Whether a name can be given to a playlist or media item and saved: the
// name holds no line that a saved free text would end at or lose a CR of.
bool is_valid_playlist_name(const std::string& name);
bool is_valid_media_name(const std::string& name);

}  // namespace oxel::media
