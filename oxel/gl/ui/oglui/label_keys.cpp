// The keys of a label being edited: commands, caret moves, selection and deletion.
#include <algorithm>

#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

// Turns key presses into edits of label_ and moves of the caret while a label is being edited.
// on_key first offers a key to run_command, then passes the remaining editing keys to
// move_without_selection or move_with_selection, depending on whether selection_anchor_ and caret_
// are equal. Deletions go through erase_range and pasted text through insert_text, so both end in
// apply_text. Arrow moves turn the caret index into a line and column with locate_index and back
// with set_selection_point.
bool is_move(int key) { return key == vk::left || key == vk::up || key == vk::right || key == vk::down; }

}  // namespace

// The base item sees each key first, but its answer counts just when the label is not being
// edited. During an edit, true means the key is used up and false lets it go on.
bool label::on_key(int key, int key_phase) {
  const bool handled = item::on_key(key, key_phase);
  if (!editable_ || !editing_) return handled;
  if (mouse_selecting_) return true;
  // From here on on_char accepts characters. Any phase of a key does this, a release included,
  // because the phase is tested further down.
  first_key_pending_ = false;
  const int saved_blink = blink_counter_;
  // The caret shows at once after a key.
  blink_counter_ = 0;
  // Other phases, such as a release, are used up without an effect, so one key stroke does not
  // edit twice.
  if (key_phase != key_phases::first_press && key_phase != key_phases::repeat) return true;
  if (run_command(key)) return true;
  set_selection(selection_anchor_, caret_);
  const bool known = key == vk::backspace || key == vk::del || key == vk::tab || key == vk::space ||
                     key == vk::end || key == vk::home || is_move(key);
  // Keys that edit nothing get the old blink count back, so holding a modifier does not keep the
  // caret lit.
  if (!known) {
    blink_counter_ = saved_blink;
    // A chord with Alt or Ctrl that edits nothing goes on to the key
    // bindings: a window's key toggles it while a field is edited too.
    const system::modifier_keys held = system::get_modifier_keys();
    return !(held.alt || held.control);
  }
  if (selection_anchor_ == caret_)
    move_without_selection(key);
  else
    move_with_selection(key);
  return true;
}

// Returns true when the key was a command, which stops on_key from treating it as a move or
// deletion. Enter and Escape are tested before ctrl_only, so they work with any modifiers held.
bool label::run_command(int key) {
  const system::modifier_keys keys = system::get_modifier_keys();
  // Alt is excluded because AltGr reports Ctrl and Alt together and types text, as on_char
  // expects.
  const bool ctrl_only = keys.control && !keys.alt && !keys.shift;
  if (key == vk::enter) {
    if (keys.control && (text_mode_ == multi_line || text_mode_ == wrapped))
      insert_text("\n");
    else
      set_edit_mode(false);
    return true;
  }
  if (key == vk::escape) {
    // Escape restores the old text before closing. edit_text_ is copied first and then cleared, so
    // the event that set_edit_mode posts has an empty s_data.
    label_ = edit_text_;
    displayed_label_ = edit_text_;
    edit_text_.clear();
    set_edit_mode(false);
    return true;
  }
  if (!ctrl_only) return false;
  if (key == 'A') {
    selection_anchor_ = 0;
    caret_ = static_cast<int>(label_.size());
    return true;
  }
  if (key == 'C') {
    set_selection(selection_anchor_, caret_);
    const auto [start, end] = get_selection();
    // With nothing selected the clipboard keeps its present content.
    if (start != end)
      singleton<clipboard>::get_instance()->write(make_text_record(label_.substr(start, end - start)));
    return true;
  }
  if (key == 'V') {
    clipboard* board = singleton<clipboard>::get_instance();
    board->read();
    // Clipboard content of another type is ignored, yet the key still counts as handled. Text goes
    // through insert_text, so the replacements and the check of the mode apply to a paste as they
    // do to typing.
    if (board->get_data().get_type_name() == clipboard_data::text_type)
      insert_text(board->get_data().get_text());
    return true;
  }
  return false;
}

