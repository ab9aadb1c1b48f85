// Editing a label in place: starting and ending, typing and the checks of each text mode.
#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/label_internal.h"
#include "oxel/system/keyboard.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {
namespace detail {
namespace {

// Runs an editing session of a label, from the copy of the old text to the event that reports the
// new one. Typed characters go from on_char to insert_text, which builds the text as it would
// become, has passes_check judge the whole of it for the current mode and hands it to apply_text
// if it passes. So label_ changes while typing goes on, and edit_text_ keeps the text from before.
// selection_anchor_ and caret_ are indices into label_ and mark the range that the next insertion
// replaces.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Empty text and a lone "-" pass, so a number can be cleared and typed one character at a time.
// "1.5" passes; "1.5.2" fails at its second separator.
bool is_number_text(const std::string& text) {
  int separators = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = c == ',' || c == '.';
    if (!is_digit(c) && !separator && !(i == 0 && c == '-')) return false;
    if (separator && ++separators > 1) return false;
  }
  return true;
}

// Either half may be empty: "3 " splits into "3" and "", which both pass, so the second number can
// be typed after the blank.
bool is_number_pair_text(const std::string& text) {
  const std::size_t blanks = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
  if (blanks > 1) return false;
  if (blanks == 0) return is_number_text(text);
  const std::size_t blank = text.find(' ');
  return is_number_text(text.substr(0, blank)) && is_number_text(text.substr(blank + 1));
}

bool is_time_text(const std::string& text) {
  int separators = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool separator = c == '.' || c == ':';
    if (!is_digit(c) && !separator && !(i == 0 && (c == '+' || c == '-'))) return false;
    // "01:02:03:04" has three separators and passes; a fourth one fails.
    if (separator && ++separators > 3) return false;
  }
  return true;
}

}  // namespace detail

void label::set_edit_mode(bool on) {
  if (on == editing_) return;
  if (on) {
    editing_ = true;
    first_key_pending_ = true;
    edit_text_ = label_;
    blink_counter_ = 0;
    selection_anchor_ = 0;
    // With the anchor at 0 the old text starts out selected, so the first insertion replaces it.
    // In a number pair the caret stops at the blank: "12 34" selects 0 to 2.
    caret_ = static_cast<int>(label_.size());
    const std::size_t blank = label_.find(' ');
    if (text_mode_ == number_pair && blank != std::string::npos) caret_ = static_cast<int>(blank);
    mouse_selecting_ = false;
    // A record read without lines: the caret needs lines to stand on.
    if (label_text_lines_.empty()) apply_text(label_);
    return;
  }
  editing_ = false;
  if (text_mode_ == time_code) {
    // Relative entries ("+10") count from the value before editing.
    timing::time value;
    if (!timing::time::parse(edit_text_, value)) value = timing::time();
    if (timing::time::parse(label_, value)) label_ = value.to_string();
  }
  apply_text(label_);
  detail::install_cursor(cursor_arrow);
  post_text_changed();
}

void label::post_text_changed() {
  event e;
  e.type = get_type();
  e.id = id_;
  e.event_type = event_type::rename;
  e.s_value = label_;
  e.s_data = edit_text_;
  post_event(std::move(e));
}

bool label::passes_check(const std::string& candidate) const {
  switch (text_mode_) {
    case number:
      return detail::is_number_text(candidate);
    case number_pair:
      return detail::is_number_pair_text(candidate);
    case time_code:
      return detail::is_time_text(candidate);
    case filtered:
      // A broken filter was reported when it was set; it lets nothing through.
      return detail::matches_filter(candidate, regex_filter_);
    default:
      return true;
  }
}

void label::insert_text(const std::string& text) {
  if (text.empty()) return;
  std::string inserted = text;
  switch (text_mode_) {
    case single_line:
    case search:
    case filtered:
      std::replace(inserted.begin(), inserted.end(), '\n', ' ');
      break;
    case multi_line:
    case wrapped:
      break;
    case number:
    case number_pair:
      std::replace(inserted.begin(), inserted.end(), ',', '.');
      break;
    case time_code:
      std::replace(inserted.begin(), inserted.end(), '.', ':');
      break;
    default:
      return;
  }
  set_selection(selection_anchor_, caret_);
  const auto [start, end] = get_selection();
  std::string candidate = label_;
  candidate.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  candidate.insert(static_cast<std::size_t>(start), inserted);
  // The check sees the complete result, not the inserted part, so a paste goes in whole or not at
  // all.
  if (!passes_check(candidate)) return;
  apply_text(candidate);
  selection_anchor_ = caret_ = start + static_cast<int>(inserted.size());
  blink_counter_ = 0;
  if (text_mode_ == search) post_text_changed();
}

bool label::on_char(unsigned char character) {
  // Characters are refused until on_key has cleared first_key_pending_, so one that arrives before
  // the label has handled a key is not inserted.
  if (!editable_ || !editing_ || first_key_pending_) return false;
  if (mouse_selecting_) return true;
  const system::modifier_keys keys = system::get_modifier_keys();
  // Ctrl or Alt alone make commands, not text; AltGr (both) types.
  if (keys.control != keys.alt) return true;
  if (character > 31) insert_text(std::string(1, static_cast<char>(character)));
  return true;
}

void label::on_focus_lost(item* new_focus_item) {
  // Leaving the field keeps what was typed. After Enter or Escape the session is already closed,
  // and set_edit_mode returns at once without posting a second event.
  if (focused_) set_edit_mode(false);
  item::on_focus_lost(new_focus_item);
}

}  // namespace oxel::oglui
