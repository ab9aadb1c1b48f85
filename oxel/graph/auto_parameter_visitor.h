/*
 * Lets code act on a parameter by its concrete kind without casts: accept, called through the
 * base, runs the visit that takes the derived type. The visits are pure virtual, so a kind added
 * here has to be handled by each visitor before that visitor can be instantiated.
 */
#pragma once

namespace oxel {

// Forward declarations are enough for reference parameters. The kinds' header includes this one,
// so including it here would be circular.
class auto_parameter_color_interpolation;
class auto_parameter_condition;
class auto_parameter_float3_interpolation;
class auto_parameter_float_interpolation;
class auto_parameter_color_picker;
class auto_parameter_time;
class auto_parameter_text;
class auto_parameter_selection;
class auto_parameter_float4;
class auto_parameter_float3;
class auto_parameter_float2;
class auto_parameter_float;
class auto_parameter_int;
class auto_parameter_bool;
class auto_parameter_button;

// What the editors do with each kind of parameter: a parameter's `accept`
// calls exactly the visit of its kind.
class auto_parameter_visitor {
 public:
  // Virtual, so that a visitor can be deleted through this base.
  virtual ~auto_parameter_visitor() = default;
  // The particle system's kinds.
  virtual void visit_color_interpolation(auto_parameter_color_interpolation& p) = 0;
  virtual void visit_condition(auto_parameter_condition& p) = 0;
  virtual void visit_float3_interpolation(auto_parameter_float3_interpolation& p) = 0;
  virtual void visit_float_interpolation(auto_parameter_float_interpolation& p) = 0;
  virtual void visit_color_picker(auto_parameter_color_picker& p) = 0;
  virtual void visit_time(auto_parameter_time& p) = 0;
  virtual void visit_text(auto_parameter_text& p) = 0;
  virtual void visit_selection(auto_parameter_selection& p) = 0;
  virtual void visit_float4(auto_parameter_float4& p) = 0;
  virtual void visit_float3(auto_parameter_float3& p) = 0;
  virtual void visit_float2(auto_parameter_float2& p) = 0;
  virtual void visit_float(auto_parameter_float& p) = 0;
  virtual void visit_int(auto_parameter_int& p) = 0;
  virtual void visit_bool(auto_parameter_bool& p) = 0;
  virtual void visit_button(auto_parameter_button& p) = 0;
};

}  // namespace oxel
