#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/item_texture.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_types.h"

namespace oxel::gl {
class texture;
}

namespace oxel::oglui {

class container;
class contextual_menu;
struct event;

// A right press and release closer than this (pixels) in both axes is a click.
inline constexpr int right_click_slop = 4;

// Base class of every element of the toolkit. An item inside a container is
// owned by it; a top-level container is owned by whoever created it and
// registered with the interface. Items reach the interface through its singleton.
// Names: remove_contextual_menu is `reset_contextual_menu`, begin_update and
// end_update (and suspend_layout and resume_layout) are `suspend_updates` and
// `resume_updates`, refresh_display_text is `update_displayed_label`,
// set_auto_resize is `set_auto_size`, clear_contextual_menu is `reset_contextual_menu`.
class item {
 public:
  using event_callback = std::function<void(const event&)>;

  item(const std::string& name, int id);
  // Copies every member, the parent and the id included; the copy is not in
  // its parent's child list until it is added somewhere.
  item(const item& other);
  item& operator=(const item& other);

  // Clears the interface's references to the item and leaves its parent's child list.
  virtual ~item();
  // 1 for items, 2 for containers.
  virtual int get_kind() const;
  virtual int get_type() const = 0;
  // Newlines become blanks; returns whether the label was applied.
  virtual bool set_label(const std::string& text);
  virtual vector2i get_size() const;
  virtual int get_width() const;
  virtual int get_height() const;
  virtual vector2i get_min_size() const;
  virtual vector2i get_max_size() const;
  // Clamps to the limits and ends automatic sizing; no effect when the size
  // is unchanged and the item is not auto-sized.
  virtual void set_size(int width, int height);
  virtual void set_size_pair(const vector2i& size);
  virtual void set_width(int width);
  virtual void set_height(int height);
  virtual void set_min_size(int width, int height);
  virtual void set_min_size_pair(const vector2i& size);
  virtual void set_max_size(int width, int height);
  virtual void set_max_size_pair(const vector2i& size);
  virtual bool is_auto_size() const;
  virtual void set_auto_size(bool auto_size);
  // Sizes an auto-sized item to its label, elides the label and tells the parent.
  virtual void update_layout();
  // Makes `update_layout` do nothing until `resume_updates`.
  virtual void suspend_updates();
  virtual void resume_updates(bool update_now);
  // The label as drawn: elided with "..." to the width less 8 pixels.
  virtual void update_displayed_label();
  // How many pixels of the text the item's drawing leaves out (what elision
  // dropped, or how far a clipped line runs past the edge); 0 when it shows whole.
  virtual int get_cut_text_width() const;
  virtual void set_position(int x, int y);
  virtual void set_position_pair(const vector2i& position);
  virtual void set_position_policy(int policy);
  virtual void set_enabled(bool enabled);
  virtual void set_visible(bool visible);
  virtual void save_snapshot(const std::string& path_prefix);
  // Whether the drag comes from a source this item accepts.
  virtual bool accepts_drop(const drag_data& drag, const vector2i& point);
  virtual void set_tooltip(const std::string& text);
  virtual std::string get_tooltip() const;
  // Shares the menu that a right click on the item opens; a menu with a parent is reported.
  virtual void set_contextual_menu(std::shared_ptr<contextual_menu> menu);
  virtual void reset_contextual_menu();
  // Whether a right release `offset` pixels from its press is a click, which
  // opens the item's contextual menu: closer than `right_click_slop` in both axes.
  virtual bool is_right_click(const vector2i& offset) const;
  virtual void set_pointer_target(bool pointer_target);
  // True inside [0, width) x [0, height) of `get_size`.
  virtual bool hit_test(const vector2i& point);
  // Whether the item, drawn see-through over others, leaves the point to
  // what shows through it: the pointer search then passes over the item and
  // its parent, to the items beneath. None does unless the class says so.
  virtual bool lets_pointer_through(const vector2i& point);
  // The frame's drawing entry: builds the geometry when needed, then draws.
  virtual void render(const vector2i& origin, float alpha);
  virtual void init_geometry();
  virtual void draw(const vector2i& origin, float alpha);
  virtual void build_geometry();
  // Adds the surface rectangles (GL window pixels: x, y, width, height, within
  // `bounds`, the scissor it will be drawn in) that the next draw at `origin`
  // and `alpha` fills with opaque pixels, whatever lay under them. None unless
  // the class knows it exactly: what it adds lets the drawing below be skipped.
  virtual void add_opaque_cover(const vector2i& origin, float alpha, const std::array<int, 4>& bounds,
                                std::vector<std::array<int, 4>>& out) const;
  // Leaves the old parent's child list (without being deleted) and records the new one.
  virtual void set_parent(container* parent);
  virtual void set_style(int style);
  // Key phase 1 first press, 2 auto-repeat, 3 release; true when handled.
  virtual bool on_key(int key, int key_phase);
  virtual bool on_char(unsigned char character);
  virtual bool on_mouse(mouse_state& mouse);
  virtual void on_mouse_enter(const vector2i& point);
  virtual void on_mouse_leave();
  // Marks the focus path; true when this item is the focus item.
  virtual bool on_focus_gained(item* focus_item);
  virtual void on_focus_lost(item* new_focus_item);
  virtual void on_drag_over(const drag_data& drag, const vector2i& point);
  virtual void on_drag_leave();
  virtual void on_drop(const drag_data& drag, const vector2i& point);
  virtual void apply_event(const event& e);
  // Writes the base <item> record; each class writer nests it in its own element.
  virtual void write(std::ostream& out) const;
  // Reads the base <item> record when the stream is at one; otherwise the
  // stream is left where it was. Fields the record lacks keep their values.
  virtual void read(std::istream& in);

