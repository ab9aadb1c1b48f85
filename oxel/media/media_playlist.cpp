/*
 * Saves and loads a playlist as a text record in which each name is free text between an opening
 * and a closing tag. Loading goes token by token and leaves the names to the shared free-text
 * reader. The validity checks tell beforehand whether a name survives that round trip; write
 * checks nothing itself, so is_writable has to be asked before it.
 */
#include "oxel/media/media_playlist.h"

#include <istream>
#include <ostream>

#include "oxel/media/media_text_internal.h"
#include "oxel/xml_utils.h"

namespace oxel::media {

bool is_valid_playlist_name(const std::string& name) {
  return detail::is_writable_free_text(name, "</playlist_name>");
}

// A playlist ends the name at </media_name>, so passing the </value> check alone would not be
// enough to store it there.
bool is_valid_media_name(const std::string& name) {
  return detail::is_writable_free_text(name, "</value>") && detail::is_writable_free_text(name, "</media_name>");
}

void media_playlist::write(std::ostream& out) const {
  out << "<media_playlist>\n" << "<playlist_name>\n" << name_ << "\n</playlist_name>\n";
  for (const std::string& name : names_) out << "<media_name>\n" << name << "\n</media_name>\n";
  out << "\n</media_playlist>\n";
}

bool media_playlist::is_writable() const {
  if (!is_valid_playlist_name(name_)) return false;
  // An empty media name counts as unwritable because read drops empty names, and the set would
  // come back one entry short.
  for (const std::string& name : names_)
    if (name.empty() || !detail::is_writable_free_text(name, "</media_name>")) return false;
  return true;
}

void media_playlist::read(std::istream& in) {
  if (!detail::take_open_tag(in, "<media_playlist>")) return;
  // Cleared only once the opening tag is found. name_ is left alone, so a record without a name
  // keeps the old one.
  names_.clear();
  // A closing tag out of place is one warning naming the playlist; read in
  // the library, its wrapper there is the same record.
  const xml_utils::record_scope record([this] { return "playlist <media_playlist> \"" + name_ + "\""; }, "media", this);
  std::string token;
  while (in && token != "</media_playlist>") {
    if (!(in >> token)) break;
    if (token == "<playlist_name>") {
      const std::string name = detail::read_free_text(in, "</playlist_name>");
      if (!name.empty()) name_ = name;
    } else if (token == "<media_name>") {
      const std::string name = detail::read_free_text(in, "</media_name>");
      if (!name.empty()) names_.insert(name);
    }
  }
  xml_utils::closes_as_expected("media_playlist::read", xml_utils::token_met(in, token), "</media_playlist>");
}

}  // namespace oxel::media
