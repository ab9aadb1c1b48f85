#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/item_query.h"
#include "oxel/gl/ui/oglui/slider.h"

namespace oxel::gl {
template <typename T>
class gl_vertex_array;
struct vertex_2f;
class texture_rectangle;
}  // namespace oxel::gl

namespace oxel::oglui {

class menu_bar;

namespace detail {
struct container_input;
struct container_record_access;
}

// An item that owns child items: it deletes them when it is deleted or told to
// delete them. It may show a title bar with buttons and two scroll bars.
// Names: on_title_edited is `on_title_editor_event`, set_maximizable is
// `set_fit_button` (the title bar's maximise button, skin style 11),
// set_minimizable is `set_minimize_button`, get_child is
// `get_item_at_index_typed`, set_toggle_value is `set_toggle_value_by_id`.
class container : public item {
 public:
  container(std::string name, int id, bool visible, bool bar_visible, bool fixed,
            const vector2i& position);
  // Copies are made of items; a container is never copied, its children being owned.
  container(const container&) = delete;
  container& operator=(const container&) = delete;
  // Deletes every child and clears the interface's references to the container.
  ~container() override;

  int get_kind() const override;
  // A plain container has no type of its own: reported, 0.
  int get_type() const override;
  // The title bar's size while minimised.
  vector2i get_size() const override;
  // Places the children; the layout modes come with the layout code.
  void update_layout() override;
  // Elides the title against the room the title bar leaves; empty without a bar.
  void update_displayed_label() override;
  // The title's cut; a container without a title bar shows no text.
  int get_cut_text_width() const override;
  // The title bar's width taken by its buttons and icon, and the width that
  // shows the whole title beside them.
  int title_bar_decorations_width() const;
  int title_room_needed() const;
  // A hidden container stops fading at once; showing a top-level container raises it.
  void set_visible(bool visible) override;
  // Hides a container that should vanish when the focus leaves it, then tells the parent.
  void on_focus_lost(item* new_focus_item) override;
  // Renames, resizes, closes, minimises or restores the container when the event names it.
  void apply_event(const event& e) override;
  // Renders the container off screen at its size and writes it as the PNG
  // file prefix + "_" + label + ".png" ("/" and spaces of the label become "_").
  void save_snapshot(const std::string& path_prefix) override;
  // Input (container_input.cpp): Ctrl+F4 closes a container that has a close button.
  bool on_key(int key, int key_phase) override;
  // Title-bar buttons, dragging by the title bar (or anywhere with Alt), the
  // resize grip and wheel scrolling; what it does not take goes to the application.
  bool on_mouse(mouse_state& mouse) override;
  // Shows the diagonal size cursor while the pointer is over the resize grip.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // Writes the <container> record: the base record, the container's fields,
  // both scroll bars and one <ii> element per child in its own class record.
  void write(std::ostream& out) const override;
  // Reads a <container> record when the stream is at one, appending the
  // children it holds; otherwise the stream is left where it was.
  void read(std::istream& in) override;

