// The task-mode "Options" panels docked at the right edge of the editor:
// one per task mode, each a row of icon buttons over the sub-panels they
// open (the calibration settings with their colour and ident options, the
// blending and fade panels of the scene presets, the modeling operations,
// the operation settings and the projection study limits), and their
// per-frame refresh.
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/check_box.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// For boxes, labels and lines that are never looked up. Whatever the refresh methods below must
// find needs a real id.
constexpr int anonymous = oglui::invalid_id;
// Also handed to the panels built by the scene presets and the structured light calibration, so
// that their controls line up with the ones made here.
constexpr int control_width = 150;
constexpr oglui::color4 sub_panel_background{0.2, 0.2, 0.2, 1.0};

using oglui::toolkit;

// Changes the width only and keeps the control's own height. It returns the same pointer with its
// concrete type, so a call can be nested in add_item or be followed by a setter of that type, as
// with the slider tooltips.
template <class T>
T* sized(T* control) {
  control->set_size(control_width, control->get_height());
  return control;
}

// The title bar is the one flag the callers choose; the other two are fixed for the boxes of these
// panels.
oglui::widget* make_box(const std::string& label, int id, bool title_bar) {
  return new oglui::widget(label, id, true, title_bar, true);
}

// A titled box of the panels that folds and starts folded.
oglui::widget* make_folded_box(const std::string& label, int id) {
  auto* box = make_box(label, id, true);
  box->set_minimize_button(true);
  box->set_margin(0);
  box->set_spacing(0);
  box->minimize();
  return box;
}

oglui::line* make_separator() { return new oglui::line(control_width, 8, 1.0f, false, anonymous); }

// One icon of a task panel's top row. The fields are in the order in which the braces in the
// create methods fill them.
struct icon_button {
  const char* label;
  int id;
  int style;
  const char* tooltip;
};

// The shape every task-mode panel shares: "Options" with its icon row, then
// the sub-panels, hidden; `with_background` false leaves a sub-panel's own.
struct sub_panel {
  oglui::container* panel;
  bool with_background;
};

// Builds the icon row first and then appends the sub-panels in list order. Nothing here ties an
// icon to a sub-panel: the link exists only through the ids, for example icons 2324 to 2326 beside
// the pages 1120, 1121 and 5000 of the calibration panel. The id is the one update_tool_pages uses
// to find the panel again.
oglui::widget* make_task_panel(int id, std::initializer_list<icon_button> icons,
                               std::initializer_list<sub_panel> sub_panels) {
  auto* panel = make_box("Options", id, false);
  // Raises only the minimum width, to 10 more than the controls' 150, and keeps the minimum height
  // the box already has.
  panel->set_min_size(160, panel->get_min_size().y());
  panel->set_margin(1);
  panel->set_layout_alignment(2, 1);
  auto* row = make_box("", anonymous, false);
  row->set_layout_mode(oglui::layout_mode::row);
  row->set_spacing(2);
  row->set_margin(0);
  for (const icon_button& icon : icons) {
    auto* b = new oglui::button(icon.label, icon.id);
    b->set_style(icon.style);
    b->set_tooltip(icon.tooltip);
    row->add_item(b);
  }
  panel->add_item(row);
  for (const sub_panel& s : sub_panels) {
    // Overrides any margin the sub-panel's builder has set.
    s.panel->set_margin(0);
    if (s.with_background) s.panel->set_background_color(sub_panel_background);
    panel->add_item(s.panel);
    // Sub-panels start hidden, so a new task panel shows just its icon row. For the calibration
    // pages, update_tool_pages later decides which one is visible.
    s.panel->set_visible(false);
  }
  return panel;
}

// Values for icon_button::style. The blending style is shared by the calibration, operation and
// projection study panels.
constexpr int options_style = 128;
constexpr int blending_style = 129;
constexpr int slac_style = 130;

}  // namespace

// Puts the four task panels side by side in one row and returns the group, which the caller has to
// place in the interface. The panels are told apart by id, not by position: update_tool_pages
// shows the one that belongs to the current task mode and hides the others.
oglui::container* sg_ui::create_task_options_panels() {
  auto* group = make_box("", ui_id_base + task_options_group_item, false);
  group->set_position(0, 0);
  group->set_spacing(0);
  group->set_pointer_target(false);
  group->set_layout_mode(oglui::layout_mode::row);
  group->add_item(create_modeling_options());
  group->add_item(create_projection_study_options());
  group->add_item(create_operation_options());
  group->add_item(create_calibration_options());
  return group;
}

