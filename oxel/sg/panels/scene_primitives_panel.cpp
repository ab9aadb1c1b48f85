// The "Scene Primitives" panel of the editor's left column: a search field,
// the scene's primitives as a tree list with a shared contextual menu, and
// beside it one presence and one visibility toggle per shown row. All
// presence toggles send ui_id_base + 50 and all visibility toggles + 51; the
// string id names the row's primitive. Also the "Scene Presets" panel below.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/panels/panel_controls.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

constexpr oglui::color4 white{1.0, 1.0, 1.0, 1.0};
constexpr oglui::color4 panel_grey{0.2, 0.2, 0.2, 1.0};

// The second line of a row's tooltip names the model by the primitive's kind.
std::string row_tooltip(const primitive& p) {
  const char* intro = "\nType : ";
  if (p.type() == default_object_type) {
    intro = "\nModel : ";
  } else {
    switch (p.type()) {
      case projector_type:
      case camera_type:
      case moving_light_type:
      case led_processor_type:
      case virtual_camera_type: intro = "\nDisplay Type : "; break;
      default: break;
    }
  }
  return "Name : " + p.get_label() + intro + p.get_model_name();
}

oglui::toggle* make_row_toggle(const char* label, int id, bool on, int style, const char* tooltip,
                               const std::string& string_id) {
  auto* t = new oglui::toggle(label, id, on);
  t->set_style(style);
  t->set_colors(white, white);
  t->set_tooltip(tooltip);
  t->set_string_id(string_id);
  return t;
}

std::shared_ptr<oglui::contextual_menu> make_primitive_menu(int base) {
  using oglui::contextual_menu;
  using oglui::menu_button;
  auto menu = std::make_shared<contextual_menu>("", oglui::invalid_id);
  menu->add_button(menu_button("Delete", base + 16));
  menu->add_separator();
  const auto sub = [&](const char* label, std::initializer_list<std::pair<const char*, int>> entries) {
    auto* nested = new contextual_menu(label, oglui::invalid_id);
    for (const auto& [text, offset] : entries) nested->add_button(menu_button(text, base + offset));
    menu->insert_item(nested);
  };
  sub("Duplicate", {{"Duplicate", 24},
                    {"Duplicate symmetry XY", 2361},
                    {"Duplicate symmetry XZ", 2362},
                    {"Duplicate symmetry YZ", 2363}});
  sub("Export", {{"Export Primitive", 2332},
                 {"Export UV Map", 45},
                 {"Export Scan Points", 2318},
                 {"Export Model", 2365},
                 {"Export CSV", 2369}});
  sub("Scene Preset", {{"Add to Scene Preset", 510}, {"Remove from Scene Preset", 511}});
  sub("Freeze", {{"Set Freeze", 10180}, {"Reset Freeze", 10181}});
  sub("Alignment", {{"Set as Reference Model", 2329}, {"Align to Anchor Points", 10078}});
  return menu;
}

}  // namespace