  // Sets the string id when forced or when none is set; recursively into the subtree.
  virtual void set_string_id_recursive(const std::string& text, bool recursive, bool force);
  // Sets the zoomable flag of the container and of its whole subtree.
  virtual void set_zoomable(bool zoomable, bool extra);
  virtual void show();
  virtual void hide();
  // Only the title bar stays; the parent lays out again.
  virtual void minimize();
  virtual void restore();
  // The title bar's size, (0, 0) without a title bar.
  virtual vector2i get_bar_size() const;
  virtual void set_bar_height(int height);
  virtual void set_bar_button_size(int size);
  // Every item of the id in the subtree (the container first), type-checked.
  virtual std::vector<item*> find_items(int id, int type_filter);
  // Every item of the type in the subtree (0: every item), the container first.
  virtual std::vector<item*> find_items_by_type(int type);
  virtual std::vector<item*> get_items() const;
  virtual item* find_item_by_string_id(int id, const std::string& string_id, int type_filter);
  virtual item* find_item_uncached(int id, int type_filter);
  // The container itself, a cached child container's answer, a direct child,
  // then each child container in order (the hit is cached).
  virtual item* find_item(int id, int type_filter);
  // The item under a point in the container's coordinates, as the query asks;
  // the container itself when no child takes the point.
  virtual item* get_item_at(const vector2i& point, const item_query& query);
  virtual item* get_item_at_index(int index) const;
  virtual item* get_item_at_index_typed(int index, int expected_type);
  virtual item* find_first_item_by_type(int type);
  // The container itself, its scroll bars, its header item or anything in its subtree.
  virtual bool contains(const item* it) const;
  virtual void set_children_enabled(bool enabled);
  virtual void set_children_visible(bool visible);
  // The value of the first slider of the id in the subtree; -1.0 when none.
  virtual double get_slider_value(int id);
  // Sets the slider value of the id without clamping; false when no item has the id.
  virtual bool set_slider_value(int id, double value, bool direct_children_only);
  // Gives every item of the id the label; false when no item has the id.
  virtual bool set_item_label(int id, const std::string& label, bool direct_children_only);
  // Values by id, written without clamping. With `direct_children_only` the
  // first child of the id is the target and one of another type is left
  // alone with the answer still true; otherwise every item of the id and the
  // type in the subtree is set and the answer is whether there was one.
  bool set_slider_ltc_value_by_id(int id, double frames, bool direct_children_only);
  bool set_slider_2d_value_by_id(int id, const vector2d& value, bool direct_children_only);
  bool set_toggle_value_by_id(int id, bool value, bool direct_children_only);
  bool set_combo_index_by_id(int id, int index, bool direct_children_only);
  bool set_combo_selection_by_id(int id, int entry_id, bool direct_children_only);
  // Shows or hides like `set_visible` without ever raising the container.
  void set_visible_in_place(bool visible);
  virtual void set_margin(int margin);
  virtual void set_spacing(int spacing);
  // Layout steps of `update_layout`: content size, own size and scroll bars,
  // ending with the placement; lists, tables and tab widgets replace them.
  virtual void update_content_size();
  // Positions the anchored and the flowing children (a grid is placed by the content step).
  virtual void place_items();
  // Deletes every child; lays out again when asked.
  virtual void delete_all_items(bool update);
  // Inserts before the child at the index; any other index appends.
  virtual void insert_item(int index, item* it);
  virtual void add_item(item* it);
  virtual void add_items(const std::vector<item*>& items);
  // Takes the child out (clearing its parent) or deletes it, then lays out again.
  virtual void remove_item(item* it, bool delete_it);
  virtual void remove_items_at(const std::vector<int>& indices, bool delete_it);
  virtual void remove_items(const std::vector<item*>& items, bool delete_it);
  virtual void remove_item_at(int index, bool delete_it);
  // The first direct child of the id (any type) removed as `remove_item` does;
  // false when no child has the id.
  bool remove_item_by_id(int id, bool delete_it);
  // Shows the item across the top of the content; the container becomes its parent.
  virtual void set_header_item(std::shared_ptr<item> header);

  // Adds a heap copy of the slider, which keeps the given slider's id.
  void add_slider(const slider& s);

