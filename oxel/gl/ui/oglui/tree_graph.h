#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/tree_graph_types.h"

namespace oxel::oglui {

// The node-graph canvas: boxes with typed slots joined by links, drawn on a
// large virtual canvas that pans and zooms. The owner rebuilds boxes and
// links from its model; the graph changes only positions, selection,
// highlights, the view and the zoom, and reports everything else as events.
// Names: clear_connector_marks(node) is `tree_graph_box::clear_connected`.
class tree_graph : public container {
 public:
  tree_graph(const std::string& name, int id);

  int get_type() const override;
  void set_size(int width, int height) override;
  void set_size_pair(const vector2i& size) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  void draw_items(const vector2i& origin, float alpha, const std::array<int, 4>& clip) override;

  bool accepts_drop(const drag_data& drag, const vector2i& point) override;
  bool on_mouse(mouse_state& mouse) override;
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  bool on_key(int key, int key_phase) override;
  void on_drag_over(const drag_data& drag, const vector2i& point) override;
  void on_drag_leave() override;
  void on_drop(const drag_data& drag, const vector2i& point) override;

  // The model, filled by the owner.
  void add_box(const tree_graph_box& box) { boxes_.push_back(box); }
  void add_link(const tree_graph_link& link) { links_.push_back(link); }
  // Removes the first link of the id; the others keep their order. False when none has it.
  bool remove_link(int link_id);
  // Removes every box and link and deletes every child item.
  void clear();
  // The node the graph offers for placing (set_node): a copy, drawn as a ghost.
  void set_pending_box(const tree_graph_box& box);
  // The description a node shows as its tooltip while the pointer rests on it.
  static std::string get_node_description(const tree_graph_box& node) { return node.tooltip_; }
  void set_type_colors(std::map<std::string, color4> colors) { type_colors_ = std::move(colors); }
  void set_background_contextual_menu(std::shared_ptr<contextual_menu> menu) {
    background_contextual_menu_ = std::move(menu);
  }
  void set_tooltip_text(const std::string& text) { tooltip_text_ = text; }
  std::vector<tree_graph_box>& get_boxes() { return boxes_; }
  std::vector<tree_graph_link>& get_links() { return links_; }
  const tree_graph_box& get_pending_box() const { return pending_box_; }

  // Lookups: null or (-1, -1) when nothing matches.
  tree_graph_box* find_box(int id);
  // The topmost box whose rectangle grown by `margin` holds the canvas point.
  tree_graph_box* find_box_at(const vector2i& point, int margin);
  tree_graph_slot* slot_at(const vector2i& point);
  // 0 input, 1 output, of the last box with the id.
  vector2i slot_position(int kind, int box_id, int slot_id);
  tree_graph_link* find_link(int id);
  // The valid link whose curve passes within 6 pixels of the point.
  tree_graph_link* link_at(const vector2i& point);
  std::vector<tree_graph_link*> links_in_rect(const vector2i& a, const vector2i& b);
  std::vector<tree_graph_box*> get_selected_boxes();
  // Smallest and largest box positions of the selection (or of every box);
  // the corners are left alone when there are no boxes.
  void get_bounds(bool selected_only, vector2i& min_corner, vector2i& max_corner) const;
  bool has_boxes_outside_view() const;
  // When every box, whole, would fit in what the view shows but some lie
  // outside it, the view moves (its zoom kept) to show them in its middle;
  // true when it moved.
  bool bring_boxes_into_view();
  void clamp_view();
  bool link_can_splice(const tree_graph_box& box, const tree_graph_link& link);
  tree_graph_link* find_splice_link(const tree_graph_box& box);
  // A widget-local point scaled around the widget centre by the zoom (no view offset).
  vector2i zoom_point(const vector2i& point) const;
  // Whether a press at the widget-local point would take a box, a slot or a
  // link (rather than the empty canvas).
  bool shows_content_at(const vector2i& point);
  void clear_selection();

  // The link a drag from `drag_slot_` may end at, on the box; null when none.
  tree_graph_slot* find_compatible_slot(tree_graph_box& box, bool force);
  bool can_link(const tree_graph_box& box, const tree_graph_slot& slot, bool force);
  // Reports the link from the dragged slot to the slot, with the link it replaces.
  void finish_link(const tree_graph_box& box, const tree_graph_slot& slot, bool force);

