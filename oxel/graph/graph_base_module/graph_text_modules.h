#pragma once

#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {


// "String" (12): output 0 carries the text of parameter 0 "Text".
class graph_string_module : public graph_module {
 public:
  static constexpr int type = 12;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
};

// "== (String)" (35): output 2 is 1.0 when the texts of inputs 0 and 1 are
// the same bytes.
class graph_string_operator_equal_module : public graph_module {
 public:
  static constexpr int type = 35;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void process(float dt) override;
};

// "Substring" (1115): at most "Count" bytes of input 0 from byte "Start";
// empty when the text ends before the start.
class graph_substring_module : public graph_module {
 public:
  static constexpr int type = 1115;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void process(float dt) override;
};

// "String to Numeric" (1116): input 0 read as a decimal text ("Ascii") or as
// the little-endian bytes of a number ("Binary", by "Encoding", shown only
// in that mode).
class graph_string_to_numeric_module : public graph_module {
 public:
  static constexpr int type = 1116;
  using graph_module::graph_module;
  int get_type() const override { return type; }
  bool is_type(int type_id) const override { return type_id == type || type_id == 0; }
  void create_slots() override;
  void create_auto_parameters() override;
  void on_editable_parameter_change(int parameter_id) override;
  void process(float dt) override;
};

void register_text_module_types();

}  // namespace oxel::graph