  // The title bar's width from the title (and icon); unchanged without a title bar.
  int compute_bar_width();
  // The rows the menu bar takes under the title bar: 0 without a visible bar.
  int get_menu_bar_height() const;
  // 0 stacked top to bottom, 1 one row left to right, 2 grid; lays out again.
  void set_layout_mode(int mode);
  // Horizontal: 0 centred, 1 left, 2 right (stacked children); lays out again.
  void set_layout_alignment(int horizontal, int vertical);
  vector2i get_layout_alignment() const { return vector2i(horizontal_alignment_, vertical_alignment_); }
  // The thickness of both scroll bars; lays out again.
  void set_scroll_bar_size(int size);
  int get_scroll_bar_size() const { return horizontal_scroll_bar_.get_height(); }
  // Whether each scroll bar is used when the content is larger than the
  // container (`<uhsb>`, `<uvsb>`): on shows it as needed, off never; lays out again.
  void set_scroll_bars(bool horizontal, bool vertical);
  // The room of both scroll bars is taken from the content area even while
  // they are hidden, so the children do not move when a bar comes; lays out again.
  void set_keep_scroll_bar_room(bool keep);
  bool is_keeping_scroll_bar_room() const { return keep_scroll_bar_room_; }
  // The frame and background are drawn even without a title bar (`<fdb>`).
  void set_force_draw_background(bool on) { draw_background_ = on; }
  bool is_force_draw_background() const { return draw_background_; }
  // The toggled part: of the listed items, those that are children of the
  // container; a false flag empties it. Not owned.
  void set_toggled_items(bool enable, const std::vector<item*>& items);
  const std::vector<item*>& get_toggled_items() const { return toggled_items_; }
  // Hides every item of the toggled part, or shows them all, in turn (the
  // first call hides), then lays out again.
  void toggle_toggled_items();
  bool are_toggled_items_hidden() const { return toggled_items_hidden_; }
  // Sets a scroll bar's value within its range and scrolls the children when that bar is shown.
  void set_vertical_scroll(double value);
  void set_horizontal_scroll(double value);
  // Both scroll bars report here: the children follow the bars' values.
  void on_scroll_bar_event(const event& e);
  // Turns a wheel action (5 towards the top, 6 towards the bottom) into vertical
  // scrolling; false, nothing changed, when there is nothing to scroll that way.
  bool scroll_by_wheel(int action);
  vector2i get_content_size() const { return content_size_; }
  bool is_vertical_scroll_active() const { return vertical_scroll_active_; }
  bool is_horizontal_scroll_active() const { return horizontal_scroll_active_; }
  // Drawing (container_drawing.cpp).
  // Makes the background quad's vertex array.
  void init_geometry() override;
  // Drops the cached snapshot, so that the next draw captures a new one.
  void build_geometry() override;
  // Fades the container in or out over 300 ms, then draws its content or its cached snapshot.
  void draw(const vector2i& origin, float alpha) override;
  // Background, clipped children, header, scroll bars, outline, title bar and resize grip.
  virtual void draw_content(const vector2i& origin, float alpha);
  // Renders the visible children that meet `clip` (left, top, right, bottom,
  // relative to the container), disabled ones at half the alpha.
  virtual void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip);
  // Opaque covers (container_opaque_cover.cpp). A plain container or widget
  // adds what its children fill opaque; other classes add nothing unless
  // they override `add_covers_over_background`.
  void add_opaque_cover(const vector2i& origin, float alpha, const std::array<int, 4>& bounds,
                        std::vector<std::array<int, 4>>& out) const override;
  // What the content drawn after the background at `origin` and `alpha`
  // fills opaque, within `visible` (the content box's scissor); `clip` as
  // for `draw_items`.
  virtual void add_covers_over_background(const vector2i& origin, float alpha, const std::array<int, 4>& visible,
                                          const std::array<int, 4>& clip,
                                          std::vector<std::array<int, 4>>& out) const;

