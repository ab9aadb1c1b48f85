// The graph editor's window, graph view, module panel, add-node panel,
// per-frame parameter refresh and its saved section.
#include "oxel/graph/ui/graph_interface.h"

#include <algorithm>
#include <sstream>

#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/minimap_widget.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_utils.h"

namespace oxel::graph {

namespace {

// For rows, separators and captions that no method here looks up again. An item that must be found
// later gets the base id plus its own offset instead.
constexpr int anonymous = oglui::invalid_id;
constexpr int item_height = 16;
constexpr int panel_width = 200;
// Also the fallback where no editor window exists: the size that is saved, and the height the side
// panels follow.
constexpr int min_window_size = 320;
// The minimap window's side where the view leaves room for it.
constexpr int minimap_side = 160;

oglui::oglui_interface* toolkit_or_null() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

oglui::widget* plain_box(int id, int layout_mode) {
  auto* w = new oglui::widget("", id, true, false, true);
  w->set_layout_mode(layout_mode);
  return w;
}

oglui::line* separator(int width, int height) { return new oglui::line(width, height, 1.0f, false, anonymous); }

// The percentage is the inverse of the view's zoom: 2.0 reads 50% and 0.5 reads 200%. The cast
// cuts the fraction, so 3.0 reads 33%. The zoom must not be 0.
int zoom_percent(const oglui::tree_graph& view) { return static_cast<int>(100.0 / view.get_zoom()); }

// The zoom label as the window is built (a blank first), and as a refresh
// with a graph sets it.
std::string built_zoom_text(const oglui::tree_graph& view) {
  return " Zoom : " + std::to_string(zoom_percent(view)) + "%";
}
std::string zoom_text(const oglui::tree_graph& view) { return "Zoom : " + std::to_string(zoom_percent(view)) + "%"; }

}  // namespace

graph_interface::~graph_interface() = default;

// The methods below reach their widgets through this lookup and keep no pointers between calls, so
// a window that was closed or rebuilt cannot leave them with a stale one. The result may be null;
// a dynamic_cast of null is null again, so one test at the caller covers both a missing item and
// one of another class.
oglui::item* graph_interface::find_item(int offset, int type) const {
  const int base = get_oglui_base_id();
  oglui::oglui_interface* ui = toolkit_or_null();
  if (base == no_ui || ui == nullptr) return nullptr;
  return ui->get_item(base + offset, type);
}

// Graph 3 and module 12 give "3 12". find_module_by_string_id reads this form back, so the two
// have to change together.
std::string graph_interface::module_string_id(const graph& g, const graph_module& m) {
  return std::to_string(g.get_id()) + " " + std::to_string(m.get_module_id());
}

// Reads the first two numbers and ignores what follows, so the longer id of an exposed-parameter
// entry, such as "3 12 1000000007", also leads to module 12 of graph 3. Ids are resolved at each
// call, which makes a graph or module that is gone come back as null.
graph_module* graph_interface::find_module_by_string_id(const std::string& text) const {
  if (text.empty()) return nullptr;
  std::istringstream in(text);
  int graph_id = -1;
  int module_id = -1;
  // A failed read stores 0: the missing values stay -1 instead.
  if (!(in >> graph_id)) graph_id = -1;
  if (!(in >> module_id)) module_id = -1;
  const graph* g = get_graph_by_id(graph_id);
  return g != nullptr ? g->find_module_by_id(module_id) : nullptr;
}

// --- the window --------------------------------------------------------------

oglui::widget* graph_interface::create_oglui() {
  const int base = get_oglui_base_id();
  oglui::oglui_interface* ui = toolkit_or_null();
  if (base == no_ui || ui == nullptr) return nullptr;
  // An existing window is reused and only its content is built anew; its minimum size and margin
  // are set just once, when it is made.
  auto* window = dynamic_cast<oglui::widget*>(ui->get_item(base + editor_window_offset, oglui::type_widget));
  if (window == nullptr) {
    window = new oglui::widget("Graph", base + editor_window_offset, true, true, false);
    window->set_min_size(min_window_size, min_window_size);
    // No border: the window is exactly its title bar over the view.
    window->set_margin(0);
  }
  // The add-node panel keeps its lists over a rebuild.
  if (auto* kept = ui->get_item(base + add_node_panel_offset, oglui::type_widget))
    if (kept->get_parent() != nullptr) kept->get_parent()->remove_item(kept, false);
  // Must come after the add-node panel has been taken out, or the panel would go with the rest of
  // the content. build_add_node_panel finds the panel by its id further down and it is added back
  // as the last item.
  window->delete_all_items(false);

  // Made before the minimap and the zoom label, which both take the view as an argument.
  auto* view = new oglui::tree_graph("Graph", base + graph_view_offset);
  view->set_copy_paste_enabled(true);
  view->set_size(window->get_width(), std::max(0, window->get_height() - window->get_bar_size().y()));
  // Module positions are view coordinates (the editor centres a graph and
  // places added modules by the view's size): the canvas starts at the view.
  view->set_view_offset(oglui::vector2i(0, 0));
  view->set_accept_drops(true);
  // The lists of the add-node panel share this one id, whatever their category, so a single entry
  // lets the view take drops from each of them.
  view->set_drop_ids({base + add_node_list_offset});
  const bit_field<std::uint32_t> mask2(2u);
  const bit_field<std::uint32_t> mask6(6u);
  // "Toggle Pass-Through" and "Duplicate selected nodes" use the same key value and the same mask;
  // just the three extra flags of the second tell them apart, so they must not be dropped.
  const std::vector<oglui::key_shortcut> keys = {
      oglui::key_shortcut("Delete", "Global", 46, anonymous, mask2, false),
      oglui::key_shortcut("Select All Modules", "FX Graph", 65, true, false, false, anonymous, mask2, false),
      oglui::key_shortcut("Toggle Pass-Through", "FX Graph", 68, anonymous, mask2, false),
      oglui::key_shortcut("Align Selected Nodes", "FX Graph", 76, anonymous, mask2, false),
      oglui::key_shortcut("Move Selected Nodes - Up", "FX Graph", 38, anonymous, mask6, false),
      oglui::key_shortcut("Move Selected Nodes - Right", "FX Graph", 39, anonymous, mask6, false),
      oglui::key_shortcut("Move Selected Nodes - Down", "FX Graph", 40, anonymous, mask6, false),
      oglui::key_shortcut("Move Selected Nodes - Left", "FX Graph", 37, anonymous, mask6, false),
      oglui::key_shortcut("Frame On Selected Nodes", "FX Graph", 70, anonymous, mask2, false),
      oglui::key_shortcut("Center Graph View", "FX Graph", 82, anonymous, mask2, false),
      oglui::key_shortcut("Duplicate selected nodes", "FX Graph", 68, true, false, false, anonymous, mask2, false)};
  // The view handles its own bindings; registered under the host window as
  // well, their anonymous targets took the keys of the program's workspaces.
  view->set_key_shortcuts(keys);
  window->add_item(view);

  auto* minimap_window = new oglui::widget("Minimap", base + minimap_window_offset, false, true, false);
  minimap_window->set_min_size(minimap_side, minimap_side);
  minimap_window->set_max_size(320, 320);
  auto* minimap = new oglui::minimap_widget("", base + minimap_offset, view);
  minimap->set_size(minimap_window->get_width(), minimap_window->get_height());
  minimap_window->add_item(minimap);
  window->add_item(minimap_window);
  // A first place under the title bar; place_over_view later moves the minimap to the lower right
  // corner of the view.
  minimap_window->set_position(0, window->get_bar_size().y());

  auto* zoom = new oglui::label(built_zoom_text(*view), base + zoom_label_offset);
  zoom->set_editable(false);
  zoom->set_text_colors(oglui::color4(1.0, 1.0, 1.0, 1.0));
  window->add_item(zoom);

  // Made once and kept over rebuilds of the window, because the boxes in the view share it through
  // their own pointers. The submenu starts empty, and update_exposed_parameters_menu finds it by
  // its id and fills it.
  if (!context_menu) {
    context_menu = std::make_shared<oglui::contextual_menu>("", base + context_menu_offset);
    context_menu->add_button(oglui::menu_button("Delete", base + module_delete_offset));
    context_menu->add_separator();
    context_menu->insert_item(new oglui::contextual_menu("  Exposed Parameters        ", base + exposed_menu_offset));
  }

  auto* preview = new oglui::widget("Preview", base + preview_window_offset, preview_enabled, false, true);
  oglui::widget* preview_row = plain_box(anonymous, 1);
  auto* mode = new oglui::combo("Preview Mode", base + preview_mode_offset);
  for (const auto& [text, id] : std::vector<std::pair<std::string, int>>{
           {"Input Slots", 0}, {"Output Slots", 1}, {"Preview 3D", 2}, {"Curve", 3}})
    mode->add_item(oglui::combo_item(text, id));
  // Selects by the entry's id and not by its place in the list, so preview_mode holds one of the
  // ids 0 to 3 given above.
  mode->set_selected_by_id(preview_mode);
  preview_row->add_item(mode);
  auto* module_choice = new oglui::combo("Preview", base + preview_module_offset);
  preview_row->add_item(module_choice);
  // The preview toggles start from the members, so a rebuilt window shows the state the user left.
  auto* lock = new oglui::toggle("Lock preview", base + lock_preview_offset, preview_locked);
  lock->set_size(module_choice->get_height(), module_choice->get_height());
  lock->set_tooltip("Lock preview to selected node");
  preview_row->add_item(lock);
  auto* checker = new oglui::toggle("Checkerboard", base + checkerboard_offset, checkerboard);
  checker->set_tooltip("Toggle checkerboard view");
  preview_row->add_item(checker);
  preview->add_item(preview_row);
  preview->add_item(new oglui::widget("Preview", base + preview_area_offset, true, false, true));
  window->add_item(preview);

  oglui::widget* tools = plain_box(anonymous, 1);
  auto* add = new oglui::button("", base + add_node_button_offset);
  add->set_tooltip("Add Node");
  add->set_style(60);
  tools->add_item(add);
  window->add_item(tools);
  // Unlike the view's own bindings, this one and "Show Preview" name a target id under the base
  // id, and are registered with the toolkit under the shortcut owner.
  ui->add_key_shortcut(get_shortcut_owner_id(), oglui::key_shortcut("Add Node", "FX Graph", 107,
                                                                    base + add_node_button_offset, mask2, false));

  oglui::widget* preview_toggle_row = plain_box(anonymous, 1);
  preview_toggle_row->add_item(new oglui::toggle("Enable Preview", base + enable_preview_offset, preview_enabled));
  window->add_item(preview_toggle_row);
  ui->add_key_shortcut(get_shortcut_owner_id(),
                       oglui::key_shortcut("Show Preview", "FX Graph", 80, base + show_preview_offset, mask2, false));

  // The last row is the add-node pop-up's; the pop-up itself, like the
  // minimap, floats over the view (placed by layout_editor_window), so that
  // its lists end inside the window.
  window->add_item(plain_box(anonymous, 1));
  // Either the panel taken out of the old content above or, at the first build, a new one.
  oglui::widget* nodes = build_add_node_panel();
  window->add_item(nodes);
  nodes->set_position(0, window->get_bar_size().y());
  return window;
}

// Builds only the frame: type, name and pass-through stay blank until update_module_panel finds
// them by their offsets and fills them. The shared header and the parameter area are separate
// widgets, so the area can be emptied for another module while the header stays.
oglui::widget* graph_interface::build_module_panel() {
  const int base = get_oglui_base_id();
  auto* panel = new oglui::widget("Node Properties", base + module_panel_offset, true, false, true);
  panel->set_bar_visible(true);
  panel->set_margin(8);
  panel->set_spacing(2);
  panel->set_min_size(panel_width, panel->get_min_size().y());
  panel->set_layout_alignment(1, 0);

  auto* header = new oglui::widget("Shared Properties", base + module_header_offset, true, false, true);
  header->set_margin(0);
  header->set_spacing(2);
  panel->add_item(header);
  oglui::widget* body = plain_box(anonymous, 0);
  body->set_margin(0);
  body->set_spacing(2);
  body->set_layout_alignment(1, 0);
  header->add_item(body);

  oglui::widget* type_row = plain_box(anonymous, 1);
  type_row->set_margin(0);
  type_row->set_spacing(0);
  body->add_item(type_row);
  auto* type = new oglui::label("", base + module_type_offset);
  type->set_size(panel_width, item_height);
  type_row->add_item(type);
  body->add_item(separator(panel_width, 16));

  oglui::widget* name_row = plain_box(anonymous, 1);
  name_row->set_margin(0);
  name_row->set_spacing(0);
  body->add_item(name_row);
  auto* caption = new oglui::label("Name :", anonymous);
  name_row->add_item(caption);
  auto* name = new oglui::label("", base + module_name_offset);
  name->set_editable(true);
  name->set_style(15);
  // The field takes what the caption leaves of the panel's width: a caption of 40 leaves 160. The
  // caption therefore has to exist first.
  name->set_size(panel_width - caption->get_width(), item_height);
  name_row->add_item(name);

  body->add_item(separator(panel_width, 16));
  auto* pass = new oglui::toggle("Pass Through", base + pass_through_offset, false);
  pass->set_size(panel_width, item_height);
  body->add_item(pass);
  body->add_item(separator(panel_width, 16));

  oglui::widget* title = plain_box(anonymous, 0);
  title->set_margin(0);
  title->set_spacing(2);
  title->set_layout_alignment(1, 0);
  title->add_item(new oglui::label("Node Parameters :", anonymous));
  panel->add_item(title);

  auto* area = new oglui::widget("Node Parameters", base + parameter_area_offset, true, false, true);
  area->set_margin(0);
  area->set_spacing(2);
  panel->add_item(area);
  return panel;
}

// Looks for an existing panel before making one, so at most one is made per base id and a rebuilt
// window gets back the panel with its lists, search field and category.
oglui::widget* graph_interface::build_add_node_panel() {
  const int base = get_oglui_base_id();
  if (oglui::oglui_interface* ui = toolkit_or_null())
    if (auto* found = dynamic_cast<oglui::widget*>(ui->get_item(base + add_node_panel_offset, oglui::type_widget)))
      return found;
  auto* panel = new oglui::widget("Nodes", base + add_node_panel_offset, true, false, true);
  panel->set_scroll_bars(false, true);
  panel->set_bar_visible(true);
  panel->set_margin(16);
  panel->set_spacing(2);
  panel->set_max_size(panel->get_max_size().x(), 320);
  // A pop-up: hidden until asked for, hidden again by a click outside it.
  panel->set_hide_on_focus_loss(true);
  panel->set_visible(false);

  oglui::widget* search_row = plain_box(anonymous, 1);
  search_row->set_margin(0);
  search_row->set_spacing(0);
  // Made before the search field, whose width is the panel's less the icon's, but added after it,
  // so the icon follows the field in the row.
  auto* icon = new oglui::label("", anonymous);
  icon->set_style(68);
  auto* search = new oglui::label("", base + add_node_search_offset);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(15);
  search->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
  search->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
  search->set_size(panel_width - icon->get_width(), search->get_height());
  search_row->add_item(search);
  search_row->add_item(icon);
  panel->add_item(search_row);
  panel->add_item(separator(panel_width, 8));
  auto* category = new oglui::combo("Nodes", base + add_node_category_offset);
  category->set_size(panel_width, category->get_height());
  panel->add_item(category);
  panel->add_item(separator(panel_width, 8));
  // Stays empty here; update_add_node_panel puts one list per category into it.
  auto* lists = new oglui::widget("Nodes", base + add_node_list_area_offset, true, false, true);
  lists->set_scroll_bars(true, false);
  lists->set_margin(0);
  lists->set_spacing(8);
  panel->add_item(lists);
  return panel;
}

// --- refreshing ----------------------------------------------------------------

void graph_interface::update_graph_view() {
  // The view holds copies of the graph's modules and links, and they are made anew at each call. A
  // change to the graph therefore shows only after a call, and without a current graph the view
  // ends up empty.
  if (find_item(editor_window_offset, oglui::type_widget) == nullptr) return;
  if (auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph))) {
    view->get_boxes().clear();
    view->get_links().clear();
    if (const graph* g = get_current_graph()) {
      std::map<std::string, oglui::color4> colours;
      for (const auto& [type, c] : get_data_type_colors()) colours[type] = oglui::color4(c[0], c[1], c[2], c[3]);
      view->set_type_colors(std::move(colours));
      // The names cross over here: the slot's `name` fills type_name_, while its `label` fills
      // name_. Swapping them would put labels where the view expects type names.
      const auto slot_of = [](const graph_slot& s) {
        oglui::tree_graph_slot d(s.slot_id);
        d.type_name_ = s.name;
        d.name_ = s.label;
        d.visible_ = s.visibility;
        d.multiple_links_ = s.multiple_links;
        return d;
      };
      for (const graph_module* m : g->get_modules()) {
        oglui::tree_graph_box box;
        // Links name their ends by module id, so the box has to carry the same id for a link to
        // find it.
        box.id_ = m->get_module_id();
        box.title_ = m->get_module_name();
        box.error_ = false;
        box.selected_ = m->is_selected;
        box.position_ = oglui::vector2i(m->get_position()[0], m->get_position()[1]);
        box.contextual_menu_ = context_menu;
        std::vector<oglui::tree_graph_slot> inputs;
        for (const graph_slot& s : m->input_slots) inputs.push_back(slot_of(s));
        std::vector<oglui::tree_graph_slot> outputs;
        for (const graph_slot& s : m->output_slots) outputs.push_back(slot_of(s));
        box.set_inputs(std::move(inputs));
        box.set_outputs(std::move(outputs));
        view->add_box(box);
      }
      for (const graph::link& l : g->get_links()) {
        oglui::tree_graph_link d;
        d.id_ = l.link_id;
        d.source_box_id_ = l.src_module_id;
        d.source_slot_id_ = l.src_slot_idx;
        d.target_box_id_ = l.dst_module_id;
        d.target_slot_id_ = l.dst_slot_idx;
        d.valid_ = true;
        d.selected_ = l.is_selected;
        view->add_link(d);
      }
      // The view and its content carry the graph's id as text. It is set after the boxes and links
      // are in.
      view->set_string_id_recursive(std::to_string(g->get_id()), true, true);
      show_view_zoom();
    }
    // Needs the new boxes, since it asks whether one lies outside the view. It also runs without a
    // graph, which is what hides the minimap then.
    update_minimap_visibility(*view);
  }
  if (auto* toggle = dynamic_cast<oglui::toggle*>(find_item(enable_preview_offset, oglui::type_toggle)))
    toggle->set_value(preview_enabled);
  if (oglui::item* preview = find_item(preview_window_offset, oglui::type_widget)) preview->set_visible(preview_enabled);
}