  // Completes the event (name, string id, modifier keys) and queues it: for
  // the item's own callback when it has one, else for the application.
  void post_event(event e);
  // Posts an event of the type with the item's type, ids, label and size.
  void post_simple_event(int event_type);

  container* get_parent() const { return parent_; }
  // The topmost ancestor when it is a container (the item itself for a
  // top-level container); null otherwise.
  container* get_root_container();
  // Position in surface pixels: own and every ancestor's position and display offset.
  vector2i get_absolute_position() const;
  vector2i get_position() const { return position_; }
  vector2i get_display_offset() const { return display_offset_; }
  // Written by the parent's layout: its scroll offset.
  void set_display_offset(const vector2i& offset) { display_offset_ = offset; }
  int get_position_policy() const { return position_policy_; }
  int get_id() const { return id_; }
  const std::string& get_string_id() const { return str_id_; }
  void set_string_id(const std::string& text) { str_id_ = text; }
  const std::string& get_label() const { return label_; }
  const std::string& get_displayed_label() const { return displayed_label_; }
  vector2i get_label_size() const { return label_size_; }
  int get_style() const { return style_; }
  bool is_enabled() const { return enabled_; }
  bool is_visible() const { return visible_; }
  // Visible with every ancestor, and the toolkit's interface is shown.
  bool is_displayed() const;
  bool is_hovered() const { return hovered_; }
  bool is_focused() const { return focused_; }
  bool is_pressed() const { return pressed_; }
  bool is_drop_highlighted() const { return drop_highlight_; }
  bool is_zoomable() const { return zoomable_; }
  void set_zoomable_flag(bool zoomable) { zoomable_ = zoomable; }
  int get_layer() const { return layer_; }
  void set_layer(int layer) { layer_ = layer; }
  std::int64_t get_visibility_time() const { return visibility_time_; }
  int get_cursor() const { return cursor_; }
  const font_settings& get_font() const { return font_; }
  void set_font(const font_settings& font) { font_ = font; }
  std::shared_ptr<contextual_menu> get_contextual_menu() const { return contextual_menu_; }
  void set_colors(const color4& foreground, const color4& secondary);
  void set_automatic_colors(bool on) { auto_colors_ = on; }
  bool has_automatic_colors() const { return auto_colors_; }
  // Whether the wheel may change the item's value.
  void set_allow_scroll_edit(bool on) { wheel_enabled_ = on; }
  bool is_scroll_edit_allowed() const { return wheel_enabled_; }
  // Stores the style as it is: no stretch test and no resize, unlike `set_style`.
  void set_style_value(int style) { style_ = style; }
  // A positive width is written as it is: no clamping and no layout.
  void set_width_direct(int width) {
    if (width > 0) size_.x() = width;
  }
  color4 get_foreground_colors() const { return foreground_colors_; }
  color4 get_secondary_colors() const { return secondary_colors_; }
  void set_key_shortcuts(const std::vector<key_shortcut>& shortcuts) { key_shortcuts_ = shortcuts; }
  const std::vector<key_shortcut>& get_key_shortcuts() const { return key_shortcuts_; }
  // Routes the item's events to the callable instead of the interface's queue.
  static void set_event_callback(item* target, event_callback callback);
  void set_action_confirmation(bool on) { action_confirmation_ = on; }
  void set_confirmation_message(const std::string& text) { confirmation_message_ = text; }
  bool& stretchable_flag() { return stretchable_; }
  void set_drop_ids(const std::vector<int>& ids) { drop_ids_ = ids; }
  void set_drop_strings(const std::vector<std::string>& strings) { drop_strings_ = strings; }
  void set_accept_drops(bool accept) { accept_drops_ = accept; }
  void set_copy_paste_enabled(bool on) { copy_paste_enabled_ = on; }
  vector2i get_drop_position() const { return drop_position_; }