  std::shared_ptr<item> get_header_item() const { return header_item_; }
  int get_item_count() const { return static_cast<int>(items_.size()); }
  bool is_minimized() const { return minimized_; }
  double get_horizontal_scroll_value() const;
  float get_fade_alpha() const { return fade_alpha_; }
  void set_fade_alpha(float alpha) { fade_alpha_ = alpha; }
  int get_margin() const { return margin_; }
  int get_spacing() const { return spacing_; }
  bool has_title_bar() const { return bar_visible_; }
  bool is_fixed() const { return fixed_; }
  bool has_fit_button() const { return fit_button_; }
  void set_fit_button(bool on) { fit_button_ = on; }
  // Where the container was before the interface last fitted it to an
  // output, and where that put it: fitting it again while it is still
  // there puts it back (the fit button maximises and restores).
  struct fit_record {
    vector2i position_before;
    vector2i size_before;
    vector2i position_after;
    vector2i size_after;
  };
  const std::optional<fit_record>& get_fit_record() const { return fit_record_; }
  void set_fit_record(const std::optional<fit_record>& record) { fit_record_ = record; }
  // Where the container was asked to be before the interface moved or shrank
  // it to keep it on a smaller surface, and where that put it: while it
  // stays there, a workspace records the place asked for, so that a layout
  // made for a larger screen outlives a session on a smaller one.
  const std::optional<fit_record>& get_surface_fit_record() const { return surface_fit_record_; }
  void set_surface_fit_record(const std::optional<fit_record>& record) { surface_fit_record_ = record; }
  void set_close_button(bool on) { close_button_ = on; }
  void set_minimize_button(bool on) { minimize_button_ = on; }
  void set_info_button(bool on) { info_button_ = on; }
  bool has_close_button() const { return close_button_; }
  bool has_minimize_button() const { return minimize_button_; }
  // 12 the cross, 13 the pin of a window that docks back when closed.
  void set_close_button_style(int style) { close_button_style_ = style; }
  int get_close_button_style() const { return close_button_style_; }
  // These two store the flag only; the caller lays out when it needs to.
  void set_bar_visible(bool on) { bar_visible_ = on; }
  void set_fixed(bool on) { fixed_ = on; }
  int get_layout_mode() const { return layout_mode_; }
  void set_hide_on_focus_loss(bool on);
  // The resize grip sits in `corner`: 2 top left, 4 top right, 8 bottom left, 10 bottom right.
  void set_resizable(bool on) { resizable_ = on; }
  bool is_resizable() const { return resizable_; }
  void set_grip_corner(int corner) { grip_corner_ = corner; }
  void set_keep_aspect(bool on) { keep_aspect_ = on; }
  bool is_dragging() const { return dragging_; }
  bool is_resizing() const { return resizing_; }
  // The fold button shows and hides the fold items (not owned; null entries are skipped).
  void set_fold_button(bool on) { fold_button_ = on; }
  bool has_fold_button() const { return fold_button_; }
  void set_fold_items(const std::vector<container*>& items) { fold_items_ = items; }
  bool is_folded() const { return folded_; }
  // Folds or unfolds as a click on the fold button does; without fold items it removes the button.
  void flip_fold();
  slider& get_horizontal_scroll_bar() { return horizontal_scroll_bar_; }
  slider& get_vertical_scroll_bar() { return vertical_scroll_bar_; }
  color4 get_background_color() const { return background_color_; }
  void set_background_color(const color4& color) { background_color_ = color; }
  // 0 shown when the content is wider, 1 never, 2 always; lays out again.
  void set_horizontal_scroll_bar_mode(int mode);
  int get_horizontal_scroll_bar_mode() const { return horizontal_scroll_mode_; }
  int get_vertical_scroll_bar_mode() const { return vertical_scroll_mode_; }
  // Where the children are shown while the vertical scroll bar is in use, else (0, 0).
  vector2d get_scroll_offset() const;
  void set_snappable(bool on) { snappable_ = on; }
  bool is_snappable() const { return snappable_; }
  // Both sides of the resize grip.
  void set_resize_grip_size(int pixels) { resize_grip_size_ = vector2i(pixels, pixels); }
  vector2i get_resize_grip_size() const { return resize_grip_size_; }
  // Without `enable` the list empties; with it, the descendants among the
  // given containers are appended, and the flag holds while the list is not empty.
  void set_handle_containers(bool enable, const std::vector<container*>& containers);
  bool has_handle_containers() const { return handle_containers_enabled_; }
  // Another container this one stands for (a graph editor's item links the
  // panel it built for it); not owned, null when none.
  void set_linked_container(container* linked) { linked_container_ = linked; }
  container* get_linked_container() const { return linked_container_; }
  // The background image, shared with the caller and stretched over the
  // container below its title bar, in front of the background colour; lays out again.
  void set_background_texture(std::shared_ptr<gl::texture_rectangle> texture);
  std::shared_ptr<gl::texture_rectangle> get_background_texture() const { return background_texture_; }
  // Shares another bar than the one held and becomes its parent, then lays
  // out again; the same bar, or a null one while none is held, changes nothing.
  // A visible bar spans the container right under its title bar (above the
  // header item), takes the pointer there and is drawn over the children.
  virtual void set_menu_bar(std::shared_ptr<menu_bar> bar);
  std::shared_ptr<menu_bar> get_menu_bar() const { return menu_bar_; }
  const std::vector<container*>& get_handle_containers() const { return handle_containers_; }
  // Title editing (container_title_edit.cpp): a double click on the title bar
  // of a container with an editable title opens an editor over it.
  void set_title_editable(bool on) { title_editable_ = on; }
  bool is_title_editing() const { return title_editing_; }
  container* get_title_editor() const { return label_editor_w_.get(); }
  void start_title_edit();
  // The editor's `rename` gives the container its new title; `hide` keeps the old one.
  void on_title_editor_event(const event& e);

