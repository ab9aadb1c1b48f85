#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/keyframe_points.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {

// The toolkit classes the timeline panel draws the show with: their saved
// records, the placing of clip and region blocks on their rows, the in-place
// rename of a clip, the key and focus handling of the timeline and the relay
// of clip events from the rows to the timeline.

class layer_widget;
class time_bar_widget;
class time_regions_widget;

// The keyframe curve editor (keyframe_editor_widget.cpp): the curves of one
// clip's parameters over a time grid and a value grid. Its pointer gestures
// become events for the keyframe editor, which rebuilds `keyframes` after
// each change: 13 selection (a press on empty space, or on a key or handle),
// 5 double click (add or pick), 14 a drag step of the grabbed key or handle,
// 2 the release after a move, 17 a rubber band, 8 a middle-button pan and
// 26 a zoom (wheel step, or a right-button drag of more than 10 pixels).
// Time runs left to right over `span`; values bottom to top, placed by the
// keyframe editor's conversion (`place_keyframe_points`: the value range in
// the middle 90 % of the height). The records hold their values as
// fractions of that range (0 its minimum, 1 its maximum); the range itself
// gives the labels.
class keyframe_editor_widget : public item {
 public:
  keyframe_editor_widget(const std::string& name, int id) : item(name, id) {}
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;
  bool on_mouse(mouse_state& mouse) override;
  void draw(const vector2i& origin, float alpha) override;
  // Its background, at full alpha: an opaque flat fill of the whole widget.
  void add_opaque_cover(const vector2i& origin, float alpha, const std::array<int, 4>& bounds,
                        std::vector<std::array<int, 4>>& out) const override;
  // Empties the keyframe copy; the view settings stay.
  void clear_curves() { keyframes.clear(); }
  // The keyframe copy in this widget's pixels (`place_keyframe_points` with
  // the clip's start as frame offset; the handles' drawn ends in the raw
  // handle fields).
  keyframe_curves placed_curves() const;
  double span_frames() const { return static_cast<double>(span.to_frames()); }
  // Frames at pointer x and the value fraction (upward) at pointer y.
  double frames_at(double x) const;
  double value_fraction_at(double y) const;
  // The contextual menu a right click shows (kept while a right drag zooms).
  void set_menu(std::shared_ptr<contextual_menu> menu);
  // A right release up to 10 pixels from its press opens the menu; farther
  // it ends a zoom drag.
  bool is_right_click(const vector2i& offset) const override;
  // A right drag now farther than 10 pixels from its press: its release zooms.
  bool right_zooming() const;

  timing::time span;
  timing::time current_time;  // from the view's start
  std::int64_t clip_start = 0;
  std::int64_t clip_end = 1;
  double value_min = 0.0;
  double value_max = 1.0;
  int grid_subdivisions = 10;
  keyframe_curves keyframes;
  std::int64_t current_parameter = -1;
  // Left-button gesture state.
  bool rubber_band_armed = false;
  bool rubber_band_active = false;
  bool keyframe_grabbed = false;
  bool keyframe_moved = false;
  vector2i rubber_band_start;
  vector2i rubber_band_end;
  // Right-button gesture state.
  bool right_pressed = false;
  bool right_dragged = false;
  vector2d right_press_position;
  vector2d right_current_position;

  // The gesture state shared by every curve widget (one drags at a time).
  struct drag_state {
    keyframe_pick hit;
    double frame_remainder = 0.0;
    std::int64_t snap_parameter = -1;
    int snap_index = -1;
    std::int64_t snapped_time = 0;
    double snapped_pixels = 0.0;
    vector2i previous;
  };
  static drag_state& gesture();

 private:
  void post_curve_event(event e);
  void drag_step(const mouse_state& mouse, const vector2i& at);
  std::shared_ptr<contextual_menu> menu_;
};

