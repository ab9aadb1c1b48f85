// The pointer over an editable label: starting to edit, placing the caret, selecting.
#include <algorithm>

#include "oxel/font/font_manager.h"
#include "oxel/font/font_style.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
// Maps the pointer to a place in the text and drives editing and selection by mouse. on_mouse uses
// a first press to open the edit; later events go through position_at, which starts from the same
// left edge that line_start_x computes, and set_selection_point turns the result into an index. A
// press sets anchor and caret together, a drag moves the caret alone and a release ends the
// selection. In between mouse_selecting_ is set, and on_key and on_char use up their input without
// editing.
int label::line_start_x(const label_info_item& line, int width, bool raise) const {
  if (label_alignment_.x() == 1) return 4;
  const int centred = width / 2 - line.line_width / 2;
  // A line wider than the label gets a negative start when centred: width 100 and line width 120
  // give -10. With raise set it starts at 4 instead.
  return raise ? std::max(4, centred) : centred;
}

std::pair<int, int> label::position_at(const vector2i& local) const {
  if (label_text_lines_.empty()) return {0, 0};
  const int height = std::max(line_height(), 1);
  // A pointer above or below the text counts as being on the first or last line, so a drag may
  // leave the label.
  const int line = std::clamp(local.y() / height, 0, static_cast<int>(label_text_lines_.size()) - 1);
  const label_info_item& record = label_text_lines_[static_cast<std::size_t>(line)];
  font_manager* fonts = singleton<font_manager>::get_instance();
  const gl::font_style style = style_of(font_);
  // Stop at the first character whose middle lies right of the pointer.
  double x = line_start_x(record, size_.x(), true);
  int column = 0;
  // Reading as unsigned char keeps characters above 127 from becoming negative numbers.
  for (unsigned char c : record.label_string_) {
    const int advance = fonts->get_char_advance(c, style);
    // With x at 4 and an advance of 10 the middle is at 9: a pointer at 8 gives column 0, one at 9
    // gives column 1.
    if (x + advance / 2.0 > local.x()) break;
    x += advance;
    ++column;
  }
  return {line, column};
}

bool label::on_mouse(mouse_state& mouse) {
  if (!editable_) return false;
  if (!editing_) {
    if (mouse.state != mouse_action::press) return false;
    detail::install_cursor(cursor_ibeam);
    // The opening press leaves the selection made by set_edit_mode and does not set
    // mouse_selecting_, so dragging on from it selects nothing.
    set_edit_mode(true);
    return true;
  }
  // A record read without lines gives nothing to point at.
  if (label_text_lines_.empty()) return mouse.state == mouse_action::press;
  const auto [line, column] = position_at(mouse.pointer_local);
  switch (mouse.state) {
    case mouse_action::press:
      selection_anchor_ = caret_ = set_selection_point(line, column);
      blink_counter_ = 0;
      mouse_selecting_ = true;
      return true;
    case mouse_action::drag:
    case mouse_action::release: {
      if (!mouse_selecting_) return false;
      const std::string& text = label_text_lines_[static_cast<std::size_t>(line)].label_string_;
      int low = 0;
      int high = static_cast<int>(text.size());
      if (text_mode_ == number_pair) {
        // The selection stays inside the number where it began.
        const std::size_t blank = text.find(' ');
        if (blank != std::string::npos) {
          // In "12 34" an anchor at 4 limits the caret to 3 to 5, and an anchor at 1 limits it to
          // 0 to 2.
          if (static_cast<int>(blank) < selection_anchor_)
            low = static_cast<int>(blank) + 1;
          else
            high = static_cast<int>(blank);
        }
      }
      caret_ = set_selection_point(line, std::clamp(column, low, high));
      if (mouse.state == mouse_action::release) mouse_selecting_ = false;
      return true;
    }
    case mouse_action::double_click: {
      const std::string& text = label_text_lines_[static_cast<std::size_t>(line)].label_string_;
      const char separator = text_mode_ == time_code ? ':' : ' ';
      const int length = static_cast<int>(text.size());
      int word_start = column;
      int word_end = column;
      // In "ab cd" a double click at column 4 selects 3 to 5. At column 2, on the blank, it
      // selects the word before, 0 to 2.
      if (column >= length || text[static_cast<std::size_t>(column)] == separator) {
        // On separators (or past the end): the word before them.
        while (word_end > 0 && text[static_cast<std::size_t>(word_end - 1)] == separator) --word_end;
        word_start = word_end;
      } else {
        while (word_end < length && text[static_cast<std::size_t>(word_end)] != separator) ++word_end;
      }
      while (word_start > 0 && text[static_cast<std::size_t>(word_start - 1)] != separator) --word_start;
      selection_anchor_ = set_selection_point(line, word_start);
      caret_ = set_selection_point(line, word_end);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace oxel::oglui
