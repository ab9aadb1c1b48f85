#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// Numeric constants (5 float, 6 int, 7 bool, 8 vec2, 9 vec3, 10 vec4): output
// 0 carries parameter 0 "Float", "Int", "Bool" or "Vec"; the vector types
// also put each component on outputs 1..n, the very numbers of the vector.
class graph_numeric_value_module : public graph_module {
 public:
  static constexpr int float_type = 5;
  static constexpr int int_type = 6;
  static constexpr int bool_type = 7;
  static constexpr int vec2_type = 8;
  static constexpr int vec3_type = 9;
  static constexpr int vec4_type = 10;

  graph_numeric_value_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 private:
  // 0 for the single-number types.
  int get_component_count() const;
  int type_;
};

// Element-wise functions of their inputs' numbers (26 sin, 27 cos, 28 tan
// with one unlabelled input; 29 arctan with "(x)" and "(y)"); output 1 is a
// vector as long as the shortest input. Inputs have the ids 0, 100, 101 ...
class graph_trigo_module : public graph_module {
 public:
  static constexpr int sin_type = 26;
  static constexpr int cos_type = 27;
  static constexpr int tan_type = 28;
  static constexpr int arctan_type = 29;

  graph_trigo_module(std::string name, int type);
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void read(std::istream& in) override { read_base(in, "graph_trigo_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_trigo_module"); }
  void create_slots() override;
  void process(float dt) override;
  // The function of the inputs' values at one index, in input order.
  virtual float evaluate(const std::vector<float>& values) const;

 private:
  int type_;
  std::vector<std::string> input_names_;
};

// Element-wise arithmetic (30 +, 31 -, 32 *, 33 /) of input 0 and input 1
// into the vector on output 2; as long as the shorter operand, never
// broadcast, and a division by zero gives the IEEE result.
class graph_math_operator_module : public graph_module {
 public:
  static constexpr int plus_type = 30;
  static constexpr int minus_type = 31;
  static constexpr int multiply_type = 32;
  static constexpr int divide_type = 33;

  graph_math_operator_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void read(std::istream& in) override { read_base(in, "graph_math_operator_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_math_operator_module"); }
  void create_slots() override;
  void process(float dt) override;
  virtual float apply(float left, float right) const;

 private:
  int type_;
};

// Numeric comparisons (34 ==, 36 !=, 37 <, 38 <=, 39 >, 40 >=): output 2 is
// 1.0 when every compared pair passes (also when none is compared), else 0.
class graph_comparison_operator_module : public graph_module {
 public:
  static constexpr int equal_type = 34;
  static constexpr int not_equal_type = 36;
  static constexpr int lesser_type = 37;
  static constexpr int lesser_or_equal_type = 38;
  static constexpr int greater_type = 39;
  static constexpr int greater_or_equal_type = 40;

  graph_comparison_operator_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
  // Exact comparison of two floats, without tolerance.
  virtual bool compare(float left, float right) const;

 private:
  int type_;
};

// "Length" (41): the Euclidean length of the numbers on input 0.
class graph_vec_length_module : public graph_module {
 public:
  static constexpr int type = 41;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  // Only 0: modules of this type are never counted when a new one is named.
  bool is_type(int type_id) const override { return type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
};

// "Rescale" (42): each number mapped from "Min In".."Max In" onto "Min
// Out".."Max Out", clamped to the input range when "Clamp Values" is set.
class graph_rescale_module : public graph_module {
 public:
  static constexpr int type = 42;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  // Only 0: modules of this type are never counted when a new one is named.
  bool is_type(int type_id) const override { return type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
};

// What "Smooth" and "Delay" share: they keep the numbers of input 0 with
// their time stamps over the last "Delay (sec)" seconds and send their
// average per component (smooth) or the oldest kept numbers (delay).
class graph_timed_samples_module : public graph_module {
 public:
  static constexpr int smooth_type = 43;
  static constexpr int delay_type = 44;

  graph_timed_samples_module(std::string name, int type) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

 private:
  struct sample {
    std::int64_t time_ms = 0;
    std::vector<float> values;
  };
  int type_;
  std::vector<sample> samples_;
};

// "Smooth" (43): the average per component over the window.
class graph_smooth_module : public graph_timed_samples_module {
 public:
  explicit graph_smooth_module(std::string name) : graph_timed_samples_module(std::move(name), smooth_type) {}
};

// "Delay" (44): the input as it was a window ago.
class graph_delay_module : public graph_timed_samples_module {
 public:
  explicit graph_delay_module(std::string name) : graph_timed_samples_module(std::move(name), delay_type) {}
};

// "Count" (45): the number of elements of what input 0 holds (blobs for a
// blob set, 1 for any other single value, 0 for nothing).
class graph_count_module : public graph_module {
 public:
  static constexpr int type = 45;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
};

// "Segment Intersect" (46): the middle of the closest points of segments
// A1-A2 and B1-B2 on output 4 and their distance on output 5, the distance
// growing by how far each closest point lies outside its segment.
class graph_segment_intersect_module : public graph_module {
 public:
  static constexpr int type = 46;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  // Only 0: modules of this type are never counted when a new one is named.
  bool is_type(int type_id) const override { return type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
};

// "Ray Intersect" (47): the nearest hit of the ray from "Point Origin"
// towards "Point Look-At" with the primitives linked into "(Geometry)" (one
// primitive brings its descendants): the distance on output 4 (0 when
// nothing is hit), the point on output 3 only when something is.
class graph_ray_intersect_module : public graph_module {
 public:
  static constexpr int type = 47;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  // Only 0: modules of this type are never counted when a new one is named.
  bool is_type(int type_id) const override { return type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
};

// Appends the creators of the numeric, math and comparison types.
void register_numeric_module_types();

}  // namespace oxel::graph