// Removes the characters from start up to but not including end and leaves the caret at start:
// erasing 1 to 3 of "abcd" gives "ad" with the caret at 1. The range must lie inside label_.
void label::erase_range(int start, int end, bool post_search_event) {
  std::string text = label_;
  text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  selection_anchor_ = caret_ = start;
  apply_text(text);
  if (post_search_event && text_mode_ == search) post_text_changed();
}

// For "12 34" the first number is selected as 0 to 2 and the second as 3 to 5. Without a blank
// there is one number, and all of it is selected.
void label::select_number(bool second) {
  const std::size_t blank = label_.find(' ');
  if (blank == std::string::npos) {
    selection_anchor_ = 0;
    caret_ = static_cast<int>(label_.size());
  } else if (second) {
    selection_anchor_ = static_cast<int>(blank) + 1;
    caret_ = static_cast<int>(label_text_lines_.empty() ? label_.size()
                                                        : label_text_lines_.front().label_string_.size());
  } else {
    selection_anchor_ = 0;
    caret_ = static_cast<int>(blank);
  }
}

// Selects the next or previous part between colons and wraps around at both ends. In "01:02:03"
// the colons are at 2 and 5; from anchor 0 a forward step selects 3 to 5, and a backward step
// selects the last field, 6 to 8.
void label::select_field(bool backwards) {
  const std::string line = label_text_lines_.empty() ? label_ : label_text_lines_.front().label_string_;
  std::vector<int> colons;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == ':') colons.push_back(static_cast<int>(i));
  const int length = static_cast<int>(line.size());
  if (colons.empty()) {
    selection_anchor_ = 0;
    caret_ = length;
    return;
  }
  // There is one field more than there are colons, so count is also the index of the last field.
  const int count = static_cast<int>(colons.size());
  // The field of the anchor: the number of ':' before it.
  const int field = static_cast<int>(std::count_if(colons.begin(), colons.end(),
                                                   [this](int c) { return c < selection_anchor_; }));
  // Field i spans from after the (i-1)-th ':' to the i-th ':' or the end.
  const auto select = [&](int i) {
    selection_anchor_ = i == 0 ? 0 : colons[static_cast<std::size_t>(i - 1)] + 1;
    caret_ = i < count ? colons[static_cast<std::size_t>(i)] : length;
  };
  if (!backwards)
    select(field < count ? field + 1 : 0);
  else
    select(field == 0 ? count : field - 1);
}