oglui::container* sg_ui::create_scene_primitives_panel() {
  auto* panel = new oglui::widget("Scene Primitives", ui_id_base + 2346, true, true, true);
  panel->set_background_color(panel_grey);
  panel->set_min_size(300, panel->get_min_size().y());
  panel->set_max_size(300, panel->get_max_size().y());
  panel->set_margin(0);
  panel->set_minimize_button(true);

  auto* search_row = new oglui::widget("", oglui::invalid_id, true, false, true);
  search_row->set_layout_mode(1);
  search_row->set_margin(8);
  oglui::label* field = panels::make_text_field(ui_id_base + 2334, 260, 0);
  auto* icon = new oglui::label("", oglui::invalid_id);
  icon->set_style(68);
  search_row->add_item(field);
  search_row->add_item(icon);

  auto* tree_row = new oglui::widget("", ui_id_base + 63, true, false, true);
  tree_row->set_margin(0);
  tree_row->set_layout_mode(1);
  auto* tree = new oglui::list("Scene Primitives", ui_id_base + 3, true, false, true);
  tree->set_selection_mode(2);
  tree->set_layout_alignment(1, 0);
  tree->set_spacing(0);
  tree->set_margin(0);
  tree->set_editable(true);
  tree->set_items_draggable(true);
  tree->set_allow_internal_drops(true);
  // Ctrl on a drop makes the dragged primitives children of the row's.
  tree->set_allow_child_drops(true);
  tree->set_items_size(220, tree->get_items_size().y());
  tree->set_min_size(240, tree->get_min_size().y());
  tree->set_max_size(240, tree->get_max_size().y());
  tree->set_key_shortcuts(
      {oglui::key_shortcut("Delete Primitive", "3D Scene", 46, ui_id_base + 16, bit_field<std::uint32_t>(2u), false),
       oglui::key_shortcut("Duplicate Primitive", "3D Scene", 68, true, false, false, ui_id_base + 24,
                           bit_field<std::uint32_t>(2u), false)});
  primitive_menu = make_primitive_menu(ui_id_base);
  tree->set_item_contextual_menu(primitive_menu);
  auto* presence = new oglui::widget("Primitive Presence", ui_id_base + 48, true, false, true);
  presence->set_spacing(0);
  presence->set_margin(0);
  auto* visibility = new oglui::widget("Primitive Visibility", ui_id_base + 49, true, false, true);
  visibility->set_spacing(0);
  visibility->set_margin(0);
  tree_row->add_item(tree);
  tree_row->add_item(presence);
  tree_row->add_item(visibility);

  panel->add_item(search_row);
  panel->add_item(tree_row);
  return panel;
}

void sg_ui::build_primitive_tree(oglui::list* tree, oglui::list_item* parent_row, oglui::container* presence,
                                 oglui::container* visibility, std::int32_t id_base, scene_state_key* preset,
                                 primitive* parent) {
  // Without a current scene preset the rows still show, their presence off.
  if (tree == nullptr || parent == nullptr) return;
  if (parent_row != nullptr) tree->remove_items(tree->get_descendants(parent_row));
  const bool with_toggles = presence != nullptr && visibility != nullptr;
  for (primitive* child : parent->get_children()) {
    auto* row = new oglui::list_item(child->get_label(), child->get_id());
    row->set_tooltip(row_tooltip(*child));
    row->set_icon(true, 23);
    row->set_collapsed(child->children_collapsed);
    row->update_layout();
    row->set_style(57);
    if (parent_row != nullptr)
      tree->add_child_item(parent_row, row);
    else
      tree->add_item(row);
    if (with_toggles) {
      const std::string id_text = std::to_string(child->get_id());
      presence->add_item(make_row_toggle("Presence", id_base + 50, preset != nullptr && preset->find_entry(child->get_id()) != nullptr,
                                         115, "Add/Remove in Scene Preset", id_text));
      visibility->add_item(make_row_toggle("Visibility", id_base + 51, child->get_opacity() > 0.0, 40,
                                           "Hide/Show Primitive", id_text));
    }
    const bool open = !child->children_collapsed;
    build_primitive_tree(tree, row, open ? presence : nullptr, open ? visibility : nullptr, id_base, preset, child);
  }
}

