// The properties sub-panel of every camera-family primitive (ui_id_base +
// 66): the device kind and its catalogue model, the live input, the
// projection and lens of the current view, arrays, lens shift, focus,
// opacity, blend channel, resolution, shading and beams, and the shadow map.
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/panels/property_controls.h"
#include "oxel/sg/primitive.h"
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


// Sixteen channels: the texts count from 1 (after a blank), the ids from 0.
oglui::combo* make_channel_combo(const std::string& label, int id, const std::string& entry_text, bool undo) {
  oglui::combo* c = make_combo(label, id, {}, undo);
  for (int channel = 0; channel < 16; ++channel)
    c->add_item(oglui::combo_item(" " + entry_text + " #" + std::to_string(channel + 1), channel));
  return c;
}

// The catalogue models of one device kind, with their index in the kind as id.
oglui::combo* make_brand_model_combo(int id, std::int32_t device_type) {
  oglui::combo* c = make_combo("brand model", id, {}, undoable);
  device_model_library& library = *singleton<device_model_library>::get_instance();
  const int count = library.get_device_model_count(device_type);
  // An index that yields no model is skipped, but later entries keep their own catalogue index as
  // id, so ids may have gaps. The refresh selects by that index, not by position in the combo.
  for (int index = 0; index < count; ++index)
    if (std::optional<device_model> model = library.get_device_model(index, device_type))
      c->add_item(oglui::combo_item("model - " + model->model_name, index));
  return c;
}

}  // namespace

