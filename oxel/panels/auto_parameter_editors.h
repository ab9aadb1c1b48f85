#pragma once

#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/auto_parameter_visitor.h"

namespace oxel {

class auto_parameter;
template <int N>
class auto_parameter_float_vector;

namespace oglui {
class container;
class widget;
}  // namespace oglui

// The editor of one parameter: the items of its kind, the item editing
// component k of parameter P having the id base + P + k. The caller owns the
// widget.
class auto_parameter_widget_builder : public auto_parameter_visitor {
 public:
  auto_parameter_widget_builder(int base_id, int width) : base_id(base_id), width(width) {}
  void visit_color_interpolation(auto_parameter_color_interpolation& p) override;
  void visit_condition(auto_parameter_condition& p) override;
  void visit_float3_interpolation(auto_parameter_float3_interpolation& p) override;
  void visit_float_interpolation(auto_parameter_float_interpolation& p) override;
  void visit_color_picker(auto_parameter_color_picker& p) override;
  void visit_time(auto_parameter_time& p) override;
  void visit_text(auto_parameter_text& p) override;
  void visit_selection(auto_parameter_selection& p) override;
  void visit_float4(auto_parameter_float4& p) override;
  void visit_float3(auto_parameter_float3& p) override;
  void visit_float2(auto_parameter_float2& p) override;
  void visit_float(auto_parameter_float& p) override;
  void visit_int(auto_parameter_int& p) override;
  void visit_bool(auto_parameter_bool& p) override;
  void visit_button(auto_parameter_button& p) override;

  int base_id;
  int width;
  oglui::widget* widget = nullptr;
};

// Writes an event of one of a parameter's editor items into the parameter;
// `relative_id` is the event's id less the editor's base.
class auto_parameter_event_applier : public auto_parameter_visitor {
 public:
  auto_parameter_event_applier(int relative_id, const oglui::event& e) : relative_id(relative_id), event(e) {}
  void visit_color_interpolation(auto_parameter_color_interpolation& p) override;
  void visit_condition(auto_parameter_condition& p) override;
  void visit_float3_interpolation(auto_parameter_float3_interpolation& p) override;
  void visit_float_interpolation(auto_parameter_float_interpolation& p) override;
  void visit_color_picker(auto_parameter_color_picker& p) override;
  void visit_time(auto_parameter_time& p) override;
  void visit_text(auto_parameter_text& p) override;
  void visit_selection(auto_parameter_selection& p) override;
  void visit_float4(auto_parameter_float4& p) override;
  void visit_float3(auto_parameter_float3& p) override;
  void visit_float2(auto_parameter_float2& p) override;
  void visit_float(auto_parameter_float& p) override;
  void visit_int(auto_parameter_int& p) override;
  void visit_bool(auto_parameter_bool& p) override;
  void visit_button(auto_parameter_button&) override {}

  int relative_id;
  oglui::event event;

 private:
  // The parameter's component the event's item edits.
  int component(const auto_parameter& p) const;
};

// Writes a parameter's current value into its editor's widgets in
// `container`, each found at `id_base` + an id of the parameter (together
// with `string_id` when that is not empty) and by its widget type; a missing
// widget or one of another type is skipped. `target_id` is the id to
// refresh: a vector's own id refreshes every component.
class auto_parameter_widget_updater : public auto_parameter_visitor {
 public:
  auto_parameter_widget_updater(int target_id, oglui::container* container, int id_base, std::string string_id)
      : target_id(target_id), container(container), id_base(id_base), string_id(std::move(string_id)) {}
  void visit_color_interpolation(auto_parameter_color_interpolation& p) override;
  void visit_condition(auto_parameter_condition& p) override;
  void visit_float3_interpolation(auto_parameter_float3_interpolation& p) override;
  void visit_float_interpolation(auto_parameter_float_interpolation& p) override;
  void visit_color_picker(auto_parameter_color_picker& p) override;
  void visit_time(auto_parameter_time& p) override;
  void visit_text(auto_parameter_text& p) override;
  void visit_selection(auto_parameter_selection& p) override;
  void visit_float4(auto_parameter_float4& p) override;
  void visit_float3(auto_parameter_float3& p) override;
  void visit_float2(auto_parameter_float2& p) override;
  void visit_float(auto_parameter_float& p) override;
  void visit_int(auto_parameter_int& p) override;
  void visit_bool(auto_parameter_bool& p) override;
  void visit_button(auto_parameter_button&) override {}

  int target_id;
  oglui::container* container;
  int id_base;
  std::string string_id;

 private:
  template <typename T>
  T* find(int id, int type) const;
  // The slider at `id` takes the value unclamped.
  void set_slider(int id, double value) const;
  void select_in_combo(int id, int value) const;
  template <int N>
  void update_vector(const auto_parameter_float_vector<N>& p) const;
};

// A value query: copies the parameter's current value of the component that
// `target_id` (parameter id + component) names into the event's value fields.
class auto_parameter_event_filler : public auto_parameter_visitor {
 public:
  auto_parameter_event_filler(int target_id, oglui::event& e) : target_id(target_id), event(e) {}
  void visit_color_interpolation(auto_parameter_color_interpolation& p) override;
  void visit_condition(auto_parameter_condition& p) override;
  void visit_float3_interpolation(auto_parameter_float3_interpolation& p) override;
  void visit_float_interpolation(auto_parameter_float_interpolation& p) override;
  void visit_color_picker(auto_parameter_color_picker& p) override;
  void visit_time(auto_parameter_time& p) override;
  void visit_text(auto_parameter_text& p) override;
  void visit_selection(auto_parameter_selection& p) override;
  void visit_float4(auto_parameter_float4& p) override;
  void visit_float3(auto_parameter_float3& p) override;
  void visit_float2(auto_parameter_float2& p) override;
  void visit_float(auto_parameter_float& p) override;
  void visit_int(auto_parameter_int& p) override;
  void visit_bool(auto_parameter_bool& p) override;
  void visit_button(auto_parameter_button&) override {}

  int target_id;
  oglui::event& event;
};

// Null for a null parameter; the editor gets a minimise button when the
// parameter is expandable.
oglui::widget* build_auto_parameter_widget(auto_parameter* parameter, int base_id, int width);
// The caller passes the parameter whose ids hold `relative_id`.
void apply_auto_parameter_event(auto_parameter* parameter, int relative_id, const oglui::event& e);

}  // namespace oxel