// Goes from the stored ids to the module at each call, so a module deleted since the selection
// gives null and not a dangling pointer.
graph_module* graph_interface::get_selected_module() const {
  if (selected_graph_id_ < 0) return nullptr;
  const graph* g = get_graph_by_id(selected_graph_id_);
  return g != nullptr ? g->find_module_by_id(selected_module_id_) : nullptr;
}

// Writes both ids together: either both name a module in a graph or both are -1. A module without
// an owner counts as no selection, because it could not be found again by graph id.
void graph_interface::select_module(const graph_module* module) {
  const graph* owner = module != nullptr ? module->get_owner() : nullptr;
  selected_graph_id_ = owner != nullptr ? owner->get_id() : -1;
  selected_module_id_ = owner != nullptr ? module->get_module_id() : -1;
}

// Resets the view's state but leaves the graph alone. The flags are cleared before
// update_graph_view runs, because the minimap's visibility is worked out there from minimap_closed
// and from the view-changed mark; cleared later, the old values would still decide it.
void graph_interface::show_view_as_new() {
  minimap_closed = false;
  preview_locked = false;
  preview_follows_selection = true;
  previewed_module_id = locked_module_id = data_view_module_id = -1;
  if (auto* lock = dynamic_cast<oglui::toggle*>(find_item(lock_preview_offset, oglui::type_toggle)))
    lock->set_value(false);
  if (auto* minimap = dynamic_cast<oglui::minimap_widget*>(find_item(minimap_offset, oglui::type_minimap)))
    minimap->set_view_changed(false);
  if (auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph))) {
    view->set_zoom(1.0);
    view->set_view_offset(oglui::vector2i(0, 0));
    // This is the label as the window is built, and it remains when there is no graph. With a
    // graph, update_graph_view below replaces it with the form without the leading blank.
    if (auto* zoom = dynamic_cast<oglui::label*>(find_item(zoom_label_offset, oglui::type_label)))
      zoom->set_label(built_zoom_text(*view));
  }
  update_graph_view();
}

