// The toolkit settings kept beside the project: view, brightness, the file
// dialog's bookmarks and the five workspaces.
#include <algorithm>
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken field, so a log points at the settings reader.
constexpr const char* settings_source = "oxel/gl/ui/oglui/oglui_interface_impl";

// Saves and restores the settings as tagged fields in a text stream. write produces the
// oglui_save_v2 form; read accepts that and the oglui form, which has some fields of its own. read
// goes token by token and passes over what it does not know, so fields may come in any order, and
// an absent one leaves the current value. Workspaces are gathered into their slots first, and slot
// 0 is read once the loop is over.
template <typename... Values>
bool read_value(std::istream& in, const char* tag, Values&... values) {
  return xml_utils::read_field(in, tag, settings_source, __LINE__, values...);
}

void write_bookmarks(std::ostream& out) {
  out << "\n<file_dialog_bookmarks>\n";
  for (const bookmark_item& bookmark : file_dialog::bookmarks) {
    out << "<bookmark_item>\n";
    xml_utils::write_text_block(out, "name", bookmark.name);
    xml_utils::write_text_block(out, "path", bookmark.path);
    out << "</bookmark_item>\n";
  }
  out << "</file_dialog_bookmarks>\n ";
}

// Expects the opening tag to be consumed already. If the stream ends early, the bookmarks gathered
// so far are returned, including one cut short with whatever fields it had.
std::vector<bookmark_item> read_bookmarks(std::istream& in) {
  std::vector<bookmark_item> bookmarks;
  std::string token;
  while (in >> token && token != "</file_dialog_bookmarks>") {
    if (token != "<bookmark_item>") continue;
    bookmark_item bookmark("", "");
    while (in >> token && token != "</bookmark_item>") {
      if (token == "<name>")
        xml_utils::read_text_block(in, "name", bookmark.name);
      else if (token == "<path>")
        xml_utils::read_text_block(in, "path", bookmark.path);
    }
    bookmarks.push_back(std::move(bookmark));
  }
  return bookmarks;
}

// The first non-empty line of a workspace block; the closing tag must follow.
bool read_workspace_block(std::istream& in, std::string& text) {
  std::string line;
  // The first line read is the rest of the opening tag's own line, normally empty, and is skipped
  // like other blank lines.
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The closing tag before any text means an empty workspace, which is a valid block.
    if (line.find("</oglui_wp>") != std::string::npos) {
      text.clear();
      return true;
    }
    if (!line.empty()) break;
  }
  text = line;
  std::string token;
  in >> token;
  if (token.find("</oglui_wp>") != std::string::npos) return true;
  // A workspace must fit on one line: a second line of text ends up here as the unexpected token,
  // and text keeps the first line.
  xml_utils::report_unexpected_closing_tag("oglui_interface::read_workspace_block", token, "</oglui_wp>");
  return false;
}

}  // namespace

void oglui_interface::write(std::ostream& out) const {
  out << "<oglui_save_v2>\n";
  // The spaces around the tags matter, because read splits on whitespace and would not recognise a
  // tag joined to its neighbour.
  out << "<zui_zoom> " << zoom_ << " </zui_zoom> ";
  out << "<zui_pan> " << pan_.x() << " " << pan_.y() << " </zui_pan> ";
  out << "<system_zoom> " << system_zoom_ << " </system_zoom> ";
  out << "<snap_dist> " << snap_distance_ << " </snap_dist> ";
  out << "<widget_opacity_v2> " << widget_opacity_ << " </widget_opacity_v2> ";
  // A brightness below 1 is not saved: 0.6 is written as 1, while 1.4 stays 1.4.
  out << "<global_brightness_v2> " << std::max(global_brightness_, 1.0f) << " </global_brightness_v2> ";
  out << "<color_brightness_v2> " << color_brightness_ << " </color_brightness_v2> ";
  write_bookmarks(out);
  // Empty workspaces are written too, so the later ones return to the same slots.
  for (const std::string& workspace : workspaces_) out << "\n<oglui_wp>\n" << workspace << "\n</oglui_wp>\n";
  out << "</oglui_save_v2>\n";
}

