#pragma once

#include <memory>
#include <vector>

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui {
class list_item;
}

namespace oxel::oglui::detail {

// A row widget of a list record, read back: a list writes each row as the
// plain widget that holds the row's list item, and reading it must give the
// list its rows again. The row keeps the list items read into it until the
// list takes them; the rest of the row (its sub-list button) is rebuilt by the list.
class list_row_record : public widget {
 public:
  list_row_record();
  ~list_row_record() override;

  // List items are kept apart for the list; other children join the row.
  void add_item(item* it) override;
  // The list items read, in record order; the caller owns them afterwards.
  std::vector<list_item*> take_rows();

 private:
  std::vector<std::unique_ptr<list_item>> rows_;
};

// Reads one row widget of a list's record (its opening tag not taken yet)
// and appends the row's list items to the list, at the top level: levels
// are not part of the record.
void read_list_row_record(container& list_container, std::istream& in);

}  // namespace oxel::oglui::detail