// Prepares three pages and passes them in the order of their icons: settings, blending, SLAC. Only
// the blending page keeps its own background.
oglui::container* sg_ui::create_calibration_options() {
  const int b = ui_id_base;
  auto* blending = make_box("Blending", b + 1121, false);
  // Without a scene graph the box stays empty but is still created with its id. update_tool_pages
  // needs all three pages and changes none of them if one cannot be found.
  if (sg_ != nullptr) blending->add_item(sg_->get_scene_presets().create_blending_options_panel(control_width));
  auto* slac = make_box("SLAC Options", b + 5000, true);
  // The calibration singleton fills the box with its own controls; this code supplies only the
  // frame, the id and the width.
  singleton<calibration::structured_light_auto_calibration>::get_instance()->build_settings_panel(slac, control_width);
  return make_task_panel(b + calibration_options_item,
                         {{"Options", b + 2324, options_style, "Calibration Settings"},
                          {"Blending", b + 2325, blending_style, "Blending Options"},
                          {"SLAC", b + 2326, slac_style, "SLAC Options"}},
                         {{create_calibration_settings(), true}, {blending, false}, {slac, true}});
}

// The controls take their start values from cdo. update_options_panel later writes the same fields
// to the same ids, so a toggle or slider added here needs an entry there too if it is to follow
// cdo.
oglui::container* sg_ui::create_calibration_settings() {
  const int b = ui_id_base;
  auto* panel = make_box("Options", b + 1120, true);
  for (const auto& [label, offset, value] :
       {std::tuple{"Enable", 1150, cdo.enable}, std::tuple{"Silent Calibration", 2305, cdo.silent_calibration},
        std::tuple{"Display Grid", 1117, cdo.display_grid}, std::tuple{"Display Ident", 2368, cdo.display_ident},
        std::tuple{"Controls Locked", 1159, cdo.lock_control},
        std::tuple{"Display Cross", 1152, cdo.display_calib_cross},
        std::tuple{"Display Lines", 1153, cdo.display_calib_line}})
    panel->add_item(sized(new oglui::toggle(label, b + offset, value)));
  panel->add_item(make_separator());
  // The tuples in the braces must all have one type or the loop does not compile, so limits are
  // written as 1.0 and not as 1. The order is label, id offset, start value, minimum, maximum.
  for (const auto& [label, offset, value, minimum, maximum] :
       {std::tuple{"3D Point Size", 1118, cdo.p3d_size, 1.0, 20.0},
        std::tuple{"2D Point Size", 1119, cdo.p2d_size, 1.0, 20.0},
        std::tuple{"Line Width", 1151, cdo.line_width, 1.0, 10.0},
        std::tuple{"Window Zoom", 1122, cdo.window_zoom, 0.1, 4.0}})
    panel->add_item(sized(new oglui::slider(label, b + offset, value, minimum, maximum)));
  // One of two copies of the fade panel; the other is in create_operation_options. Both are kept
  // current through refresh_preset_copies.
  if (sg_ != nullptr) panel->add_item(sg_->get_scene_presets().create_preset_fade_panel(control_width));
  auto* colors = make_folded_box("Colors", anonymous);
  for (const auto& [label, offset] :
       {std::pair{"Background Color", 1123}, std::pair{"Mesh Color", 1124}, std::pair{"Points Color", 1125},
        std::pair{"Selected Points Color", 1126}, std::pair{"Reset Colors", 1131}})
    colors->add_item(sized(new oglui::button(label, b + offset)));
  panel->add_item(colors);
  panel->add_item(create_ident_options());
  return panel;
}

