// The "Device Control" options panel: the fixture a projector or moving
// light is linked to, that fixture's own controls, and the target-tracking
// settings of the device's current projector key; its refresh and events.
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/panels/property_controls.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/property_rows.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"

namespace oxel::sg {


namespace {

constexpr int anonymous = oglui::invalid_id;
constexpr int slider_width = 176;

io::artnet& fixtures() { return *singleton<io::artnet>::get_instance(); }

// Decides whether a primitive keeps its fixture link and tracking settings in a projector key. The
// morvane primitive also has a fixture link, but it is held in the primitive itself, so it fails
// this test.
bool tracks_targets(const primitive& p) { return p.type() == projector_type || p.type() == moving_light_type; }

// The tracking sliders: offset, key field, label, maximum, tooltip.
struct tracking_slider {
  int offset;
  // A pointer to member lets one loop or lookup read and write every setting, with no separate
  // branch for each slider.
  double projector_animation_key::*field;
  const char* label;
  double minimum, maximum;
  // An empty string means no tooltip. The first character is read without a null test, so this
  // must not be null.
  const char* tooltip;
};

// The one table behind three steps: the panel builds its sliders from it, the refresh reads each
// field through it and apply_tracking_row writes edits back. A new row also needs its offset in
// one of the box() lists, or no slider is made, and in the range test of apply_tracking_row, or
// its edits are not taken.
const tracking_slider tracking_sliders[] = {
    {11155, &projector_animation_key::fix_target_diameter, "Target Diameter (m)", 0.0, 5.0,
     "When different from 0, the fixture will automatically zoom to fit the target diameter."},
    {11159, &projector_animation_key::fix_target_vertical_dampening, "Vertical Dampening (%)", 0.0, 100.0,
     "Controls the vertical tracking smoothing - prevents fixture to bounce up and down when performer is walking on "
     "stage."},
    {11160, &projector_animation_key::fix_target_min_distance_tracking, "Minimum movement (cm)", 0.0, 100.0,
     "Sets the minimum treshold under which fixture will ignore any movement - prevents fixture from small jittery "
     "movements."},
    {11158, &projector_animation_key::fix_flip_ease_out, "Fade Out (s)", 0.0, 2.0, ""},
    {11156, &projector_animation_key::fix_flip_fade_time, "Spin Duration (s)", 0.0, 5.0,
     "When different from 0, the fixture will automatically fade out when performing a flip."},
    {11157, &projector_animation_key::fix_flip_ease_in, "Fade In (s)", 0.0, 2.0, ""},
    {11198, &projector_animation_key::fix_flip_fade_angle, "Fade Angle (\xB0)", 0.0, 50.0,
     "When different from 0, the fixture will start fading out before it starts flipping."},
    {11187, &projector_animation_key::fix_block_out, "Fade Out (s)", 0.0, 2.0, ""},
    {11186, &projector_animation_key::fix_block_in, "Fade In (s)", 0.0, 2.0, ""},
    {11200, &projector_animation_key::blob_dist, "Distance (m)", 0.0, 5.0, ""},
    {11201, &projector_animation_key::blob_time, "Transition (s)", 0.0, 5.0, ""},
    {11202, &projector_animation_key::blob_diam, "Blobified Diameter (m)", 0.0, 5.0, ""},
    {11203, &projector_animation_key::track_fade, "Tracker Switch Fade (s)", 0.0, 5.0,
     "Moving Light will fade out/in upon Ostrel ID change. This allows changing tracking from one performer to "
     "another smoothly with the light fading out before moving and fading in when on target."},
    {11204, &projector_animation_key::tracker_lost_fade, "Tracker Lost Fade (s)", 0.0, 5.0,
     "If activated (>0), Moving Light will fade out when its tracked Ostrel ID disappears and fade-back-in when it "
     "is tracked again."},
};

// Null means that the offset has no row here, as for 11199, which is a toggle rather than a
// slider.
const tracking_slider* find_tracking_slider(int offset) {
  for (const tracking_slider& s : tracking_sliders)
    if (s.offset == offset) return &s;
  return nullptr;
}

}  // namespace

oglui::container* sg_ui::create_device_control_panel() {
  const int b = ui_id_base;
  auto* panel = new oglui::widget("Device Control", b + device_control_panel_item, true, true, true);
  panel->set_background_color(panels::property_background);
  panel->set_position(0, 0);
  // The link list and the "Artnet" box below start empty. update_device_control_panel fills the
  // first with fixtures and has the second built for the linked one.
  panel->add_item(panels::sized(new oglui::combo("device link", b + 14002)));
  panel->add_item(new oglui::line("", anonymous));
  panel->add_item(new oglui::widget("Artnet", b + fixture_panel_item, true, false, true));

  auto* tracking = panels::property_box("Target Tracking", b + 11153, true);
  tracking->add_item(panels::sized(new oglui::toggle("Enable", b + 11148, false)));
  tracking->add_item(panels::make_combo("target tracking mode", b + 11149, {{"Screen Mode", 0}, {"Ostrel Mode", 1}},
                                        panels::no_undo));
  auto* beacon = panels::sized(new oglui::slider("ID", b + 11150, -1.0, -1.0, 1000.0));
  beacon->set_style(15);
  tracking->add_item(beacon);
  tracking->add_item(panels::sized(new oglui::combo("screen list", b + 11151)));
  // Makes one titled group inside the tracking box and returns it, so that a caller can add
  // further items. Every offset passed in, apart from 11199, must have a row in tracking_sliders,
  // because the result of the lookup is used without a null test.
  const auto box = [&](const char* label, std::initializer_list<int> offsets) {
    auto* w = panels::sized(new oglui::widget(label, anonymous, true, true, true));
    for (const int offset : offsets) {
      // The quick tilt setting is a bool, so it cannot sit in a table of double fields and gets
      // its toggle here. Its place in the offset list still sets its place in the group.
      if (offset == 11199) {
        auto* quick = new oglui::toggle("Quick Tilt", b + 11199, true);
        quick->set_size(slider_width, quick->get_height());
        w->add_item(quick);
        continue;
      }
      const tracking_slider* s = find_tracking_slider(offset);
      auto* item = new oglui::slider(s->label, b + s->offset, 0.0, s->minimum, s->maximum);
      item->set_size(slider_width, item->get_height());
      if (*s->tooltip != '\0') item->set_tooltip(s->tooltip);
      w->add_item(item);
    }
    tracking->add_item(w);
    return w;
  };
  box("Auto Zoom", {11155});
  box("Smoothing", {11159, 11160});
  box("Fade On Flip", {11158, 11156, 11157, 11199, 11198});
  box("Fade On Blocker", {11187, 11186});
  box("Blobify", {11200, 11201, 11202, 11203, 11204});
  // The group starts empty because the target offsets are elements of the array fix_to, which the
  // table's member pointers cannot name. The X, Y and Z ids must stay consecutive: the refresh
  // uses 11192 + i and the event code c - 11192.
  oglui::widget* offsets = box("Target Offset", {});
  for (const auto& [label, offset] : {std::pair{"Offset X", 11192}, std::pair{"Offset Y", 11193},
                                      std::pair{"Offset Z", 11194}}) {
    auto* item = new oglui::slider(label, b + offset, 0.0, -5.0, 5.0);
    item->set_size(slider_width, item->get_height());
    offsets->add_item(item);
  }
  tracking->add_item(panels::sized(new oglui::button("Set Reference", b + 11152)));
  tracking->add_item(new oglui::line("", anonymous));
  tracking->add_item(panels::sized(new oglui::button("Remove Linked Fixture", b + 11171)));
  panel->add_item(tracking);
  return panel;
}

void sg_ui::update_device_control_panel(oglui::container* root) {
  auto* panel = root != nullptr ? dynamic_cast<oglui::container*>(
                                      root->find_item(ui_id_base + device_control_panel_item, oglui::type_widget))
                                : nullptr;
  if (panel == nullptr || sg_ == nullptr) return;
  const int b = ui_id_base;
  // Visibility and position are set before the selection is examined, so they stay current even
  // when nothing is selected.
  panel->set_visible(v3vwm == 4);
  panel->set_position(303, 2);
  primitive* p = get_selected_primitive();
  if (p == nullptr) return;
  const bool device = tracks_targets(*p);
  panel->set_enabled(device || p->type() == morvane_primitive_type);

  // Stays null for a morvane primitive, and may be null for a device without a current key. The
  // tracking controls then keep their last values.
  projector_animation_key* key = device ? p->get_current_projector_key() : nullptr;
  if (oglui::item* tracking = panel->find_item(b + 11153, oglui::type_widget)) tracking->set_visible(device);
  if (key != nullptr) {
    panel->set_toggle_value_by_id(b + 11148, key->fix_st_enable, false);
    panel->set_combo_selection_by_id(b + 11149, key->fix_track_mode, false);
    panel->set_slider_value(b + 11150, key->fix_ost_id, false);
    panel->set_toggle_value_by_id(b + 11199, key->fix_flip_quick_tilt, false);
    for (const tracking_slider& s : tracking_sliders) panel->set_slider_value(b + s.offset, key->*s.field, false);
    for (int i = 0; i < 3; ++i) panel->set_slider_value(b + 11192 + i, key->fix_to[i], false);
    if (auto* screens = dynamic_cast<oglui::combo*>(panel->find_item(b + 11151, oglui::type_combo))) {
      screens->set_enabled(true);
      const std::vector<primitive*> objects = sg_->get_primitives_of_type(default_object_type);
      // The extra entry is "no selection", so three objects need four entries. The list is rebuilt
      // only when the count differs. Otherwise names and ids are both rewritten in place, which
      // also covers a rename, or one object replaced by another.
      if (screens->get_item_count() != static_cast<int>(objects.size()) + 1) {
        screens->clear();
        screens->add_item(oglui::combo_item("no selection", -1));
        for (primitive* o : objects) screens->add_item(oglui::combo_item(o->get_label(), o->get_id()));
      } else {
        for (std::size_t i = 0; i < objects.size(); ++i) {
          screens->set_item_name(static_cast<int>(i) + 1, objects[i]->get_label());
          screens->set_item_id(static_cast<int>(i) + 1, objects[i]->get_id());
        }
      }
      // Selected by id after the list is current, since the position of an object may have
      // changed.
      screens->set_selected_by_id(key->fix_screen_id);
      screens->set_visible(key->fix_track_mode == 0);
    }
    if (oglui::item* beacon = panel->find_item(b + 11150, oglui::type_slider))
      beacon->set_visible(key->fix_track_mode == 1);
  }

  std::int32_t fixture_id = -1;
  // A device without a key counts as unlinked. A primitive that is neither a device nor a morvane
  // primitive returns here, leaving the link list and the fixture box as they were.
  if (device) fixture_id = key != nullptr ? key->fix_id : -1;
  else if (const auto* light = dynamic_cast<const morvane_primitive*>(p)) fixture_id = light->lfi;
  else return;
  if (auto* link = dynamic_cast<oglui::combo*>(panel->find_item(b + 14002, oglui::type_combo))) {
    link->set_enabled(true);
    const std::vector<std::string> names = fixtures().get_fixture_names();
    const std::vector<std::int32_t> ids = fixtures().get_fixture_ids();
    // Two fixed entries come first, so fixture i sits at position i + 2 and three fixtures make
    // five entries. Names and ids are read with the same index and must have equal length.
    if (link->get_item_count() != static_cast<int>(ids.size()) + 2) {
      link->clear();
      link->add_item(oglui::combo_item("New...", -2));
      link->add_item(oglui::combo_item("Not Linked", -1));
      for (std::size_t i = 0; i < ids.size(); ++i) link->add_item(oglui::combo_item(names[i], ids[i]));
    } else {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        link->set_item_name(static_cast<int>(i) + 2, names[i]);
        link->set_item_id(static_cast<int>(i) + 2, ids[i]);
      }
    }
    link->set_selected_by_id(fixture_id);
  }
  if (auto* artnet = dynamic_cast<oglui::widget*>(panel->find_item(b + fixture_panel_item, oglui::type_widget))) {
    artnet->set_min_size(180, 30);
    artnet->set_max_size(180, 600);
    // The fixture's controls are built only when the linked id changes; otherwise the existing
    // ones are just updated. Going from 4 to 7 builds for 7, going from 7 to -1 empties the box,
    // and staying at -1 does nothing.
    if (fixture_id != device_panel_fixture_) {
      if (fixture_id < 0) artnet->delete_all_items(true);
      else fixtures().build_fixture_oglui(fixture_id, artnet);
    } else if (fixture_id >= 0) {
      fixtures().update_fixture_oglui(fixture_id, artnet);
    }
    // Remembers which fixture the box now shows. It has to be stored after the comparison above,
    // or a change of link would go unnoticed.
    device_panel_fixture_ = fixture_id;
  }
}

