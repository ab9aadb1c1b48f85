#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/gl/input_receiver.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_query.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/item_texture.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/skin.h"
#include "oxel/gl/ui/oglui/workspace_elements.h"
#include "oxel/undoable_object.h"

namespace oxel::gl {
class texture_rectangle;
}

namespace oxel::gl::cg {
class fragment_program;
}

namespace oxel::oglui {

class color_picker;
class container;
class item;
class item_factory;
class widget;

namespace detail {
struct interface_state;
}

// A display output in window pixels.
struct screen_rectangle {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The one process-wide object of the toolkit, reached through
// `oxel::singleton<oglui_interface>` and used only on the thread that created
// it. It keeps the registered top-level containers (drawing order, last in
// front), the modal stack, the pinned bars and the open pop-up, the focused and
// hovered items, and takes the GL window's pointer and key messages.
//
// Operations known elsewhere under other names:
//   run_frame_events -> deliver_events; end_fullscreen_transition -> release_deferred_events;
//   set_popup_container -> set_popup; set_drawing_suspended -> set_suspended;
//   set_menu_bar_container / set_status_bar_container -> set_top_bar / set_bottom_bar;
//   set_focus_item_by_id -> set_focus_by_id; set_screen_size -> set_surface_size;
//   set_surface_offset -> set_surface_origin;
//   surface_to_ui -> screen_to_ui; ui_to_surface -> to_window_position;
//   surface_to_system -> screen_to_unzoomed; system_to_surface -> to_unzoomed_window_position;
//   add_placement_area -> add_screen; take_screenshots -> save_snapshots.
class oglui_interface : public undoable_object, public gl::input_receiver {
 public:
  using mouse_listeners = callback_list<void(const mouse_event&)>;
  using key_listeners = callback_list<void(int, int)>;
  // The application's callbacks: events, unclaimed mouse messages, value requests.
  using application_event_callback = std::function<bool(event&)>;
  using application_mouse_callback = std::function<void(const mouse_event&)>;
  using value_provider = std::function<bool(event&)>;
  // Application hooks that are only stored here: one taking a layout record
  // (the XML text of a workspace layout), one that may claim an event.
  using layout_hook = std::function<void(const std::string&)>;
  using event_filter = std::function<bool(const event&)>;

  oglui_interface();
  // Deletes every registered container, every container of the modal stack,
  // the pinned bars, the background menu and the item factory.
  ~oglui_interface() override;
  oglui_interface(const oglui_interface&) = delete;
  oglui_interface& operator=(const oglui_interface&) = delete;

  // The name under which the toolkit's actions are recorded for undo.
  std::string get_name() const override { return "UI"; }
  // The action that swaps the undo and redo events of a toolkit action.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  // Reads the event of the action's undo data, brings its item's window to
  // the front, applies the event to the items and delivers it.
  void apply_action(const undo_action& action) override;

  // Window input (key phase 1 down, 3 up; pointer codes of the GL window).
  bool on_key(int virtual_key, int key_state) override;
  bool on_char(unsigned char character) override;
  void on_mouse_move(int x, int y) override;
  bool on_mouse_button(int x, int y, int button, int action) override;

  // The item under the pointer: the pop-up, the modal stack, the pinned bars,
  // then the registered containers by layer; null when none takes the point.
  item* find_item_at_pointer(const item_query& query, bool bring_to_front);
  // Hands a pointer message that no item took to the application's mouse
  // callback, with the modifier keys as the keyboard has them now.
  void forward_unhandled_mouse(const mouse_event& e);
  // Writes a picture of the front container (or of every registered one) into "screenshots".
  void save_snapshots(bool all);

