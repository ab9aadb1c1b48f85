// Reading back the rows of a list record.
#include "oxel/gl/ui/oglui/list_row_record.h"

#include <istream>

#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::oglui::detail {

list_row_record::list_row_record() : widget("", invalid_id, true, false, true) {}

list_row_record::~list_row_record() = default;

void list_row_record::add_item(item* it) {
  // Kind and type are both checked before the cast to list_item. A null pointer fails the test and
  // goes on to the base class.
  if (it && it->get_kind() == kind_item && it->get_type() == type_list_item) {
    rows_.emplace_back(static_cast<list_item*>(it));
    return;
  }
  widget::add_item(it);
}

std::vector<list_item*> list_row_record::take_rows() {
  std::vector<list_item*> rows;
  // Releasing each pointer hands its item to the caller, so the clear below destroys no list item.
  for (std::unique_ptr<list_item>& row : rows_) rows.push_back(row.release());
  rows_.clear();
  return rows;
}

void read_list_row_record(container& list_container, std::istream& in) {
  list_row_record row;
  row.read(in);
  // The items must be taken out before the temporary row goes out of scope, as it would delete any
  // it still held.
  for (list_item* it : row.take_rows()) list_container.add_item(it);
}

}  // namespace oxel::oglui::detail
