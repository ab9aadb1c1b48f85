// The "Transformations" window (ui_id_base + 58): translation, scale,
// rotation, axis rotation, offsets, centre, freeze, UV resize and, with the
// texture-transfer option, the transfer rectangle. The ranges of the
// translation and scale sliders follow the scene's world size, fixed when
// the window is built.
#include <array>
#include <initializer_list>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

namespace {

// The width of the sliders, buttons, toggles and combo in this window, independent of the constant
// of the same name used by the task panels.
constexpr int control_width = 180;

// One slider to create. The offset is added to the base id, and value, minimum and maximum stand
// in the order the slider's constructor takes them.
struct slider_row {
  const char* label;
  int offset;
  double value, minimum, maximum;
};

oglui::widget* titled_box(const char* label, int id) { return new oglui::widget(label, id, true, true, true); }

// Sets the width, keeps the height and returns the same control, so the call can wrap a new
// expression.
template <class T>
T* sized(T* control) {
  control->set_size(control_width, control->get_height());
  return control;
}

// Appends the sliders in list order after whatever the box already holds, so the order of calls
// decides the layout.
void add_sliders(oglui::container& box, int base, std::initializer_list<slider_row> rows) {
  for (const slider_row& r : rows)
    box.add_item(sized(new oglui::slider(r.label, base + r.offset, r.value, r.minimum, r.maximum)));
}

oglui::button* make_button(const char* label, int id) { return sized(new oglui::button(label, id)); }

}  // namespace

