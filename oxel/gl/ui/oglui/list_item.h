#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {

class list;

// One row's entry of a list: a toggle whose on state shows the row selected.
// The list decides selection, so a click never flips its value; the item
// reports clicks on its icon and starts renaming on a double click.
// Names: set_icon_texture is the toggle's `set_icon_texture`, whose scale is
// held in [0, 1] and which lays out again.
class list_item : public toggle {
 public:
  list_item(const std::string& text, int custom_id);

  int get_type() const override;
  void write(std::ostream& out) const override;
  // Reads the record written by `write`; leaves the stream alone when none starts here.
  void read(std::istream& in) override;
  bool on_mouse(mouse_state& mouse) override;
  // A click never flips the value of a list item.
  bool toggle_value() override;
  // `value_changed` identified by the row index and the custom id.
  void post_value_changed() override;
  // `rename` identified by the row index and the custom id.
  void post_rename() override;

  int get_row_index() const { return row_index_; }
  int get_custom_id() const { return custom_id_; }
  void set_custom_id(int id) { custom_id_ = id; }
  int get_level() const { return level_; }
  bool is_collapsed() const { return collapsed_; }
  void set_collapsed(bool collapsed) { collapsed_ = collapsed; }
  bool has_children_flag() const { return has_children_; }
  // The row counts as having a sub-list even when no deeper row follows it.
  void set_has_children(bool has_children) { has_children_ = has_children; }
  bool is_icon_press_active() const { return icon_press_active_; }
  // Drops the row's picture (an empty texture) and lays the row out again.
  void clear_icon();

 protected:
  int row_index_ = -1;
  int custom_id_;
  int level_ = 0;
  bool collapsed_ = true;
  bool has_children_ = false;

  friend class list;
};

}  // namespace oxel::oglui
