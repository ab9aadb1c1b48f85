#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels/cuda/particle_records.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/graph/auto_parameter_visitor.h"
#include "oxel/show/clock/time_engine.h"

// The kinds of auto parameter. Default construction gives what the factory
// creates: id -1, empty name, values 0, the number kinds with their usual ranges.
namespace oxel {

// A flag; shown as "True" or "False".
class auto_parameter_bool : public auto_parameter {
 public:
  auto_parameter_bool() = default;
  auto_parameter_bool(std::string name, int id, bool v) : auto_parameter(std::move(name), id, false), value(v) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_bool(*this); }
  std::string type() const override { return "auto_parameter_bool"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  bool value = false;
};

// A button without a value; pressing it notifies the owner. Shown by its
// name; its text is the base element alone.
class auto_parameter_button : public auto_parameter {
 public:
  auto_parameter_button() = default;
  auto_parameter_button(std::string name, int id) : auto_parameter(std::move(name), id, false) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_button(*this); }
  std::string type() const override { return "auto_parameter_button"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override { return s_value; }
};

// An integer with a default and the range the editors give their slider (the
// kind itself never clamps).
class auto_parameter_int : public auto_parameter {
 public:
  auto_parameter_int() = default;
  auto_parameter_int(std::string name, int id, std::int32_t v, std::int32_t def, std::int32_t min, std::int32_t max)
      : auto_parameter(std::move(name), id, false), value(v), default_value(def), min_value(min), max_value(max) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_int(*this); }
  std::string type() const override { return "auto_parameter_int"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  std::int32_t value = 0;
  std::int32_t default_value = 0;
  std::int32_t min_value = 0;
  std::int32_t max_value = 100;
};

// A 32-bit real with a default and a slider range; a value that is not
// finite is saved as the default.
class auto_parameter_float : public auto_parameter {
 public:
  auto_parameter_float() = default;
  auto_parameter_float(std::string name, int id, float v, float def, float min, float max)
      : auto_parameter(std::move(name), id, false), value(v), default_value(def), min_value(min), max_value(max) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float(*this); }
  std::string type() const override { return "auto_parameter_float"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  float value = 0.0f;
  float default_value = 0.0f;
  float min_value = 0.0f;
  float max_value = 1.0f;
};

// N reals with per-component defaults, ranges and labels (the labels come
// from the owner and are not saved).
template <int N>
class auto_parameter_float_vector : public auto_parameter {
 public:
  using components = std::array<float, N>;
  auto_parameter_float_vector() = default;
  // Value and default both start as `v`.
  auto_parameter_float_vector(std::string name, int id, const components& v, const components& min,
                              const components& max, std::array<std::string, N> component_labels)
      : auto_parameter(std::move(name), id, false),
        value(v),
        default_value(v),
        min_value(min),
        max_value(max),
        labels(std::move(component_labels)) {}
  int get_component_count() const override { return N; }
  // The components separated by single blanks; a component that is not finite shows as 0.
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  components value{};
  components default_value{};
  components min_value{};
  components max_value = filled(1.0f);
  std::array<std::string, N> labels;

 private:
  static constexpr components filled(float v) {
    components a{};
    a.fill(v);
    return a;
  }
};

class auto_parameter_float2 : public auto_parameter_float_vector<2> {
 public:
  using auto_parameter_float_vector<2>::auto_parameter_float_vector;
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float2(*this); }
  std::string type() const override { return "auto_parameter_float2"; }
};

class auto_parameter_float3 : public auto_parameter_float_vector<3> {
 public:
  using auto_parameter_float_vector<3>::auto_parameter_float_vector;
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float3(*this); }
  std::string type() const override { return "auto_parameter_float3"; }
};

// Made only by its owner: the registry has no creator for it.
class auto_parameter_float4 : public auto_parameter_float_vector<4> {
 public:
  using auto_parameter_float_vector<4>::auto_parameter_float_vector;
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float4(*this); }
  std::string type() const override { return "auto_parameter_float4"; }
};

// A text; expandable when built with a name by its owner.
class auto_parameter_text : public auto_parameter {
 public:
  auto_parameter_text() = default;
  auto_parameter_text(std::string name, int id, std::string t)
      : auto_parameter(std::move(name), id, true), text(std::move(t)) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_text(*this); }
  std::string type() const override { return "auto_parameter_text"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override { return text; }
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  std::string text;
};

// A choice among named items; `value` is the chosen item's value (not its
// position) and `selected_name` its name.
class auto_parameter_selection : public auto_parameter {
 public:
  struct item {
    std::int32_t value = -1;
    std::string name;
  };
  auto_parameter_selection() = default;
  // The selected name is that of the last item with the selected value;
  // empty when no item has it.
  auto_parameter_selection(std::string name, int id, std::vector<item> choices, std::int32_t selected);
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_selection(*this); }
  std::string type() const override { return "auto_parameter_selection"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override { return selected_name; }
  // The selected name is kept as read, not looked up in the items.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  std::int32_t value = -1;
  std::string selected_name;
  std::vector<item> items;
};