  // Registers a top-level container in front of the others at y = 16; a
  // registered one is only shown again.
  void add_container(container* c);
  // Unregisters the container; deletes it when asked to.
  void remove_container(container* c, bool delete_it);
  // The front window: the last registered top-level container that is
  // shown; null when none is.
  container* get_top_container() const;
  const std::vector<container*>& get_top_containers() const { return top_containers_; }
  // The last registered top-level container with the id, checked against the type filter.
  container* get_container(int id, int type_filter);
  void hide_all_containers();
  // Id of the first registered container that holds the item; -1 when none.
  int find_owning_container_id(int item_id);
  // Where a new modal container is centred: the middle of the surface, or
  // the middle of its left half when the surface spans two screens.
  vector2i get_default_position() const;
  // Places and sizes the container over one output (0 the largest, -1 and +1
  // the neighbours of the output it is on) and reports the new size.
  void fit_container(container* c, int direction);
  // Moves every registered container back inside the surface.
  void gather_containers();
  // Frame step: a registered container shown, or grown, since the last step,
  // and every shown one after the surface changed size, is moved inside the
  // surface (and one larger than it shrunk to it, scrolling), so that no
  // window opens, or comes back from a saved layout, partly off the screen.
  void keep_shown_containers_on_surface();
  // Keeps, with a container that keep_shown_containers_on_surface moved or
  // shrank, the place and size it had been asked for.
  static void note_surface_fit(container& c, const vector2i& position_before, const vector2i& size_before);
  // Whether the container is still where keeping it on the surface put it.
  static bool is_where_surface_fit_left(const container& c);
  // The size of the surface that the windows' layouts are made for (the
  // screen the application asks for), when the surface is smaller; 0 x 0:
  // the surface itself.
  void set_layout_surface_size(int width, int height) { layout_surface_ = vector2i(width, height); }
  // The place and size a layout stores for the container: where it is, or,
  // when keeping it on a smaller surface alone moved or shrank it, where it
  // asked to be kept on the layouts' surface.
  std::pair<vector2i, vector2i> get_layout_placement(const container& c) const;
  // A workspace placed or sized the container.
  void placed_by_layout(container& c);
  // Moves a registered container to the front, shows it and gives it the focus.
  void set_foreground_container(container* c);
  // Shows a registered container that the program brings up by itself, not
  // at the operator's request, in front of the others: the focus stays where
  // it is, so a gesture in progress keeps its target, and when it comes up
  // under the pointer the pointer goes through it to what lies below until
  // the pointer has left it.
  void bring_up(container& c);
  const container* get_passed_through() const { return passed_through_; }
  // Gives the container the focus, closes the pop-up, ends menu tracking and
  // pushes it on the modal stack, centred when asked. A box centred before
  // the surface has a size is centred again when the size first comes.
  void push_modal_container(container* c, bool centre);
  const std::vector<container*>& get_modal_containers() const { return modal_containers_; }
  // The bars take ownership, delete the bar they replace and span the surface.
  void set_top_bar(container* bar);
  void set_bottom_bar(container* bar);
  container* get_top_bar() const { return top_bar_; }
  container* get_bottom_bar() const { return bottom_bar_; }
  // Hides the previous pop-up (posting its hide event) and opens the new one
  // with the focus; the pop-up is owned elsewhere.
  void set_popup(container* popup);
  container* get_popup() const { return popup_; }
  item* get_background_menu() const { return background_menu_; }
  // While suspended the frame delivers events but draws nothing; containers fade in again after.
  void set_suspended(bool suspended);
  bool is_suspended() const { return suspended_; }
  // Shows the shared colour picker's window in front under the title, aimed at
  // the target item and the preview button, with the colour; made on first use.
  void show_color_picker(const std::string& title, const color4& color, int target_id,
                         const std::string& target_string_id, int preview_id,
                         const std::string& preview_string_id);
  // The shared picker exists and its window is visible.
  bool is_color_picker_shown() const;
  // Sets the shared picker's colour (held in 0..1) and sends it to the item the picker serves.
  void set_color_picker_color(const color4& color);
  color_picker* get_color_picker() const { return color_picker_; }

  // Any item by id: cached container, top-level containers, their content,
  // then bars, modal stack and pop-up. A type filter of 0 accepts any item;
  // another type that does not match is reported and gives null.
  item* get_item(int id, int type_filter);
  item* get_item_in_container(int container_id, int item_id, int type_filter);
  item* get_item_by_string_id(int id, const std::string& string_id, int type_filter);
  std::vector<item*> get_items_by_id(int id, int type_filter);
  // True when the item exists and has the type. The first mismatch opens a
  // 5 s window; a mismatch is reported only once the window has passed, and
  // each report opens the next one.
  bool check_item_type(const item* it, int expected_type);