// Touches just the label, so a change of zoom can be shown without rebuilding the boxes.
void graph_interface::show_view_zoom() {
  const auto* view = dynamic_cast<const oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph));
  auto* zoom = dynamic_cast<oglui::label*>(find_item(zoom_label_offset, oglui::type_label));
  if (view != nullptr && zoom != nullptr) zoom->set_label(zoom_text(*view));
}

// Acts only when the panel's module belongs to the given graph. The test for a negative id keeps
// "nothing selected" (-1) from matching a graph_id of -1.
void graph_interface::forget_graph(int graph_id) {
  if (selected_graph_id_ < 0 || selected_graph_id_ != graph_id) return;
  // Cleared first, so get_selected_module already gives null while the widgets are being emptied.
  // The panel's string id is blanked at the end, and find_module_by_string_id answers null for an
  // empty text.
  select_module(nullptr);
  if (oglui::item* header = find_item(module_header_offset, oglui::type_widget)) header->set_enabled(false);
  if (auto* area = oglui::as_container(find_item(parameter_area_offset, oglui::type_widget))) {
    area->set_enabled(false);
    area->delete_all_items(false);
  }
  if (auto* panel = oglui::as_container(find_item(module_panel_offset, oglui::type_widget)))
    panel->set_string_id_recursive("", true, true);
}