// The two check boxes start from cdo, while the other controls start from the fixed values given
// here. The option boxes for test pattern, solid colour and gradient are all added, folded,
// whatever output type is selected.
oglui::container* sg_ui::create_ident_options() {
  const int b = ui_id_base;
  auto* panel = make_folded_box("Ident Options", b + 2400);
  panel->set_layout_alignment(1, 0);
  panel->add_item(new oglui::check_box("Display ident text", b + 2404, cdo.display_ident_text));
  panel->add_item(new oglui::check_box("Display ident center pos", b + 2405, cdo.display_ident_dot));
  auto* output = new oglui::combo("Render ident output type", b + 2406);
  // The ids run in list order from 0, so index and id agree here and selecting index 0 means "Per
  // output color".
  for (const auto& [text, id] : {std::pair{"Per output color", 0}, std::pair{"Solid color", 1},
                                 std::pair{"Test pattern", 2}, std::pair{"Color gradient", 3}})
    output->add_item(oglui::combo_item(text, id));
  output->set_selected_index(0);
  panel->add_item(output);

  // The ids of the three option boxes do not follow the output types: type 1, solid colour, has
  // box 2402, and type 2, test pattern, has box 2401. A box id therefore cannot be computed by
  // adding the type to 2400.
  auto* pattern = make_folded_box("Test Pattern Options", b + 2401);
  auto* patterns = new oglui::combo("Test Pattern", b + 2407);
  patterns->add_item(oglui::combo_item("SMPTE bars 75%", 0));
  patterns->add_item(oglui::combo_item("SMPTE bars 100%", 1));
  patterns->set_selected_index(0);
  pattern->add_item(patterns);

  auto* solid = make_folded_box("Solid Color Options", b + 2402);
  solid->add_item(new oglui::button("Select Color", b + 2408));

  auto* gradient = make_folded_box("Gradient Options", b + 2403);
  auto* types = new oglui::combo("Gradient Type", b + 2410);
  types->add_item(oglui::combo_item("Linear", 0));
  types->add_item(oglui::combo_item("Circular", 1));
  types->set_selected_index(0);
  gradient->add_item(types);
  gradient->add_item(make_box("Gradient Parameters", anonymous, false));
  gradient->add_item(new oglui::slider("Fuzzyness", b + 2411, 1.0, 0.0, 10.0));
  gradient->add_item(new oglui::toggle("Show Positions", b + 2412, false));
  gradient->add_item(new oglui::label("Gradient Source", anonymous));
  // The x and y sliders of source and destination have the same labels and differ only by id: 2415
  // and 2416 here, 2419 and 2420 below. The start values run from (0.25, 0.5) to (0.75, 0.5), so
  // the two points differ in x alone.
  gradient->add_item(new oglui::slider("x", b + 2415, 0.25, 0.0, 1.0));
  gradient->add_item(new oglui::slider("y", b + 2416, 0.5, 0.0, 1.0));
  gradient->add_item(new oglui::button("Source Color", b + 2413));
  gradient->add_item(new oglui::label("Gradient Destination", anonymous));
  gradient->add_item(new oglui::slider("x", b + 2419, 0.75, 0.0, 1.0));
  gradient->add_item(new oglui::slider("y", b + 2420, 0.5, 0.0, 1.0));
  gradient->add_item(new oglui::button("Destination Color", b + 2417));

  panel->add_item(pattern);
  panel->add_item(solid);
  panel->add_item(gradient);
  return panel;
}

// A single page without blending or fade controls, which is why no preset refresh exists for this
// panel. The start values are fixed here and are not read from the scene.
oglui::container* sg_ui::create_modeling_options() {
  const int b = ui_id_base;
  auto* operations = make_box("Operations", b + 2705, false);
  auto* alignment = make_box("Alignment", anonymous, false);
  alignment->set_bar_visible(true);
  // The operation panel has a button with the same id, 2329, so code that goes by the id alone
  // cannot tell which of the two was pressed.
  alignment->add_item(sized(new oglui::button("Set as Reference Model", b + 2329)));
  alignment->add_item(sized(new oglui::button("Align to Anchor Points", b + 10078)));
  auto* radius = sized(new oglui::slider("Search Radius", b + 10076, 1.0, 0.0, 10.0));
  radius->set_tooltip("Maximum distance such that two points are attracted");
  alignment->add_item(radius);
  // The start value of 0.75 lies nearer to the point-to-plane end of the range described in the
  // tooltip.
  auto* anisotropy = sized(new oglui::slider("Anisotropy", b + 10211, 0.75, 0.0, 1.0));
  anisotropy->set_tooltip("0: point-to-point penalty\n1: point-to-plane penalty");
  alignment->add_item(anisotropy);
  alignment->add_item(sized(new oglui::button("Align to Nearest Geometry", b + 10077)));
  alignment->add_item(sized(new oglui::button("Warp to Nearest Geometry", b + 10208)));
  auto* triangulation = make_box("Triangulation", anonymous, false);
  triangulation->set_bar_visible(true);
  triangulation->add_item(sized(new oglui::button("Compute Triangulation", b + 2706)));
  triangulation->add_item(sized(new oglui::slider("Smoothing Steps", b + 2707, 1.0, 0.0, 5.0)));
  triangulation->add_item(sized(new oglui::slider("Search Radius (%)", b + 2708, 1.0, 0.0, 10.0)));
  triangulation->add_item(sized(new oglui::slider("Neighbor Count", b + 2709, 40.0, 0.0, 100.0)));
  operations->add_item(alignment);
  operations->add_item(triangulation);
  return make_task_panel(b + modeling_options_item, {{"Operations", b + 2704, options_style, "Modeling Settings"}},
                         {{operations, true}});
}

