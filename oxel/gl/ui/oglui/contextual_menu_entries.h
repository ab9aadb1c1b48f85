#pragma once

#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// What every entry of a menu shares: the hover mark, the key-shortcut text
// drawn at its right end and the label layout. Entries are not pointer
// targets: the menu under the pointer finds them itself.
class menu_entry : public item {
 public:
  // Shows the text of the first key binding whose target is the id, when there is one.
  menu_entry(const std::string& label, int id);

  // Sizes an auto-sized entry to its label and shortcut text and elides the label.
  void update_layout() override;

  // Stores the shortcut text, measures it in the entry's font and lays out again.
  void set_shortcut_text(const std::string& text);
  const std::string& get_shortcut_text() const { return shortcut_text_; }
  vector2i get_shortcut_text_size() const { return shortcut_text_size_; }
  bool is_highlighted() const { return highlighted_; }
  void set_highlighted(bool on) { highlighted_ = on; }
  // Posts the entry's event naming the item the menu was opened for.
  virtual void activate(int caller_id, const std::string& caller_string_id);

 protected:
  // Whether auto-sizing keeps the entry at least as wide as a default item.
  virtual bool keeps_default_width() const { return false; }
  // The label at `label_x`, the shortcut text right-aligned, on one line.
  void draw_texts(const vector2i& origin, float alpha, int label_x);

  bool highlighted_ = false;
  std::string shortcut_text_;
  vector2i shortcut_text_size_;
  item_texture shortcut_cache_;
};

// A command entry: choosing it posts `button_pressed`.
class menu_button : public menu_entry {
 public:
  menu_button(const std::string& label, int id);

  int get_type() const override;
  void draw(const vector2i& origin, float alpha) override;
  void activate(int caller_id, const std::string& caller_string_id) override;

 protected:
  bool keeps_default_width() const override { return true; }
};

// An entry with an on/off state; choosing it inverts the state and posts `value_changed`.
class menu_toggle : public menu_entry {
 public:
  menu_toggle(const std::string& label, int id, bool value);

  int get_type() const override;
  void draw(const vector2i& origin, float alpha) override;
  void activate(int caller_id, const std::string& caller_string_id) override;

  bool get_value() const { return value_; }
  void set_value(bool value) { value_ = value; }

 protected:
  bool value_;
};

// The entry that opens a nested menu beside the menu; its state means "open".
class sub_menu_button : public menu_toggle {
 public:
  sub_menu_button(const std::string& label, int id);

  int get_type() const override;
  void draw(const vector2i& origin, float alpha) override;
  // Posts `value_changed` with the nested menu's index as id and the open state.
  virtual void post_value_changed();

  int get_index() const { return index_; }
  void set_index(int index) { index_ = index; }

 protected:
  int index_ = -1;
};

namespace detail {

// Draws the skin picture of the style (free state) centred vertically at the
// right end of the rectangle, 5 pixels from its edge.
void draw_entry_arrow(int style, const vector2i& origin, const vector2i& size, float alpha);

// Whether the interface's pointer is pressed, dragging or double-clicking.
bool pointer_held();

}  // namespace detail

}  // namespace oxel::oglui