// A running clock; its three ids are the time, a play/pause button and a
// speed. The clock is not saved.
class auto_parameter_time : public auto_parameter {
 public:
  // A stopped clock at 30 frames per second.
  auto_parameter_time() : clock(30000, false) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_time(*this); }
  std::string type() const override { return "auto_parameter_time"; }
  int get_component_count() const override { return 3; }
  // The clock's current time as a time text ("HH:MM:SS:FF").
  std::string get_value_text() const override { return clock.get_current_time().to_string(); }
  // Also while the clock runs, so that its time text follows it.
  bool needs_refresh() const override { return auto_parameter::needs_refresh() || clock.get_play_speed() != 0.0; }
  // The base element alone.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  show::time_engine clock;
};

// A colour of three components, red, green and blue.
class auto_parameter_color_picker : public auto_parameter {
 public:
  auto_parameter_color_picker() = default;
  auto_parameter_color_picker(std::string name, int id, float red, float green, float blue)
      : auto_parameter(std::move(name), id, false), value{red, green, blue} {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_color_picker(*this); }
  std::string type() const override { return "auto_parameter_color_picker"; }
  int get_component_count() const override { return 4; }
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  std::array<float, 3> value{};
};

// The particle system's kinds. Each carries the record particles themselves
// carry, so that a module copies it into its kernels' records unchanged; the
// minimum and maximum are the editor's ranges, not clamps.

class auto_parameter_float_interpolation : public auto_parameter {
 public:
  auto_parameter_float_interpolation() = default;
  auto_parameter_float_interpolation(std::string name, int id, const cuda_kernels::float_interpolator& i,
                                     float minimum, float maximum)
      : auto_parameter(std::move(name), id, false), interpolator(i), min(minimum), max(maximum) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float_interpolation(*this); }
  std::string type() const override { return "auto_parameter_float_interpolation"; }
  int get_component_count() const override { return 4; }
  // The interpolator's current value.
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  cuda_kernels::float_interpolator interpolator;
  float min = 0.0f;
  float max = 0.0f;
};

class auto_parameter_float3_interpolation : public auto_parameter {
 public:
  auto_parameter_float3_interpolation() = default;
  auto_parameter_float3_interpolation(std::string name, int id, const cuda_kernels::float3_interpolator& i,
                                      std::array<float, 3> minimum, std::array<float, 3> maximum)
      : auto_parameter(std::move(name), id, false), interpolator(i), min(minimum), max(maximum) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_float3_interpolation(*this); }
  std::string type() const override { return "auto_parameter_float3_interpolation"; }
  int get_component_count() const override { return 8; }
  // The interpolator's current value, three numbers.
  std::string get_value_text() const override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;
  cuda_kernels::float3_interpolator interpolator;
  std::array<float, 3> min{};
  std::array<float, 3> max{};
};

// The fields of the float3 kind; its module saves them, its text is the base
// element alone.
class auto_parameter_color_interpolation : public auto_parameter {
 public:
  auto_parameter_color_interpolation() = default;
  auto_parameter_color_interpolation(std::string name, int id, const cuda_kernels::float3_interpolator& i,
                                     std::array<float, 3> minimum, std::array<float, 3> maximum)
      : auto_parameter(std::move(name), id, false), interpolator(i), min(minimum), max(maximum) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_color_interpolation(*this); }
  std::string type() const override { return "auto_parameter_color_interpolation"; }
  int get_component_count() const override { return 10; }
  std::string get_value_text() const override;
  cuda_kernels::float3_interpolator interpolator;
  std::array<float, 3> min{};
  std::array<float, 3> max{};
};

// When a particle condition holds: a property compared with one value or
// two; the editor's close button asks for its removal. Its module saves the
// record; its text is the base element alone.
class auto_parameter_condition : public auto_parameter {
 public:
  enum property : std::uint32_t { channel = 0, lifetime = 1, velocity = 2, input_value = 3 };
  enum statement : std::uint32_t { equal = 0, lower_than = 1, higher_than = 2, between = 3 };
  auto_parameter_condition() = default;
  auto_parameter_condition(std::string name, int id, const cuda_kernels::parameter_condition& c, bool can_remove)
      : auto_parameter(std::move(name), id, false), condition(c), removable(can_remove) {}
  void accept(auto_parameter_visitor& visitor) override { visitor.visit_condition(*this); }
  std::string type() const override { return "auto_parameter_condition"; }
  int get_component_count() const override { return 6; }
  // "Channel==3", "Lifetime<0.5", "Velocity>1", "0.2<Input<0.5".
  std::string get_value_text() const override;
  cuda_kernels::parameter_condition condition;
  bool removable = false;
  bool remove_requested = false;
};

}  // namespace oxel
