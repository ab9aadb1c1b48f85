#pragma once

// The shapes the property sub-panels are made of: 180-pixel controls,
// undoable or not, titled boxes that can be folded, and the grey sub-panel
// background.
#include <initializer_list>
#include <string>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"

namespace oxel::sg::panels {

inline constexpr int property_control_width = 180;
inline constexpr oglui::color4 property_background{0.2, 0.2, 0.2, 1.0};

template <class T>
T* sized(T* control) {
  control->set_size(property_control_width, control->get_height());
  return control;
}

// An undoable slider posts, at the end of a drag or an edit, the value it
// had at the press as the way back.
inline oglui::slider* make_slider(const std::string& label, int id, double value, double minimum, double maximum,
                                  bool undoable) {
  auto* s = sized(new oglui::slider(label, id, value, minimum, maximum));
  s->set_undo_on_release(undoable);
  return s;
}

inline oglui::toggle* make_toggle(const std::string& label, int id, bool undoable) {
  auto* t = sized(new oglui::toggle(label, id, false));
  if (undoable) t->set_undo_options(bit_field<std::uint32_t>(1u << oglui::toggle::undo_value_bit));
  return t;
}

struct combo_entry {
  const char* text;
  int id;
};

inline oglui::combo* make_combo(const std::string& label, int id, std::initializer_list<combo_entry> entries,
                                bool undoable) {
  auto* c = sized(new oglui::combo(label, id));
  for (const combo_entry& e : entries) c->add_item(oglui::combo_item(e.text, e.id));
  c->set_undo_enabled(undoable);
  return c;
}

// A titled box that cannot be moved; `foldable` gives it the minimise
// button, `folded` starts it minimised.
inline oglui::widget* property_box(const std::string& label, int id, bool foldable = false, bool folded = false) {
  auto* box = new oglui::widget(label, id, true, true, true);
  if (foldable) box->set_minimize_button(true);
  if (folded) box->minimize();
  return box;
}

inline constexpr bool undoable = true;
inline constexpr bool no_undo = false;

struct property_slider_row {
  const char* label;
  int offset;
  double value, minimum, maximum;
};

inline void add_property_sliders(oglui::container& box, int base, std::initializer_list<property_slider_row> rows,
                                 bool undo) {
  for (const property_slider_row& r : rows)
    box.add_item(make_slider(r.label, base + r.offset, r.value, r.minimum, r.maximum, undo));
}

// A per-kind sub-panel of the Properties panel.
inline oglui::widget* make_sub_panel(int id) {
  auto* panel = property_box("Properties", id);
  panel->set_background_color(property_background);
  panel->set_position(0, 0);
  return panel;
}

}  // namespace oxel::sg::panels