 protected:
  // What `find_item` and `find_item_uncached` share; with `remember` the
  // child container that held the hit is cached for the id.
  item* find_item_in_subtree(int id, int type_filter, bool remember);
  // The set-up the application's bars share (menu bar, status bar): one row
  // of children centred across, one pixel of margin and spacing, a
  // background and no scroll bars; the layout runs after each step, as the
  // setters run it.
  void set_up_as_bar();
  // The child (or the item inside it) under a point of the content, the
  // scroll already added: the children are asked from the last to the first
  // and the first answer wins. Lists replace it with a search of their rows.
  virtual item* get_child_at(const vector2i& content_point, const item_query& query);
  // What one child answers there: null when it is hidden or does not take the point.
  static item* child_at(item* child, const vector2i& content_point, const item_query& query);
  // Whether a child container answers points outside its own box (it ignores its parent's clip).
  static bool answers_outside_its_box(const item& child);
  // Whether a shown child holding the point of the content lets it through.
  bool child_lets_pointer_through(const vector2i& content_point) const;
  // Deletes a child the container owns, first moving the focus to the
  // container when it was inside that child.
  void delete_child(item* child);
  // Moves the focus to the container when it is on the child or inside it.
  void take_focus_from(item* child);
  // Every child's display offset from the shown scroll bars' values.
  void apply_display_offsets();
  // The front-most window's outline, the title bar and the resize grip; `a`
  // is the faded alpha, `b` the alpha of what stays while minimised.
  void draw_decorations(const vector2i& origin, float alpha, float a, float b);
  // The pointer relative to the container, zoomed or not as the container is.
  vector2i get_local_pointer() const;
  // The content box the children are clipped to (left, top, right, bottom,
  // relative to the container): one pixel inside the edges unless the margin
  // is 0, less the room of the scroll bars in use.
  std::array<int, 4> content_clip() const;
  // That box at `origin` on the surface (GL window pixels), within `scissor`,
  // or within the whole surface without one or when the parent's clip is
  // ignored.
  std::array<int, 4> visible_content(const vector2i& origin, const std::array<int, 4>& clip,
                                     const std::array<int, 4>* scissor) const;
  // The opaque covers over the background of a draw of the content at
  // `origin` and alpha `a`, whose children are drawn clipped to `clip` within
  // `visible` (container_opaque_cover.cpp); none when they cannot be told
  // exactly.
  std::vector<std::array<int, 4>> background_covers(const vector2i& origin, float a, const std::array<int, 4>& clip,
                                                    const std::array<int, 4>& visible) const;
  // The background quad (already in its vertex array), less `covers`.
  void draw_background_around(const vector2i& origin, const std::vector<std::array<int, 4>>& covers);
  friend struct detail::container_input;

