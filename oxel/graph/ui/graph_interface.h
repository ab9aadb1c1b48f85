#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_module.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel {
class auto_parameter;
namespace gl {
class render_target;
class texture_rectangle;
}  // namespace gl
namespace oglui {
class contextual_menu;
class container;
class tree_graph;
class item;
struct event;
class widget;
}  // namespace oglui
}  // namespace oxel

namespace oxel::graph {

// The value in fixed notation with exactly that many decimals.
std::string float_to_fixed_string(float value, int decimals);
// The components separated by blanks in the stream's default form; a NaN or
// a component beyond the float range is written as 0.
std::string vector_to_string(std::span<const float> components);
// A texture of that size fitted into (width, height), keeping its aspect.
std::array<int, 2> fit_preview_size(int texture_width, int texture_height, int width, int height);

// The node-graph editor: the window with the graph view of one graph, the
// module panel and the add-node panel, and the edits those make, each
// structural edit one undo step of this undo participant. The host supplies
// the item ids, the graphs and the colours of the data types.
class graph_interface : public undoable_object {
 public:
  using link_list = std::vector<graph::link>;
  using color_table = std::map<std::string, std::array<double, 4>>;

  // Item offsets from the editor's id base.
  static constexpr int add_node_panel_offset = 0;
  static constexpr int add_node_button_offset = 1;
  static constexpr int add_node_search_offset = 2;
  static constexpr int add_node_category_offset = 3;
  static constexpr int add_node_list_area_offset = 4;
  static constexpr int add_node_list_offset = 5;
  static constexpr int editor_window_offset = 10000;
  static constexpr int graph_view_offset = 10001;
  static constexpr int minimap_window_offset = 10002;
  static constexpr int minimap_offset = 10003;
  static constexpr int zoom_label_offset = 10004;
  static constexpr int preview_window_offset = 11000;
  static constexpr int preview_module_offset = 11001;
  static constexpr int preview_mode_offset = 11002;
  static constexpr int preview_area_offset = 11003;
  static constexpr int slot_tabs_offset = 11004;
  static constexpr int numeric_table_offset = 11009;
  static constexpr int texture_view_offset = 11010;
  static constexpr int blob_table_offset = 11011;
  static constexpr int time_view_offset = 11012;
  static constexpr int string_view_offset = 11013;
  static constexpr int curves_editor_offset = 11014;
  static constexpr int enable_preview_offset = 11005;
  static constexpr int show_preview_offset = 11006;
  static constexpr int lock_preview_offset = 11016;
  static constexpr int checkerboard_offset = 11017;
  static constexpr int context_menu_offset = 12000;
  static constexpr int exposed_menu_offset = 12001;
  static constexpr int exposed_entry_offset = 12002;
  static constexpr int module_panel_offset = 20000;
  static constexpr int module_header_offset = 21000;
  static constexpr int module_name_offset = 21001;
  static constexpr int module_type_offset = 21002;
  static constexpr int module_delete_offset = 21003;
  static constexpr int pass_through_offset = 21004;
  static constexpr int parameter_area_offset = 22000;
  static constexpr int parameter_editor_offset = 22001;
  static constexpr int parameter_editor_last_offset = 27000;
  static constexpr int no_ui = -999999999;
  // The curve generator, whose curves the preview's curves editor edits.
  static constexpr int curve_generator_type = 23;

  explicit graph_interface(std::string name) : name_(std::move(name)) {}
  ~graph_interface() override;

  std::string get_name() const override { return name_; }
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  // The "<graph_interface>" section: the editor window's size, and whether
  // the minimap was closed (written only then).
  virtual void read(std::istream& in);
  virtual void write(std::ostream& out) const;

  // The host's side.
  virtual int get_oglui_base_id() const = 0;
  virtual int get_shortcut_owner_id() const = 0;
  virtual graph* get_current_graph() const = 0;
  virtual graph* get_graph_by_id(int graph_id) const = 0;
  virtual color_table get_data_type_colors() const = 0;
  virtual void show_slot_data(oglui::container* area, int width, int height);
  virtual void show_3d_preview(oglui::container* /*area*/, int /*width*/, int /*height*/) {}
  // A number the module panel gave the first parameter of the module it
  // shows (the selected one), once applied: the host hands it on.
  virtual void on_selected_module_value(double /*value*/) {}

