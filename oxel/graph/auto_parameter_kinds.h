#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter.h"
#include "oxel/timing/time.h"

// The kinds of auto parameter. Default construction gives what the factory
// creates: id -1, empty name, values 0, the number kinds with their usual ranges.
namespace oxel {

// A flag; shown as "True" or "False".
class auto_parameter_bool : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_bool"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  bool value = false;
};

// A button without a value; pressing it notifies the owner. Shown by its name.
class auto_parameter_button : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_button"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override { return s_value; }
};

// An integer with a default and the range the editors give their slider (the
// kind itself never clamps).
class auto_parameter_int : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_int"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  std::int32_t value = 0;
  std::int32_t default_value = 0;
  std::int32_t min_value = 0;
  std::int32_t max_value = 100;
};

// A 32-bit real with a default and a slider range.
class auto_parameter_float : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_float"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override;
  float value = 0.0f;
  float default_value = 0.0f;
  float min_value = 0.0f;
  float max_value = 1.0f;
};

// N reals with per-component defaults, ranges and labels.
template <int N>
class auto_parameter_float_vector : public auto_parameter {
 public:
  int get_component_count() const override { return N; }
  // The components separated by single blanks; a component that is not finite shows as 0.
  std::string get_value_text() const override;
  std::array<float, N> value{};
  std::array<float, N> default_value{};
  std::array<float, N> min_value{};
  std::array<float, N> max_value = filled(1.0f);
  std::array<std::string, N> labels;

 private:
  static constexpr std::array<float, N> filled(float v) {
    std::array<float, N> a{};
    a.fill(v);
    return a;
  }
};

class auto_parameter_float2 : public auto_parameter_float_vector<2> {
 public:
  std::string type() const override { return "auto_parameter_float2"; }
};

class auto_parameter_float3 : public auto_parameter_float_vector<3> {
 public:
  std::string type() const override { return "auto_parameter_float3"; }
};

// A text; expandable when built with a name by its owner.
class auto_parameter_text : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_text"; }
  int get_component_count() const override { return 1; }
  std::string get_value_text() const override { return text; }
  std::string text;
};

// A choice among named entries; `value` is the index of the chosen one.
class auto_parameter_selection : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_selection"; }
  int get_component_count() const override { return 1; }
  // The chosen entry's name; empty when the index names no entry.
  std::string get_value_text() const override;
  std::vector<std::string> entries;
  std::int32_t value = 0;
};

// A running clock at its own frame rate; its three ids are the time, a
// play/pause button and a speed.
class auto_parameter_time : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_time"; }
  int get_component_count() const override { return 3; }
  // The clock's time as a timecode.
  std::string get_value_text() const override { return time.to_string(); }
  bool needs_refresh() const override { return auto_parameter::needs_refresh() || play_speed != 0.0; }
  // Thousandths of a frame per second.
  std::int64_t frame_rate_milli = 30000;
  timing::time time;
  double play_speed = 0.0;
};

// A colour of three components, red, green and blue.
class auto_parameter_color_picker : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_color_picker"; }
  int get_component_count() const override { return 4; }
  std::string get_value_text() const override;
  std::array<float, 3> value{};
};

// The particle system's kinds: their values belong to the particle modules
// that edit them; here they carry the base part.
class auto_parameter_float_interpolation : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_float_interpolation"; }
  int get_component_count() const override { return 4; }
  std::string get_value_text() const override { return {}; }
};

class auto_parameter_float3_interpolation : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_float3_interpolation"; }
  int get_component_count() const override { return 8; }
  std::string get_value_text() const override { return {}; }
};

class auto_parameter_color_interpolation : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_color_interpolation"; }
  int get_component_count() const override { return 10; }
  std::string get_value_text() const override { return {}; }
};

class auto_parameter_condition : public auto_parameter {
 public:
  std::string type() const override { return "auto_parameter_condition"; }
  int get_component_count() const override { return 6; }
  std::string get_value_text() const override { return {}; }
};

}  // namespace oxel