void graph_interface::update_module_panel() {
  // The module the panel shows is the one the host's value queries read.
  const graph* current = get_current_graph();
  const std::vector<graph_module*> shown =
      current != nullptr ? current->get_selected_modules() : std::vector<graph_module*>{};
  // Comes before the widget lookups, so the selection follows the graph even when the panel is not
  // built. No module or several selected modules both count as none.
  select_module(shown.size() == 1 ? shown.front() : nullptr);
  auto* panel = oglui::as_container(find_item(module_panel_offset, oglui::type_widget));
  auto* header = oglui::as_container(find_item(module_header_offset, oglui::type_widget));
  auto* area = oglui::as_container(find_item(parameter_area_offset, oglui::type_widget));
  if (panel == nullptr || header == nullptr || area == nullptr) return;
  // Disabled up front, so each early return below leaves the panel inactive. The labels and rows
  // keep their last content in that case.
  header->set_enabled(false);
  area->set_enabled(false);
  const graph* g = get_current_graph();
  if (g == nullptr) return;
  const std::vector<graph_module*> selected = g->get_selected_modules();
  if (selected.size() != 1) return;
  graph_module& m = *selected.front();
  header->set_enabled(true);
  area->set_enabled(true);
  if (auto* type = dynamic_cast<oglui::label*>(find_item(module_type_offset, oglui::type_label)))
    type->set_label(get_module_type_display_name(m.get_type()));
  if (auto* name = dynamic_cast<oglui::label*>(find_item(module_name_offset, oglui::type_label)))
    name->set_label(m.get_module_name());
  if (auto* pass = dynamic_cast<oglui::toggle*>(find_item(pass_through_offset, oglui::type_toggle))) {
    pass->set_value(m.is_pass_through());
    pass->set_enabled(m.can_pass_through());
  }
  // The old rows go first, then the module updates its editable parameters, and only then is the
  // parameter list read. Reading it earlier would build rows from the list as it was before the
  // update.
  area->delete_all_items(false);
  m.update_editable_parameters();
  auto* rows = new oglui::widget("", anonymous, true, false, true);
  // An editor's id is this base plus the parameter's number, so the editor of parameter 7 is found
  // at editors + 7. refresh_parameter_editor forms the same sum; the two must agree.
  const int editors = get_oglui_base_id() + parameter_editor_offset;
  for (auto_parameter* p : m.get_auto_parameters()) {
    oglui::widget* row = build_parameter_row(p, editors);
    // A kind without an editor gives an empty row: it takes no place.
    if (row == nullptr || row->get_items().empty()) {
      // The row has not been added to a container yet, so it is freed here. Deleting null does
      // nothing, which covers the first half of the test.
      delete row;
      continue;
    }
    rows->add_item(row);
  }
  area->add_item(rows);
  // Set last and recursively, so that the rows just added also carry the module's "graph module"
  // id.
  panel->set_string_id_recursive(module_string_id(*g, m), true, true);
}