  // The editor window, built again when it exists; null without a base id.
  oglui::widget* create_oglui();
  oglui::widget* build_module_panel();
  oglui::widget* build_add_node_panel();
  void update_graph_view();
  void update_module_panel();
  void update_add_node_panel();
  void update_parameter_editors();
  void update_exposed_parameters_menu();
  void layout_editor_window();
  void fit_minimap();
  // The view at the canvas's corner (where the editor centres the graphs it
  // reads), then, when the graph's modules would all fit in what it shows
  // but some lie outside it (a window opened smaller than the graph was laid
  // out for), moved to show them; the minimap follows.
  void show_whole_graph();
  void fit_module_panel_height();
  void fit_add_node_panel_height();
  // "graph-id module-id" in decimal; null when either is unknown.
  graph_module* find_module_by_string_id(const std::string& text) const;
  static std::string module_string_id(const graph& g, const graph_module& m);

  // Editing commands; a null graph changes nothing.
  void add_module_from_panel(graph* g, const oglui::event& e);
  // Puts a new module at the pointer over the view, or beside `last` (the
  // module added before it), moved right until it covers no other module.
  void place_new_module(graph_module& m, const graph_module* last);
  // After a link drag that made no link: the status line says why.
  void tell_why_no_link();
  void drop_module(graph* g, oglui::event& e);
  void insert_module_into_link(graph* g, const oglui::event& e);
  void delete_modules(graph* g, const std::vector<std::int32_t>& module_ids,
                      const std::vector<std::int32_t>& link_ids);
  void move_modules(graph* g, const oglui::event& e);
  void move_link(graph* g, const oglui::event& e);
  void select_modules(graph* g, const oglui::event& e);
  void set_slot_visibility(const oglui::event& e);
  // The add-node panel's events (its button, search field, category choice
  // and type lists) and the module panel's parameter editors; true when the
  // event was one of theirs.
  bool on_add_node_event(oglui::event& e);
  bool on_module_panel_event(oglui::event& e);
  bool on_parameter_event(int parameter_id, oglui::event& e);
  // The node the view shows while a module type is dragged over it.
  void make_preview_node(graph* g, const oglui::event& e);
  // The editor window's, graph view's, minimap's, preview's and context
  // menu's events; true when the event was one of theirs.
  bool on_oglui_event(oglui::event& e);
  // The selection into the event's module and link ids, so that a replayed
  // delete or copy works on the same modules.
  void snapshot_selection(const graph* g, oglui::event& e) const;

  // One parameter's row of the module panel; null for a null parameter.
  oglui::widget* build_parameter_row(auto_parameter* parameter, int id_base);
  // A value query of a parameter item: true when the event named one of this
  // editor's parameter items and was filled. Nothing of the module changes.
  bool fill_parameter_event(oglui::event& e) const;
  bool fill_parameter_event_by_id(int parameter_id, oglui::event& e) const;

  // Copies of modules: duplicated in place, copied to the clipboard by id,
  // pasted from it as clones, each paste one step further.
  void duplicate_modules(int graph_id);
  void copy_modules(int graph_id, const oglui::event& e);
  void paste_modules(int target_graph_id);

  // The preview window: its module choice and the content of its area.
  void update_preview();
  graph_module* get_previewed_module();
  void show_curve_editor(oglui::container* area, int width, int height);
  void show_numeric_data(const graph_slot& slot, oglui::container* page, int width, int height);
  void show_texture_data(const graph_slot& slot, oglui::container* page, int width, int height);
  void show_blobs_data(const graph_slot& slot, oglui::container* page, int width, int height);
  void show_time_data(const graph_slot& slot, oglui::container* page, int width, int height);
  void show_string_data(const graph_slot& slot, oglui::container* page, int width, int height);