  // Child container through which an id was last found.
  std::map<int, item*> id_cache_;
  std::vector<item*> items_;
  std::shared_ptr<item> header_item_;
  vector2i content_size_;
  vector2i bar_size_{0, default_item_height};
  float fade_alpha_ = 1.0f;
  int margin_ = 2;
  color4 background_color_;
  int spacing_ = 2;
  bool bar_visible_;
  bool fixed_;
  bool close_button_;
  int close_button_style_ = 12;
  bool minimized_ = false;
  bool minimize_button_;
  bool fit_button_ = false;
  std::optional<fit_record> fit_record_;
  std::optional<fit_record> surface_fit_record_;
  bool info_button_ = false;
  bool modal_flag_ = false;
  bool resizable_ = false;
  bool grip_hovered_ = false;
  bool resizing_ = false;
  bool keep_aspect_ = false;
  bool dragging_ = false;
  vector2i drag_origin_;
  vector2i resize_origin_;
  vector2i bar_button_size_{16, 16};
  // 0 shown when the content is larger, 1 never, 2 always.
  int horizontal_scroll_mode_ = 0;
  slider horizontal_scroll_bar_;
  bool horizontal_scroll_active_ = false;
  int vertical_scroll_mode_ = 0;
  slider vertical_scroll_bar_;
  bool vertical_scroll_active_ = false;
  bool minimize_pressed_ = false;
  bool fit_pressed_ = false;
  bool info_pressed_ = false;
  bool close_pressed_ = false;
  bool fold_pressed_ = false;
  bool folded_ = false;
  bool fold_button_ = false;
  bool draw_background_ = false;
  bool keep_scroll_bar_room_ = false;
  // The toggled part (children, not owned) and whether it is hidden now.
  std::vector<item*> toggled_items_;
  bool toggled_items_hidden_ = false;
  // 0 stacked top to bottom, 1 one row, 2 grid.
  int layout_mode_ = 0;
  int horizontal_alignment_ = 0;
  int vertical_alignment_ = 1;
  int grip_corner_ = 10;
  std::shared_ptr<gl::texture> bar_icon_;
  std::shared_ptr<gl::texture> snapshot_texture_;
  bool ignore_parent_clip_ = false;
  bool title_editable_ = false;
  bool title_editing_ = false;
  // The open title editor; deleted when editing ends or with the container.
  std::unique_ptr<container> label_editor_w_;
  bool hide_on_focus_loss_ = false;
  // Not owned; null entries are skipped.
  std::vector<container*> fold_items_;
  bool snappable_ = true;
  vector2i resize_grip_size_{16, 16};
  bool handle_containers_enabled_ = false;
  // Not owned.
  std::vector<container*> handle_containers_;
  container* linked_container_ = nullptr;
  std::shared_ptr<gl::texture_rectangle> background_texture_;
  std::shared_ptr<menu_bar> menu_bar_;
  // The background quad, made by the first render.
  std::shared_ptr<gl::gl_vertex_array<gl::vertex_2f>> background_geometry_;

  friend struct detail::container_record_access;
};

// The item as a container, or null when it is none (or null).
inline container* as_container(item* it) {
  return it && it->get_kind() == kind_container ? static_cast<container*>(it) : nullptr;
}
inline const container* as_container(const item* it) {
  return it && it->get_kind() == kind_container ? static_cast<const container*>(it) : nullptr;
}

// The item of `id` (and of `type_filter`) under `holder`, as a T; null
// without the holder or the item, or when the item is no T.
template <typename T>
T* find_typed_item(container* holder, int id, int type_filter = type_any) {
  return holder != nullptr ? dynamic_cast<T*>(holder->find_item(id, type_filter)) : nullptr;
}

}  // namespace oxel::oglui
