// The options panels group of the 3D Scene window: "Properties" with one
// sub-panel per kind of primitive, "Automation", "Transformations" and
// "Device Control"; and the small sub-panels (null primitives, LED
// processors, particle systems) with the "Metadata" box most of them end with.
#include <string>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/sg/panels/panel_controls.h"
#include "oxel/sg/panels/property_controls.h"
#include "oxel/sg/sg_ui.h"

namespace oxel::sg {

using panels::add_property_sliders;
using panels::no_undo;
using panels::property_box;
using panels::undoable;
using panels::make_slider;
using panels::make_sub_panel;
using panels::property_background;

oglui::container* sg_ui::create_property_panels() {
  auto* group = new oglui::widget("", oglui::invalid_id, true, false, true);
  group->set_spacing(0);
  group->set_margin(2);
  group->set_layout_mode(oglui::layout_mode::row);
  oglui::container* properties = create_properties_panel();
  properties->set_background_color(property_background);
  oglui::container* automation = create_automation_panel();
  automation->set_background_color(property_background);
  automation->set_position(303, 2);
  oglui::container* transformations = create_transformations_panel();
  transformations->set_background_color(property_background);
  // Beside the left column, where the properties stand.
  transformations->set_position(303, 2);
  oglui::container* device_control = create_device_control_panel();
  device_control->set_position(303, 2);
  properties->set_visible(v3vwm == 1);
  automation->set_visible(v3vwm == 2);
  transformations->set_visible(v3vwm == 3);
  device_control->set_visible(v3vwm == 4);
  group->add_item(properties);
  group->add_item(automation);
  group->add_item(transformations);
  group->add_item(device_control);
  last_selection_text_.reset();
  update_panel_selection(group);
  return group;
}

oglui::container* sg_ui::create_properties_panel() {
  auto* panel = new oglui::widget("Properties", ui_id_base + properties_panel_item, true, false, true);
  panel->set_margin(0);
  panel->set_position(303, 2);
  panel->add_item(create_object_properties());
  panel->add_item(create_null_primitive_properties());
  panel->add_item(create_virtual_camera_properties());
  panel->add_item(create_led_processor_properties());
  panel->add_item(create_particle_system_properties());
  panel->add_item(create_automation_properties());
  // The next refresh picks the sub-panel of the selected primitive.
  shown_properties_kind_.reset();
  return panel;
}

oglui::container* sg_ui::create_metadata_panel(oglui::container* panel) {
  if (panel == nullptr) return nullptr;
  auto* box = new oglui::widget("Metadata", oglui::invalid_id, true, false, true);
  box->set_bar_visible(true);
  box->set_minimize_button(true);
  auto* text = panels::make_text_field(ui_id_base + metadata_text_item, panels::property_control_width, 100);
  text->set_text_mode(2);
  text->set_alignment(1, 1);
  box->add_item(text);
  panel->add_item(box);
  box->minimize();
  return box;
}

oglui::container* sg_ui::create_led_processor_properties() {
  oglui::widget* panel = make_sub_panel(ui_id_base + 62);
  create_metadata_panel(panel);
  return panel;
}

oglui::container* sg_ui::create_null_primitive_properties() {
  oglui::widget* panel = make_sub_panel(ui_id_base + 2379);
  auto* display = property_box("Display Options", oglui::invalid_id);
  oglui::slider* tracker = make_slider("tracker id", ui_id_base + 11154, 0.0, 0.0, 1000.0, true);
  tracker->set_precision(0);
  display->add_item(tracker);
  panel->add_item(display);
  return panel;
}

oglui::container* sg_ui::create_particle_system_properties() {
  oglui::widget* panel = make_sub_panel(ui_id_base + 55);
  auto* particle_systems = panels::sized(new oglui::combo("Particle System", ui_id_base + 10047));
  particle_systems->set_dropdown_max_height(240);
  panel->add_item(particle_systems);
  auto* display = property_box("Display Options", oglui::invalid_id, true);
  display->add_item(make_slider("opacity", ui_id_base + 10046, 0.0, 0.0, 1.0, true));
  panel->add_item(display);
  create_metadata_panel(panel);
  return panel;
}

}  // namespace oxel::sg
