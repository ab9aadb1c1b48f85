// The tagged-text records of the list and of the list item.
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/item_record_scope.h"
#include "oxel/xml_utils.h"

namespace oxel::oglui {
namespace {

// Reported as the place of a broken field, so a log points at the list reader.
constexpr const char* record_source = "oxel/gl/ui/oglui/list_impl";

// Puts a space before each value and around the closing tag, because the readers split the record
// on whitespace and compare whole tokens. With the values 10 and 20 the result is the opening tag,
// " 10 20 ", the closing tag and a space, ready for the next field.
template <typename... Values>
void write_field(std::ostream& out, const char* tag, const Values&... values) {
  out << xml_utils::get_open_tag(tag);
  ((out << ' ' << values), ...);
  out << ' ' << xml_utils::get_close_tag(tag) << ' ';
}

}  // namespace

void list::write(std::ostream& out) const {
  // The container part goes first because select_item and add_to_selection check an index against
  // the item count, so the rows must be back before any index is read.
  out << "<list>\n<list_container> ";
  container::write(out);
  out << " </list_container> ";
  write_field(out, "selected", selected_index_);
  write_field(out, "selection_mode", selection_mode_);
  // Converting the flags to int keeps a bool from being printed as a word on a stream that has
  // boolalpha set.
  write_field(out, "editable", int(editable_));
  write_field(out, "items_draggable", int(items_draggable_));
  write_field(out, "allow_internal_drops", int(allow_internal_drops_));
  write_field(out, "auto_size_mode", int(auto_size_mode_));
  write_field(out, "items_size", items_size_.x(), items_size_.y());
  // Each selected row gets a field of its own, in the order of selection, and an empty selection
  // writes none. These fields must follow "selected", since reading that one clears the selection.
  for (const int index : selected_indices_) out << "<msi> " << index << "</msi> ";
  out << "\n</list>\n";
}

void list::read(std::istream& in) {
  // Without the opening tag the list keeps its present state, selection included.
  if (!xml_utils::read_open_tag(in, "list")) return;
  // The scope is a named local so that it lasts until the method returns, covering the nested
  // container record too.
  const xml_utils::record_scope record = detail::item_record(*this, "list");
  selected_indices_.clear();
  std::string token;
  // A token that matches no branch is passed over, so an unknown word does not stop the reading. A
  // stream that ends early stops the loop as well.
  while (in >> token && token != "</list>") {
    if (token == "<list_container>") {
      container::read(in);
      xml_utils::expect_closing_tag(in, "</list_container>", record_source, __LINE__);
    } else if (token == "<msi>") {
      int index = -1;
      // Rows are added to what "selected" left. In multiple mode, "selected" 2 gives {2}; the
      // fields 2 and 4 then give {2, 4}, as a row already present is not added twice.
      if (xml_utils::read_field(in, "msi", record_source, __LINE__, index)) add_to_selection(index);
    } else if (token == "<selected>") {
      int index = selected_index_;
      if (xml_utils::read_field(in, "selected", record_source, __LINE__, index)) select_item(index);
    } else if (token == "<selection_mode>") {
      int mode = selection_mode_;
      // Goes through the setter because a change of mode also trims the selection: mode 0 empties
      // it and mode 1 keeps just the current row.
      if (xml_utils::read_field(in, "selection_mode", record_source, __LINE__, mode)) set_selection_mode(mode);
    } else if (token == "<editable>") {
      bool editable = editable_;
      if (xml_utils::read_field(in, "editable", record_source, __LINE__, editable)) set_editable(editable);
    } else if (token == "<items_draggable>") {
      xml_utils::read_field(in, "items_draggable", record_source, __LINE__, items_draggable_);
    } else if (token == "<allow_internal_drops>") {
      xml_utils::read_field(in, "allow_internal_drops", record_source, __LINE__, allow_internal_drops_);
    } else if (token == "<auto_size_mode>") {
      // With automatic sizing off, the size held so far is applied at once; the "items_size"
      // field, written after this one, then replaces it.
      if (xml_utils::read_field(in, "auto_size_mode", record_source, __LINE__, auto_size_mode_) &&
          !auto_size_mode_)
        set_items_size(items_size_.x(), items_size_.y());
    } else if (token == "<items_size>") {
      int width = items_size_.x();
      int height = items_size_.y();
      if (xml_utils::read_field(in, "items_size", record_source, __LINE__, width, height))
        set_items_size(width, height);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</list>");
}

void list_item::write(std::ostream& out) const {
  // The toggle part has its own pair of tags, so the item's reader can hand the stream to
  // toggle::read and then check that the part was closed.
  out << "<list_item>\n<list_item_toggle>\n";
  toggle::write(out);
  out << "\n</list_item_toggle>\n<custom_id>\n" << custom_id_ << "\n</custom_id>\n</list_item>\n";
}

void list_item::read(std::istream& in) {
  // As with the list, a missing opening tag leaves the item unchanged.
  if (!xml_utils::read_open_tag(in, "list_item")) return;
  const xml_utils::record_scope record = detail::item_record(*this, "list_item");
  std::string token;
  while (in >> token && token != "</list_item>") {
    if (token == "<list_item_toggle>") {
      toggle::read(in);
      xml_utils::expect_closing_tag(in, "</list_item_toggle>", record_source, __LINE__);
    } else if (token == "<custom_id>") {
      xml_utils::read_field(in, "custom_id", record_source, __LINE__, custom_id_);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</list_item>");
}

}  // namespace oxel::oglui