// editor_number is the parameter's id plus the component, so the third component of parameter 10
// is editor 12. The visitor brings the editor up to date; the enabled and visible states then go
// to the editor's container, so that what shares the row changes with it.
void graph_interface::refresh_parameter_editor(auto_parameter* parameter, int editor_number) {
  auto* area = oglui::as_container(find_item(parameter_area_offset, oglui::type_widget));
  if (parameter == nullptr || area == nullptr) return;
  const int editors = get_oglui_base_id() + parameter_editor_offset;
  auto_parameter_widget_updater updater(editor_number, area, editors, "");
  parameter->accept(updater);
  if (oglui::item* it = area->find_item(editors + editor_number, oglui::type_any))
    if (oglui::container* holder = it->get_parent()) {
      holder->set_enabled(parameter->is_enabled);
      holder->set_visible(parameter->is_visible);
    }
}

// Does its work only while exactly one module is selected and the parameter area is displayed.
// Otherwise it returns before the refresh states are cleared, so a pending rebuild or refresh
// waits for a later call.
void graph_interface::update_parameter_editors() {
  const graph* g = get_current_graph();
  if (g == nullptr) return;
  const std::vector<graph_module*> selected = g->get_selected_modules();
  const oglui::item* area = find_item(parameter_area_offset, oglui::type_widget);
  if (selected.size() != 1 || area == nullptr || !area->is_displayed()) return;
  graph_module& m = *selected.front();
  // Parameters with a visible slot are refreshed at each call, whatever their refresh state says,
  // and component by component.
  for (const graph_slot* s : m.get_visible_parameter_slots()) {
    // A slot made for a parameter has the id 1000000000 plus the parameter's number: slot
    // 1000000007 belongs to parameter 7. update_exposed_parameters_menu uses the same sum the
    // other way round.
    auto_parameter* p = m.find_auto_parameter(s->slot_id - 1000000000);
    if (p == nullptr) continue;
    for (int c = 0; c < p->get_component_count(); ++c) refresh_parameter_editor(p, p->id + c);
  }
  for (const auto_parameter* p : m.get_auto_parameters())
    if (p->needs_rebuild()) {
      // One rebuild makes the rows of the whole module, so the loop stops at the first parameter
      // that asks for it.
      update_module_panel();
      break;
    }
  for (auto_parameter* p : m.get_auto_parameters()) {
    if (p->needs_refresh()) refresh_parameter_editor(p, p->id);
    // Cleared after the rebuild check has gone through the parameters. Clearing it earlier would
    // lose a request before it was read.
    p->refresh_state = auto_parameter::refresh_none;
  }
}

