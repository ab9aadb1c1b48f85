#pragma once

#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::oglui::detail {

// The header row, the handle row and the scrolled body of a table: plain
// anonymous widgets whose look the table sets.
class table_part_widget : public widget {
 public:
  table_part_widget() : widget(std::string(), invalid_id, true, false, true) {
    set_min_size(0, 0);
    set_margin(0);
    set_spacing(0);
  }
  void set_draw_background(bool on) { draw_background_ = on; }
  void set_left_aligned() { set_layout_alignment(1, vertical_alignment_); }
};

}  // namespace oxel::oglui::detail