// Builds a settings page, with fades, rigid points and pose tools, and a blending page. Without a
// scene graph the fade controls are left out and the blending page is empty, but the ids of both
// pages exist all the same.
oglui::container* sg_ui::create_operation_options() {
  const int b = ui_id_base;
  auto* options = make_box("Options", b + 2348, true);
  options->set_spacing(2);
  if (sg_ != nullptr) options->add_item(sg_->get_scene_presets().create_preset_fade_panel(control_width));
  auto* rigid = make_box("Rigid Points", b + 1148, true);
  rigid->add_item(sized(new oglui::combo("rigid points selection", b + 11002)));
  // Starts at its minimum of -1, so an untouched slider does not read as ID 0.
  auto* rigid_id = sized(new oglui::slider("ID", b + 11003, -1.0, -1.0, 1000.0));
  rigid_id->set_style(15);
  rigid->add_item(rigid_id);
  options->add_item(rigid);
  auto* tools = make_box("", anonymous, false);
  for (const auto& [label, offset] :
       {std::pair{"Update Rigid Points", 10512}, std::pair{"Reset Rigid Points", 10075},
        std::pair{"Set as Reference Model", 2329}, std::pair{"Set IDs from Reference", 11054}})
    tools->add_item(sized(new oglui::button(label, b + offset)));
  tools->add_item(make_separator());
  auto* transformation = make_box("Object Transformation", anonymous, false);
  transformation->set_bar_visible(true);
  transformation->add_item(sized(new oglui::button("Set Initial Pose", b + 10005)));
  transformation->add_item(sized(new oglui::button("Reset Pose Transform", b + 10001)));
  tools->add_item(transformation);
  options->add_item(tools);
  auto* blending = make_box("Blending", b + 2331, false);
  if (sg_ != nullptr) blending->add_item(sg_->get_scene_presets().create_blending_options_panel(control_width));
  return make_task_panel(b + operation_options_item,
                         {{"Options", b + 2349, options_style, "Operation Settings"},
                          {"Blending", b + 2350, blending_style, "View Blending Options"}},
                         {{options, true}, {blending, true}});
}

// The two limits start from pss. The mode starts on the first entry and gets its value from pss
// when update_projection_study_panel runs.
oglui::container* sg_ui::create_projection_study_options() {
  const int b = ui_id_base;
  auto* general = make_box("General", b + 2383, false);
  auto* modes = sized(new oglui::combo("PJ study modes", b + 2384));
  // These ids start at 1, so they differ from the indices: index 0, selected below, is id 1,
  // "Incident Light". Later updates select by id.
  modes->add_item(oglui::combo_item("Incident Light", 1));
  modes->add_item(oglui::combo_item("Reflected Light", 2));
  modes->set_selected_index(0);
  general->add_item(modes);
  general->add_item(sized(new oglui::slider("PJ Lux Min", b + 2385, pss.lmin, 10.0, 2000.0)));
  general->add_item(sized(new oglui::slider("PJ Lux Max", b + 2386, pss.lmax, 10.0, 2000.0)));
  auto* blending = make_box("Blending", b + 2355, false);
  if (sg_ != nullptr) blending->add_item(sg_->get_scene_presets().create_blending_options_panel(control_width));
  return make_task_panel(b + projection_study_options_item,
                         {{"Options", b + 2382, options_style, "Projection Study Settings"},
                          {"Blending", b + 2354, blending_style, "View Blending Options"}},
                         {{general, true}, {blending, true}});
}

// ---- Refresh ----