void graph_interface::update_add_node_panel() {
  // Without a graph the panel is only disabled and keeps its content, since a node has no graph to
  // go to. With one, the category choice and the lists are made anew from the catalogue.
  oglui::item* panel = find_item(add_node_panel_offset, oglui::type_widget);
  if (panel == nullptr) return;
  const graph* g = get_current_graph();
  if (g != nullptr) {
    if (auto* search = dynamic_cast<oglui::label*>(find_item(add_node_search_offset, oglui::type_label)))
      search->set_label(node_search_text);
    const module_catalogue catalogue = get_module_catalogue();
    if (auto* category = dynamic_cast<oglui::combo*>(find_item(add_node_category_offset, oglui::type_combo))) {
      category->clear();
      category->add_item(oglui::combo_item("All", -1));
      for (const auto& entry : catalogue) category->add_item(oglui::combo_item(entry.first, -1));
      if (!category->select_by_name(node_category)) category->set_selected_index(0);
    }
    if (auto* lists = oglui::as_container(find_item(add_node_list_area_offset, oglui::type_widget))) {
      lists->delete_all_items(false);
      node_search_text = string_utils::to_lower(node_search_text);
      std::vector<std::string> words;
      std::istringstream split(node_search_text);
      for (std::string w; split >> w;) words.push_back(w);
      // The words may stand in any order and anywhere in the text: "mix col" matches "Color Mix".
      // An empty search has no words, so it matches everything.
      const auto holds_all = [&words](const std::string& text) {
        const std::string lower = string_utils::to_lower(text);
        return std::all_of(words.begin(), words.end(),
                           [&lower](const std::string& w) { return lower.find(w) != std::string::npos; });
      };
      const int base = get_oglui_base_id();
      for (const auto& [name, entries] : catalogue) {
        if (!node_category.empty() && node_category != "All" && node_category != name) continue;
        // The shared id is the one the view accepts drops from. The string id tells which graph
        // the list was made for.
        auto* rows = new oglui::list(name, base + add_node_list_offset, true, false, true);
        rows->set_items_size(172, item_height);
        rows->set_items_draggable(true);
        rows->set_string_id(std::to_string(g->get_id()));
        // A match on the category's name lists all its entries. Otherwise an entry must hold all
        // the words itself: in a category "Math", "math" lists everything, but "math add" does not
        // find an entry named just "Add".
        const bool category_matches = holds_all(name);
        for (const module_catalogue_entry& e : entries)
          if (category_matches || holds_all(e.text)) rows->add_item(new oglui::list_item(e.text, e.type_id));
        if (rows->get_row_count() == 0) rows->set_visible(false);
        lists->add_item(rows);
      }
    }
  }
  panel->set_enabled(g != nullptr);
}

void graph_interface::update_exposed_parameters_menu() {
  // One menu serves all boxes, so its submenu is refilled for the selected module; with several
  // selected, the first one counts.
  if (!context_menu) return;
  const int base = get_oglui_base_id();
  oglui::contextual_menu* sub = nullptr;
  for (oglui::contextual_menu* m : context_menu->get_sub_menus())
    if (m->get_id() == base + exposed_menu_offset) sub = m;
  // The old toggles and ids go before the test for an empty selection, so an early return cannot
  // leave entries that point to a former module.
  if (sub != nullptr) sub->clear();
  context_menu->set_string_id_recursive("", true, true);
  const graph* g = get_current_graph();
  const std::vector<graph_module*> selected = g != nullptr ? g->get_selected_modules() : std::vector<graph_module*>{};
  if (selected.empty()) return;
  graph_module& m = *selected.front();
  const std::string module_id = module_string_id(*g, m);
  // Set before the toggles are added, so that their own longer ids stand.
  context_menu->set_string_id_recursive(module_id, true, true);
  if (sub == nullptr) return;
  const std::vector<auto_parameter*> exposable = m.get_slot_parameters();
  // The toggle's id is the module's id followed by the slot's, for example "3 12 1000000007":
  // enough to find both the module and the slot when the entry is used.
  const auto entry = [&](const graph_slot& s) {
    oglui::menu_toggle t(s.label, base + exposed_entry_offset, s.visibility);
    t.set_string_id(module_id + " " + std::to_string(s.slot_id));
    return t;
  };
  for (const auto_parameter* p : exposable) {
    if (p->get_component_count() == 1) {
      if (const graph_slot* s = m.find_slot(1000000000 + p->id)) sub->add_toggle(entry(*s));
      continue;
    }
    // A parameter with several components gets a submenu with a toggle for each slot found. Their
    // ids are consecutive: parameter 10 with three components uses 1000000010 to 1000000012.
    auto* nested = new oglui::contextual_menu(p->s_value, anonymous);
    for (int c = 0; c < p->get_component_count(); ++c)
      if (const graph_slot* s = m.find_slot(1000000000 + p->id + c)) nested->add_toggle(entry(*s));
    sub->insert_item(nested);
  }
  // A disabled entry stands in, so that the submenu does not open empty.
  if (exposable.empty()) {
    oglui::menu_button empty("(Empty)", anonymous);
    empty.set_enabled(false);
    sub->add_button(empty);
  }
}