// Builds the whole window and returns it unattached; placing it is up to the caller. The sliders
// start at fixed values and not at those of a selected object.
oglui::container* sg_ui::create_transformations_panel() {
  // Without a scene graph a size of 20 on each axis is assumed, so the window can be built before
  // there is a scene.
  const std::array<double, 3> world = sg_ != nullptr ? sg_->get_world_size() : std::array<double, 3>{20.0, 20.0, 20.0};
  // Twice the world size, used as the limit in both directions: a size of 20 gives sliders from
  // -40 to 40.
  const std::array<double, 3> w{2.0 * world[0], 2.0 * world[1], 2.0 * world[2]};
  const int b = ui_id_base;
  auto* window = titled_box("Transformations", b + 58);
  auto* offsets = titled_box("Offsets", oglui::invalid_id);
  auto* center = titled_box("Object Center", oglui::invalid_id);
  // Both boxes start folded but can be opened with the button.
  for (oglui::widget* folded : {offsets, center}) {
    folded->set_minimize_button(true);
    folded->minimize();
  }
  auto* freeze = new oglui::widget("Freeze", oglui::invalid_id, true, false, true);
  freeze->set_bar_visible(true);
  freeze->add_item(make_button("Set Freeze", b + 10180));
  freeze->add_item(make_button("Reset Freeze", b + 10181));

  auto* translate = titled_box("Translate", b + 5);
  add_sliders(*translate, b, {{"T.x", 10006, 0.0, -w[0], w[0]}, {"T.y", 10007, 0.0, -w[1], w[1]},
                              {"T.z", 10008, 0.0, -w[2], w[2]}});
  // Starts at 1, which leaves the size unchanged, and shares the translation limits, so negative
  // factors can be set as well.
  auto* scale = titled_box("Scale", b + 6);
  add_sliders(*scale, b, {{"S.x", 10009, 1.0, -w[0], w[0]}, {"S.y", 10010, 1.0, -w[1], w[1]},
                          {"S.z", 10011, 1.0, -w[2], w[2]}});
  auto* rotate = titled_box("Rotate", b + 7);
  add_sliders(*rotate, b, {{"R.x", 10012, 0.0, -360.0, 360.0}, {"R.y", 10013, 0.0, -360.0, 360.0},
                           {"R.z", 10014, 0.0, -360.0, 360.0}});
  // The axis starts at (1, 1, 1) and the angle at 0, so there is a direction to turn about but no
  // rotation yet.
  auto* rotate_axis = titled_box("Rotate Axis", b + 57);
  add_sliders(*rotate_axis, b, {{"RA.angle", 10032, 0.0, -360.0, 360.0}, {"RA.x", 10033, 1.0, -360.0, 360.0},
                                {"RA.y", 10034, 1.0, -360.0, 360.0}, {"RA.z", 10035, 1.0, -360.0, 360.0}});
  auto* uv = titled_box("UV Resize", oglui::invalid_id);
  uv->add_item(sized(new oglui::toggle("fixed x", b + 10209, false)));
  uv->add_item(sized(new oglui::toggle("fixed y", b + 10223, false)));
  add_sliders(*uv, b, {{"pos x", 10218, 0.0, -1.0, 1.0}, {"pos y", 10219, 0.0, -1.0, 1.0},
                       {"size x", 10220, 1.0, 0.0, 3.0}, {"size y", 10221, 1.0, 0.0, 3.0}});
  uv->add_item(new oglui::line(control_width, 2, 1.0f, false, oglui::invalid_id));
  uv->add_item(make_button("init", b + 10222));
  // A second call, so that these two sliders come below the line and the "init" button they belong
  // with.
  add_sliders(*uv, b, {{"init offset x", 10227, 0.0, -1.0, 1.0}, {"init offset y", 10228, 0.0, -1.0, 1.0}});
  // Fixed limits of -40 to 40, whatever the world size; the translate offset below follows the
  // world again.
  auto* center_offset = titled_box("Center Offset", b + 25);
  add_sliders(*center_offset, b, {{"C.x", 10182, 0.0, -40.0, 40.0}, {"C.y", 10183, 0.0, -40.0, 40.0},
                                  {"C.z", 10184, 0.0, -40.0, 40.0}});
  center_offset->add_item(make_button("Reset Center Offset", b + 10216));
  auto* translate_offset = titled_box("Translate Offset", b + 10195);
  add_sliders(*translate_offset, b, {{"TO.x", 10199, 0.0, -w[0], w[0]}, {"TO.y", 10200, 0.0, -w[1], w[1]},
                                     {"TO.z", 10201, 0.0, -w[2], w[2]}});
  translate_offset->add_item(make_button("Reset Translate Offset", b + 10197));
  auto* rotate_offset = titled_box("Rotate Offset", b + 10196);
  add_sliders(*rotate_offset, b, {{"ROA.angle", 10210, 0.0, -360.0, 360.0}, {"ROA.x", 10202, 0.0, -360.0, 360.0},
                                  {"ROA.y", 10203, 0.0, -360.0, 360.0}, {"ROA.z", 10204, 0.0, -360.0, 360.0}});
  rotate_offset->add_item(make_button("Reset Rotate Offset", b + 10198));
  offsets->add_item(translate_offset);
  offsets->add_item(rotate_offset);
  center->add_item(center_offset);

  auto* reference = sized(new oglui::combo("Transformation Reference", b + 17));
  reference->add_item(oglui::combo_item("Object", 0));
  reference->add_item(oglui::combo_item("World", 1));
  // Selects by id, 0 for object and 1 for world, and so comes after both items have been added.
  reference->set_selected_by_id(transformation_reference);

  // From here on, the order of the calls is the order of the entries in the window.
  window->add_item(sized(new oglui::toggle("Ignore Parent", b + 11110, false)));
  window->add_item(reference);
  window->add_item(freeze);
  window->add_item(translate);
  window->add_item(scale);
  window->add_item(rotate);
  window->add_item(rotate_axis);
  window->add_item(make_button("Reset Object Transform", b + 10004));
  window->add_item(uv);
  window->add_item(offsets);
  window->add_item(center);
  // Tested only while the window is being built; if the option changes later, the box appears or
  // goes only with a new build.
  if (tex_transfer_enabled) {
    auto* transfer = titled_box("Tex Transfer", b + 8);
    // The rows pair start and end by axis, so the offsets are not in rising order: 10015 and 10017
    // for x, 10016 and 10018 for y.
    add_sliders(*transfer, b, {{"start x", 10015, 0.0, -200.0, 200.0}, {"end x", 10017, 0.0, -200.0, 200.0},
                               {"start y", 10016, 0.0, -200.0, 200.0}, {"end y", 10018, 0.0, -200.0, 200.0}});
    window->add_item(transfer);
  }
  // Added after the optional box so that it stays last either way. It has its own id, 10185, apart
  // from 10004 of "Reset Object Transform".
  window->add_item(make_button("Reset All Transformations", b + 10185));
  return window;
}

}  // namespace oxel::sg
