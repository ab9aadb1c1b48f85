// The "Primitive Presets" window of the projector view: the state keys of a
// plain primitive with the pose and opacity targets of a new key, and for
// devices their calibration presets, reference objects, fixture presets,
// visible objects, Art-Net beacon, blending parameters and LED quads. Built
// once; the refresh and the event handling are in primitive_preset_panel.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/primitive_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"

namespace oxel::sg {

namespace {

// Skin styles of the panel's buttons and toggles.
constexpr int add_button_style = 60;
constexpr int dialog_button_style = 140;
constexpr int lock_toggle_style = 132;
constexpr int number_slider_style = 15;
constexpr int row_width = 115;
// The editor's scene primitives list, whose rows may be dropped here.
constexpr int scene_primitives_list = 3;

// Titled box of the panel. It differs from presets_strip in having a label and the second flag
// set. The new widget is not kept here: the caller adds it to a parent or returns it.
oglui::widget* presets_window(const std::string& label, int id) {
  return new oglui::widget(label, id, true, true, true);
}

// Untitled grouping widget. Rows, columns and the two halves of the panel are built from it, with
// invalid_id where nothing needs to address the group itself.
oglui::widget* presets_strip(int id) { return new oglui::widget("", id, true, false, true); }

// Lays its children out in row mode and carries invalid_id, so event code can address the buttons
// inside but not the row.
oglui::widget* presets_row() {
  auto* row = presets_strip(oglui::invalid_id);
  row->set_layout_mode(oglui::layout_mode::row);
  return row;
}

// A list of keys or entries: rows 115 wide, no automatic sizing, dragged
// rows reorder the list.
oglui::list* presets_list(int id, bool editable) {
  // The list starts empty; rows are not filled in here. Dragging and internal drops are set
  // together because reordering needs both: a row has to be picked up and then accepted by its own
  // list.
  auto* rows = new oglui::list("", id, true, false, true);
  rows->set_spacing(0);
  rows->set_margin(2);
  rows->set_editable(editable);
  rows->set_items_draggable(true);
  rows->set_allow_internal_drops(true);
  rows->set_items_size(row_width, oglui::default_item_height);
  return rows;
}

// Minimum 134 wide and two rows of its own height, at most `max_height`.
void limit_list(oglui::list* rows, int max_height) {
  // The width is pinned by equal minimum and maximum, 134, which leaves 19 beside the 115 wide
  // rows. The minimum height is twice the height the list has at this call, so call it after the
  // list has been set up.
  rows->set_min_size(134, 2 * rows->get_height());
  rows->set_max_size(134, max_height);
}

oglui::button* styled_button(const std::string& label, int id, int style) {
  auto* b = new oglui::button(label, id);
  b->set_style(style);
  return b;
}

// Used for the opacity and pose targets. The Art-Net and LED sliders are created directly and do
// not get the undo setting.
oglui::slider* undoable_slider(const std::string& label, int id, double value, double minimum, double maximum) {
  auto* s = new oglui::slider(label, id, value, minimum, maximum);
  s->set_undo_on_release(true);
  return s;
}

}  // namespace

// Wraps the panel in its outer window. Each call builds a fresh widget tree with the same ids, so
// two trees alive at once could not be told apart by id.
oglui::container* sg_animation_key_interface::create_primitive_presets_window() {
  auto* window = presets_window("Primitive Presets", ui_id_base + 42);
  window->set_min_size(730, 180);
  window->set_layout_alignment(1, 0);
  window->add_item(create_primitive_presets_panel());
  return window;
}

// Builds the whole tree from the inside out: each box is filled, then added to its column, and the
// two columns go into the panel last. Widgets that other code must reach get an id of ui_id_base
// plus a fixed offset. The offsets follow no layout order, so a new widget needs one that is not
// used elsewhere in this function or by the window (42).
oglui::container* sg_animation_key_interface::create_primitive_presets_panel() {
  const int P = ui_id_base;
  auto* panel = new oglui::widget("Properties", P + 16, true, false, true);
  panel->set_layout_mode(oglui::layout_mode::row);

  // Left column: the state keys and the targets of a new key.
  auto* left = presets_strip(P + 17);
  left->set_layout_mode(oglui::layout_mode::row);
  auto* keys = presets_window("Calibration", P + 19);
  auto* key_row = presets_row();
  oglui::button* add_key = styled_button("Add Key", P + 30, add_button_style);
  auto* locked = new oglui::toggle("Locked Key", P + 31, false);
  locked->set_style(lock_toggle_style);
  // The toggle copies the measured size of the button, so both halves of the row match; the button
  // therefore has to be created and styled first.
  locked->set_size(add_key->get_width(), add_key->get_height());
  key_row->add_item(add_key);
  key_row->add_item(locked);
  keys->add_item(key_row);
  oglui::list* key_list = presets_list(P + 32, true);
  key_list->set_min_size(142, 2 * key_list->get_height());
  key_list->set_max_size(134, 5 * oglui::default_item_height + 13);
  keys->add_item(key_list);
  left->add_item(keys);

  auto* parameters = presets_strip(P + 20);
  parameters->set_layout_mode(oglui::layout_mode::row);
  // The starting values of a new key.
  const primitive_animation_key fresh("State Key", -1);
  // Without a scene graph a world of 20 per axis stands in, so the panel can still be built and
  // the sliders get a usable range.
  const std::array<double, 3> world = sg_ != nullptr ? sg_->get_world_size() : std::array<double, 3>{20.0, 20.0, 20.0};
  auto* opacity = presets_window("Opacity Parameters", P + 83);
  opacity->add_item(undoable_slider("opacity", P + 81, fresh.opacity, 0.0, 1.0));
  opacity->add_item(undoable_slider("duration", P + 82, fresh.opacity_dur, 0.0, 20.0));
  parameters->add_item(opacity);
  // One entry per pose box: the offsets of the box and its duration slider, then the first of
  // three consecutive axis offsets. Translate takes 84 to 86, so Rotate starts at 87 and Scale at
  // 90. The values are references into fresh, which must outlive this table.
  const struct {
    const char* label;
    int window;
    int duration;
    int first_axis;
    const math::vector<3, double>& values;
  } blocks[] = {{"Translate Parameters", 21, 24, 84, fresh.translate},
                {"Rotate Parameters", 23, 26, 87, fresh.rotate},
                {"Scale Parameters", 22, 28, 90, fresh.scale}};
  const char* axes[] = {"x", "y", "z"};
  for (const auto& block : blocks) {
    auto* box = presets_window(block.label, P + block.window);
    // Pose durations start at the literal 5.0 in all three boxes, while the opacity duration above
    // takes its start from the fresh key.
    box->add_item(undoable_slider("duration", P + block.duration, 5.0, 0.0, 1000.0));
    for (int c = 0; c < 3; ++c) {
      // Twice the world's size to either side, for example -40 to 40 on an axis of 20. All three
      // boxes use this range.
      const double w = 2.0 * world[static_cast<std::size_t>(c)];
      box->add_item(undoable_slider(axes[c], P + block.first_axis + c, block.values[c], -w, w));
    }
    parameters->add_item(box);
  }
  left->add_item(parameters);

  // Right column: the devices' presets.
  auto* right = presets_strip(P + 18);
  right->set_margin(0);
  right->set_layout_mode(oglui::layout_mode::row);
  auto* presets_box = presets_window("Calibration", oglui::invalid_id);
  auto* preset_row = presets_row();
  preset_row->add_item(styled_button("Add Preset", P + 33, add_button_style));
  preset_row->add_item(styled_button("Add/Select Preset...", P + 132, dialog_button_style));
  presets_box->add_item(preset_row);
  oglui::list* preset_list = presets_list(P + 34, true);
  limit_list(preset_list, 5 * oglui::default_item_height + 17);
  // Of the lists in this panel, only the calibration presets turn copy and paste on.
  preset_list->set_copy_paste_enabled(true);
  presets_box->add_item(preset_list);
  right->add_item(presets_box);

  // Groups the boxes that stand between the calibration presets and the LED box, with no margin of
  // its own.
  auto* middle = presets_strip(oglui::invalid_id);
  middle->set_layout_mode(oglui::layout_mode::row);
  middle->set_margin(0);
  // Both "Model Selection" combos offer the geometry primitives.
  const auto model_selection = [&](int id, std::int32_t chosen) {
    auto* combo = new oglui::combo("Model Selection", id);
    combo->set_dropdown_max_height(240);
    // The id -1 stands for no choice. This entry is added before the scene is looked at, so the
    // combo has it even without a scene graph.
    combo->add_item(oglui::combo_item("no selection", -1));
    if (sg_ != nullptr) {
      const std::vector<std::string> labels = sg_->get_geometry_primitive_labels();
      const std::vector<int> ids = sg_->get_geometry_primitive_ids();
      // Labels and ids come from two separate calls and are paired by position. Stopping at the
      // shorter one keeps both indices in range: 5 labels with 4 ids give 4 entries.
      for (std::size_t i = 0; i < labels.size() && i < ids.size(); ++i)
        combo->add_item(oglui::combo_item(labels[i], ids[i]));
    }
    // Selecting comes after filling, because the entry is looked up by its id.
    combo->set_selected_by_id(chosen);
    return combo;
  };

  auto* references = presets_window("Reference Objects", oglui::invalid_id);
  references->set_margin(0);
  oglui::combo* reference_choice = model_selection(P + 36, reference_primitive_id);
  reference_choice->set_size(240, reference_choice->get_height());
  references->add_item(reference_choice);
  auto* reference_row = presets_row();
  auto* add = new oglui::button("Add", P + 39);
  auto* replace = new oglui::button("Replace", P + 66);
  // The natural height is read before either button is resized, so only the widths change to 60.
  const int button_height = add->get_height();
  add->set_size(60, button_height);
  replace->set_size(60, button_height);
  reference_row->add_item(add);
  reference_row->add_item(replace);
  references->add_item(reference_row);
  oglui::list* views = presets_list(P + 40, false);
  limit_list(views, 67);
  references->add_item(views);
  middle->add_item(references);

  auto* fixtures = presets_window("Fixture Preset", P + 67);
  auto* fixture_row = presets_row();
  // 35 x 25, or as wide as the text needs in the skin's font (its 4-pixel
  // insets included), which may be wider.
  const auto fixture_button = [](const std::string& label, int id) {
    auto* b = new oglui::button(label, id);
    // A text 20 wide needs 28 and gets the minimum 35; a text 40 wide gets 48.
    b->set_size(std::max(35, oglui::get_text_width(label, b->get_font()) + 8), 25);
    return b;
  };
  oglui::button* save = fixture_button("Save", P + 70);
  oglui::button* load = fixture_button("Load", P + 71);
  fixture_row->add_item(save);
  fixture_row->add_item(styled_button("Add Fixture Preset", P + 68, add_button_style));
  fixture_row->add_item(load);
  fixtures->add_item(fixture_row);
  oglui::list* fixture_list = presets_list(P + 69, true);
  limit_list(fixture_list, 97);
  // The menu is a shared member that outlives this call. Creating it only when absent keeps a
  // second build from adding the reset entry again.
  if (!fixture_preset_menu) {
    fixture_preset_menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    fixture_preset_menu->add_button(oglui::menu_button("Reset Saved Pose", P + 137));
  }
  fixture_list->set_item_contextual_menu(fixture_preset_menu);
  fixtures->add_item(fixture_list);
  middle->add_item(fixtures);

  // The accepted source is counted from editor_id_base, not from this panel's ui_id_base. Both the
  // box and the list inside it take the drop, so a row may be released on either.
  const std::vector<int> drops{editor_id_base + scene_primitives_list};
  auto* visibility = presets_window("Objects Visibility", P + 72);
  visibility->set_margin(0);
  visibility->set_accept_drops(true);
  visibility->set_drop_ids(drops);
  visibility->add_item(model_selection(P + 35, visibility_primitive_id));
  auto* visibility_row = presets_row();
  // Narrow column beside the list, at least 16 wide and created empty here. Zero spacing is set so
  // that its items can follow each other without gaps.
  auto* hide_show = new oglui::widget("Hide/Show", P + 79, true, false, true);
  hide_show->set_spacing(0);
  hide_show->set_min_size(16, hide_show->get_height());
  oglui::list* visible = presets_list(P + 38, false);
  visible->set_accept_drops(true);
  visible->set_drop_ids(drops);
  visibility_row->add_item(hide_show);
  visibility_row->add_item(visible);
  // The size limits sit on the row rather than on the list, so the column and the list are bounded
  // together.
  visibility_row->set_min_size(159, 2 * visibility_row->get_height());
  visibility_row->set_max_size(159, 118);
  visibility->add_item(visibility_row);
  middle->add_item(visibility);

  auto* art_net = presets_window("Art-Net", P + 51);
  auto* beacon = new oglui::slider("Ostrel ID", P + 52, caci, 0.0, 10000.0);
  beacon->set_style(number_slider_style);
  art_net->add_item(beacon);
  art_net->add_item(new oglui::button("Add Point", P + 54));
  art_net->add_item(new oglui::line("", oglui::invalid_id));
  art_net->add_item(new oglui::button("Reset", P + 131));
  middle->add_item(art_net);
  middle->add_item(create_blending_panel());
  right->add_item(middle);

  auto* led = presets_window("LED Properties", P + 100);
  led->set_layout_mode(oglui::layout_mode::row);
  auto* quads = presets_strip(oglui::invalid_id);
  quads->set_spacing(0);
  quads->set_margin(2);
  quads->add_item(styled_button("Add", P + 101, add_button_style));
  // Built by hand instead of with presets_list, because it carries a label and keeps the default
  // margin; its drag, drop and row size settings are the same.
  auto* quad_list = new oglui::list("Quads", P + 102, true, false, true);
  quad_list->set_items_size(row_width, oglui::default_item_height);
  quad_list->set_max_size(quad_list->get_width(), 70);
  quad_list->set_spacing(0);
  quad_list->set_items_draggable(true);
  quad_list->set_allow_internal_drops(true);
  quad_list->set_editable(true);
  quads->add_item(quad_list);
  quads->set_min_size(134, quads->get_height());
  led->add_item(quads);
  auto* view = presets_strip(oglui::invalid_id);
  view->set_spacing(1);
  view->set_margin(2);
  view->add_item(new oglui::label("View Mode :", oglui::invalid_id));
  auto* modes = new oglui::combo("View", P + 103);
  modes->add_item(oglui::combo_item("Texture", 0));
  modes->add_item(oglui::combo_item("Output", 1));
  view->add_item(modes);
  // The size starts at 1920 x 1080, and both offsets below start at 0 with a quarter to either
  // side.
  view->add_item(new oglui::slider("width", P + 104, 1920.0, 16.0, 8196.0));
  view->add_item(new oglui::slider("height", P + 105, 1080.0, 16.0, 8196.0));
  view->add_item(new oglui::slider("width offset", P + 106, 0.0, -0.25, 0.25));
  view->add_item(new oglui::slider("height offset", P + 107, 0.0, -0.25, 0.25));
  view->set_min_size(134, view->get_height());
  led->add_item(view);
  right->add_item(led);

  panel->add_item(left);
  panel->add_item(right);
  return panel;
}

}  // namespace oxel::sg
