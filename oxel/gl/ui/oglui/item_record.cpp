// The base <item> record every class writes first inside its own element.
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/gl/ui/oglui/record_limits.h"
#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken field, so a log points at the item reader.
constexpr const char* record_source = "oxel/gl/ui/oglui/item_impl";

// "<tag> v1 v2 ... </tag> " on the current line.
template <typename... Values>
void write_scalar(std::ostream& out, const char* tag, const Values&... values) {
  // The blanks around the values matter: the reader splits its input at white space, so a tag
  // glued to a value would not be recognised.
  out << xml_utils::get_open_tag(tag);
  ((out << ' ' << values), ...);
  out << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

// Reads a scalar field whose opening tag was taken; unreadable values keep the members.
template <typename... Values>
void read_scalar(std::istream& in, const char* tag, Values&... values) {
  xml_utils::read_field(in, tag, record_source, __LINE__, values...);
}

// Reads into copies and takes both coordinates or neither, so a pair out of range leaves the old
// vector whole.
void read_vector(std::istream& in, const char* tag, vector2i& value) {
  int x = value.x(), y = value.y();
  read_scalar(in, tag, x, y);
  if (detail::record_pair_in_range("item::read", tag, x, y)) value = vector2i(x, y);
}

// The copies start from the current channels, so a channel that cannot be read keeps its value.
void read_color(std::istream& in, const char* tag, color4& value) {
  double r = value[0], g = value[1], b = value[2], a = value[3];
  read_scalar(in, tag, r, g, b, a);
  value = color4(r, g, b, a);
}

void write_color(std::ostream& out, const char* tag, const color4& value) {
  write_scalar(out, tag, value[0], value[1], value[2], value[3]);
}

}  // namespace

// `read` goes by tag and not by order, so a new field needs a line here and a branch there under
// the same tag. The size limits and `auto_size_` are not part of the record.
void item::write(std::ostream& out) const {
  out << "<item>\n";
  write_scalar(out, "id", id_);
  write_scalar(out, "st", style_);
  xml_utils::write_text_block(out, "str_id", str_id_);
  xml_utils::write_text_block(out, "la", label_);
  xml_utils::write_text_block(out, "dl", displayed_label_);
  // Flags are cast to int so that they come out as 0 or 1 even on a stream set to `boolalpha`.
  write_scalar(out, "sl", int(stretchable_));
  write_scalar(out, "en", int(enabled_));
  write_scalar(out, "vis", int(visible_));
  write_scalar(out, "po", position_.x(), position_.y());
  write_scalar(out, "do", display_offset_.x(), display_offset_.y());
  write_scalar(out, "pp", position_policy_);
  write_scalar(out, "si", size_.x(), size_.y());
  // Results of a layout, such as this size and the displayed label, are stored as well, because
  // `read` does not lay the item out.
  write_scalar(out, "ls", label_size_.x(), label_size_.y());
  write_scalar(out, "ad", int(accept_drops_));
  write_scalar(out, "acb", int(action_confirmation_));
  out << "\n";
  xml_utils::write_text_block(out, "acm", confirmation_message_);
  xml_utils::write_text_block(out, "tm", tooltip_);
  write_scalar(out, "ase", int(wheel_enabled_));
  write_scalar(out, "fmep", int(forward_mouse_to_parent_));
  write_scalar(out, "aco", int(auto_colors_));
  write_color(out, "fc", foreground_colors_);
  write_color(out, "sc", secondary_colors_);
  write_scalar(out, "af", int(pointer_target_));
  write_scalar(out, "cpe", int(copy_paste_enabled_));
  write_scalar(out, "fn", font_.name);
  write_scalar(out, "fs", font_.size);
  write_scalar(out, "ulat", int(label_as_tooltip_));
  out << "</item>\n";
}