  void post_selection_event(int action);
  void post_move_event(const vector2i& move, int action, int splice_box_id, int splice_link_id);
  void post_link_event(const tree_graph_link& old_link, const tree_graph_link& new_link);

  vector2i get_canvas_size() const { return canvas_size_; }
  vector2i get_view_offset() const { return view_offset_; }
  void set_view_offset(const vector2i& offset) { view_offset_ = offset; }
  // The wheel's zoom steps go from 1 (the canvas at its size) to this.
  static constexpr int max_zoom = 25;
  double get_zoom() const { return zoom_; }
  // A zoom outside 1 to max_zoom is brought to the nearer end (not a number: 1).
  void set_zoom(double zoom);
  const tree_graph_link& get_dragged_link() const { return dragged_link_; }
  bool is_link_drag_active() const { return link_drag_active_; }
  // The slot the last link drag started from (the output of a link taken over from its input).
  const tree_graph_slot& get_drag_slot() const { return drag_slot_; }
  // Boxes the last drawing drew (those meeting the visible part of the canvas).
  int get_drawn_box_count() const { return drawn_boxes_; }

 private:
  // Canvas points of the output a link starts at and the input it ends at.
  vector2i link_start(const tree_graph_link& link);
  vector2i link_end(const tree_graph_link& link);
  bool uses_slot(const tree_graph_link& link, const tree_graph_slot& slot) const;
  // The valid link that already uses the slot at its end (source for an output, target for an input).
  tree_graph_link* link_using(const tree_graph_slot& slot);
  color4 type_color(const std::string& type_name) const;
  void clear_highlights();
  void clear_splice_candidates();
  void mark_splice_candidate(const tree_graph_box& box);
  vector2i limited_move(const vector2i& point) const;
  void draw_box(tree_graph_box& box, const vector2i& canvas_origin, float alpha);
  void draw_link_curve(const vector2i& from, const vector2i& to, const color4& color, float width);
  void draw_band(const vector2i& canvas_origin, float alpha);

  bool on_left_button(const mouse_state& mouse, const vector2i& local, const vector2i& point);
  void on_left_press(const mouse_state& mouse, const vector2i& point);
  // Ctrl on a box: that box alone; else as a press.
  void on_left_double_click(const mouse_state& mouse, const vector2i& point);
  // No drag armed; every box's move starts from where it stands.
  void begin_left_gesture();
  void on_left_drag(const mouse_state& mouse, const vector2i& local, const vector2i& point);
  void on_left_release(const mouse_state& mouse, const vector2i& point);
  void on_link_drag_release(const mouse_state& mouse, const vector2i& point);
  void on_right_button(const mouse_state& mouse, const vector2i& point);
  void on_wheel(const mouse_state& mouse);
  void post_drag_event(int event_type, const drag_data& drag, const vector2i& point);

  std::vector<tree_graph_box> boxes_;
  std::vector<tree_graph_link> links_;
  std::map<std::string, color4> type_colors_;
  tree_graph_box pending_box_;
  vector2i canvas_size_{16000, 16000};
  vector2i view_offset_{8000, 8000};
  // 1 to max_zoom: the canvas is drawn at 1 / zoom around the widget centre.
  double zoom_ = 1.0;

  bool box_drag_armed_ = false;
  bool box_drag_moved_ = false;
  bool band_armed_ = false;
  bool band_moved_ = false;
  bool link_drag_active_ = false;
  bool right_press_pending_ = false;
  bool first_drag_over_ = true;
  bool alt_seen_ = false;
  vector2i drag_origin_{0, 0};
  tree_graph_link dragged_link_;
  tree_graph_slot drag_slot_;
  vector2i link_start_{0, 0};
  vector2i link_end_{0, 0};
  vector2i band_start_{0, 0};
  vector2i band_end_{0, 0};
  // The pictures shown beside the pointer over a valid or refused link target.
  std::shared_ptr<gl::texture> valid_link_picture_;
  std::shared_ptr<gl::texture> refused_link_picture_;
  bool link_pictures_looked_up_ = false;

  std::shared_ptr<contextual_menu> background_contextual_menu_;
  std::string tooltip_text_;
  int drawn_boxes_ = 0;
};

}  // namespace oxel::oglui
