/*
 * Keeps a label's text together with the lines cut from it and the size they need, and holds the
 * settings that editing and drawing read. New text arrives through set_label, which may refuse it,
 * or straight through apply_text, which cuts and measures the lines and then calls update_layout
 * to size the label and inform its parent. A change of text mode runs the stored text through
 * apply_text again so that the lines follow. While the label is being edited, set_label and
 * reapply_text leave the text alone, but apply_text still replaces it.
 */
#include "oxel/gl/ui/oglui/label.h"

#include <algorithm>

#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/label_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The configuration option that skips applying a label equal to the current one.
constexpr int keep_equal_label_option = 41;

// Styles whose background the label draws itself, keeping its size.
bool is_stretchable_style(int style) {
  return style == 15 || style == 16 || style == 18 || style == no_texture_style || style == 95;
}

}  // namespace

label::label(const std::string& text, int id) : item(text, id) {
  style_ = no_texture_style;
  stretchable_ = true;
  // An impossible current text, so that option 41 cannot skip the first one.
  label_ += "force_set_label";
  // Inside the constructor this runs label's own set_label, even when a derived class overrides
  // it.
  set_label(text);
}

int label::get_type() const { return type_label; }

bool label::set_label(const std::string& text) {
  if (editable_ && editing_) return false;
  // False means only that nothing was applied: an equal text and a refused one look the same to
  // the caller.
  if (config_singleton::get_static_menu_state(keep_equal_label_option) && text == label_) return false;
  apply_text(text);
  if (label_as_tooltip_) tooltip_ = text;
  return true;
}

void label::apply_text(const std::string& text) {
  // Callers may pass label_ itself; the text is then assigned to itself and stays intact.
  label_ = text;
  displayed_label_ = text;
  label_text_lines_.clear();
  int widest = 0;
  for (const auto& paragraph : split_paragraphs(text))
    for (const label_info_item& line : paragraph) {
      label_text_lines_.push_back(line);
      widest = std::max(widest, line.line_width);
    }
  // Three lines of 14 pixels need 3 * 14 + 4 = 46 pixels of height.
  label_size_ = vector2i(widest, static_cast<int>(label_text_lines_.size()) * line_height() + 4);
  update_layout();
}

void label::wrap_within(int width, int least_height) {
  text_mode_ = wrapped;
  // The width has to be set before apply_text cuts the lines to it; the height is known only
  // afterwards, hence the second set_size.
  set_size(width, least_height);
  apply_text(label_);
  set_size(width, std::max(least_height, label_size_.y()));
}

vector2i label::get_size() const {
  // Works on a copy: the field grows over its surroundings while edited, and size_ keeps the value
  // used for the plain drawing.
  vector2i size = size_;
  if (editing_) {
    size.x() = std::max(size.x(), label_size_.x() + 8);
    size.y() = std::max(size.y(), label_size_.y());
  }
  return size;
}

void label::update_layout() {
  // Should the parent's layout call back into this label, the flag ends the recursion here.
  if (updating_) return;
  updating_ = true;
  if (auto_size_) {
    // The maximum is applied last and wins over a larger minimum: text 30, minimum 50 and maximum
    // 40 give 40.
    size_.x() = std::min(std::max(label_size_.x() + 8, min_size_.x()), max_size_.x());
    size_.y() = std::min(std::max(label_size_.y(), min_size_.y()), max_size_.y());
  }
  if (parent_) parent_->update_layout();
  updating_ = false;
}

int label::get_cut_text_width() const {
  if (!stretchable_ || (editable_ && editing_)) return 0;
  // In a label 100 wide the room is 96; a line starting at 4 and 120 wide is cut by 4 + 120 - 96 =
  // 28. Lines that fit leave the result at 0.
  const int room = size_.x() - 4;
  int cut = 0;
  for (const label_info_item& line : label_text_lines_)
    cut = std::max(cut, line_start_x(line, size_.x(), true) + line.line_width - room);
  return cut;
}

void label::set_style(int style) {
  style_ = style;
  if (is_stretchable_style(style)) {
    stretchable_ = true;
    return;
  }
  const skin_texture_size size = singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(style);
  // A style without a texture size in the skin leaves the label's size as it was.
  if (size.width > 0 && size.height > 0) set_size(size.width, size.height);
}

void label::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == event_type::rename) set_label(e.s_value);
}

void label::set_alignment(int horizontal, int vertical) { label_alignment_ = vector2i(horizontal, vertical); }

void label::set_editable(bool editable) {
  editable_ = editable;
  cursor_ = editable ? cursor_ibeam : cursor_arrow;
}

void label::set_text_mode(int mode) {
  // During editing the mode changes at once, but the lines stay as they were cut until the next
  // apply_text.
  text_mode_ = mode;
  reapply_text();
}

void label::reapply_text() {
  // The lines follow the new mode even when option 41 would skip an equal text.
  if (editable_ && editing_) return;
  apply_text(label_);
}

void label::set_regex_filter(const std::string& expression) {
  regex_filter_ = expression;
  std::string problem;
  if (!detail::is_regular_expression(expression, problem))
    log_error.begin_message("oglui") << "label " << id_ << ": the text filter '" << expression
                                     << "' is no regular expression (" << problem
                                     << "); nothing can be typed" << log_end;
  text_mode_ = filtered;
  reapply_text();
}

void label::set_text_colors(const color4& color) {
  text_color_ = color;
  auto_text_color_ = false;
}

std::pair<int, int> label::get_selection() const {
  // The anchor may lie behind the caret after selecting backwards: anchor 7 and caret 3 give (3,
  // 7).
  return {std::min(selection_anchor_, caret_), std::max(selection_anchor_, caret_)};
}

void label::set_selection(int anchor, int caret) {
  // The length itself is a valid position, after the last character. apply_text does not move the
  // anchor or caret, so clamping here brings them back into a shortened text.
  const int length = static_cast<int>(label_.size());
  selection_anchor_ = std::clamp(anchor, 0, length);
  caret_ = std::clamp(caret, 0, length);
}

}  // namespace oxel::oglui