  // No effect when the item has the focus already, or when clearing it while dimmed.
  void set_focus_item(item* it);
  void set_focus_by_id(int id);
  item* get_focus_item() const { return focus_item_; }
  item* get_hover_item() const { return hover_item_; }
  item* get_drop_target() const { return drop_target_; }
  bool is_dimming() const { return dimming_; }

  // Starts a drag unless one is in progress; true when this one started.
  bool start_drag(const drag_data& drag);
  bool is_dragging() const { return dragging_; }
  const drag_data& get_drag() const { return drag_; }

  // Replaces the first equal binding (same keys, overlapping phases), which moves it to the end.
  void add_global_key_shortcut(const key_shortcut& shortcut);
  void add_key_shortcut(int item_id, const key_shortcut& shortcut);
  // Remove the first equal binding (same key and modifiers, flag masks that
  // share a bit); false when there is none.
  bool remove_global_key_shortcut(const key_shortcut& shortcut);
  bool remove_key_shortcut(int item_id, const key_shortcut& shortcut);
  std::vector<key_shortcut>& get_global_key_shortcuts() { return global_shortcuts_; }
  std::map<int, std::vector<key_shortcut>>& get_item_key_shortcuts() { return item_shortcuts_; }
  // Copies of every binding, global first, whose target is the id.
  std::vector<key_shortcut> get_key_shortcuts(int event_id) const;

  // Surface points to toolkit points through zoom and pan, and back.
  vector2i screen_to_ui(const vector2i& point) const;
  vector2i to_window_position(const vector2i& point) const;
  // The same for items that are not zoomable: only the system zoom applies.
  vector2i screen_to_unzoomed(const vector2i& point) const;
  vector2i to_unzoomed_window_position(const vector2i& point) const;
  // Stored as at least 1; the system offset keeps the zoom centred on the surface.
  void set_system_zoom(float zoom);
  float get_system_zoom() const { return system_zoom_; }
  // The display scale of the whole interface is the system zoom: at least 1;
  // the bars and the registered containers are laid out again for it.
  void set_display_scale(float scale);
  float get_display_scale() const { return system_zoom_; }
  // The zoom of zoomable items, times the system zoom when asked.
  float get_zoom(bool with_system_zoom = false) const;
  // Values outside 0.5 to 4 are ignored.
  void set_zui_zoom(float zoom);
  void set_zui_pan(int x, int y) { pan_ = vector2i(x, y); }
  vector2i get_pan() const { return pan_; }
  // The pan of zoomable items, plus the system offset when asked.
  vector2i get_view_offset(bool with_system_offset) const;
  vector2i get_system_offset() const { return system_offset_; }
  // Widens the pinned bars to the new width and keeps the bottom bar at the bottom.
  void set_surface_size(int width, int height);
  void set_surface_origin(const vector2i& origin) { surface_origin_ = origin; }
  vector2i get_surface_origin() const { return surface_origin_; }
  int get_screen_width() const { return surface_width_; }
  int get_screen_height() const { return surface_height_; }
  vector2i get_screen_size() const { return vector2i(surface_width_, surface_height_); }
  void add_screen(const screen_rectangle& screen) { screens_.push_back(screen); }
  void clear_screens() { screens_.clear(); }
  const std::vector<screen_rectangle>& get_screens() const { return screens_; }

  // The pictures items are drawn with, by style and state.
  skin& get_skin() { return skin_; }
  // Loads every picture of the skin from the folder, replacing the loaded ones.
  void load_skin(const std::string& folder) { skin_.load(folder); }
  // The GL texture of the style's free picture, uploaded on first use, as
  // items and tab icons draw it; null when the skin has none.
  gl::texture_rectangle* find_skin_picture(skin_style style) const;

