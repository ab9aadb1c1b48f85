// The menu bar of the "3D Scene" window: "Primitive", filled from the model
// library and built again whenever its model count changes, "View" and
// "Options Panels". Each frame the check marks follow the editor's state.
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::sg {

namespace {

using oglui::contextual_menu;
using oglui::menu_button;
using oglui::menu_toggle;

// The nested menus of "Primitive", in their order.
enum primitive_group { default_objects, display, input, automation, idx, xsi, obj, fbx, group_count };
// Indexed by primitive_group, so the names stand in the enum's order. group_count sizes the array:
// a group added to the enum without a name here leaves a null pointer at the end, which
// create_menu_bar would pass on as a menu title.
constexpr const char* group_names[group_count] = {"Default Objects", "Display", "Input", "Automation",
                                                  "IDX",             "XSI",     "OBJ",   "FBX"};

// Exact names are tested before extensions, and they are case sensitive: "Projector" goes to
// display, while "projector" has no extension and ends in default_objects. Extensions are lowered
// first, so "Stage.OBJ" gives ".obj" and goes to obj. Whatever matches neither test lands in
// default_objects, so each model gets a group.
primitive_group group_of(const std::string& name) {
  if (name == "Virtual Projector" || name == "Projector" || name == "Moving Light" || name == "LED Processor")
    return display;
  if (name == "Camera") return input;
  if (name == "Automation") return automation;
  const std::string extension = string_utils::to_lower(string_utils::get_extension(name));
  if (extension == ".idx") return idx;
  if (extension == ".xsi") return xsi;
  if (extension == ".obj") return obj;
  if (extension == ".fbx") return fbx;
  return default_objects;
}

// The model entries share one command id, so the string id carries the model's name and tells one
// entry from another.
menu_button add_model_entry(const std::string& name, int command) {
  menu_button entry(name, command);
  entry.set_string_id(name);
  return entry;
}

// The key is only text set on the entry; nothing here binds it to the command.
menu_toggle toggle_with_key(const char* label, int id, bool on, const char* key) {
  menu_toggle entry(label, id, on);
  entry.set_shortcut_text(key);
  return entry;
}

}  // namespace

// Fills the bar from nothing on each call, so it serves both the first build and a later change of
// the model library. A null window is accepted: the bar is then built but attached to nothing.
void sg_ui::create_menu_bar(oglui::widget* window) {
  if (!editor_menu_bar) editor_menu_bar = std::make_shared<oglui::menu_bar>("", oglui::invalid_id);
  // The window lets go of the bar before it is emptied and gets it back at the end, so it does not
  // hold a half-filled bar in between.
  if (window != nullptr) window->set_menu_bar(nullptr);
  editor_menu_bar->clear();
  const int add_command = ui_id_base + 15;

  auto* primitive_menu_root = new contextual_menu("Primitive", oglui::invalid_id);
  contextual_menu* groups[group_count];
  for (int g = 0; g < group_count; ++g) {
    groups[g] = new contextual_menu(group_names[g], oglui::invalid_id);
    // Caps the height at 480 and keeps the width limit the menu already had. The input group needs
    // no cap, since it takes just the "Camera" model and the entry that goes with it.
    if (g != input) groups[g]->set_max_size(groups[g]->get_max_size().x(), 480);
  }
  const std::vector<std::string> names = singleton<model_library>::get_instance()->get_model_names();
  // Records the count this menu was built from. update_menu_toggles compares it with the library
  // each frame, so without this line the bar would be built again every frame.
  model_library_count = static_cast<std::int32_t>(names.size());
  for (const std::string& name : names) {
    const primitive_group g = group_of(name);
    groups[g]->add_button(add_model_entry(name, add_command));
    // group_of returns input for the name "Camera" alone, so this entry follows that model and is
    // absent when the library does not have it.
    if (g == input) groups[g]->add_button(add_model_entry("Auto Create Cameras", add_command));
  }
  // Every group is inserted, even one that received no model, so the nested menus keep the same
  // places whatever the library holds.
  for (contextual_menu* group : groups) primitive_menu_root->insert_item(group);
  primitive_menu_root->add_separator();
  primitive_menu_root->add_button(menu_button("Import Primitives", ui_id_base + 2333));
  primitive_menu_root->add_button(menu_button("Import Fixtures", ui_id_base + 2701));
  primitive_menu_root->add_separator();
  primitive_menu_root->add_button(menu_button("Reload Models", ui_id_base + 39));
  editor_menu_bar->insert_menu(primitive_menu_root);

  auto* view = new contextual_menu("View", oglui::invalid_id);
  // A field of view above zero means a perspective view, and zero or less an orthographic one.
  // Both toggles derive from this one value, so exactly one of them is checked.
  const bool perspective = get_active_view_control().get_view_fovy() > 0.0;
  view->add_toggle(menu_toggle("Perspective", ui_id_base + 2308, perspective));
  view->add_toggle(menu_toggle("Ortho", ui_id_base + 2309, !perspective));
  view->add_separator();
  auto* defaults = new contextual_menu("Default", oglui::invalid_id);
  for (const auto& [label, offset] : {std::pair{"Top", 2310}, std::pair{"Bottom", 2311}, std::pair{"Front", 2312},
                                      std::pair{"Rear", 2313}, std::pair{"Left", 2314}, std::pair{"Right", 2315}})
    defaults->add_button(menu_button(label, ui_id_base + offset));
  view->insert_item(defaults);
  view->add_separator();
  view->add_button(menu_button("Frame Object", ui_id_base + frame_object_command));
  view->add_button(menu_button("Frame All", ui_id_base + frame_all_command));
  view->add_button(menu_button("Reset View", ui_id_base + reset_view_command));
  view->add_separator();
  // The mode numbers do not follow the menu's order: "Texture Rendering" comes second but is mode
  // 3. update_menu_toggles repeats these pairs of offset and mode, so a change here has to be made
  // there too.
  for (const auto& [label, offset, mode] :
       {std::tuple{"Wireframe Rendering", 1142, 0}, std::tuple{"Texture Rendering", 1143, 3},
        std::tuple{"Projection Rendering", 1144, 1}, std::tuple{"Shadows Rendering", 1145, 2}})
    view->add_toggle(toggle_with_key(label, ui_id_base + offset, rendering_mode == mode, "W"));
  view->add_separator();
  view->add_toggle(menu_toggle("Show 3D Grid", ui_id_base + 43, show_grid));
  view->add_toggle(menu_toggle("Show 3D Axis", ui_id_base + 1139, show_axis));
  view->add_separator();
  view->add_button(menu_button("Background Color", ui_id_base + 1123));
  view->add_button(menu_button("Reset Background Color", ui_id_base + 2371));
  view->add_separator();
  view->add_button(menu_button("Advanced Search", ui_id_base + 408));
  editor_menu_bar->insert_menu(view);

  auto* options = new contextual_menu("Options Panels", oglui::invalid_id);
  // These start unchecked whatever panel is open; update_menu_toggles sets their real state from
  // v3vwm, sav and task_mode.
  options->add_toggle(toggle_with_key("Properties", ui_id_base + 1133, false, "P"));
  options->add_toggle(toggle_with_key("Automation", ui_id_base + 1134, false, "A"));
  options->add_toggle(toggle_with_key("Transformations", ui_id_base + 1136, false, "T"));
  options->add_toggle(toggle_with_key("Device Control", ui_id_base + 2373, false, "Q"));
  options->add_separator();
  options->add_toggle(toggle_with_key("Primitive Presets", ui_id_base + 1137, false, "G"));
  editor_menu_bar->insert_menu(options);

  if (window != nullptr) window->set_menu_bar(editor_menu_bar);
}

// Runs each frame from update_oglui. The rebuild comes before the check marks, so entries made in
// this call get their state in the same frame rather than showing their initial values.
void sg_ui::update_menu_toggles() {
  if (!editor_menu_bar) return;
  const std::int32_t models =
      static_cast<std::int32_t>(singleton<model_library>::get_instance()->get_model_count());
  if (models != model_library_count && singleton<oglui::oglui_interface>::exists()) {
    // The cast gives null when the window is not found, which create_menu_bar allows for.
    auto* window = dynamic_cast<oglui::widget*>(
        singleton<oglui::oglui_interface>::get_instance()->get_item(ui_container_id, oglui::type_widget));
    create_menu_bar(window);
    update_model_list();
  }
  // Looks the entries up by id on each call instead of keeping pointers, because create_menu_bar
  // clears the bar and makes new entries. An offset with no entry is simply passed over.
  const auto set = [&](int offset, bool on) {
    for (oglui::item* found : editor_menu_bar->find_items(ui_id_base + offset, oglui::type_menu_toggle))
      if (auto* entry = dynamic_cast<menu_toggle*>(found)) entry->set_value(on);
  };
  set(1133, v3vwm == 1);
  set(1134, v3vwm == 2);
  set(1136, v3vwm == 3);
  set(2373, v3vwm == 4);
  set(1137, sav || task_mode == 1);
  set(43, show_grid);
  set(1139, show_axis);
  // Read again each frame, by the same test as in create_menu_bar, so the two marks follow a
  // change of projection made outside the menu.
  const bool perspective = get_active_view_control().get_view_fovy() > 0.0;
  set(2308, perspective);
  set(2309, !perspective);
  set(1142, rendering_mode == 0);
  set(1143, rendering_mode == 3);
  set(1144, rendering_mode == 1);
  set(1145, rendering_mode == 2);
}

}  // namespace oxel::sg