void graph_interface::layout_editor_window() {
  // Works from the window's size inward: the window keeps its size and the view takes what is
  // left. With a height of 600, a title bar of 20 and rows of 80, the view gets 500. It never gets
  // less than item_height, even where the rows leave no room.
  oglui::item* window = find_item(editor_window_offset, oglui::type_widget);
  if (window == nullptr) return;
  const int bar = oglui::as_container(window)->get_bar_size().y();
  const int w = window->get_width();
  const int h = window->get_height();
  if (oglui::item* view = find_item(graph_view_offset, oglui::type_tree_graph)) {
    // The rows under the view keep their own height and the view takes the
    // rest, so that the window keeps the size it was given.
    view->set_size(w, std::max(item_height, h - bar - rows_height(*oglui::as_container(window), view)));
    // w and h were read before the view changed, and are set again here in case the new content
    // size moved the window's own. The pop-up and the minimap follow, because both are fitted to
    // the view's new size.
    window->set_size(w, h);
    fit_add_node_panel_height();
    place_over_view(*view);
    // A larger view may hold the whole graph, a smaller one not.
    update_minimap_visibility(*static_cast<oglui::tree_graph*>(view));
  }
  // The preview area takes two fifths of the window below the title bar: a window of 1000x620 with
  // a bar of 20 gives 400x240.
  if (oglui::item* area = find_item(preview_area_offset, oglui::type_widget))
    area->set_size(static_cast<int>(0.4 * window->get_width()), static_cast<int>(0.4 * (window->get_height() - bar)));
}

int graph_interface::rows_height(const oglui::container& window, const oglui::item* view) {
  // Counts the margin above and below, then height plus spacing for each visible row other than
  // the view. With no margin, a spacing of 4 and two rows of 24 this gives 56. Hidden rows take no
  // place, so showing or hiding the preview changes the result and calls for a new layout.
  int rows = 2 * window.get_margin();
  // What floats over the view (the minimap, the add-node pop-up) takes no row.
  for (const oglui::item* it : window.get_items())
    if (it != view && it->is_visible() && it->get_position_policy() == oglui::position_policy::flow)
      rows += it->get_height() + window.get_spacing();
  return rows;
}

void graph_interface::update_minimap_visibility(const oglui::tree_graph& view) {
  // The minimap shows while a graph is open and either a box lies outside the view or the
  // minimap's view-changed mark is set. minimap_closed overrules both.
  auto* minimap = dynamic_cast<oglui::minimap_widget*>(find_item(minimap_offset, oglui::type_minimap));
  oglui::item* minimap_window = find_item(minimap_window_offset, oglui::type_widget);
  if (minimap_window == nullptr) return;
  // Without a graph (a new project, a reset, the last graph deleted) there
  // is nothing to map, whatever the view showed before.
  const bool mapped = get_current_graph() != nullptr &&
                      (view.has_boxes_outside_view() || (minimap != nullptr && minimap->is_view_changed()));
  minimap_window->set_visible(!minimap_closed && mapped);
}

void graph_interface::place_over_view(const oglui::item& view) {
  // Expects the view to have its final size and place, as the limits and positions below are taken
  // from it.
  constexpr int inset = 4;
  const oglui::vector2i at = view.get_position();
  auto* minimap = oglui::as_container(find_item(minimap_window_offset, oglui::type_widget));
  oglui::item* map = find_item(minimap_offset, oglui::type_minimap);
  if (minimap != nullptr && map != nullptr) {
    // What the window takes around the map: its title bar and margins.
    const oglui::vector2i frame = minimap->get_size() - map->get_size();
    // Frame included, the minimap takes at most a third of the view's width and half its height.
    // With a wanted width of 256 and a frame of 10, a view 900 wide allows 290 and the map gets
    // 256; a view 600 wide allows 190. minimap_size itself is not changed, so the wanted size
    // returns when the view grows.
    const int w = std::max(item_height, std::min(minimap_size[0], view.get_width() / 3 - frame.x()));
    const int h = std::max(item_height, std::min(minimap_size[1], view.get_height() / 2 - frame.y()));
    // Lowered before the map is resized: with the minimum of minimap_side still in force, the
    // window could not shrink along with the map in a small view.
    minimap->set_min_size(std::min(minimap_side, w + frame.x()), std::min(minimap_side, h + frame.y()));
    if (map->get_width() != w || map->get_height() != h) map->set_size(w, h);
  }
  // Reads the minimap's size after the resize above. In a view 900 wide, a minimap of 266 starts
  // at 630 from the left edge. In a view too small for it, it starts at the view's own corner and
  // not before it.
  if (minimap != nullptr)
    minimap->set_position(at.x() + std::max(0, view.get_width() - minimap->get_width() - inset),
                          at.y() + std::max(0, view.get_height() - minimap->get_height() - inset));
  if (oglui::item* nodes = find_item(add_node_panel_offset, oglui::type_widget)) nodes->set_position(at.x(), at.y());
}

// The reverse of layout_editor_window: here the view keeps its height and the window changes. With
// a bar of 20, a view of 400 and rows of 60 the window becomes 480, from which the layout works
// out 400 for the view again.
void graph_interface::grow_editor_window_to_rows() {
  oglui::item* window = find_item(editor_window_offset, oglui::type_widget);
  oglui::item* view = find_item(graph_view_offset, oglui::type_tree_graph);
  if (window == nullptr || view == nullptr) return;
  auto* frame = oglui::as_container(window);
  window->set_size(window->get_width(), frame->get_bar_size().y() + view->get_height() + rows_height(*frame, view));
  layout_editor_window();
}