  color4 get_container_color() const { return container_color_; }
  color4 get_default_item_color() const { return default_item_color_; }
  void set_default_item_color(const color4& color) { default_item_color_ = color; }
  color4 get_secondary_color() const { return secondary_color_; }
  void set_secondary_color(const color4& color) { secondary_color_ = color; }
  color4 get_tertiary_color() const { return tertiary_color_; }
  void set_tertiary_color(const color4& color) { tertiary_color_ = color; }
  color4 get_third_color() const { return third_color_; }
  bool is_ui_visible() const { return ui_visible_; }
  // Set while the program starts: its steps add containers the toolkit lays
  // out once start-up ends.
  void set_initializing(bool initializing) { initializing_ = initializing; }
  bool is_initializing() const { return initializing_; }
  // Stores the flag and the millisecond-clock time of the change.
  void set_ui_visible(bool visible);
  std::int64_t get_ui_visibility_time() const { return ui_visibility_time_; }
  // Shows or hides every registered top-level container.
  void set_all_containers_visible(bool visible);
  // Brings the next displayed top-level container to the front: forwards sends
  // the front one (and hidden ones in front of it) behind all others,
  // backwards brings the back one forward.
  void cycle_foreground_container(bool backwards);
  // Brackets the drawing into a GL widget found by container and item id;
  // false, touching no GL state, when it is missing, of another type, not
  // displayed or the interface is hidden.
  bool begin_gl_widget_draw(int container_id, int item_id);
  bool end_gl_widget_draw(int container_id, int item_id);
  // The second text of the status bar, when there is one.
  void set_status_info_text(const std::string& text);
  // Copies the font into every item made from now on.
  void set_default_font(const font_settings& font);
  const font_settings& get_default_font() const { return default_font_; }
  void set_multisample(bool on) { multisample_ = on; }
  float get_widget_opacity() const { return widget_opacity_; }
  // Clamped to 0..1.
  void set_widget_opacity(float opacity);
  int get_snap_distance() const { return snap_distance_; }
  void set_snap_distance(int pixels) { snap_distance_ = pixels; }

  vector2i get_mouse_position() const { return mouse_.pointer; }
  int get_mouse_state() const { return mouse_.state; }
  int get_mouse_button() const { return mouse_.button; }
  mouse_state get_previous_mouse_state() const { return previous_mouse_; }
  // The pointer record as the last pointer message left it.
  const mouse_state& get_mouse() const { return mouse_; }

  // Queues a copy of the event, stamped with the current mouse state, for the next delivery.
  void post_event(const event& e);
  // The same for an item with its own callback, which then receives the event.
  void post_internal_event(const event& e, const item* it);
  // Runs the item callbacks of queued events, then hands the posted events to
  // the application, each followed by the events posted while it was handled.
  void deliver_events();
  // Hands one event to the application; anonymous events go nowhere.
  void dispatch_event(event e);
  // The same for an event the program raises on its own (the show looping at
  // its end, say): handled as if the operator had used the item, while
  // is_dispatching_program_event() tells the handlers that no one did.
  void dispatch_program_event(event e);
  bool is_dispatching_program_event() const { return program_event_depth_ > 0; }
  // Applies the event to every item of its id and string id, so that they show its value.
  void apply_event(event e);
  // Value requests for the item of the id and string id (an empty string id
  // matches any item of the id); found is false when neither the items nor the
  // value provider answer. Toggles and sliders ask the provider first, the
  // others ask it only when no item matches.
  std::pair<bool, bool> get_toggle_value(int item_id, const std::string& string_id);
  std::pair<bool, double> get_slider_value(int item_id, const std::string& string_id);
  std::pair<bool, double> get_slider_ltc_value(int item_id, const std::string& string_id);
  std::pair<bool, vector2d> get_slider_2d_value(int item_id, const std::string& string_id);
  // The selected index (-1 when out of range) of the combo.
  std::pair<bool, int> get_combo_selected_index(int item_id, const std::string& string_id);
  // Full screen: a handler that must open a native dialog calls this first;
  // true when the window is leaving full screen and the event was held back
  // (the caller then does nothing: the event comes again at the first delivery
  // after `release_deferred_events`, with full screen left).
  bool defer_event_outside_fullscreen(const event& e);
  // Moves the main window out of its full-screen placement; false when it is not in it.
  bool leave_fullscreen();
  // Called by the application after each step's view update: the next
  // delivery hands the deferred events on and then restores full screen.
  void release_deferred_events();
  // Puts the main window back over the whole screen when it has left it;
  // false, with nothing moved, while full screen is on.
  bool restore_fullscreen();
  // The process-wide full-screen flag (see fullscreen.h).
  bool is_fullscreen() const;
  void set_event_callback(application_event_callback callback) { event_callback_ = std::move(callback); }
  void set_mouse_callback(application_mouse_callback callback) { mouse_callback_ = std::move(callback); }
  void set_value_provider(value_provider provider) { value_provider_ = std::move(provider); }
  void set_layout_hook(layout_hook hook) { layout_hook_ = std::move(hook); }
  const layout_hook& get_layout_hook() const { return layout_hook_; }
  void set_event_filter(event_filter filter) { event_filter_ = std::move(filter); }
  const event_filter& get_event_filter() const { return event_filter_; }

