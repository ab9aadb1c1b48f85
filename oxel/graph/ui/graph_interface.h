#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_module.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel {
class auto_parameter;
namespace oglui {
class contextual_menu;
class container;
class item;
struct event;
class widget;
}  // namespace oglui
}  // namespace oxel

namespace oxel::graph {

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
  static constexpr int no_ui = -999999999;

  explicit graph_interface(std::string name) : name_(std::move(name)) {}
  ~graph_interface() override;

  std::string get_name() const override { return name_; }
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  // The "<graph_interface>" section: the editor window's size.
  virtual void read(std::istream& in);
  virtual void write(std::ostream& out) const;

  // The host's side.
  virtual int get_oglui_base_id() const = 0;
  virtual int get_shortcut_owner_id() const = 0;
  virtual graph* get_current_graph() const = 0;
  virtual graph* get_graph_by_id(int graph_id) const = 0;
  virtual color_table get_data_type_colors() const = 0;
  virtual void show_slot_data(oglui::container* /*area*/, int /*width*/, int /*height*/) {}
  virtual void show_3d_preview(oglui::container* /*area*/, int /*width*/, int /*height*/) {}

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
  void fit_module_panel_height();
  void fit_add_node_panel_height();
  // "graph-id module-id" in decimal; null when either is unknown.
  graph_module* find_module_by_string_id(const std::string& text) const;
  static std::string module_string_id(const graph& g, const graph_module& m);

  // Editing commands; a null graph changes nothing.
  void add_module_from_panel(graph* g, const oglui::event& e);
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

  // Undo records of the edits; null while undo is off.
  std::unique_ptr<undo_action> make_add_modules_action(int graph_id, const std::vector<std::int32_t>& module_ids,
                                                       const link_list& removed, const link_list& added,
                                                       const std::string& label);
  std::unique_ptr<undo_action> make_delete_modules_action(int graph_id, const std::vector<std::int32_t>& module_ids,
                                                          const link_list& removed, const link_list& added,
                                                          const std::string& label);
  std::unique_ptr<undo_action> make_link_modules_action(int graph_id, const link_list& removed,
                                                        const link_list& added, const std::string& label);

  // The module the host's value queries read (none until one is picked); not owned.
  graph_module* get_selected_module() const { return selected_module_; }
  void select_module(graph_module* module) { selected_module_ = module; }

  std::string node_search_text;
  std::string node_category;
  bool preview_enabled = false;
  bool checkerboard = false;
  bool preview_locked = false;
  bool preview_follows_selection = true;
  std::int32_t preview_mode = 1;
  std::int32_t last_preview_mode = -1;
  std::int32_t previewed_module_id = -1;
  std::int32_t locked_module_id = -1;
  std::int32_t data_view_module_id = -1;
  std::shared_ptr<oglui::contextual_menu> context_menu;

 protected:
  // The item of that offset, of that toolkit type; null when missing.
  oglui::item* find_item(int offset, int type) const;
  void refresh_parameter_editor(auto_parameter* parameter, int editor_number);
  // The height the editor window's shown rows other than the view take.
  static int rows_height(const oglui::container& window, const oglui::item* view);
  // The editor window as tall as its view and shown rows.
  void grow_editor_window_to_rows();
  void push_action(std::unique_ptr<undo_action> action);

 private:
  std::string name_;
  graph_module* selected_module_ = nullptr;
};

}  // namespace oxel::graph