namespace {

// Returns null if there is no toolkit or if the item found is not a container; a null item passes
// through the cast as null. Callers must test the result or hand it to code that does.
oglui::container* find_panel(int container_id, int id) {
  oglui::oglui_interface* ui = toolkit();
  return ui != nullptr ? dynamic_cast<oglui::container*>(ui->get_item_in_container(container_id, id, oglui::type_widget))
                       : nullptr;
}

}  // namespace

// Works on two levels: task_mode picks the task panel, then vcom picks the page inside the
// calibration panel. With task_mode 1 and vcom 2, the calibration panel is visible and shows its
// blending page, 1121.
void sg_ui::update_tool_pages() {
  const int b = ui_id_base;
  // The mode numbers do not follow the order of the panels in the group, so each panel is paired
  // with its mode explicitly. A mode outside 0 to 3 hides all four.
  for (const auto& [offset, mode] :
       {std::pair{modeling_options_item, 0}, std::pair{calibration_options_item, 1},
        std::pair{projection_study_options_item, 2}, std::pair{operation_options_item, 3}})
    if (oglui::container* panel = find_panel(ui_container_id, b + offset)) panel->set_visible(task_mode == mode);
  oglui::container* pages[] = {find_panel(ui_container_id, b + 1120), find_panel(ui_container_id, b + 1121),
                               find_panel(ui_container_id, b + 5000)};
  // On a missing page or a vcom outside 0 to 3 the pages keep their present visibility. Zero is
  // let through on purpose of the range: it matches no page and so hides all three.
  if (pages[0] == nullptr || pages[1] == nullptr || pages[2] == nullptr || vcom < 0 || vcom > 3) return;
  for (int page = 0; page < 3; ++page) pages[page]->set_visible(vcom == page + 1);
}

// Copies the state in cdo to the controls, never the other way. If the calibration panel is not
// there, nothing happens.
void sg_ui::update_options_panel() {
  oglui::container* panel = find_panel(ui_container_id, ui_id_base + calibration_options_item);
  if (panel == nullptr) return;
  const int b = ui_id_base;
  // The offsets must match those in create_calibration_settings. They are passed to the outer task
  // panel, although the controls sit deeper, in the box with id 1120.
  for (const auto& [offset, value] :
       {std::pair{1150, cdo.enable}, std::pair{1117, cdo.display_grid}, std::pair{2368, cdo.display_ident},
        std::pair{1152, cdo.display_calib_cross}, std::pair{2305, cdo.silent_calibration},
        std::pair{1153, cdo.display_calib_line}, std::pair{1159, cdo.lock_control}})
    panel->set_toggle_value_by_id(b + offset, value, false);
  for (const auto& [offset, value] : {std::pair{1118, cdo.p3d_size}, std::pair{1119, cdo.p2d_size},
                                      std::pair{1151, cdo.line_width}, std::pair{1122, cdo.window_zoom}})
    panel->set_slider_value(b + offset, value, false);
  refresh_preset_copies(panel, true);
}

// Needs no null test of its own, because refresh_preset_copies returns at once for a null panel.
void sg_ui::update_preset_options_panel() {
  refresh_preset_copies(find_panel(ui_container_id, ui_id_base + operation_options_item), true);
}

void sg_ui::update_projection_study_panel() {
  oglui::container* panel = find_panel(ui_container_id, ui_id_base + projection_study_options_item);
  if (panel == nullptr) return;
  // False because this panel is built with blending controls but no fade panel.
  refresh_preset_copies(panel, false);
  // Selects by item id, so pss.mode has to be 1 or 2 to match an entry; it is not an index.
  panel->set_combo_selection_by_id(ui_id_base + 2384, pss.mode, false);
  panel->set_slider_value(ui_id_base + 2385, pss.lmin, false);
  panel->set_slider_value(ui_id_base + 2386, pss.lmax, false);
}

// The task panels hold separate copies of the preset controls, so a change must be written to each
// copy in turn; this does it for the panel given. Without a scene graph it does nothing, just as
// the builders then add no copies.
void sg_ui::refresh_preset_copies(oglui::container* panel, bool with_fades) {
  if (panel == nullptr || sg_ == nullptr) return;
  sg_animation_key_interface& presets = sg_->get_scene_presets();
  presets.refresh_blending_options_panel(panel);
  if (with_fades) presets.update_fade_sliders(panel);
}

}  // namespace oxel::sg