  // Raw input for recorders: every mouse message before the toolkit handles
  // it, and every key message as (virtual key, key action).
  mouse_listeners& get_mouse_listeners() { return mouse_listeners_; }
  key_listeners& get_key_listeners() { return key_listeners_; }
  item_factory* get_item_factory() const { return item_factory_; }

  // Settings kept beside the project (view, brightness, bookmarks, workspaces).
  // Writes the current settings form.
  void write(std::ostream& out) const;
  // Reads the current or the older settings form and leaves the stream where
  // it was; the current form then applies workspace 0. Any other first token
  // is consumed and changes nothing.
  void read(std::istream& in);
  // Stores the layout of the registered containers with ids in the slot (0 to
  // 4). The entries the slot held for windows not registered now (not made
  // in this session, or gone), and those that name no window, are kept as
  // they were, after the others.
  bool write_workspace(int slot);
  // Applies the layout of the slot, or the slot's built-in layout when the
  // slot holds none; false for a slot outside 0 to 4 or an unreadable layout.
  // A window it names that is registered later takes its place, size and
  // minimised state from it (place_windows_made_since_layout).
  bool read_workspace(int slot);
  // Frame step: the windows registered since the last layout was applied
  // that it names take their place, size and minimised state from it (their
  // maker has placed them by then); whether they are shown stays their
  // maker's. Each entry serves once.
  void place_windows_made_since_layout();
  // Replaces the five slots by the built-in layouts.
  void reset_workspaces();
  // The text of a slot; an empty text for a slot outside 0..4.
  const std::string& get_workspace(int slot) const;

  // The frame and the drawing state every item draws through.
  // Delivers the queued events, then draws the registered containers by
  // layer, the modal stack with its darkening, the tooltip, the drag icon and
  // the pinned bars. Needs the GL context of the main window.
  void render_frame();
  // Compiles the toolkit's fragment program unless it is loaded.
  void load_program();
  gl::cg::fragment_program& get_program() { return *program_; }
  // Pushes projection and model-view matrices for a top-left origin with y
  // down over the surface, through the view's zoom and pan when `zoomed`.
  void set_projection(int width, int height, bool zoomed);
  // The GL colour (the container colour times `intensity`, alpha times
  // `alpha`) and the program's colorize mode, intensity and brightness switch.
  void set_shader_state(int colorize, float alpha, float intensity, bool ignore_global_brightness);
  void set_shader_state_color(const color4& color, int colorize, float alpha, float intensity,
                              bool ignore_global_brightness);
  // Runs `draw` through the toolkit's flat colour program when the state set
  // last is a flat colour (modes 3 and 4), else through the bound program: the
  // same colours, without the texture read every fragment of the full program
  // pays. For the large fills (window and panel backgrounds).
  void draw_flat(const std::function<void()>& draw);
  // Above 1 the program brightens; below 1 the frame darkens the whole surface.
  void set_global_brightness(float brightness);
  float get_global_brightness() const;
  // Draws the text with its line's bottom-left corner at (x, y) in the
  // interface's text colour, laying it out again only when the cache did not
  // draw it, in that font, in this frame or the last.
  void draw_text(item_texture& cache, int x, int y, const std::string& text, float alpha,
                 const font_settings& font);
  // Shows the tooltip of the item under the pointer at the next frame, without the delay.
  void show_tooltip_now() { tooltip_forced_ = true; }
  // The tooltip window; null before the first frame.
  widget* get_tooltip() const { return tooltip_; }