// One clip on a layer row: spans its in to its out frame, up to the limit
// frame (the next clip's in frame).
class layer_clip_item : public item {
 public:
  // The skin style of a master clip's block in the composition view: its
  // frame and the skin's picture of this style in the clip's colour only.
  static constexpr int master_style = 7;
  layer_clip_item(const std::string& name, int id, bool selected);
  // Copies the item and every member but the label editor: the copy starts
  // without one.
  layer_clip_item(const layer_clip_item& other);
  layer_clip_item& operator=(const layer_clip_item&) = delete;
  ~layer_clip_item() override;
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Stores the frames and places the block on its row: left edge at
  // in / row duration of the row's width, right edge at out / row duration
  // (the whole row when in equals out), never past the limit frame's edge. A
  // clip whose out frame lies before its in frame runs past the show's end:
  // its out frame becomes row duration + out - in and the block spans to the
  // row's end (or the limit). Not placed while the row duration is below 1
  // or the item has no row.
  void set_time_range(std::int64_t in_frame, std::int64_t out_frame);
  // Places the block again from its stored frames.
  void update_placement() { set_time_range(in_time, out_time); }
  // Changes the row, then places the block on it.
  void set_parent(container* parent) override;
  // An event addressed to the item sets its selected state from its bool value.
  void apply_event(const event& e) override;
  // F2 without Ctrl, Alt and Shift opens the rename editor; the key is still
  // reported as not consumed.
  bool on_key(int key, int key_phase) override;
  // Opens the in-place rename editor over the block (nothing while editing).
  void start_label_edit();
  // The result of the rename editor: text entered (7) renames the clip and
  // posts a rename event; closed (23) only ends the edit.
  void on_label_edit_event(const event& e);
  // A block of its colours (its foreground and secondary colours when they
  // were set, else blue, or orange while selected) with its label.
  void draw(const vector2i& origin, float alpha) override;
  bool is_editing() const { return editing_; }
  container* get_label_editor() const { return label_editor_w_.get(); }
  void set_pressed(bool on) { pressed_ = on; }
  void set_forward_mouse_to_parent(bool on) { forward_mouse_to_parent_ = on; }
  // Pointer input (timeline_gestures.cpp): a press on the last 4 pixels of a
  // selected clip not cut by the next one, or on the first 4 pixels of a
  // selected clip, starts a trim of that edge; any other press reports a
  // click, at once or, when the row cleared `click_on_press`, on release. A
  // double click opens the rename editor; in scrub mode a drag or a double
  // click reports the pointer's place instead (event 19).
  bool on_mouse(mouse_state& mouse) override;
  // The resize cursor over the trimmable edges of a selected clip, else the arrow.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  // A click (event 12 carrying the selected state; `released` marks a
  // report made on the button's release) and the press of an edge.
  virtual void post_click(bool released) { post_value_changed(released); }
  virtual void post_edge_press(int edge) { post_resize(edge); }
  // The frame the clip's block ends: its out, or the show's end when out equals in.
  std::int64_t end_frame() const { return out_time == in_time ? show_duration : out_time; }
  // Reports (timeline_item_events.cpp): the selected state as a Value
  // Changed event (`flag`: to be sent on to the other servers), and the
  // start of a resize of an edge (0 the out point, 1 the in point).
  void post_value_changed(bool flag);
  void post_resize(int edge);

  // Read for the visible left edge when the rename editor opens: a block
  // starting left of this container's left edge gets its editor moved right.
  container* view_area = nullptr;
  std::int64_t show_duration = 0;  // `sd`
  bool selected = false;           // `va`
  std::int64_t in_time = 0;        // `it`
  std::int64_t out_time = 0;       // `ot`
  std::int64_t next_in_time = 0;   // `ncit`
  // Set by the row: the block takes part in the timeline's dragging.
  bool interactive = false;
  // Fades in frames and keyframe places (frames from the clip's start), drawn on the block.
  std::int64_t fade_in = 0;
  std::int64_t fade_out = 0;
  std::vector<std::int64_t> keyframe_marks;
  // A screen's master clip: pointer drags report a place (0..1) instead of moving it.
  bool scrub_mode = false;
  double scrub_value = 0.0;
  double press_scrub_value = 0.0;
  // Whether a press reports the click at once (else on release), and whether
  // the press started an edge trim.
  bool click_on_press = false;
  bool press_blocked = false;
  int pressed_edge = 0;
  vector2i press_position;
  vector2i press_size;

 private:
  bool editing_ = false;
  std::unique_ptr<container> label_editor_w_;
};

// One layer row of the timeline: 20 pixels high, no margin, no spacing.
class layer_widget : public container {
 public:
  layer_widget(const std::string& name, int id);
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // A clip block takes the row's duration, is placed from its frames, is
  // positioned absolutely and sends its events through the row.
  void add_item(item* it) override { add_clip_item(it); }
  void add_clip_item(item* it);
  void set_forward_mouse_to_parent(bool on) { forward_mouse_to_parent_ = on; }
  void set_drop_highlight(bool on) { drop_highlight_ = on; }
  // The row's duration, handed to every clip block, which is placed again.
  void set_duration(std::int64_t frames);
  // Rows never scroll: the content is exactly the row, without scroll bars;
  // when the row's size changed, every block is placed again (the
  // container's own layout is not run).
  void update_layout() override;
  // Only while the row shows a label: keeps the text and its pixel width.
  bool set_label(const std::string& text) override;
  // The relay of the clip blocks' events: the event goes on as the row's,
  // its string id made of the row's string id, a blank and the block's.
  void on_clip_item_event(const event& e);
  // A grey band (the default colour while a drop target) with a black top
  // and a white bottom line, the blocks clipped to the row, and on a screen
  // on its own clock its play head (a triangle on a master row) and caption.
  void draw(const vector2i& origin, float alpha) override;
  // Hands a clip block of this row to `target`, which adopts it as when it
  // is added (timeline_item_events.cpp). Nothing for a block of another row.
  void transfer_clip_item(layer_clip_item* clip, layer_widget* target);

