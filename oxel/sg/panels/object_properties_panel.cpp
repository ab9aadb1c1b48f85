// The properties sub-panel of 3D objects (ui_id_base + 59): the model, the
// display options with material, hierarchy, shadows, culling, opacity and
// texture, the blending options, the mesh warper and the metadata.
#include <initializer_list>
#include <string>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/model_library.h"
#include "oxel/sg/panels/property_controls.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {

using panels::add_property_sliders;
using panels::no_undo;
using panels::property_box;
using panels::undoable;
using panels::make_combo;
using panels::make_slider;
using panels::make_toggle;

namespace {


// Builds the property panel of a 3D object as nested boxes of combos, toggles and sliders, using
// the shared helpers of the panels namespace. create_object_properties assembles the boxes, has
// the mesh warper and metadata parts built by their own functions, then lays the panel out, evens
// the widths and folds two of the boxes. Controls are given ids of ui_id_base plus an offset,
// while boxes that need no lookup carry invalid_id. update_model_list reaches the model combo
// through the toolkit by id, so it can also run on its own after the library has changed.
oglui::widget* make_material_box(const char* label, int base, int offset, double value, bool visible) {
  oglui::widget* box = property_box(label, base + offset);
  // The three colour sliders take the ids right after the box: a box at 11017 has red, green and
  // blue at 11018 to 11020. The next box must therefore start at offset + 4 or later, as 11021
  // does. All three start with the same value, which gives a grey.
  add_property_sliders(*box, base,
              {{"Red", offset + 1, value, 0.0, 1.0}, {"Green", offset + 2, value, 0.0, 1.0},
               {"Blue", offset + 3, value, 0.0, 1.0}},
              no_undo);
  box->set_visible(visible);
  return box;
}

// The library's own entries for the built-in kinds, which no object shows.
bool is_device_or_camera_name(const std::string& name) {
  // Whole names are compared, with case: "Camera" is filtered out, "Camera 2" is not.
  for (const char* device : {"Virtual Projector", "Virtual Camera", "Kalvex", "Morvane", "Volumetric_FX", "Camera",
                             "Projector", "Moving Light", "LED Processor"})
    if (name == device) return true;
  return false;
}

}  // namespace

// The order of the steps at the end matters: the parts are added, the layout is computed, the
// widths are read from it, and only then are the boxes folded.
oglui::container* sg_ui::create_object_properties() {
  const int b = ui_id_base;
  oglui::widget* panel = panels::make_sub_panel(b + 59);

  auto* models = panels::sized(new oglui::combo("Models", b + models_combo_item));
  models->set_dropdown_max_height(240);
  panel->add_item(models);

  oglui::widget* display = property_box("Display Options", b + 47, true);
  // Listed with "Decorative" first; the entries are chosen by id.
  display->add_item(make_combo("Display Mode", b + 10028,
                               {{"Decorative", 1}, {"Projection Surface", 0}, {"LED Surface", 2}, {"Lighting Surface", 3}},
                               undoable));
  // The material controls pass no_undo, unlike the rest of the display options.
  display->add_item(make_combo("Material Type", b + 11016, {{"Ambient", 0}, {"Diffuse", 1}, {"Specular", 2}}, no_undo));
  // Only the ambient box starts visible, matching the first entry of "Material Type"; the diffuse
  // and specular boxes are created hidden.
  display->add_item(make_material_box("Ambient Material", b, 11017, 0.1, true));
  display->add_item(make_material_box("Diffuse Material", b, 11021, 0.9, false));
  oglui::widget* specular = make_material_box("Specular Material", b, 11025, 0.0, false);
  // Takes 11029, the first id free after the specular box (11025) and its colours (11026 to
  // 11028).
  specular->add_item(make_slider("Decay", b + 11029, 0.1, 0.0, 100.0, no_undo));
  display->add_item(specular);
  oglui::widget* hierarchy = property_box("Hierarchy Rendering", oglui::invalid_id);
  hierarchy->add_item(make_combo("Hierarchy Mode", b + 10044, {{"None", 0}, {"Parent", 1}, {"Child", 2}}, undoable));
  display->add_item(hierarchy);
  display->add_item(make_toggle("Shadows", b + 10215, undoable));
  oglui::widget* culling = property_box("Culling", oglui::invalid_id, true, true);
  culling->add_item(make_toggle("Model Culling", b + 10024, undoable));
  culling->add_item(make_toggle("Front Face Culling", b + 10023, undoable));
  display->add_item(culling);
  oglui::widget* opacity = property_box("Opacity", oglui::invalid_id, true);
  // Each row gives the label, the id offset, the starting value, the minimum and the maximum: the
  // silhouette width starts at 0 and goes up to 10.
  add_property_sliders(*opacity, b,
              {{"opacity", 10046, 1.0, 0.0, 1.0}, {"silhouette", 10048, 0.0, 0.0, 1.0},
               {"silhouette width", 11115, 0.0, 0.0, 10.0}},
              undoable);
  opacity->add_item(make_toggle("Silhouette Smooth", b + 10049, undoable));
  display->add_item(opacity);
  oglui::widget* texture = property_box("Texture", oglui::invalid_id, true);
  add_property_sliders(*texture, b, {{"width", 11042, 1920.0, 16.0, 20000.0}, {"height", 11043, 1080.0, 16.0, 20000.0}},
              undoable);
  texture->add_item(make_toggle("Normalize Tex Coords", b + 10050, undoable));
  texture->add_item(make_toggle("Tex Repeat", b + 10229, undoable));
  display->add_item(texture);

  oglui::widget* blending = property_box("Blending Options", oglui::invalid_id, true);
  blending->add_item(make_combo("Blending Mode", b + 10022,
                                {{"Use in Blending", 0}, {"Not for Blending", 1}, {"Blender", 2}, {"Blocker", 3},
                                 {"Shadow Projection", 4}, {"Shadow Blocker", 5}},
                                undoable));
  for (const auto& [label, offset] : {std::pair{"Ignore Blending", 10207}, std::pair{"Normal-based Blending", 10056},
                                      std::pair{"Normal Culling", 10057}, std::pair{"Normal Invert", 10058}})
    blending->add_item(make_toggle(label, b + offset, undoable));
  blending->add_item(make_slider("Blending Threshold", b + 10212, 0.0, 0.0, 1.0, undoable));
  for (const auto& [label, offset] : {std::pair{"Center Pivot", 10042}, std::pair{"Splitting", 10213},
                                      std::pair{"Alpha (from Sequence)", 10217}})
    blending->add_item(make_toggle(label, b + offset, undoable));
  // Starts at 1, which is also the lowest value it can take.
  blending->add_item(make_slider("Convergence", b + 10045, 1.0, 1.0, 10.0, undoable));

  oglui::container* warper = create_mesh_warper_panel();
  panel->add_item(display);
  panel->add_item(blending);
  panel->add_item(warper);
  // Gets the panel itself and may return null, which is why the loop below tests each box.
  oglui::container* metadata = create_metadata_panel(panel);
  // The folded boxes keep the width of the display options.
  panel->update_layout();
  // Read after update_layout, because the width depends on the controls inside the box.
  const int width = display->get_size().x();
  // The casts give the list one element type; the three pointers are declared with different ones.
  // Only the minimum width is changed, and the height of each box is passed back as it was.
  for (oglui::container* box : {static_cast<oglui::container*>(blending), warper, metadata})
    if (box != nullptr) box->set_min_size(width, box->get_min_size().y());
  blending->minimize();
  warper->minimize();
  // Looks the combo up through the toolkit, not through the local pointer, so the list is filled
  // here only if the toolkit can already find the combo under its id. Otherwise it stays empty
  // until a later call.
  update_model_list();
  return panel;
}