 private:
  friend struct detail::interface_state;
  friend class item;
  friend class container;

  // Copies of the mouse state and the modifier keys as a raw mouse message.
  mouse_event make_mouse_event(int x, int y, int button, int state) const;
  // Drops every reference to an item or container that is being destroyed.
  void forget_item(item* it);
  void forget_container(container* c);
  // Ends menu tracking and shows the menu bar whose menu was open.
  void reset_menu_tracking();
  // The top bar, the background menu, the bottom bar, the modal stack and the pop-up.
  item* find_in_special_containers(int id, int type_filter);
  void recompute_system_offset();
  // Applies workspace elements to the registered containers they name, each
  // read from its own text; to windows opening now (`opening`) without their
  // visibility, which is their opener's. Of the entries of one kind for one
  // window the first that reads is applied.
  void apply_layout(const std::vector<workspace_element>& elements, bool opening);
  // Delivers the resize event of a container that `fit_container` placed.
  void report_fitted(container& c);
  // Frame steps: the modal stack below its top, its top, the tooltip, the drag icon.
  void render_modal_stack(bool dimmed_top);
  void render_modal_top();
  void update_tooltip();
  // Gives the tooltip the text and picture of the item under the pointer and places it.
  void fill_tooltip();
  void draw_drag_icon();

  // Pointer and key input (oglui_interface_pointer*.cpp, oglui_interface_keys.cpp).
  struct walk_result {
    bool consumed = false;
    // Where the walk stopped: an item that keeps pointer messages from its parent.
    item* stopped_at = nullptr;
    bool stopped_consumed = false;
  };
  vector2i take_pointer(int x, int y);
  // Ends the pass-through of `passed_through_` once the pointer is off it.
  void update_pass_through();
  vector2i local_pointer(const item& it) const;
  void update_hover(item* found);
  void set_local_positions(item& it);
  walk_result focus_walk(item* start);
  bool wheel_message(const vector2i& raw, const vector2i& zoomed);
  void drag_message();
  bool navigation_message(const vector2i& raw);
  bool ordinary_message();
  // The item that takes a pointer message found at `found`: the first one up
  // its parents that does not forward pointer messages (a list row's press is
  // its list's).
  item* pointer_receiver(item* found) const;
  bool menu_message();
  void open_menu_at_pointer(container& menu);
  bool run_hot_key(int key);
  bool fire_binding(const std::vector<key_shortcut>& list, const key_shortcut& query,
                    const std::string& string_id, bool dimmed);
  // Records the "oglui_action" of an event that carries undo and redo events,
  // unless it comes from automation or undo recording is off.
  void record_undo_action(const event& e);
  // Sets a parameter both programs share (brightness, colour brightness).
  void set_program_parameter(int parameter_id, float value);