 protected:
  // An event about a drag at a point: the item's ids, the drag's kind and source, the point.
  event make_drag_event(int event_type, const drag_data& drag, const vector2i& point) const;
  // The width of a label text in the item's font, and the font's line height.
  int measure_text(const std::string& text) const;
  int line_height() const;

  bool initialized_ = false;
  container* parent_ = nullptr;
  std::int64_t visibility_time_ = 0;
  int id_;
  std::string str_id_;
  int style_ = 1;
  std::string label_;
  std::string displayed_label_;
  std::string edit_text_;
  bool stretchable_ = true;
  // The displayed label as last drawn.
  item_texture label_cache_;
  bool enabled_ = true;
  bool visible_ = true;
  int layer_ = 1;
  vector2i position_;
  vector2i display_offset_;
  // 0 placed at `position_`, 1 placed by the parent's layout, 2 to 10 anchored.
  int position_policy_ = 1;
  bool auto_size_ = true;
  bool updating_ = false;
  vector2i size_{default_item_width, default_item_height};
  vector2i min_size_{0, 0};
  vector2i max_size_{2147483647, 2147483647};
  vector2i label_size_;
  bool accept_drops_ = false;
  std::vector<int> drop_ids_;
  std::vector<std::string> drop_strings_;
  vector2i drop_position_;
  bool action_confirmation_ = false;
  std::string confirmation_message_ = "Are you sure you want to perform that action ?";
  std::string tooltip_;
  // Shared handle of the picture the item may show; the texture type comes with the GL layer.
  std::shared_ptr<gl::texture> texture_;
  std::shared_ptr<contextual_menu> contextual_menu_;
  bool wheel_enabled_ = false;
  bool forward_mouse_to_parent_ = false;
  bool label_as_tooltip_ = false;
  bool auto_colors_ = true;
  color4 foreground_colors_{1.0, 1.0, 1.0, 1.0};
  color4 secondary_colors_{1.0, 1.0, 1.0, 1.0};
  bool copy_paste_enabled_ = false;
  bool pointer_target_ = true;
  bool hovered_ = false;
  bool focused_ = false;
  bool drop_highlight_ = false;
  bool pressed_ = false;
  std::vector<key_shortcut> key_shortcuts_;
  event_callback event_callback_;
  bool cache_geometry_ = false;
  bool geometry_dirty_ = true;
  bool zoomable_ = true;
  font_settings font_;
  int cursor_ = cursor_arrow;

  friend class container;
  friend class oglui_interface;
};

}  // namespace oxel::oglui
