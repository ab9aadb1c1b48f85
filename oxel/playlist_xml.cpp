#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/playlist.h"
#include "oxel/xml_utils.h"

namespace oxel {
namespace {

constexpr const char* log_channel = "playlist";
// The name of a playlist whose record names none.
constexpr const char* untitled_name = "untitled";

// The next line that is not empty, without a line end of a file written on
// Windows; empty when the stream ends first.
std::string read_non_empty_line(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) return line;
  }
  return {};
}

// Reads a text value written on lines of its own after its opening tag: the
// first non-empty line, unescaped, unless it is already the closing tag or
// the stream ends first (false, `value` untouched). Leaves in `token` the closing tag as
// read, for the caller to check.
bool read_line_value(std::istream& in, const std::string& close_tag, std::string& value,
                     std::string& token) {
  const std::string line = read_non_empty_line(in);
  if (line == close_tag || line.empty()) {
    token = line;
    return false;
  }
  value = xml_utils::unescape_text(line);
  token.clear();
  in >> token;
  return true;
}

std::string read_token(std::istream& in) {
  std::string token;
  in >> token;
  return token;
}

}  // namespace

void media_playlist::write_xml(std::ostream& out) const {
  out << "<media_playlist>\n"
      << xml_utils::to_xml_element("id", id);
  // An empty name reads back as "untitled": written so.
  xml_utils::write_line_value(out, "name", name.empty() ? std::string(untitled_name) : name);
  for (const media_playlist_item_param& item : items) {
    out << "<media_playlist_item_param>\n";
    xml_utils::write_line_value(out, "media_playlist_item_name", item.name);
    out << xml_utils::to_xml_element("media_playlist_item_valid", item.valid ? 1 : 0)
        << "</media_playlist_item_param>\n";
  }
  out << "</media_playlist>\n";
}

void media_playlist::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "media_playlist")) return;
  const xml_utils::record_scope record(
      [this] { return "playlist \"" + name + "\" (id " + std::to_string(id) + ")"; }, log_channel, this);
  items.clear();
  std::string token;
  while (in >> token && token != "</media_playlist>") {
    if (token == "<id>") {
      xml_utils::read_close_tag(in, "id", id);
    } else if (token == "<name>") {
      if (!read_line_value(in, "</name>", name, token)) name = untitled_name;
      xml_utils::closes_as_expected("media_playlist::read_xml", token, "</name>");
    } else if (token == "<media_playlist_item>") {
      // The older form of an item: the media name alone.
      std::string media_name;
      if (read_line_value(in, "</media_playlist_item>", media_name, token))
        items.push_back({media_name, true});
      xml_utils::closes_as_expected("media_playlist::read_xml", token, "</media_playlist_item>");
    } else if (token == "<media_playlist_item_param>") {
      media_playlist_item_param item;
      token = read_token(in);
      if (token == "<media_playlist_item_name>") {
        read_line_value(in, "</media_playlist_item_name>", item.name, token);
        xml_utils::closes_as_expected("media_playlist::read_xml", token, "</media_playlist_item_name>");
        token = read_token(in);
      }
      if (token == "<media_playlist_item_valid>") {
        xml_utils::read_close_tag(in, "media_playlist_item_valid", item.valid);
        token = read_token(in);
      }
      items.push_back(item);
      xml_utils::closes_as_expected("media_playlist::read_xml", token, "</media_playlist_item_param>");
    }
  }
  xml_utils::closes_as_expected("media_playlist::read_xml", xml_utils::token_met(in, token), "</media_playlist>");
}

void media_playlist_interface::write_xml(std::ostream& out) const {
  out << "<media_playlist_interface>\n"
      << xml_utils::to_xml_element("current_playlist", static_cast<std::uint32_t>(current_playlist_))
      << xml_utils::to_xml_element("next_playlist_id", next_playlist_id_);
  for (const media_playlist& playlist : user_playlists_) {
    out << "<media_playlist_interface_item>\n";
    playlist.write_xml(out);
    out << "</media_playlist_interface_item>\n";
  }
  out << "</media_playlist_interface>\n";
}

void media_playlist_interface::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "media_playlist_interface")) return;
  const xml_utils::record_scope record([] { return std::string("the playlists <media_playlist_interface>"); },
                                       log_channel, this);
  user_playlists_.clear();
  current_playlist_ = first_built_in_number;
  int dropped = 0;
  std::string token;
  while (in >> token && token != "</media_playlist_interface>") {
    if (token == "<current_playlist>") {
      // Written as an unsigned number; read the same way so that every int comes back.
      auto number = static_cast<std::uint32_t>(current_playlist_);
      xml_utils::read_close_tag(in, "current_playlist", number);
      current_playlist_ = static_cast<int>(number);
    } else if (token == "<next_playlist_id>") {
      xml_utils::read_close_tag(in, "next_playlist_id", next_playlist_id_);
    } else if (token == "<media_playlist_interface_item>") {
      media_playlist playlist;
      playlist.name = "playlist";
      playlist.read_xml(in);
      if (playlist.id == -1) playlist.id = take_next_id();
      token = read_token(in);
      if (append(std::move(playlist)) == nullptr) ++dropped;
      xml_utils::closes_as_expected("media_playlist_interface::read_xml", token,
                                    "</media_playlist_interface_item>");
    }
  }
  xml_utils::closes_as_expected("media_playlist_interface::read_xml", xml_utils::token_met(in, token),
                                "</media_playlist_interface>");
  if (dropped > 0)
    log_warning.begin_message(log_channel)
        << "media_playlist_interface::read_xml : " << dropped << " playlists beyond "
        << max_user_playlists << " were dropped." << log_end;
  // Ids read must stay unique: new playlists are numbered after every id in use.
  for (const media_playlist& playlist : user_playlists_)
    if (playlist.id >= next_playlist_id_ && playlist.id < std::numeric_limits<int>::max())
      next_playlist_id_ = playlist.id + 1;
}

}  // namespace oxel