// Finds the primitives an event applies to: the selection when the event names none, otherwise the
// ids in its text.
std::vector<primitive*> sg_ui::event_targets(const oglui::event& e) {
  std::vector<primitive*> out;
  if (sg_ == nullptr) return out;
  if (e.string_id.empty()) {
    for (const std::int32_t id : sg_->get_selected_primitive_ids())
      if (primitive* p = sg_->get_primitive(id)) out.push_back(p);
    return out;
  }
  std::istringstream ids(e.string_id);
  std::int32_t id = 0;
  // The ids are separated by white space, and reading stops at the first piece that is not a
  // number. An id with no primitive is skipped, and a repeated id gives its primitive twice: "7 7"
  // yields two entries.
  while (ids >> id)
    if (primitive* p = sg_->get_primitive(id)) out.push_back(p);
  return out;
}

// Applies one tracking control's event to one primitive, with c as the control's offset without
// ui_id_base. False means that c is not a tracking row. True means that it is one, even if the
// primitive had no key and nothing was written.
bool sg_ui::apply_tracking_row(primitive& p, int c, const oglui::event& e) {
  const bool tracking = (c >= 11148 && c <= 11152) || (c >= 11155 && c <= 11160) || c == 11171 || c == 11186 ||
                        c == 11187 || (c >= 11192 && c <= 11194) || (c >= 11198 && c <= 11204);
  if (!tracking) return false;
  projector_animation_key* key = tracks_targets(p) ? p.get_current_projector_key() : nullptr;
  if (key == nullptr) return true;
  if (c == 11171) {
    // The fixture is removed first, because the call needs the id that the next line resets to -1.
    fixtures().remove_fixture(key->fix_id);
    key->set_fix_id(-1);
  } else if (c == 11152) {
    property_rows::take_fixture_reference(p);
  } else if (c == 11148) {
    key->fix_st_enable = e.b_value;
  } else if (c == 11199) {
    key->fix_flip_quick_tilt = e.b_value;
  } else if (c == 11149) {
    key->fix_track_mode = e.i_value;
  } else if (c == 11151) {
    key->fix_screen_id = e.i_value;
  } else if (c == 11150) {
    // The slider delivers a double and the cast drops its fraction, so 12.7 becomes 12. The
    // slider's lowest value, -1, passes through unchanged.
    key->fix_ost_id = static_cast<std::int32_t>(e.d_value);
  } else if (c >= 11192 && c <= 11194) {
    // The range test keeps the index between 0 and 2: 11193 writes fix_to[1], the Y offset.
    key->fix_to[c - 11192] = e.d_value;
  } else if (const tracking_slider* s = find_tracking_slider(c)) {
    key->*s->field = e.d_value;
  }
  return true;
}

void sg_ui::fixtures_changed() { fixtures().update_oglui(); }

}  // namespace oxel::sg