  int layer_id = -1;               // `li`
  std::int64_t show_duration = 0;  // `sd`
  // Its place among the timeline's rows.
  int row_index = -1;
  // A master layer row (its layer's only clip is a master clip).
  bool label_shown = false;
  bool own_clock = false;
  // The play head of a screen on its own clock, in pixels.
  double own_play_head = 0.0;
  std::string row_label;
  int row_label_width = 0;

 private:
  // The size the blocks were last placed for.
  vector2i placed_size_;
};

// The play head of a row whose screen runs on its own clock, shown while
// the row has a label: a line at `value` (0..1) of the row's width.
class row_position_item : public item {
 public:
  static constexpr int item_type_id = 1;
  row_position_item(const std::string& name, int id) : item(name, id) {}
  int get_type() const override { return item_type_id; }
  void draw(const vector2i& origin, float alpha) override;
  double value = 0.0;
};

// One time region on the region bar (saved as `<value>`: `selected`).
class time_region_item : public item {
 public:
  time_region_item(const std::string& name, int id, bool selected);
  int get_type() const override { return type_custom_item; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // Places the block from its start and end frames over the bar's duration.
  void set_time_range(std::int64_t start_frame, std::int64_t end_frame);
  // Hit anywhere along the bar within the top 19 pixels (the head); the
  // body below lets the pointer through.
  bool hit_test(const vector2i& point) override;
  // A head 16 pixels high from 2 below the top, a faint body below it and a
  // line at each end, in the block's own colours (`set_colors`: normal,
  // selected) or the toolkit's (dim white, the default colour when
  // selected); brighter under the pointer. The label is centred in the head.
  void draw(const vector2i& origin, float alpha) override;
  void apply_event(const event& e) override;
  // Pointer input (timeline_gestures.cpp), any button: a press on the last
  // 4 pixels of a selected region starts a trim of its out point, on its
  // first 4 of its in point; any other press reports a click, at once or,
  // when the bar cleared `action_on_mouse_down`, on the release within it.
  bool on_mouse(mouse_state& mouse) override;
  // The resize cursor over the ends of a selected region, else the arrow.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  void set_forward_mouse_to_parent(bool on) { forward_mouse_to_parent_ = on; }
  // Reports (timeline_item_events.cpp), both naming the region as caller
  // id: a click (event 12 carrying `selected`) and the press of an edge
  // (event 9, 0 the out point, 1 the in point).
  virtual void post_click();
  virtual void post_edge_press(int edge);

  time_regions_widget* row = nullptr;
  bool selected = false;
  bool action_on_mouse_down = false;
  bool press_blocked = false;
  int pressed_edge = 0;
  vector2i press_position;
  vector2i press_size;
  int region_id = -1;
  std::int64_t in_time = 0;
  std::int64_t out_time = 0;
};

// The bar of time regions. A press on a region selects it (event 13 from
// the bar, through `on_region_event`); a drag of more than 10 pixels moves
// it and a drag from an edge press trims it, shown by a ghost region and the
// time bar's reference time until the release reports the offset (event 14)
// or the trim (event 15) in frames. Nothing here changes the show.
class time_regions_widget : public container {
 public:
  time_regions_widget(const std::string& name, int id);
  ~time_regions_widget() override;
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  // Empties the bar before it reads its record.
  void read(std::istream& in) override;
  void add_item(item* it) override { add_region_item(it); }
  // A region block takes the bar's height, is placed absolutely, reports a
  // click on press and sends its events and pointer input to the bar.
  void add_region_item(item* it);
  // Every region block takes the bar's height and is placed from its frames.
  void update_layout() override;
  bool on_mouse(mouse_state& mouse) override;
  // The callback of the region blocks: 12 (region pressed) arms a move and
  // reports the selection, 9 (edge pressed) arms a trim.
  void on_region_event(const event& e);
  // Ends any move or trim (the ghost goes) and deletes every region block.
  void clear_regions();
  time_region_item* get_ghost_region() const { return ghost_region; }

  std::int64_t show_duration = 0;
  int regions_base_oglui_id = 0;
  time_bar_widget* time_bar = nullptr;
  time_region_item* clicked_region = nullptr;
  bool move_armed = false;
  bool moving = false;
  double move_offset = 0.0;
  bool trim_armed = false;
  bool trimming = false;
  double trim_amount = 0.0;
  int trim_edge = 0;

