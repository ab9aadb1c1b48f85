// The content of the "3D Scene Search" window (ui_id_base + 401): a find
// field, the type and default-object filters filled from the model library,
// the previous and next buttons and the results table. The chosen type
// filter stays with the editor between openings.
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/panels/panel_controls.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::sg {

namespace {

// The kinds the type filter offers, by the name of their library model.
struct kind_entry {
  // The name as the model library spells it, compared exactly by find_kind; text is what the combo
  // shows, and kind becomes the id of the combo item. Only the first row has a model name that
  // differs from its text.
  const char* model;
  const char* text;
  int kind;
};
constexpr kind_entry kind_entries[] = {
    {"Virtual Projector", "Virtual Camera/Projector", virtual_camera_type},
    {"Volumetric_FX", "Volumetric_FX", volumetric_model_type},
    {"Moving Light", "Moving Light", moving_light_type},
    {"LED Processor", "LED Processor", led_processor_type},
    {"Camera", "Camera", camera_type},
    {"Projector", "Projector", projector_type},
    {"Morvane", "Morvane", morvane_primitive_type},
    {"Automation", "Automation", automation_primitive_type},
    {"Particle System", "Particle System", particle_system_type},
    {"Null", "Null", null_primitive_type},
};

// Walks the table in order and compares whole names, case included, so "camera" does not match
// "Camera". The result points into the constant table and stays valid for the life of the program;
// a name without a row gives null.
const kind_entry* find_kind(const std::string& name) {
  for (const kind_entry& k : kind_entries)
    if (name == k.model) return &k;
  return nullptr;
}

// Decides by elimination which library models the object filter lists by name. "Camera" is refused
// as a kind, "Particle System" passes the kind test and goes on to the extension test, and a name
// with the extension .OBJ is refused there.
bool is_default_object_name(const std::string& name) {
  if (name == "Kalvex") return false;
  if (const kind_entry* k = find_kind(name); k != nullptr && k->kind != particle_system_type) return false;
  // Lower-casing first makes the test independent of how the file name was typed. The four
  // extensions match the family entries added to the object filter below, so a new family needs a
  // change in both places.
  const std::string extension = string_utils::to_lower(string_utils::get_extension(name));
  return extension != ".idx" && extension != ".xsi" && extension != ".obj" && extension != ".fbx";
}

oglui::widget* plain_box(int id = oglui::invalid_id) { return new oglui::widget("", id, true, false, true); }

}  // namespace

// Discards what the window holds and builds it anew, so it can be called for a window that is
// already filled. A null window is ignored.
void sg_ui::build_scene_search_panel(oglui::widget* window) {
  if (window == nullptr) return;
  // Without this, a second build would add another set of controls under the same ids.
  window->delete_all_items(true);
  window->set_margin(10);
  window->set_spacing(10);
  window->set_layout_alignment(1, 0);
  window->set_layout_mode(1);
  const std::vector<std::string> names = singleton<model_library>::get_instance()->get_model_names();

  auto* left = plain_box();
  left->set_spacing(10);
  auto* find = new oglui::widget("Find", oglui::invalid_id, true, true, true);
  find->set_margin(10);
  find->set_min_size(200, find->get_min_size().y());
  oglui::label* field = panels::make_text_field(ui_id_base + 402, 200, 20);
  auto* types = new oglui::combo("Primtive Filter", ui_id_base + 403);
  types->set_size(200, 20);
  types->add_item(oglui::combo_item("All Types", -1));
  types->add_item(oglui::combo_item("3D Model", default_object_type));
  // A kind is offered only if its model is in the library, and the entries follow the order of the
  // library's names, not that of the table.
  for (const std::string& name : names)
    if (const kind_entry* k = find_kind(name)) types->add_item(oglui::combo_item(k->text, k->kind));
  auto* objects = new oglui::combo("Default Object Filter", ui_id_base + 404);
  objects->set_size(200, 20);
  objects->add_item(oglui::combo_item("All Types", -1));
  for (const std::string& name : names)
    if (is_default_object_name(name)) objects->add_item(oglui::combo_item(name, -1));
  // These entries stand for the file-based models that is_default_object_name keeps out of the
  // loop above.
  for (const char* family : {"IDX", "XSI", "OBJ", "FBX"}) objects->add_item(oglui::combo_item(family, -1));
  objects->set_selected_by_id(-1);
  // The stored filter is an item id, so it is applied once the items that carry those ids have
  // been added.
  types->set_selected_by_id(scene_search.type_filter);
  find->add_item(field);
  find->add_item(types);
  find->add_item(objects);
  left->add_item(find);

  auto* right = plain_box();
  auto* results = new oglui::widget("Results", oglui::invalid_id, true, true, true);
  results->set_margin(10);
  results->set_spacing(10);
  results->set_min_size(200, results->get_min_size().y());
  results->set_layout_alignment(1, 0);
  auto* buttons = plain_box();
  buttons->set_layout_mode(1);
  // "Go to Previous" comes first on screen but has the higher id, 406; "Go to Next" is 405.
  for (const auto& [label, offset] : {std::pair{"Go to Previous", 406}, std::pair{"Go to Next", 405}}) {
    auto* b = new oglui::button(label, ui_id_base + offset);
    b->set_size(200, 20);
    buttons->add_item(b);
  }
  auto* table = new oglui::table_widget("", ui_id_base + 407);
  table->set_mode(2);
  table->set_header_height(20);
  table->set_default_row_height(20);
  table->set_column_count(3);
  table->set_row_count(10);
  int column = 0;
  for (const auto& [header, width] : {std::pair{"#", 40}, std::pair{"Name", 200}, std::pair{"Model Name", 200}}) {
    table->set_column_header(column, header);
    table->set_column_width(column, width);
    ++column;
  }
  table->rebuild();
  // The size is read after the column widths are set and the table is rebuilt. The columns alone
  // take 40 + 200 + 200 = 440, and 10 is added to the table's width.
  table->set_size(table->get_width() + 10, table->get_height());
  results->add_item(buttons);
  results->add_item(table);
  right->add_item(results);

  window->add_item(left);
  window->add_item(right);
}

}  // namespace oxel::sg