oglui::container* sg_ui::create_virtual_camera_properties() {
  // Every control id is this base plus a fixed offset. update_camera_properties_page looks the
  // controls up by the same offsets, so an offset changed here has to change there too. Boxes that
  // are not looked up by id get invalid_id.
  const int b = ui_id_base;
  oglui::widget* panel = panels::make_sub_panel(b + 66);

  oglui::widget* display_type = property_box("Display Type", oglui::invalid_id);
  // The ids are the values device_kind returns in the refresh: -1 when the primitive is no
  // projector, camera or moving light, and otherwise 0, 1 or 2.
  display_type->add_item(make_combo("display type", b + 11068,
                                    {{"Virtual Projector", -1}, {"Projector", 0}, {"Camera", 1}, {"Moving Light", 2}},
                                    undoable));
  panel->add_item(display_type);
  // Each kind has its own model combo, because a model index counts within one kind. The refresh
  // shows the combo that matches the device and hides the other two.
  panel->add_item(make_brand_model_combo(b + 11072, projector_type));
  panel->add_item(make_brand_model_combo(b + 11073, camera_type));
  panel->add_item(make_brand_model_combo(b + 11126, moving_light_type));

  // This box has an id of its own because the refresh hides it as a whole for anything but a
  // camera. The list starts empty and mirror_input_devices fills it.
  oglui::widget* input = property_box("Input Device", b + 11131);
  input->add_item(make_combo("Input Device List", b + 10073, {}, undoable));
  panel->add_item(input);

  oglui::widget* projection = property_box("Projection Mode", oglui::invalid_id);
  // There is no mode 4.
  projection->add_item(make_combo("projection mode", b + 11114,
                                  {{"Perspective (default)", 0}, {"Ortho/Planar", 1}, {"Cylinder", 2}, {"Spherical", 3},
                                   {"CubeMap x6", 5}},
                                  undoable));
  panel->add_item(projection);

  oglui::widget* view = property_box("View", oglui::invalid_id, true);
  // A row holds the label, the offset added to b, the start value, the minimum and the maximum.
  // The three "look at" offsets must stay consecutive, since the refresh writes them as 10065 + i.
  // Both "dolly" and "pyramid length" show the view's distance, and the two lens shifts are
  // percentages of a stored fraction.
  add_property_sliders(*view, b,
              {{"ortho width", 10071, 0.0, 0.0, 10.0},
               {"ortho height", 10072, 0.0, 0.0, 10.0},
               {"fovy", 10064, 53.0, 1.0, 179.0},
               {"dolly", 10059, 0.0, 0.2, 50.0},
               {"pyramid length", 10069, 0.0, 0.2, 50.0},
               {"look at x", 10065, 0.0, -100.0, 100.0},
               {"look at y", 10066, 0.0, -100.0, 100.0},
               {"look at z", 10067, 0.0, -100.0, 100.0},
               {"aspect ratio", 10068, 0.0, 0.0, 10.0},
               {"lens shift X (%)", 11051, 0.0, -50.0, 50.0},
               {"lens shift Y (%)", 11052, 0.0, -50.0, 50.0},
               {"Lens K1", 11070, 0.0, -2.0, 2.0},
               {"Lens K2", 11071, 0.0, -2.0, 2.0}},
              undoable);
  view->add_item(make_toggle("portrait mode", b + 11041, undoable));

  // The refresh enables these controls only for a device whose parent is not itself of the camera
  // family; a nested device still shows its values but cannot edit them.
  oglui::widget* array = property_box("Array", oglui::invalid_id, true, true);
  array->add_item(make_combo("direction", b + 11136,
                             {{"grid vertical", 0}, {"gridr horizontal", 1}, {"circle", 2}, {"arc", 3}}, undoable));
  add_property_sliders(*array, b,
              {{"width", 11132, 1.0, 1.0, 50.0},
               {"height", 11133, 1.0, 1.0, 50.0},
               {"width offset", 11134, 1.0, 0.0, 50.0},
               {"height offset", 11135, 1.0, 0.0, 50.0},
               {"z offset", 11139, 1.0, 0.0, 50.0},
               {"target length", 11138, 2.0, 0.0, 50.0}},
              undoable);
  array->add_item(make_toggle("single target", b + 11137, undoable));

  oglui::widget* lens_shift = property_box("Lens Shift", oglui::invalid_id, true, true);
  // The toggle has to be a direct child of this box. The box has no id, so the refresh reaches it
  // through the toggle's parent to show it for moving lights only.
  lens_shift->add_item(make_toggle("Lens Shift", b + 11166, undoable));
  add_property_sliders(*lens_shift, b,
              {{"Lens Shift X (Degrees)", 11167, 0.0, -2.0, 2.0}, {"Lens Shift Y (Degrees)", 11168, 0.0, -2.0, 2.0}},
              undoable);

  oglui::widget* focus = property_box("Focus", oglui::invalid_id, true, true);
  add_property_sliders(*focus, b, {{"Focus Dist Min (m)", 11112, 0.0, -1.0, 30.0}, {"Focus Dist Max (m)", 11113, 0.0, 0.0, 50.0}},
              undoable);

  oglui::widget* opacity = property_box("Opacity", oglui::invalid_id, true);
  add_property_sliders(*opacity, b, {{"opacity", 10046, 1.0, 0.0, 1.0}, {"silhouette", 10048, 0.3, 0.0, 1.0}}, undoable);

  oglui::widget* blend = property_box("Blend Channel", oglui::invalid_id, true);
  blend->add_item(make_channel_combo("Blend Channel", b + 11094, "Blend Channel", undoable));

  oglui::widget* resolution = property_box("Resolution", oglui::invalid_id, true);
  // Both offsets also serve the "Projector Stats" window, where the refresh writes the same two
  // values. A search for these ids therefore has to start from the right container.
  for (const auto& [label, offset, value] : {std::tuple{"Resolution X", 11032, 1920.0}, std::tuple{"Resolution Y", 11033, 1080.0}}) {
    oglui::slider* s = make_slider(label, b + offset, value, 0.0, 8192.0, undoable);
    // Resolutions are whole pixel counts, so neither the display nor the edit field shows
    // decimals.
    s->set_precision(0);
    s->set_edit_precision(0);
    resolution->add_item(s);
  }

  oglui::widget* shading = property_box("Shading", oglui::invalid_id, true, true);
  // From here down, the shading, light channel and shadow map controls are created with no_undo,
  // unlike the boxes above.
  shading->add_item(make_toggle("Enable Shading", b + 11004, no_undo));
  // The red, green and blue offsets must stay consecutive, because the refresh writes them as
  // 11005 + i. The five "ML" sliders are handled as a group there: if one of them or the light
  // channel combo is missing, none of the group is refreshed.
  add_property_sliders(*shading, b,
              {{"Projection Red", 11005, 0.2, 0.0, 1.0},
               {"Projection Green", 11006, 1.0, 0.0, 1.0},
               {"Projection Blue", 11007, 0.2, 0.0, 1.0},
               {"Texture Mix", 11008, 0.8, 0.0, 1.0},
               {"Colorize", 11009, 0.0, 0.0, 1.0},
               {"Max Pyramid Length", 11197, 0.0, 0.0, 100.0},
               {"Beam Opacity", 11116, 1.0, 0.0, 1.0},
               {"Beam Smoke Freq", 11117, 1.0, 0.0, 1.0},
               {"Portal Density", 11014, 1.0, 0.0, 1.0},
               {"Portal Intensity", 11015, 1.0, 0.0, 1.0},
               {"ML Virtual Insanity", 11196, 0.1, 0.0, 1.0},
               {"ML Frost", 11188, 0.1, 0.0, 1.0},
               {"ML Iris", 11191, 1.0, 0.0, 1.0},
               {"ML Gobo Index", 11189, 1.0, 0.0, 255.0},
               {"ML Gobo Speed", 11190, 0.0, 0.0, 1.0}},
              no_undo);
  oglui::widget* light_channel = property_box("Light Rendering Channel", oglui::invalid_id);
  // The refresh only disables this combo for other devices, while it hides the "ML" sliders, so
  // the box keeps its place in the panel.
  light_channel->add_item(make_channel_combo("Light Channel", b + 11195, "Light Channel", no_undo));
  shading->add_item(light_channel);

  oglui::widget* shadow_map = property_box("Shadow Map", oglui::invalid_id, true, true);
  shadow_map->add_item(make_toggle("Enable", b + 11010, no_undo));
  add_property_sliders(*shadow_map, b,
              {{"Width", 11011, 512.0, 0.0, 1024.0}, {"Height", 11012, 512.0, 0.0, 1024.0},
               {"Z Offset", 11013, 0.001, 0.0, 1.0}},
              no_undo);

  // The boxes are attached in this order, after the device, input and projection controls added
  // above. A new box has to be listed here, or it never becomes part of the panel.
  for (oglui::widget* box : {view, array, lens_shift, focus, opacity, blend, resolution, shading, shadow_map})
    panel->add_item(box);
  create_metadata_panel(panel);
  return panel;
}

}  // namespace oxel::sg