  // Undo records of the edits; null while undo is off.
  std::unique_ptr<undo_action> make_add_modules_action(int graph_id, const std::vector<std::int32_t>& module_ids,
                                                       const link_list& removed, const link_list& added,
                                                       const std::string& label);
  std::unique_ptr<undo_action> make_delete_modules_action(int graph_id, const std::vector<std::int32_t>& module_ids,
                                                          const link_list& removed, const link_list& added,
                                                          const std::string& label);
  std::unique_ptr<undo_action> make_link_modules_action(int graph_id, const link_list& removed,
                                                        const link_list& added, const std::string& label);

  // The module the host's value queries read: the one module the module
  // panel shows, set again at each of its updates (none while it shows none).
  // Kept by its graph's and its own id, so a module or graph removed meanwhile
  // reads as none. Not owned.
  graph_module* get_selected_module() const;
  void select_module(const graph_module* module);
  // The view as a new project's editor shows it (a reset): the canvas from
  // its corner at 100%, the zoom label as the window is built, the Minimap
  // neither closed by the operator nor brought up by a move through it, and
  // no module picked or locked for the preview (their ids named the old
  // project's modules). The Preview's switches and mode, the add-node
  // pop-up's search and the Minimap's size stay as the operator set them.
  void show_view_as_new();
  // The zoom label as the view's zoom now gives it ("Zoom : N%").
  void show_view_zoom();
  // Run before the graph leaves the program (deleted from the list, cleared
  // by a reset or replaced by a load): when the panel shows one of its
  // modules, the selection and the panel's rows go, so no click or query
  // reaches a module of whatever graph takes its ids next.
  void forget_graph(int graph_id);

  std::string node_search_text;
  std::string node_category;
  bool preview_enabled = false;
  bool checkerboard = false;
  bool preview_locked = false;
  // The operator closed the minimap: it no longer shows by itself (saved).
  bool minimap_closed = false;
  // The minimap's size as the operator last sized its window (160 x 160 at
  // first); a smaller view makes it smaller, not this.
  std::array<int, 2> minimap_size{160, 160};
  bool preview_follows_selection = true;
  std::int32_t preview_mode = 1;
  std::int32_t last_preview_mode = -1;
  std::int32_t previewed_module_id = -1;
  std::int32_t locked_module_id = -1;
  std::int32_t data_view_module_id = -1;
  std::shared_ptr<oglui::contextual_menu> context_menu;
  // The RGBA previews composited over the checkerboard (made on first use).
  std::unique_ptr<gl::render_target> checker_target;
  std::unique_ptr<gl::texture_rectangle> checker_texture;

 protected:
  // The item of that offset, of that toolkit type; null when missing.
  oglui::item* find_item(int offset, int type) const;
  void refresh_parameter_editor(auto_parameter* parameter, int editor_number);
  // The height the editor window's shown rows other than the view take.
  static int rows_height(const oglui::container& window, const oglui::item* view);
  // The minimap at the view's lower right corner, the add-node pop-up at its
  // top left. The minimap keeps to its corner: at most a third of the view
  // across and half of it down, its title bar included, and `minimap_size`
  // where the view leaves room.
  void place_over_view(const oglui::item& view);
  // The minimap shows while the graph leaves the view or it is being used,
  // unless the operator closed it.
  void update_minimap_visibility(const oglui::tree_graph& view);
  // The editor window as tall as its view and shown rows.
  void grow_editor_window_to_rows();
  void push_action(std::unique_ptr<undo_action> action);
  // The graph view's events, the graph named by their string id.
  void on_graph_view_event(oglui::event& e);
  // A warning at most once a second per stamp (a stamp below 0: none yet); the first is written at once.
  static void warn_rate_limited(std::int64_t& stamp, const std::string& text);
  // The graph named by a text starting with its id in decimal; null when unreadable.
  graph* graph_of_string_id(const std::string& text) const;

 private:
  std::string name_;
  int selected_graph_id_ = -1;
  std::int32_t selected_module_id_ = -1;
};

}  // namespace oxel::graph