  mouse_listeners mouse_listeners_;
  key_listeners key_listeners_;
  std::unique_ptr<gl::cg::fragment_program> program_;
  std::unique_ptr<gl::cg::fragment_program> flat_program_;
  // The colorize mode set last through set_shader_state_color.
  int shader_colorize_ = 0;
  item* focus_item_ = nullptr;
  item* hover_item_ = nullptr;
  item* drop_target_ = nullptr;
  skin skin_;
  std::vector<container*> top_containers_;
  std::vector<container*> modal_containers_;
  // Modal containers to centre once the surface has a size.
  std::vector<container*> centre_when_sized_;
  // The registered containers shown at the last frame step that kept them on
  // the surface with their sizes, and the surface size of that step.
  std::vector<std::pair<const container*, vector2i>> shown_on_surface_;
  vector2i surface_of_shown_;
  vector2i layout_surface_;
  widget* tooltip_ = nullptr;
  container* top_bar_ = nullptr;
  item* background_menu_ = nullptr;
  container* bottom_bar_ = nullptr;
  container* popup_ = nullptr;
  // The container brought up under the pointer, which the pointer goes
  // through until it leaves it (not owned).
  container* passed_through_ = nullptr;
  std::map<int, int> item_container_ids_;
  std::int64_t ui_visibility_time_ = 0;
  bool ui_visible_ = true;
  bool initializing_ = false;
  bool dimming_ = false;
  // The key just pressed moved the keyboard focus (a binding opened a field):
  // its character message is not typed into the new focus.
  bool drop_pressed_character_ = false;
  float dim_level_ = 0.0f;
  bool suspended_ = false;
  color_picker* color_picker_ = nullptr;
  color4 container_color_{1.0, 1.0, 1.0, 1.0};
  color4 secondary_color_ = default_secondary_color;
  color4 tertiary_color_ = default_tertiary_color;
  color4 third_color_{0.0, 0.0, 0.0, 1.0};
  float color_brightness_ = 1.0f;
  float global_brightness_ = 1.0f;
  color4 default_item_color_{1.0, 1.0, 1.0, 1.0};
  float widget_opacity_ = 0.75f;
  int snap_distance_ = 10;
  int surface_width_ = 0;
  int surface_height_ = 0;
  bool multisample_ = false;
  vector2i surface_origin_;
  vector2i raw_press_;
  mouse_state mouse_;
  mouse_state previous_mouse_;
  vector2i unzoomed_press_;
  vector2i unzoomed_pointer_;
  bool menu_tracking_ = false;
  item* menu_bar_ = nullptr;
  double tooltip_time_ = 0.0;
  bool tooltip_shown_ = false;
  bool tooltip_forced_ = false;
  bool dragging_ = false;
  bool drop_allowed_ = false;
  drag_data drag_;
  bool navigation_enabled_ = true;
  bool navigating_ = false;
  bool wheel_zoom_enabled_ = true;
  vector2i pan_;
  float zoom_ = 1.0f;
  float system_zoom_ = 1.0f;
  vector2i system_offset_;
  vector2i saved_pan_;
  float saved_zoom_ = 1.0f;
  item_factory* item_factory_ = nullptr;
  application_event_callback event_callback_;
  application_mouse_callback mouse_callback_;
  value_provider value_provider_;
  layout_hook layout_hook_;
  event_filter event_filter_;
  struct internal_event {
    event e;
    std::function<void(const event&)> callback;
  };
  std::vector<internal_event> internal_events_;
  std::vector<event> posted_events_;
  int program_event_depth_ = 0;
  std::vector<mouse_event> unhandled_mouse_events_;
  // Whether the last press gave the focus to an item.
  bool press_hit_ = false;
  // The item that took the last press (null: none), as `pointer_receiver`
  // gives it; a double click over another item is a press of its own.
  item* press_target_ = nullptr;
  // Phase of the last key message (1 first press, 2 repeat, 3 release) and its key.
  int key_phase_ = 3;
  int last_key_ = 0;
  std::vector<event> deferred_events_;
  std::vector<key_shortcut> global_shortcuts_;
  std::map<int, std::vector<key_shortcut>> item_shortcuts_;
  std::array<std::string, 5> workspaces_;
  // The elements of the layout applied last that named no registered window.
  std::vector<workspace_element> unplaced_layout_;
  std::vector<screen_rectangle> screens_;
  font_settings default_font_;
  // Frame state: no frame has drawn yet; the multisample setting of the last frame.
  bool first_frame_ = true;
  bool last_multisample_ = false;
  // Counts the frames, so that the items' text caches keep only what they still draw.
  std::uint64_t frame_number_ = 1;
  // Start of the current report window of `check_item_type` (its first
  // failure, then each report); 0 before its first failure.
  std::int64_t last_type_report_ms_ = 0;
  bool type_report_window_open_ = false;
};

}  // namespace oxel::oglui
