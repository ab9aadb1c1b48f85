#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/graph/graph_module.h"
#include "oxel/timing/time.h"

namespace oxel::graph {

// The base of the modules through which the show hands values to a graph:
// numbers a clip keyframes, a layer's picture, the clip's time. Saved as the
// module base inside "<graph_source_module>".
class graph_source_module : public graph_module {
 public:
  static constexpr int source_family = 72;
  explicit graph_source_module(std::string name) : graph_module(std::move(name)) {}
  int get_type() const override { return source_family; }
  bool is_type(int type_id) const override { return type_id == source_family || type_id == 0; }
  void read(std::istream& in) override { read_base_or_older(in, "graph_source_module"); }
  void write(std::ostream& out) const override { write_base(out, "graph_source_module"); }
};

// A numeric source (73 float, 74 int, 75 bool, 76 vec2, 77 vec3): parameter
// 0 "Default Value" holds what output 0 sends as a vector each step, unless
// the clip playing the graph set a pending value for a component during the
// frame; pending values last one step.
class graph_numeric_source_module : public graph_source_module {
 public:
  static constexpr int float_type = 73;
  static constexpr int int_type = 74;
  static constexpr int bool_type = 75;
  static constexpr int vec2_type = 76;
  static constexpr int vec3_type = 77;

  graph_numeric_source_module(std::string name, int type) : graph_source_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override {
    return type_id == type_ || type_id == numeric_source_family || type_id == source_family || type_id == 0;
  }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;

  bool is_bool() const { return type_ == bool_type; }
  bool is_integer() const { return type_ == int_type; }
  int get_component_count() const;
  // The range of the "Default Value" parameter.
  float get_min(int component) const;
  float get_max(int component) const;
  // A component of "Default Value"; 0 for a component the type lacks or a
  // missing parameter.
  float get_value(int component) const;
  // Sets a component of "Default Value" (kept whole for int, 0 or 1 for
  // bool) and marks the parameter for the editors' refresh.
  void set_value(int component, float v);
  // A clip value as the type holds it: whole for int, 0 or 1 for bool.
  float normalize_value(float v) const;
  // The value the clip gives one component for the next step (a later one
  // of the same frame replaces it; one beyond the components is dropped).
  void set_override(std::uint64_t component, float value) { overrides_[component] = value; }

 private:
  int type_;
  std::map<std::uint64_t, float> overrides_;
};

// "Texture Source" (78): output 0 carries the picture the layer set last.
class graph_texture_source_module : public graph_source_module {
 public:
  explicit graph_texture_source_module(std::string name) : graph_source_module(std::move(name)) {}
  int get_type() const override { return texture_source_type; }
  bool is_type(int type_id) const override {
    return type_id == texture_source_type || type_id == source_family || type_id == 0;
  }
  void create_slots() override;
  // Keeps a copy of the handle and puts it on output 0.
  void set_texture(const gl::texture_rectangle& texture);
  const gl::texture_rectangle& get_texture() const { return texture_; }

 private:
  gl::texture_rectangle texture_;
};

// "time_source" (79): output 0 the clip's time, output 1 the same in
// seconds (whole milliseconds).
class graph_time_source_module : public graph_source_module {
 public:
  static constexpr int time_source_type = 79;
  explicit graph_time_source_module(std::string name) : graph_source_module(std::move(name)) {}
  int get_type() const override { return time_source_type; }
  bool is_type(int type_id) const override {
    return type_id == time_source_type || type_id == source_family || type_id == 0;
  }
  void create_slots() override;
  void set_time(const timing::time& t);
};

}  // namespace oxel::graph