void label::move_without_selection(int key) {
  const system::modifier_keys keys = system::get_modifier_keys();
  const int length = static_cast<int>(label_.size());
  const std::size_t blank = label_.find(' ');
  const int first_blank = blank == std::string::npos ? -1 : static_cast<int>(blank);
  switch (key) {
    case vk::backspace:
      // The blank of a number pair is kept, since it is what separates the two numbers: in "12 34"
      // Backspace at 3 and Delete at 2 do nothing.
      if (caret_ > 0 && !(text_mode_ == number_pair && caret_ - 1 == first_blank))
        erase_range(caret_ - 1, caret_, true);
      return;
    case vk::del:
      if (caret_ < length && !(text_mode_ == number_pair && caret_ == first_blank))
        erase_range(caret_, caret_ + 1, text_mode_ != number_pair);
      return;
    // Tab swaps between the numbers of a pair: in "12 34" a caret at 0 to 2 selects the second
    // number, and one further right selects the first.
    case vk::tab:
      if (text_mode_ == number_pair)
        select_number(first_blank >= 0 && caret_ <= first_blank);
      else if (text_mode_ == time_code)
        select_field(keys.shift);
      return;
    case vk::space:
      // The blank is already there, so Space jumps to the second number. If the character also
      // reaches on_char, is_number_pair_text refuses it as a second blank.
      if (text_mode_ == number_pair && first_blank >= 0 && caret_ <= first_blank) select_number(true);
      return;
    // End and Home go to the ends of the whole text, not of the current line. With Shift the
    // anchor stays, which starts a selection.
    case vk::end:
      caret_ = length;
      if (!keys.shift) selection_anchor_ = caret_;
      return;
    case vk::home:
      caret_ = 0;
      if (!keys.shift) selection_anchor_ = caret_;
      return;
    default:
      break;
  }
  // Caret moves by lines and columns.
  const std::vector<label_info_item>& lines = label_text_lines_;
  if (lines.empty()) return;
  const auto [line, column] = locate_index(caret_);
  const int last_line = static_cast<int>(lines.size()) - 1;
  const auto line_length = [&](int l) { return static_cast<int>(lines[static_cast<std::size_t>(l)].label_string_.size()); };
  const std::string& text = lines[static_cast<std::size_t>(line)].label_string_;
  const char separator = text_mode_ == time_code ? ':' : ' ';
  int new_line = line;
  int new_column = column;
  if (key == vk::left) {
    if (keys.control) {
      if (column > 0) {
        // The search starts two characters back to pass over a separator directly before the
        // caret. In "ab cd" column 5 goes to 3, and column 3 goes to 0.
        const std::size_t before = column >= 2 ? text.rfind(separator, static_cast<std::size_t>(column - 2))
                                               : std::string::npos;
        new_column = before == std::string::npos ? 0 : static_cast<int>(before) + 1;
        if (new_column >= column) new_column = column - 1;
      }
    } else if (column > 0) {
      new_column = column - 1;
    } else if (line > 0) {
      new_line = line - 1;
      new_column = line_length(new_line);
    }
  } else if (key == vk::right) {
    if (keys.control) {
      // Stops before a separator first and steps over it on the next press: in "ab cd" column 0
      // goes to 2, then 3, then 5.
      const std::size_t next = text.find(separator, static_cast<std::size_t>(column));
      if (next == std::string::npos)
        new_column = line_length(line);
      else
        new_column = std::min(static_cast<int>(next) + (static_cast<int>(next) == column ? 1 : 0), line_length(line));
    } else if (column < line_length(line)) {
      new_column = column + 1;
    } else if (line < last_line) {
      new_line = line + 1;
      new_column = 0;
    }
  } else if (key == vk::up) {
    if (line > 0) {
      new_line = line - 1;
      new_column = std::min(column, line_length(new_line));
    }
  } else if (key == vk::down) {
    if (line < last_line) {
      new_line = line + 1;
      new_column = std::min(column, line_length(new_line));
    }
  }
  int index = set_selection_point(new_line, new_column);
  // The end of a wrapped line is the start of the next one: step past it.
  if (key == vk::right && !keys.control && new_line != line && index == caret_ && index < length) ++index;
  caret_ = index;
  if (!keys.shift) selection_anchor_ = caret_;
}

void label::move_with_selection(int key) {
  const system::modifier_keys keys = system::get_modifier_keys();
  const int length = static_cast<int>(label_.size());
  const auto [start, end] = get_selection();
  const std::size_t blank = label_.find(' ');
  switch (key) {
    case vk::backspace:
    case vk::del:
      erase_range(start, end, true);
      return;
    case vk::tab:
      if (text_mode_ == number_pair || text_mode_ == time_code) move_without_selection(key);
      return;
    case vk::space:
      // Nothing happens when the selection already began in the second number, that is, when the
      // blank lies before the anchor.
      if (text_mode_ == number_pair && !(blank != std::string::npos && static_cast<int>(blank) < selection_anchor_))
        select_number(true);
      return;
    case vk::end:
      if (!keys.shift) {
        selection_anchor_ = caret_ = length;
      } else {
        // The selection grows from its lower end whichever way it was made: both 2 to 5 and 5 to 2
        // become 2 to the end.
        selection_anchor_ = start;
        caret_ = length;
      }
      return;
    case vk::home:
      if (!keys.shift)
        selection_anchor_ = caret_ = 0;
      else if (caret_ < selection_anchor_)
        caret_ = 0;
      else
        selection_anchor_ = 0;
      return;
    default:
      break;
  }
  if (keys.shift) {
    // The caret moves as without a selection; the anchor stays.
    const int anchor = selection_anchor_;
    selection_anchor_ = caret_;
    move_without_selection(key);
    selection_anchor_ = anchor;
    return;
  }
  // Without Shift the selection collapses to its start or its end.
  const int target = key == vk::left || key == vk::up ? start : end;
  selection_anchor_ = caret_ = target;
}

}  // namespace oxel::oglui