 private:
  // The region blocks (not the ghost) still on the bar.
  std::vector<time_region_item*> region_items() const;
  void start_ghost();
  void remove_ghost();
  void end_interaction();
  void post_bar_event(event e);
  void show_reference(bool on);
  time_region_item* ghost_region = nullptr;
  bool reference_shown_ = false;
};

// The whole timeline: its rows, the relay of their clip events and the state
// of a pointer interaction.
class timeline_widget : public container {
 public:
  // A clip block's state saved when a drag starts.
  struct saved_clip {
    layer_clip_item* clip = nullptr;
    vector2i position;
    vector2i size;
    std::int64_t in_time = 0;
    std::int64_t out_time = 0;
  };

  timeline_widget(const std::string& name, int id);
  ~timeline_widget() override;
  int get_type() const override { return type_any; }
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  void add_item(item* it) override { add_layer_widget(it); }
  // A row: any interaction ends, it is numbered after the other rows (its
  // string id becomes its number unless it has one), sized to the
  // timeline's width less twice the margin, given the duration, passes its
  // pointer messages on to the timeline and its events come to the timeline.
  void add_layer_widget(item* it);
  // Rebuilds the rows: each is added as above and its blocks are placed again.
  void set_layers(const std::vector<layer_widget*>& layers);
  // Pointer gestures (timeline_gestures.cpp): click and rubber-band
  // selection, moving and trimming the selected clips with ghost blocks and
  // snapping (Shift), wheel zoom and middle-button pan, all reported as
  // events for the controller; the model is never changed here. A trim of
  // out points moves a clip that runs on from where its block stops.
  bool on_mouse(mouse_state& mouse) override;
  void on_drag_over(const drag_data& drag, const vector2i& point) override;
  void on_drag_leave() override;
  void on_drop(const drag_data& drag, const vector2i& point) override;
  // The rows, then the snap guides or the rubber band.
  void draw(const vector2i& origin, float alpha) override;
  const std::vector<layer_clip_item*>& get_ghost_clips() const { return ghost_clips_; }
  // Escape ends any interaction and is consumed.
  bool on_key(int key, int key_phase) override;
  void on_focus_lost(item* new_focus_item) override;
  // Puts dragged blocks back where the drag found them and leaves the timeline idle.
  void cancel_interaction();
  // Remembers the blocks' states at the start of a drag.
  void begin_drag(const std::vector<layer_clip_item*>& clips);
  // The events of the rows: turned into the timeline's own events.
  void on_layer_event(const event& e);
  std::vector<layer_widget*> get_rows() const { return rows_; }
  // Deletes every row (other children stay).
  void clear_rows();

  std::int64_t show_duration = 0;
  int layers_base_oglui_id = -999999999;
  int max_clip_per_layer = 0;
  // Interaction state.
  bool drag_in_progress = false;
  bool pending_drag = false;
  bool resize_pending = false;
  int resize_edge = 0;
  int hit_index = -1;
  layer_clip_item* remembered_clip = nullptr;
  // Called with the clip ids to drop from the selection.
  std::function<void(const std::vector<int>&)> deselect_callback;
  // Not owned: the ruler that shows the would-be time of a drag.
  time_bar_widget* time_bar = nullptr;
  // More frames a drag snaps to (the current composition clip's in and out).
  std::vector<std::int64_t> extra_snap_positions;
  // Gesture state: `pending_drag` is the armed move, `resize_pending` the
  // armed trim (edge `resize_edge`: 0 out, 1 in), `remembered_clip` the
  // clicked clip.
  bool moving = false;
  bool trimming = false;
  bool rubber_band = false;
  bool cancelled = false;
  bool row_change_forbidden = false;
  int start_row_index = 0;
  int row_offset = 0;
  double move_offset = 0.0;
  double trim_amount = 0.0;
  vector2i press_position;
  vector2i current_position;
  struct snap_record {
    int row_index = -1;
    int target_row_index = -1;
    std::int64_t time = 0;
    bool snapped = false;
  };
  snap_record snap;

 private:
  void move_step(const mouse_state& mouse);
  void trim_step(const mouse_state& mouse);
  void remove_ghosts();
  void show_ruler_reference(bool on);
  bool ruler_reference_shown_ = false;
  // Fills the dragged, other and ghost lists; false when nothing is dragged.
  bool collect_dragged(bool master_rule);
  void post_timeline_event(event e);
  std::vector<layer_widget*> rows_;
  std::vector<saved_clip> saved_;
  std::vector<layer_clip_item*> dragged_clips_;
  std::vector<layer_clip_item*> other_clips_;
  std::vector<layer_clip_item*> ghost_clips_;
};

}  // namespace oxel::oglui