// Its controls are all created with no_undo. The list of rigid points starts without entries, and
// the ID slider below it starts at -1, the lower end of its range.
oglui::container* sg_ui::create_mesh_warper_panel() {
  const int b = ui_id_base;
  oglui::widget* warper = property_box("Mesh Warper", b + 1140, true);
  warper->add_item(make_toggle("Enable Vertex Tracking", b + 11046, no_undo));
  add_property_sliders(*warper, b,
              {{"distance", 11044, 0.5, 0.0, 20.0},
               {"falloff", 11045, 0.1, 0.001, 20.0},
               {"max tracker", 11047, 3.0, 1.0, 40.0},
               {"gauss - norm", 11049, 1.0, 0.0, 1.0},
               {"fade time", 11050, 1.0, 0.0, 40.0}},
              no_undo);
  warper->add_item(panels::sized(new oglui::button("Reset", b + 11048)));
  oglui::widget* rigid = property_box("Rigid Points", b + 1148);
  rigid->add_item(make_combo("rigid points selection", b + 11107, {}, no_undo));
  oglui::slider* tracker = make_slider("ID", b + 11003, -1.0, -1.0, 1000.0, no_undo);
  tracker->set_style(15);
  rigid->add_item(tracker);
  warper->add_item(rigid);
  return warper;
}

// Rebuilds the list from nothing on each call. It returns without any change when the toolkit or
// the combo does not exist.
void sg_ui::update_model_list() {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  auto* models = dynamic_cast<oglui::combo*>(
      singleton<oglui::oglui_interface>::get_instance()->get_item(ui_id_base + models_combo_item, oglui::type_combo));
  if (models == nullptr) return;
  models->clear();
  // Each entry's value is the model's place in the library.
  int index = 0;
  // The index also advances for names that are left out, so an entry's value stays a library
  // position and not a row number. With the library "Cube", "Camera", "Sphere" the combo shows
  // Cube with 0 and Sphere with 2.
  for (const std::string& name : singleton<model_library>::get_instance()->get_model_names()) {
    if (!is_device_or_camera_name(name)) models->add_item(oglui::combo_item(name, index));
    // Must stay outside the condition above, or every model after a hidden name would select the
    // wrong one.
    ++index;
  }
}

}  // namespace oxel::sg
