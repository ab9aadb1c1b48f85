// The small windows around the projector view: the projector selection
// list on its left, and in its tool column the view orientation, the
// twister, the projector statistics, the LED options and the preview.
// Their controls post events with their ids; the refresh writes the values.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

namespace {

// Both helpers return a new item that no container holds yet; the caller has to add it to one or
// return it. The strip has no title and serves to group other items.
oglui::widget* tool_window(const std::string& label, int id) { return new oglui::widget(label, id, true, true, true); }
oglui::widget* tool_strip(int id) { return new oglui::widget("", id, true, false, true); }

// The number beside each name becomes the entry's id. Selection by id uses that number, so the
// entries can be reordered or renamed freely, but the numbers must stay in step with the code that
// reads them.
oglui::combo* entries_combo(const std::string& label, int id, const std::vector<std::pair<const char*, int>>& entries) {
  auto* combo = new oglui::combo(label, id);
  for (const auto& [name, value] : entries) combo->add_item(oglui::combo_item(name, value));
  return combo;
}

// Whole numbers, shown and typed.
void whole_numbers(oglui::slider* s) {
  s->set_precision(0);
  s->set_edit_precision(0);
}

}  // namespace

oglui::container* sg_ui::create_orientation_window() {
  const int B = ui_id_base;
  auto* window = tool_window("Orientation", B + 11074);
  // Entry ids here are plain numbers and not angles: View 270 is 3. The flip combo below goes on
  // with 4 and 5 and shares only 0, the neutral choice, with this one.
  window->add_item(entries_combo("View Rotation", B + 11075,
                                 {{"View 0", 0}, {"View 90", 1}, {"View 180", 2}, {"View 270", 3}}));
  window->add_item(entries_combo("View Flip", B + 11076, {{"View Front", 0}, {"View Flip", 4}, {"View Flop", 5}}));
  return window;
}

oglui::container* sg_ui::create_twister_window() {
  const int B = ui_id_base;
  auto* window = tool_window("Twister", B + 11140);
  auto* enable = new oglui::toggle("Enable", B + 11141, false);
  // The toolkit constant is a bit's position, so it is shifted into a mask before it goes into the
  // field.
  enable->set_undo_options(bit_field<std::uint32_t>(1u << oglui::toggle::undo_value_bit));
  window->add_item(enable);
  for (const auto& [label, offset] : {std::pair{"x size", 11142}, std::pair{"y size", 11143}}) {
    // The arguments after the id are start value, minimum and maximum: both sizes start at 6 and
    // run from 2 to 15.
    auto* size = new oglui::slider(label, B + offset, 6.0, 2.0, 15.0);
    // A drag runs through many values; taking the undo step on release keeps them from becoming
    // one step each.
    size->set_undo_on_release(true);
    window->add_item(size);
  }
  // The start value is pulled into the slider's range, so a twister_sigma of 1.4 shows as 1.0. The
  // member itself is not changed.
  auto* falloff = new oglui::slider("falloff", B + 11145, std::clamp(twister_sigma, 0.0, 1.0), 0.0, 1.0);
  falloff->set_undo_on_release(true);
  window->add_item(falloff);
  auto* reset = new oglui::button("Reset", B + 11144);
  window->add_item(reset);
  return window;
}

// Builds the statistics with zeros and empty labels only; no figure of a projector is read here.
// The controls are found later by their ids.
oglui::container* sg_ui::create_projector_stats_window() {
  const int B = ui_id_base;
  auto* window = tool_window("Projector Stats", B + projector_stats_item);
  window->set_layout_alignment(1, 0);
  window->set_size(tool_column_width, window->get_height());
  window->add_item(new oglui::slider("Power (K lumens)", B + 11031, 0.0, 0.0, 100.0));
  for (const auto& [label, offset] : {std::pair{"Resolution X", 11032}, std::pair{"Resolution Y", 11033}}) {
    auto* resolution = new oglui::slider(label, B + offset, 0.0, 0.0, 8192.0);
    whole_numbers(resolution);
    window->add_item(resolution);
  }
  // The list gives the order in which the labels are added, which is not numerical: 11127 to 11129
  // stand between 11035 and 11036. Moving an offset moves its line in the window and leaves its id
  // as it was.
  for (const int offset : {11034, 11035, 11127, 11128, 11129, 11036, 11037, 11038, 11130, 11039, 11040, 11162, 11163,
                           11164, 11165})
    window->add_item(new oglui::label("", B + offset));
  // Starts hidden. The refresh shows it in task mode 2 while the viewed primitive is a projector
  // or a camera.
  window->set_visible(false);
  return window;
}