void graph_interface::show_whole_graph() {
  auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph));
  if (view == nullptr || get_current_graph() == nullptr) return;
  // From the canvas's corner, where the editor centres the graphs it reads.
  view->set_view_offset(oglui::vector2i(0, 0));
  view->bring_boxes_into_view();
  update_minimap_visibility(*view);
}

void graph_interface::fit_minimap() {
  // Goes from the window to the map, where place_over_view goes from the map to the window. The
  // size kept is the one the map reports after the resize, and it becomes the wanted size that
  // place_over_view then limits.
  oglui::item* window = find_item(minimap_window_offset, oglui::type_widget);
  oglui::item* minimap = find_item(minimap_offset, oglui::type_minimap);
  if (window == nullptr || minimap == nullptr) return;
  minimap->set_size(window->get_width(), window->get_height());
  minimap_size = {minimap->get_width(), minimap->get_height()};
}

namespace {

// The window's height, but at least min_window_size, which is also the answer when there is no
// window.
int followed_height(const oglui::item* window) {
  return window != nullptr && window->get_height() > min_window_size ? window->get_height() : min_window_size;
}

}  // namespace

void graph_interface::fit_module_panel_height() {
  // The panel keeps its width and follows the height of the whole editor window, while the
  // add-node panel follows the view.
  if (oglui::item* panel = find_item(module_panel_offset, oglui::type_widget))
    panel->set_size(panel->get_width(), followed_height(find_item(editor_window_offset, oglui::type_widget)));
}

void graph_interface::fit_add_node_panel_height() {
  oglui::item* panel = find_item(add_node_panel_offset, oglui::type_widget);
  if (panel == nullptr) return;
  // The pop-up covers the view from its top: as high as the view (within
  // the panel's own limit), so that its lists end inside the window.
  const oglui::item* view = find_item(graph_view_offset, oglui::type_tree_graph);
  const int h = view != nullptr ? view->get_height() : followed_height(find_item(editor_window_offset, oglui::type_widget));
  // The panel may end up lower than asked, so the lists below use the height it reports
  // afterwards: with a view of 500 and the limit of 320, they get 178. They keep at least
  // item_height.
  panel->set_size(panel->get_width(), h);
  if (oglui::item* lists = find_item(add_node_list_area_offset, oglui::type_widget))
    lists->set_size(200, std::max(item_height, panel->get_height() - 142));
}

// --- the saved section ---------------------------------------------------------

void graph_interface::write(std::ostream& out) const {
  // Without a window the minimum size is written, so the section has a usable size in either case.
  // Tags and values are separated by white space, which read relies on as it takes the text token
  // by token.
  const oglui::item* window = find_item(editor_window_offset, oglui::type_widget);
  const int w = window != nullptr ? window->get_width() : min_window_size;
  const int h = window != nullptr ? window->get_height() : min_window_size;
  out << "<graph_interface>\n<graph_size>\n" << w << " " << h << "\n</graph_size>\n";
  // Written only when set; read starts from false, so a section without the tag means an open
  // minimap.
  if (minimap_closed) out << "<minimap_closed>\n1\n</minimap_closed>\n";
  out << "\n</graph_interface>\n";
}

void graph_interface::read(std::istream& in) {
  // Kept so that a stream without this section is handed back where it was, for the next reader to
  // try.
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<graph_interface>") {
    // The error state has to be cleared before seekg, which does nothing on a stream that has
    // failed.
    in.clear();
    in.seekg(start);
    return;
  }
  // A closing tag out of place is bad input: one warning names the record,
  // and reading goes on.
  const xml_utils::record_scope record([] { return std::string("graph editor record <graph_interface>"); }, "graph");
  minimap_closed = false;
  // On the first pass the token is still the opening tag. Unknown tokens are skipped, and the loop
  // also ends when the input runs out or a read fails.
  while (in.good() && token != "</graph_interface>") {
    if (!(in >> token)) break;
    if (token == "<minimap_closed>") {
      in >> token;
      minimap_closed = token == "1";
      continue;
    }
    if (token != "<graph_size>") continue;
    int w = 0;
    int h = 0;
    in >> w >> h >> token;
    xml_utils::record_closes(xml_utils::token_met(in, token), "</graph_size>");
    if (oglui::item* window = find_item(editor_window_offset, oglui::type_widget)) window->set_size(w, h);
  }
  // Checked after the loop whatever ended it, so input that stops early is checked for the closing
  // tag too.
  xml_utils::record_closes(xml_utils::token_met(in, token), "</graph_interface>");
  // The contents are refreshed before the layout, because update_graph_view can show or hide the
  // preview row and so change the height left for the view. The module panel comes last, as it
  // follows the window's height. None of this runs when the section is absent.
  update_add_node_panel();
  update_graph_view();
  update_module_panel();
  fit_add_node_panel_height();
  layout_editor_window();
  fit_module_panel_height();
}

void graph_interface::push_action(std::unique_ptr<undo_action> action) {
  // Null is ignored, so a caller may pass on an action that was not made. Otherwise ownership goes
  // to the undo manager, and the caller's pointer is empty afterwards.
  if (action) singleton<undo_manager>::get_instance()->push_action(std::move(action));
}

}  // namespace oxel::graph