void sg_ui::update_primitive_list() {
  if (sg_ == nullptr || !singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  const auto find = [&](int offset, int kind) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, kind); };
  if (auto* search = dynamic_cast<oglui::label*>(find(2334, oglui::type_label));
      search != nullptr && search->get_label() != search_filter)
    search->set_label(search_filter);
  auto* tree = dynamic_cast<oglui::list*>(find(3, oglui::type_list));
  auto* presence = dynamic_cast<oglui::container*>(find(48, oglui::type_widget));
  auto* visibility = dynamic_cast<oglui::container*>(find(49, oglui::type_widget));
  if (tree == nullptr || presence == nullptr || visibility == nullptr) return;
  scene_state_key* preset = sg_->get_scene_presets().get_current_scene_preset();
  const std::vector<primitive*> listed = get_listed_primitives();
  // The two toggles of each listed row follow its primitive's preset entry
  // and opacity (the rows under a collapsed primitive have none).
  const auto refresh_toggles = [&] {
    if (preset != nullptr)
      for (oglui::item* it : presence->find_items(ui_id_base + 50, oglui::type_toggle))
        if (const primitive* p = sg_->get_primitive(std::atoi(it->get_string_id().c_str())))
          static_cast<oglui::toggle*>(it)->set_value(preset->find_entry(p->get_id()) != nullptr);
    for (oglui::item* it : visibility->find_items(ui_id_base + 51, oglui::type_toggle))
      if (const primitive* p = sg_->get_primitive(std::atoi(it->get_string_id().c_str())))
        static_cast<oglui::toggle*>(it)->set_value(p->get_opacity() > 0.0);
  };
  const bool flat = !search_filter.empty();
  // A filtered list is flat: its rows cannot be dragged into each other.
  tree->set_items_draggable(!flat);
  tree->set_allow_internal_drops(!flat);
  tree->set_allow_child_drops(!flat);
  if (dirty) {
    dirty = false;
    tree->clear();
    presence->delete_all_items(true);
    visibility->delete_all_items(true);
    if (flat) {
      for (primitive* p : listed) {
        auto* row = new oglui::list_item(p->get_label(), p->get_id());
        row->set_tooltip(row_tooltip(*p));
        row->set_icon(true, 23);
        tree->add_item(row);
        const std::string id_text = std::to_string(p->get_id());
        presence->add_item(make_row_toggle("Preset Presence", ui_id_base + 50,
                                           preset != nullptr && preset->find_entry(p->get_id()) != nullptr, 115,
                                           "Add/Remove in Scene Preset", id_text));
        visibility->add_item(make_row_toggle("Visibility", ui_id_base + 51, p->get_opacity() > 0.0, 40,
                                             "Hide/Show Primitive", id_text));
      }
      tree->set_items_size(220, tree->get_items_size().y());
    } else {
      build_primitive_tree(tree, nullptr, presence, visibility, ui_id_base, preset, &sg_->get_root());
      // Deeper rows are indented: the row width leaves room for at most five levels.
      tree->set_items_size(220 - std::min(tree->get_max_level(), 5) * tree->get_level_indent(),
                           tree->get_items_size().y());
    }
  } else {
    if (flat)
      for (std::size_t i = 0; i < listed.size() && static_cast<int>(i) < tree->get_row_count(); ++i)
        tree->get_list_item(static_cast<int>(i))->set_label(listed[i]->get_label());
    refresh_toggles();
  }
  std::vector<int> selected;
  for (const std::int32_t id : sg_->get_selected_primitive_ids()) selected.push_back(id);
  tree->select_items_by_custom_ids(selected, selected.empty() ? -1 : selected.front());

  if (oglui::item* column = find(2346, oglui::type_widget)) {
    int shown = 0;
    for (oglui::item* it : visibility->find_items(ui_id_base + 51, oglui::type_toggle))
      shown += static_cast<oglui::toggle*>(it)->get_value() ? 1 : 0;
    column->set_label("Scene Primitives|Total:" + std::to_string(tree->get_row_count()) + "|Selected:" +
                      std::to_string(tree->get_selection().size()) + "|Visible:" + std::to_string(shown));
  }
}

std::vector<primitive*> sg_ui::get_listed_primitives() const {
  std::vector<primitive*> out;
  if (sg_ == nullptr) return out;
  if (search_filter.empty()) return sg_->get_primitive_list();
  for (const std::int32_t id : filtered_primitive_ids)
    if (primitive* p = sg_->get_primitive(id)) out.push_back(p);
  return out;
}

oglui::container* sg_ui::create_scene_presets_panel() {
  auto* panel = new oglui::widget("Scene Presets", ui_id_base + 2322, true, true, true);
  panel->set_margin(0);
  panel->set_minimize_button(true);
  if (sg_ != nullptr) panel->add_item(sg_->get_scene_presets().create_panel());
  panel->set_size(300, panel->get_height());
  panel->set_background_color(panel_grey);
  return panel;
}

}  // namespace oxel::sg