void oglui_interface::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token)) return;
  const bool current_form = token == "<oglui_save_v2>";
  if (!current_form && token != "<oglui>") return;
  const std::string end_tag = current_form ? "</oglui_save_v2>" : "</oglui>";
  const xml_utils::record_scope record(
      [current_form] {
        return std::string("the toolkit's settings ") + (current_form ? "<oglui_save_v2>" : "<oglui>");
      },
      "oglui");

  std::size_t next_slot = 0;
  while (in >> token && token != end_tag) {
    if (token == "<zui_zoom>") {
      // Read into a local first, so a failed or out-of-range value leaves the zoom alone: 4 is
      // accepted, 5 is ignored. The limits match those of the wheel and drag zoom.
      float zoom = zoom_;
      if (read_value(in, "zui_zoom", zoom) && zoom >= 0.5f && zoom <= 4.0f) zoom_ = zoom;
    } else if (token == "<zui_pan>") {
      int x = pan_.x(), y = pan_.y();
      read_value(in, "zui_pan", x, y);
      pan_ = vector2i(x, y);
    } else if (token == "<system_zoom>") {
      float zoom = system_zoom_;
      if (read_value(in, "system_zoom", zoom)) set_system_zoom(zoom);
    } else if (token == "<snap_dist>") {
      read_value(in, "snap_dist", snap_distance_);
    } else if (current_form && token == "<widget_opacity_v2>") {
      float opacity = widget_opacity_;
      if (read_value(in, "widget_opacity_v2", opacity)) set_widget_opacity(opacity);
    } else if (current_form && token == "<global_brightness_v2>") {
      read_value(in, "global_brightness_v2", global_brightness_);
    } else if (current_form && token == "<color_brightness_v2>") {
      read_value(in, "color_brightness_v2", color_brightness_);
    } else if (current_form && token == "<file_dialog_bookmarks>") {
      // Replaces the whole shared list; bookmarks held before the read are not merged in.
      file_dialog::bookmarks = read_bookmarks(in);
    } else if (current_form && token == "<oglui_wp>") {
      std::string text;
      // The result is not consulted: a block with a bad ending still uses up its slot, which keeps
      // the following blocks in their places.
      read_workspace_block(in, text);
      // Slots fill in the order the blocks appear; a sixth has no slot.
      if (next_slot < workspaces_.size()) workspaces_[next_slot] = text;
      ++next_slot;
    } else if (!current_form && token == "<text_color>") {
      double r = default_item_color_[0], g = default_item_color_[1], b = default_item_color_[2];
      read_value(in, "text_color", r, g, b);
      // The field carries three components, so the fourth is kept from the current color.
      default_item_color_ = color4(r, g, b, default_item_color_[3]);
    } else if (!current_form && token == "<widget_opacity>") {
      float opacity = widget_opacity_;
      if (read_value(in, "widget_opacity", opacity)) set_widget_opacity(opacity);
    } else if (!current_form && token == "<widget_pos>") {
      int id = invalid_id, x = 0, y = 0;
      // The position applies only to an item that exists by now; an unknown id is passed over, so
      // items must be created before this form is read.
      if (read_value(in, "widget_pos", id, x, y))
        if (item* it = get_item(id, 0)) it->set_position_pair(vector2i(x, y));
    } else if (!current_form && token == "<widget_visibility>") {
      int id = invalid_id, shown = 1;
      if (read_value(in, "widget_visibility", id, shown)) {
        // Only containers can be shown or hidden here; an id that belongs to another kind of item
        // has no effect.
        if (container* c = as_container(get_item(id, 0))) {
          if (shown != 0)
            c->show();
          else
            c->hide();
        }
      }
    }
  }
  // The loop ends at the end tag or when the stream runs out, and this check tells the two apart.
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), end_tag, settings_source, __LINE__);
  if (current_form) read_workspace(0);

  // The caller's stream is left where it was before the settings.
  if (start != std::istream::pos_type(-1)) {
    // clear has to come first: reading to the end may have set the fail state, and seekg does not
    // move a failed stream.
    in.clear();
    in.seekg(start);
  }
}

}  // namespace oxel::oglui
