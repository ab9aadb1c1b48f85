// The parameter editors: the items built for each kind of auto parameter,
// the events of those items written back into the parameter, and the
// per-frame copy of a parameter's value into its items.
#include "oxel/panels/auto_parameter_editors.h"

#include <array>
#include <cstdint>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/timing/time.h"

namespace oxel {

namespace {

constexpr int editor_anonymous_id = oglui::invalid_id;
constexpr int item_height = 16;
constexpr int field_style = 15;
constexpr int close_button_style = 12;
constexpr int fixed_width = 200;

oglui::oglui_interface* toolkit_or_null() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The editor window of every kind but bool and button, `d` wide.
oglui::widget* editor_window(const auto_parameter& p, int id, int d) {
  auto* w = new oglui::widget(p.s_value, id, true, false, true);
  w->set_bar_visible(true);
  w->set_margin(8);
  w->set_spacing(2);
  w->set_min_size(d, w->get_min_size().y());
  w->set_max_size(d, w->get_max_size().y());
  w->set_visible(p.is_visible);
  return w;
}

oglui::slider* add_slider(oglui::widget* w, const std::string& label, int id, double value, double min_value,
                          double max_value, int item_width) {
  auto* s = new oglui::slider(label, id, value, min_value, max_value);
  s->set_size(item_width, s->get_height());
  w->add_item(s);
  return s;
}

// A value slider: precision 5, undo as asked, enabled after the parameter.
oglui::slider* add_value_slider(oglui::widget* w, const auto_parameter& p, const std::string& label, int id,
                                double value, double min_value, double max_value, int item_width, bool undo) {
  oglui::slider* s = add_slider(w, label, id, value, min_value, max_value, item_width);
  s->set_precision(5);
  s->set_undo_on_release(undo);
  s->set_enabled(p.is_enabled);
  return s;
}

void add_title_row(oglui::widget* w, const std::string& text) {
  auto* title = new oglui::label("", editor_anonymous_id);
  title->set_label(text);
  title->set_alignment(0, 2);
  w->add_item(title);
  w->add_item(new oglui::line(fixed_width - 16, 1, 1.0f, false, editor_anonymous_id));
}

oglui::combo* add_combo(oglui::widget* w, const auto_parameter& p, const std::string& name, int id,
                        const std::vector<std::pair<std::string, int>>& entries, int selected, bool undo) {
  auto* c = new oglui::combo(name, id);
  c->set_size(fixed_width - 16, c->get_height());
  for (const auto& [text, entry_id] : entries) c->add_item(oglui::combo_item(text, entry_id));
  c->set_selected_by_id(selected);
  c->set_undo_enabled(undo);
  c->set_enabled(p.is_enabled);
  w->add_item(c);
  return c;
}

oglui::combo* add_mode_combo(oglui::widget* w, const auto_parameter& p, int id, int mode) {
  return add_combo(w, p, "Interpolation", id,
                   {{"None", 1}, {"Random", 2}, {"Linear", 3}, {"Strobe", 4}, {"Sinusoidal", 5}}, mode, true);
}

oglui::button* add_swatch(oglui::widget* w, const auto_parameter& p, int id, const std::array<float, 3>& rgb) {
  auto* b = new oglui::button("Color", id);
  b->set_style(field_style);
  b->set_size(fixed_width - 16, b->get_height());
  b->set_enabled(p.is_enabled);
  const oglui::color4 c(rgb[0], rgb[1], rgb[2], 1.0);
  b->set_colors(c, c);
  w->add_item(b);
  return b;
}

std::array<float, 3> rgb(const cuda_kernels::float3& v) { return {v.x, v.y, v.z}; }

// The holder of the bool and button kinds: one item, no title.
oglui::widget* plain_holder(oglui::item* it, int width) {
  auto* w = new oglui::widget("", editor_anonymous_id, true, false, true);
  w->set_margin(0);
  it->set_size(width - 16, item_height);
  w->add_item(it);
  return w;
}

// The birth or death label of an interpolation mode.
std::string birth_label(std::uint32_t mode) { return mode == 1 ? "Value" : mode == 2 ? "Rand Min" : "Birth"; }
std::string death_label(std::uint32_t mode) { return mode == 2 ? "Rand Max" : "Death"; }

}  // namespace

// --- building ---------------------------------------------------------------

void auto_parameter_widget_builder::visit_bool(auto_parameter_bool& p) {
  auto* t = new oglui::toggle(p.s_value, base_id + p.id, p.value);
  bit_field<std::uint32_t> undo(0u);
  undo.set_bit_value(oglui::toggle::undo_value_bit, p.auto_undo_redo);
  t->set_undo_options(undo);
  t->set_visible(p.is_visible);
  t->set_enabled(p.is_enabled);
  widget = plain_holder(t, width);
}

void auto_parameter_widget_builder::visit_button(auto_parameter_button& p) {
  auto* b = new oglui::button(p.s_value, base_id + p.id);
  b->set_visible(p.is_visible);
  b->set_enabled(p.is_enabled);
  widget = plain_holder(b, width);
}

void auto_parameter_widget_builder::visit_int(auto_parameter_int& p) {
  widget = editor_window(p, editor_anonymous_id, width);
  auto* l = new oglui::label(string_utils::to_string<int>(p.value), base_id + p.id);
  l->set_tooltip(p.s_value);
  l->set_editable(true);
  l->set_regex_filter("\\x2D?\\d*");
  l->set_size(width - 16, item_height);
  l->set_style(field_style);
  l->set_enabled(p.is_enabled);
  widget->add_item(l);
}

void auto_parameter_widget_builder::visit_text(auto_parameter_text& p) {
  widget = editor_window(p, editor_anonymous_id, width);
  auto* l = new oglui::label(p.text, base_id + p.id);
  l->set_tooltip(p.s_value);
  l->set_editable(true);
  l->set_text_mode(0);
  l->set_size(width - 16, item_height);
  l->set_style(field_style);
  l->set_enabled(p.is_enabled);
  widget->add_item(l);
}

void auto_parameter_widget_builder::visit_float(auto_parameter_float& p) {
  widget = editor_window(p, editor_anonymous_id, width);
  oglui::slider* s = add_value_slider(widget, p, "", base_id + p.id, p.value, p.min_value, p.max_value, width - 16,
                                      p.auto_undo_redo);
  s->set_default_value(p.default_value);
}

namespace {

template <int N>
oglui::widget* vector_editor(const auto_parameter_float_vector<N>& p, int base_id, int width) {
  oglui::widget* w = editor_window(p, editor_anonymous_id, width);
  for (std::size_t c = 0; c < static_cast<std::size_t>(N); ++c) {
    oglui::slider* s = add_value_slider(w, p, p.labels[c], base_id + p.id + static_cast<int>(c), p.value[c],
                                        p.min_value[c], p.max_value[c], width - 16, p.auto_undo_redo);
    s->set_default_value(p.default_value[c]);
  }
  return w;
}

}  // namespace

void auto_parameter_widget_builder::visit_float2(auto_parameter_float2& p) { widget = vector_editor(p, base_id, width); }
void auto_parameter_widget_builder::visit_float3(auto_parameter_float3& p) { widget = vector_editor(p, base_id, width); }
void auto_parameter_widget_builder::visit_float4(auto_parameter_float4& p) { widget = vector_editor(p, base_id, width); }

void auto_parameter_widget_builder::visit_selection(auto_parameter_selection& p) {
  widget = editor_window(p, editor_anonymous_id, width);
  auto* c = new oglui::combo(p.s_value, base_id + p.id);
  c->set_enabled(p.is_enabled);
  c->set_size(width - 16, item_height);
  for (const auto& entry : p.items) c->add_item(oglui::combo_item(entry.name, entry.value));
  if (p.value < 0) c->select_by_name(p.selected_name);
  else c->set_selected_by_id(p.value);
  widget->add_item(c);
}

void auto_parameter_widget_builder::visit_time(auto_parameter_time& p) {
  widget = editor_window(p, editor_anonymous_id, fixed_width);
  const int b = base_id + p.id;
  auto* text = new oglui::label(p.clock.get_current_time().to_string(), b);
  text->set_editable(true);
  text->set_text_mode(5);
  text->set_size(fixed_width - 16, item_height);
  text->set_style(field_style);
  text->set_enabled(p.is_enabled);
  widget->add_item(text);
  auto* play = new oglui::button(p.clock.get_play_speed() != 0.0 ? "Pause" : "Play", b + 1);
  play->set_size(fixed_width - 16, item_height);
  widget->add_item(play);
  oglui::slider* speed = add_slider(widget, "Speed", b + 2, p.clock.get_play_speed(), -5.0, 5.0, fixed_width - 16);
  speed->set_size(fixed_width - 16, item_height);
}

void auto_parameter_widget_builder::visit_color_picker(auto_parameter_color_picker& p) {
  widget = editor_window(p, editor_anonymous_id, fixed_width);
  const int b = base_id + p.id;
  const char* names[3] = {"R", "G", "B"};
  for (int c = 0; c < 3; ++c) add_value_slider(widget, p, names[c], b + c, p.value[c], 0.0, 1.0, fixed_width - 16, true);
  add_swatch(widget, p, b + 3, p.value);
}

void auto_parameter_widget_builder::visit_float_interpolation(auto_parameter_float_interpolation& p) {
  widget = editor_window(p, editor_anonymous_id, fixed_width);
  const int b = base_id + p.id;
  const std::uint32_t mode = p.interpolator.interpolation;
  add_mode_combo(widget, p, b, static_cast<int>(mode));
  if (mode == 4 || mode == 5) add_slider(widget, "Param", b + 1, p.interpolator.param, 0.0, 10.0, fixed_width - 16);
  add_value_slider(widget, p, birth_label(mode), b + 2, p.interpolator.min, p.min, p.max, fixed_width - 16, true);
  if (mode != 1)
    add_value_slider(widget, p, death_label(mode), b + 3, p.interpolator.max, p.min, p.max, fixed_width - 16, true);
}

namespace {

// The shared part of the float3 and colour interpolations; `colour` adds the
// swatches and names the components R, G, B.
oglui::widget* vector_interpolation_editor(const auto_parameter& p, const cuda_kernels::float3_interpolator& v,
                                           const std::array<float, 3>& lo, const std::array<float, 3>& hi,
                                           int b, bool colour) {
  oglui::widget* w = editor_window(p, editor_anonymous_id, fixed_width);
  const std::uint32_t mode = v.interpolation;
  add_mode_combo(w, p, b, static_cast<int>(mode));
  if (mode == 4 || mode == 5) {
    oglui::slider* rate = add_slider(w, colour ? "Value" : "Param", b + 1, v.param, 0.0, 10.0, fixed_width - 16);
    if (colour) rate->set_precision(5);
  }
  const std::array<const char*, 3> names = colour ? std::array<const char*, 3>{"R", "G", "B"}
                                                  : std::array<const char*, 3>{"X", "Y", "Z"};
  const std::array<float, 3> birth = rgb(v.min);
  const std::array<float, 3> death = rgb(v.max);
  add_title_row(w, birth_label(mode));
  for (int c = 0; c < 3; ++c)
    add_value_slider(w, p, names[c], b + 2 + c, birth[c], lo[c], hi[c], fixed_width - 16, true);
  if (colour) add_swatch(w, p, b + 5, birth);
  if (mode != 1) {
    const int first = colour ? b + 6 : b + 5;
    add_title_row(w, death_label(mode));
    for (int c = 0; c < 3; ++c)
      add_value_slider(w, p, names[c], first + c, death[c], lo[c], hi[c], fixed_width - 16, true);
    if (colour) add_swatch(w, p, b + 9, death);
  }
  return w;
}

}  // namespace

void auto_parameter_widget_builder::visit_float3_interpolation(auto_parameter_float3_interpolation& p) {
  widget = vector_interpolation_editor(p, p.interpolator, p.min, p.max, base_id + p.id, false);
}

void auto_parameter_widget_builder::visit_color_interpolation(auto_parameter_color_interpolation& p) {
  widget = vector_interpolation_editor(p, p.interpolator, p.min, p.max, base_id + p.id, true);
}

void auto_parameter_widget_builder::visit_condition(auto_parameter_condition& p) {
  const int b = base_id + p.id;
  widget = editor_window(p, b + 4, fixed_width);
  if (p.removable) {
    widget->set_close_button(true);
    widget->set_close_button_style(close_button_style);
  }
  const auto& c = p.condition;
  add_combo(widget, p, "Conditional Property", b, {{"Channel", 0}, {"Lifetime", 1}, {"Velocity", 2}, {"Input", 3}},
            static_cast<int>(c.conditional_property), true);
  add_combo(widget, p, "Statement Type", b + 1,
            {{"Equal", 0}, {"Lower Than", 1}, {"Higher Than", 2}, {"Between", 3}},
            static_cast<int>(c.conditional_statement_type), true);
  const double top = c.conditional_property == 0 ? 16.0 : c.conditional_property == 2 ? 100.0 : 1.0;
  const bool between = c.conditional_statement_type == 3;
  if (c.conditional_property == 3) {
    add_title_row(widget, "Input");
    add_value_slider(widget, p, "", b + 5, c.input, 0.0, top, fixed_width - 16, true);
  }
  add_title_row(widget, between ? "Low Value" : "Value");
  add_value_slider(widget, p, "", b + 2, c.low_value, 0.0, top, fixed_width - 16, true);
  if (between) {
    add_title_row(widget, "High Value");
    add_value_slider(widget, p, "", b + 3, c.high_value, 0.0, top, fixed_width - 16, true);
  }
}

// --- applying ---------------------------------------------------------------

int auto_parameter_event_applier::component(const auto_parameter& p) const { return relative_id - p.id; }

void auto_parameter_event_applier::visit_bool(auto_parameter_bool& p) { p.value = event.b_value; }
void auto_parameter_event_applier::visit_int(auto_parameter_int& p) {
  p.value = string_utils::from_string<int>(event.s_value);
}
void auto_parameter_event_applier::visit_float(auto_parameter_float& p) { p.value = static_cast<float>(event.d_value); }
void auto_parameter_event_applier::visit_text(auto_parameter_text& p) { p.text = event.s_value; }

void auto_parameter_event_applier::visit_selection(auto_parameter_selection& p) {
  p.value = event.i_value;
  p.selected_name = event.s_value;
}

namespace {

// Components before the last by their own id; any other id writes the last.
template <int N>
void apply_vector(auto_parameter_float_vector<N>& p, int k, double value) {
  const std::size_t c = static_cast<std::size_t>(k >= 0 && k < N - 1 ? k : N - 1);
  p.value[c] = static_cast<float>(value);
}

}  // namespace

void auto_parameter_event_applier::visit_float2(auto_parameter_float2& p) { apply_vector(p, component(p), event.d_value); }
void auto_parameter_event_applier::visit_float3(auto_parameter_float3& p) { apply_vector(p, component(p), event.d_value); }
void auto_parameter_event_applier::visit_float4(auto_parameter_float4& p) { apply_vector(p, component(p), event.d_value); }

void auto_parameter_event_applier::visit_time(auto_parameter_time& p) {
  switch (component(p)) {
    case 0: {
      timing::time t;
      if (timing::time::parse(event.s_value, t)) p.clock.set_time_now(t);
      break;
    }
    case 1:
      // The button shows the local state; a peer's event carries its own.
      if (!event.network_event) event.b_value = p.clock.get_play_speed() != 0.0;
      p.clock.set_play_speed(event.b_value ? 0.0 : 1.0);
      break;
    case 2:
      p.clock.set_play_speed(event.d_value);
      break;
    default:
      break;
  }
}

namespace {

void paint_swatch(int id, const std::string& string_id, const std::array<float, 3>& rgb) {
  oglui::oglui_interface* ui = toolkit_or_null();
  if (ui == nullptr) return;
  if (oglui::item* swatch = ui->get_item_by_string_id(id, string_id, oglui::type_button)) {
    const oglui::color4 c(rgb[0], rgb[1], rgb[2], 1.0);
    swatch->set_colors(c, c);
  }
}

void open_picker(const std::string& title, const std::array<float, 3>& rgb, int target, const std::string& string_id) {
  if (oglui::oglui_interface* ui = toolkit_or_null())
    ui->show_color_picker(title, oglui::color4(rgb[0], rgb[1], rgb[2], 1.0), target, string_id, editor_anonymous_id, "");
}

bool from_picker(const oglui::event& e) { return e.type == oglui::type_color_picker; }

}  // namespace

void auto_parameter_event_applier::visit_color_picker(auto_parameter_color_picker& p) {
  const int b = event.id - component(p);
  switch (component(p)) {
    case 0:
      if (from_picker(event)) {
        p.value = {static_cast<float>(event.a_data), static_cast<float>(event.b_data),
                   static_cast<float>(event.c_data)};
        if (oglui::oglui_interface* ui = toolkit_or_null())
          for (int c = 0; c < 3; ++c)
            if (auto* s = dynamic_cast<oglui::slider*>(ui->get_item_by_string_id(b + c, event.string_id,
                                                                                 oglui::type_slider)))
              s->set_value(p.value[c], true);
      } else {
        p.value[0] = static_cast<float>(event.d_value);
      }
      break;
    case 1:
    case 2:
      p.value[component(p)] = static_cast<float>(event.d_value);
      break;
    case 3:
      open_picker(event.s_value, p.value, b, event.string_id);
      break;
    default:
      break;
  }
  paint_swatch(b + 3, event.string_id, p.value);
}

void auto_parameter_event_applier::visit_float_interpolation(auto_parameter_float_interpolation& p) {
  auto& v = p.interpolator;
  switch (component(p)) {
    case 0:
      v.interpolation = static_cast<std::uint32_t>(event.i_value);
      p.refresh_state = auto_parameter::refresh_rebuild;
      break;
    case 1: v.param = static_cast<float>(event.d_value); break;
    case 2: v.min = static_cast<float>(event.d_value); break;
    case 3: v.max = static_cast<float>(event.d_value); break;
    default: break;
  }
}

namespace {

void set_component(cuda_kernels::float3& v, int c, double value) {
  (c == 0 ? v.x : c == 1 ? v.y : v.z) = static_cast<float>(value);
}

}  // namespace

void auto_parameter_event_applier::visit_float3_interpolation(auto_parameter_float3_interpolation& p) {
  auto& v = p.interpolator;
  const int k = component(p);
  if (k == 0) {
    v.interpolation = static_cast<std::uint32_t>(event.i_value);
    p.refresh_state = auto_parameter::refresh_rebuild;
  } else if (k == 1) {
    v.param = static_cast<float>(event.d_value);
  } else if (k >= 2 && k <= 4) {
    set_component(v.min, k - 2, event.d_value);
  } else if (k >= 5 && k <= 7) {
    set_component(v.max, k - 5, event.d_value);
  }
}

void auto_parameter_event_applier::visit_color_interpolation(auto_parameter_color_interpolation& p) {
  auto& v = p.interpolator;
  const int k = component(p);
  const int b = event.id - k;
  const auto take_picked = [this](cuda_kernels::float3& colour) {
    colour = {static_cast<float>(event.a_data), static_cast<float>(event.b_data), static_cast<float>(event.c_data)};
  };
  switch (k) {
    case 0:
      v.interpolation = static_cast<std::uint32_t>(event.i_value);
      p.refresh_state = auto_parameter::refresh_rebuild;
      break;
    case 1: v.param = static_cast<float>(event.d_value); break;
    case 2:
      if (from_picker(event)) take_picked(v.min);
      else v.min.x = static_cast<float>(event.d_value);
      break;
    case 3: v.min.y = static_cast<float>(event.d_value); break;
    case 4: v.min.z = static_cast<float>(event.d_value); break;
    case 5: open_picker("Min Color", rgb(v.min), b + 2, event.string_id); break;
    case 6:
      if (from_picker(event)) take_picked(v.max);
      else v.max.x = static_cast<float>(event.d_value);
      break;
    case 7: v.max.y = static_cast<float>(event.d_value); break;
    case 8: v.max.z = static_cast<float>(event.d_value); break;
    case 9: open_picker("Max Color", rgb(v.max), b + 6, event.string_id); break;
    default: break;
  }
  paint_swatch(b + 5, event.string_id, rgb(v.min));
  paint_swatch(b + 9, event.string_id, rgb(v.max));
}

void auto_parameter_event_applier::visit_condition(auto_parameter_condition& p) {
  auto& c = p.condition;
  switch (component(p)) {
    case 0:
      c.conditional_property = static_cast<std::uint32_t>(event.i_value);
      p.refresh_state = auto_parameter::refresh_rebuild;
      break;
    case 1:
      c.conditional_statement_type = static_cast<std::uint32_t>(event.i_value);
      p.refresh_state = auto_parameter::refresh_rebuild;
      break;
    case 2: c.low_value = static_cast<float>(event.d_value); break;
    case 3: c.high_value = static_cast<float>(event.d_value); break;
    case 4:
      if (event.event_type == oglui::event_type::close) p.remove_requested = true;
      break;
    case 5: c.input = static_cast<float>(event.d_value); break;
    default: break;
  }
}

// --- refreshing -------------------------------------------------------------

template <typename T>
T* auto_parameter_widget_updater::find(int id, int type) const {
  if (container == nullptr) return nullptr;
  oglui::item* it = string_id.empty() ? container->find_item(id_base + id, type)
                                      : container->find_item_by_string_id(id_base + id, string_id, type);
  return dynamic_cast<T*>(it);
}

void auto_parameter_widget_updater::set_slider(int id, double value) const {
  if (auto* s = find<oglui::slider>(id, oglui::type_slider)) s->set_value(value, true);
}

void auto_parameter_widget_updater::select_in_combo(int id, int value) const {
  if (auto* c = find<oglui::combo>(id, oglui::type_combo)) c->set_selected_by_id(value);
}

void auto_parameter_widget_updater::visit_bool(auto_parameter_bool& p) {
  if (auto* t = find<oglui::toggle>(target_id, oglui::type_toggle)) t->set_value(p.value);
}

void auto_parameter_widget_updater::visit_int(auto_parameter_int& p) {
  // A label being typed into keeps the user's text.
  if (auto* l = find<oglui::label>(target_id, oglui::type_label))
    if (!l->is_editing()) l->set_label(string_utils::to_string<int>(p.value));
}

void auto_parameter_widget_updater::visit_text(auto_parameter_text& p) {
  if (auto* l = find<oglui::label>(target_id, oglui::type_label))
    if (!l->is_editing()) l->set_label(p.text);
}

void auto_parameter_widget_updater::visit_float(auto_parameter_float& p) {
  if (auto* s = find<oglui::slider>(target_id, oglui::type_slider)) {
    s->set_value(p.value, true);
    s->set_min_value(p.min_value);
    s->set_max_value(p.max_value);
  }
}

template <int N>
void auto_parameter_widget_updater::update_vector(const auto_parameter_float_vector<N>& p) const {
  const int k = target_id - p.id;
  if (k == 0) {
    for (int i = 0; i < N; ++i) set_slider(target_id + i, p.value[static_cast<std::size_t>(i)]);
  } else if (k > 0 && k < N) {
    set_slider(target_id, p.value[static_cast<std::size_t>(k)]);
  }
}

void auto_parameter_widget_updater::visit_float2(auto_parameter_float2& p) { update_vector(p); }
void auto_parameter_widget_updater::visit_float3(auto_parameter_float3& p) { update_vector(p); }
void auto_parameter_widget_updater::visit_float4(auto_parameter_float4& p) { update_vector(p); }

void auto_parameter_widget_updater::visit_selection(auto_parameter_selection& p) {
  auto* c = find<oglui::combo>(target_id, oglui::type_combo);
  if (c == nullptr) return;
  c->clear();
  for (const auto& item : p.items) c->add_item(oglui::combo_item(item.name, item.value));
  // A negative value ("No Cue", say) is chosen by its text.
  if (p.value < 0) {
    c->select_by_name(p.selected_name);
  } else {
    c->set_selected_by_id(p.value);
  }
}

void auto_parameter_widget_updater::visit_time(auto_parameter_time& p) {
  switch (target_id - p.id) {
    case 0:
      if (auto* l = find<oglui::label>(target_id, oglui::type_label))
        if (!l->is_editing()) l->set_label(p.clock.get_current_time().to_string());
      break;
    case 1:
      if (auto* play = find<oglui::button>(target_id, oglui::type_button))
        play->set_label(p.clock.get_play_speed() != 0.0 ? "Pause" : "Play");
      break;
    case 2: set_slider(target_id, p.clock.get_play_speed()); break;
    default: break;
  }
}

void auto_parameter_widget_updater::visit_color_picker(auto_parameter_color_picker& p) {
  const int k = target_id - p.id;
  if (k < 0 || k >= 3) return;
  set_slider(target_id, p.value[static_cast<std::size_t>(k)]);
  // The swatch beside the sliders shows the colour they make.
  if (auto* swatch = find<oglui::button>(p.id + 3, oglui::type_button)) {
    const oglui::color4 colour(p.value[0], p.value[1], p.value[2], 1.0);
    swatch->set_colors(colour, colour);
  }
}

void auto_parameter_widget_updater::visit_float_interpolation(auto_parameter_float_interpolation& p) {
  switch (target_id - p.id) {
    case 0: select_in_combo(target_id, static_cast<int>(p.interpolator.interpolation)); break;
    case 1: set_slider(target_id, p.interpolator.param); break;
    case 2: set_slider(target_id, p.interpolator.min); break;
    case 3: set_slider(target_id, p.interpolator.max); break;
    default: break;
  }
}

namespace {

float component_of(const cuda_kernels::float3& v, int c) { return c == 0 ? v.x : c == 1 ? v.y : v.z; }

}  // namespace

void auto_parameter_widget_updater::visit_float3_interpolation(auto_parameter_float3_interpolation& p) {
  const int k = target_id - p.id;
  if (k == 0) select_in_combo(target_id, static_cast<int>(p.interpolator.interpolation));
  else if (k == 1) set_slider(target_id, p.interpolator.param);
  else if (k >= 2 && k <= 4) set_slider(target_id, component_of(p.interpolator.min, k - 2));
  else if (k >= 5 && k <= 7) set_slider(target_id, component_of(p.interpolator.max, k - 5));
}

void auto_parameter_widget_updater::visit_color_interpolation(auto_parameter_color_interpolation& p) {
  const int k = target_id - p.id;
  if (k == 0) select_in_combo(target_id, static_cast<int>(p.interpolator.interpolation));
  else if (k == 1) set_slider(target_id, p.interpolator.param);
  else if (k >= 2 && k <= 4) set_slider(target_id, component_of(p.interpolator.min, k - 2));
  else if (k >= 6 && k <= 8) set_slider(target_id, component_of(p.interpolator.max, k - 6));
}

void auto_parameter_widget_updater::visit_condition(auto_parameter_condition& p) {
  const auto& c = p.condition;
  switch (target_id - p.id) {
    case 0: select_in_combo(target_id, static_cast<int>(c.conditional_property)); break;
    case 1: select_in_combo(target_id, static_cast<int>(c.conditional_statement_type)); break;
    case 2: set_slider(target_id, c.low_value); break;
    case 3: set_slider(target_id, c.high_value); break;
    case 5: set_slider(target_id, c.input); break;
    default: break;
  }
}

// --- the value query --------------------------------------------------------

namespace {

template <int N>
void fill_vector(const auto_parameter_float_vector<N>& p, int k, oglui::event& e) {
  if (k >= 0 && k < N) e.d_value = p.value[static_cast<std::size_t>(k)];
}

void fill_colour(const cuda_kernels::float3& c, oglui::event& e) {
  e.d_value = c.x;
  e.a_data = c.x;
  e.b_data = c.y;
  e.c_data = c.z;
}

}  // namespace

void auto_parameter_event_filler::visit_bool(auto_parameter_bool& p) { event.b_value = p.value; }
void auto_parameter_event_filler::visit_int(auto_parameter_int& p) { event.s_value = std::to_string(p.value); }
void auto_parameter_event_filler::visit_float(auto_parameter_float& p) { event.d_value = p.value; }
void auto_parameter_event_filler::visit_float2(auto_parameter_float2& p) { fill_vector(p, target_id - p.id, event); }
void auto_parameter_event_filler::visit_float3(auto_parameter_float3& p) { fill_vector(p, target_id - p.id, event); }
void auto_parameter_event_filler::visit_float4(auto_parameter_float4& p) { fill_vector(p, target_id - p.id, event); }
void auto_parameter_event_filler::visit_text(auto_parameter_text& p) { event.s_value = p.text; }

void auto_parameter_event_filler::visit_selection(auto_parameter_selection& p) {
  event.i_value = p.value;
  event.s_value = p.selected_name;
}

void auto_parameter_event_filler::visit_time(auto_parameter_time& p) {
  const int k = target_id - p.id;
  if (k == 0) event.s_value = p.clock.get_current_time().to_string();
  else if (k == 2) event.d_value = p.clock.get_play_speed();
}

void auto_parameter_event_filler::visit_color_picker(auto_parameter_color_picker& p) {
  const int k = target_id - p.id;
  if (k >= 0 && k < 3) event.d_value = p.value[static_cast<std::size_t>(k)];
  event.a_data = p.value[0];
  event.b_data = p.value[1];
  event.c_data = p.value[2];
}

void auto_parameter_event_filler::visit_float_interpolation(auto_parameter_float_interpolation& p) {
  const auto& v = p.interpolator;
  switch (target_id - p.id) {
    case 0: event.i_value = static_cast<int>(v.interpolation); break;
    case 1: event.d_value = v.param; break;
    case 2: event.d_value = v.min; break;
    case 3: event.d_value = v.max; break;
    default: break;
  }
}

void auto_parameter_event_filler::visit_float3_interpolation(auto_parameter_float3_interpolation& p) {
  const auto& v = p.interpolator;
  const int k = target_id - p.id;
  const auto component = [](const cuda_kernels::float3& c, int i) { return i == 0 ? c.x : i == 1 ? c.y : c.z; };
  if (k == 0) event.i_value = static_cast<int>(v.interpolation);
  else if (k == 1) event.d_value = v.param;
  else if (k >= 2 && k <= 4) event.d_value = component(v.min, k - 2);
  else if (k >= 5 && k <= 7) event.d_value = component(v.max, k - 5);
}

void auto_parameter_event_filler::visit_color_interpolation(auto_parameter_color_interpolation& p) {
  const auto& v = p.interpolator;
  switch (target_id - p.id) {
    case 0: event.i_value = static_cast<int>(v.interpolation); break;
    case 1: event.d_value = v.param; break;
    case 2: fill_colour(v.min, event); break;
    case 3: event.d_value = v.min.y; break;
    case 4: event.d_value = v.min.z; break;
    case 6: fill_colour(v.max, event); break;
    case 7: event.d_value = v.max.y; break;
    case 8: event.d_value = v.max.z; break;
    default: break;
  }
}

void auto_parameter_event_filler::visit_condition(auto_parameter_condition& p) {
  const auto& c = p.condition;
  switch (target_id - p.id) {
    case 0: event.i_value = static_cast<int>(c.conditional_property); break;
    case 1: event.i_value = static_cast<int>(c.conditional_statement_type); break;
    case 2: event.d_value = c.low_value; break;
    case 3: event.d_value = c.high_value; break;
    case 5: event.d_value = c.input; break;
    default: break;
  }
}

// --- entry points -----------------------------------------------------------

oglui::widget* build_auto_parameter_widget(auto_parameter* parameter, int base_id, int width) {
  if (parameter == nullptr) return nullptr;
  auto_parameter_widget_builder builder(base_id, width);
  parameter->accept(builder);
  if (builder.widget != nullptr) builder.widget->set_minimize_button(parameter->is_expandable);
  return builder.widget;
}

void apply_auto_parameter_event(auto_parameter* parameter, int relative_id, const oglui::event& e) {
  if (parameter == nullptr) return;
  auto_parameter_event_applier applier(relative_id, e);
  parameter->accept(applier);
}

}  // namespace oxel