// Three containers are nested: the window and the column have no margin or spacing, the column
// sets the width, and only the inner strip keeps its contents off the edge. The controls carry
// neutral values until update_led_processor_properties fills them from the current quad.
oglui::container* sg_ui::create_led_options_window() {
  const int B = ui_id_base;
  auto* window = tool_window("LED Options", B + led_options_item);
  window->set_margin(0);
  window->set_spacing(0);
  auto* column = tool_strip(oglui::invalid_id);
  column->set_margin(0);
  column->set_spacing(0);
  column->set_size(tool_column_width, column->get_height());
  auto* inner = tool_strip(oglui::invalid_id);
  inner->set_margin(4);
  inner->set_spacing(2);
  inner->add_item(new oglui::label("Primitive :", oglui::invalid_id));
  // Left empty here, because the choices depend on the processor's current key; the refresh fills
  // it with that key's source primitives.
  inner->add_item(new oglui::combo("Primitive", B + 12001));
  inner->add_item(new oglui::label("Orientation :", oglui::invalid_id));
  // The ids count quarter turns, so 270 degrees is 3. The refresh selects by the quad's
  // orientation, which must therefore use the same 0 to 3.
  inner->add_item(entries_combo("Orientation", B + 12004,
                                {{"0 degrees", 0}, {"90 degrees", 1}, {"180 degrees", 2}, {"270 degrees", 3}}));
  inner->add_item(new oglui::toggle("Flip", B + 12002, false));
  // The refresh sets this toggle from the quad's field named flap.
  inner->add_item(new oglui::toggle("Flop", B + 12003, false));
  const auto rectangle_slider = [&](const char* label, int offset) {
    // The range of 0 to 1 is only a start. The refresh replaces the maximum with the pixel size of
    // the source or of the output, which is why whole numbers are set below.
    auto* s = new oglui::slider_2d(label, B + offset, {0.0, 0.0}, {0.0, 0.0}, {1.0, 1.0});
    s->set_precision(0);
    s->set_edit_precision(0);
    // 0 at the top, as the view shows the rectangle.
    s->set_y_inverted(true);
    inner->add_item(s);
  };
  inner->add_item(new oglui::label("Texture :", oglui::invalid_id));
  rectangle_slider("position", 12005);
  rectangle_slider("size", 12006);
  inner->add_item(new oglui::label("Output :", oglui::invalid_id));
  rectangle_slider("position", 12007);
  rectangle_slider("size", 12008);
  column->add_item(inner);
  window->add_item(column);
  return window;
}

oglui::container* sg_ui::create_preview_window() {
  const int B = ui_id_base;
  auto* panel = tool_strip(B + preview_panel_item);
  panel->add_item(entries_combo("preview mode", B + 2320, {{"Texture Preview", 0}, {"UV Preview", 1}}));
  panel->add_item(new oglui::combo("assigned projector", B + 11105));
  auto* assigned = new oglui::list("Assigned Projector", B + 11103, true, true, true);
  // Minimum and maximum are equal, which pins the list to one size however many projectors it
  // holds.
  assigned->set_min_size(oglui::default_item_width, 200);
  assigned->set_max_size(oglui::default_item_width, 200);
  assigned->set_items_size(assigned->get_width() - 20, oglui::default_item_height);
  panel->add_item(assigned);
  return panel;
}

// Puts a search row above a second row that holds the list and a narrow column of toggles. List
// and column are created empty here. The strips and the glass symbol have the invalid id, so they
// cannot be addressed later, while the search field, the list and the column can.
oglui::container* sg_ui::create_projector_selection_panel() {
  const int B = ui_id_base;
  auto* panel = new oglui::widget("Projector Selection", B + 2338, true, false, true);
  panel->set_margin(0);
  auto* search_row = tool_strip(oglui::invalid_id);
  search_row->set_layout_mode(oglui::layout_mode::row);
  search_row->set_margin(0);
  search_row->set_spacing(6);
  auto* search = new oglui::label("", B + 2336);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(15);
  search->set_colors(oglui::color4{1.0, 1.0, 1.0, 1.0}, oglui::color4{1.0, 1.0, 1.0, 1.0});
  search->set_text_colors(oglui::color4{0.0, 0.0, 0.0, 1.0});
  search->set_size(120, search->get_height());
  auto* glass = new oglui::label("", oglui::invalid_id);
  glass->set_style(68);
  search_row->add_item(search);
  search_row->add_item(glass);
  panel->add_item(search_row);

  auto* rows = tool_strip(oglui::invalid_id);
  rows->set_layout_mode(oglui::layout_mode::row);
  auto* list = new oglui::list("Projector Selection", B + 1113, true, false, true);
  list->set_selection_mode(2);
  list->set_spacing(0);
  list->set_margin(2);
  list->set_items_size(120, oglui::default_item_height);
  // The menu is kept in a member and built only once. If the panel is created again, the existing
  // menu is reused, so its entries are not added a second time and pointers to it held elsewhere
  // stay valid.
  if (!projector_menu) {
    projector_menu = std::make_shared<oglui::contextual_menu>("", B + 2341);
    projector_menu->add_button(oglui::menu_button("Auto-Calibrate (Full)", B + 2344));
    projector_menu->add_button(oglui::menu_button("Auto-Calibrate (Merge)", B + 2381));
    projector_menu->add_separator();
    projector_menu->add_button(oglui::menu_button("Clean Points", B + 2387));
    projector_menu->add_separator();
    projector_menu->add_button(oglui::menu_button("Hide/Show", B + 2343));
    projector_menu->add_separator();
    projector_menu->add_toggle(oglui::menu_toggle("Solo", B + 2342, false));
    projector_menu->add_separator();
    projector_menu->add_button(oglui::menu_button("Add to Scene Preset", B + 577));
    projector_menu->add_button(oglui::menu_button("Remove from Scene Preset", B + 578));
  }
  // The list and this object share ownership of the menu, and one menu serves the items of the
  // list. Its entries carry fixed ids that say which command was chosen but not for which
  // projector.
  list->set_item_contextual_menu(projector_menu);
  auto* toggles = new oglui::widget("Hide/Show", B + 2339, true, false, true);
  toggles->set_spacing(0);
  // The column has no toggles yet; the minimum width of 16 keeps its place beside the list.
  toggles->set_min_size(16, toggles->get_height());
  rows->add_item(list);
  rows->add_item(toggles);
  panel->add_item(rows);
  return panel;
}

}  // namespace oxel::sg