// Without an opening <item> no field is touched. Fields may come in any order, an absent one keeps
// its member, and tokens matching no branch are skipped one by one, so an unknown field does not
// end the reading.
void item::read(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "item")) return;
  // A named local, so that the scope lasts until the check of the closing tag at the end.
  const xml_utils::record_scope record = detail::item_record(*this, "item");
  std::string token;
  while (in >> token && token != "</item>") {
    if (token == "<id>") {
      read_scalar(in, "id", id_);
    } else if (token == "<st>") {
      read_scalar(in, "st", style_);
    } else if (token == "<str_id>") {
      xml_utils::read_text_block(in, "str_id", str_id_);
    } else if (token == "<la>") {
      // Stored directly and not through `set_label`, which would recompute the displayed label and
      // could overwrite the tooltip; both have fields of their own.
      xml_utils::read_text_block(in, "la", label_);
    } else if (token == "<dl>") {
      xml_utils::read_text_block(in, "dl", displayed_label_);
    } else if (token == "<sl>") {
      read_scalar(in, "sl", stretchable_);
    } else if (token == "<en>") {
      read_scalar(in, "en", enabled_);
    } else if (token == "<vis>") {
      // Through the setter, so the parent's layout runs and the change is stamped.
      bool visible = visible_;
      // Starts from the current state, so an unreadable flag makes `set_visible` return without a
      // stamp or a layout.
      read_scalar(in, "vis", visible);
      set_visible(visible);
    } else if (token == "<po>") {
      // Assigned directly, because `set_position` would reset the policy to 0 and undo a <pp> or
      // <ap> read earlier.
      read_vector(in, "po", position_);
    } else if (token == "<do>") {
      read_vector(in, "do", display_offset_);
    } else if (token == "<ap>") {
      // Older files said only whether the parent places the item.
      bool placed_by_parent = true;
      read_scalar(in, "ap", placed_by_parent);
      // Sets the same member as <pp>; if a record holds both, the later one counts. An unreadable
      // flag leaves the item placed by its parent.
      position_policy_ = placed_by_parent ? 1 : 0;
    } else if (token == "<pp>") {
      read_scalar(in, "pp", position_policy_);
    } else if (token == "<si>") {
      // Neither clamped nor laid out, so the size stays in step with the <dl> and <ls> stored
      // beside it.
      read_vector(in, "si", size_);
    } else if (token == "<ls>") {
      read_vector(in, "ls", label_size_);
    } else if (token == "<ad>") {
      read_scalar(in, "ad", accept_drops_);
    } else if (token == "<acb>") {
      read_scalar(in, "acb", action_confirmation_);
    } else if (token == "<acm>") {
      xml_utils::read_line_value(in, "acm", confirmation_message_);
    } else if (token == "<tm>") {
      xml_utils::read_text_block(in, "tm", tooltip_);
    } else if (token == "<ase>") {
      read_scalar(in, "ase", wheel_enabled_);
    } else if (token == "<fmep>") {
      read_scalar(in, "fmep", forward_mouse_to_parent_);
    } else if (token == "<aco>") {
      read_scalar(in, "aco", auto_colors_);
    } else if (token == "<fc>") {
      read_color(in, "fc", foreground_colors_);
    } else if (token == "<sc>") {
      read_color(in, "sc", secondary_colors_);
    } else if (token == "<af>") {
      read_scalar(in, "af", pointer_target_);
    } else if (token == "<cpe>") {
      read_scalar(in, "cpe", copy_paste_enabled_);
    } else if (token == "<fn>") {
      read_scalar(in, "fn", font_.name);
    } else if (token == "<fs>") {
      read_scalar(in, "fs", font_.size);
    } else if (token == "<ulat>") {
      read_scalar(in, "ulat", label_as_tooltip_);
    }
  }
  // The loop ends at the closing tag or at a failed read. After a failed read `token` may still
  // hold an earlier word, hence the stream is passed along with it.
  xml_utils::record_closes(xml_utils::token_met(in, token), "</item>");
}

}  // namespace oxel::oglui
