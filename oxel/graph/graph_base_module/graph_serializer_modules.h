#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

// Turns a value into its tagged text and back, so that it can travel as a
// text (through a network module, a string module or a file) and be rebuilt
// elsewhere. The base holds which module type it is and which data type it
// converts; its saved form wraps the module base in "<graph_serializer_module>".
class graph_serializer_module : public graph_module {
 public:
  static constexpr int family_type = 1096;
  graph_serializer_module(const std::string& name, std::int32_t type_id, std::int32_t data_type_id)
      : graph_module(name), type_id_(type_id), data_type_id_(data_type_id) {}
  int get_type() const override { return type_id_; }
  bool is_type(int type_id) const override { return type_id == type_id_ || type_id == family_type || type_id == 0; }
  std::int32_t get_data_type_id() const { return data_type_id_; }
  // The class element, "<base>", the serializer element around the module
  // base record, "</base>", the end of the class element.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

 protected:
  virtual const char* element_tag() const = 0;

 private:
  std::int32_t type_id_;
  std::int32_t data_type_id_;
};

// "Blob Serializer" (1097): input 0 of the data type, output 1 its text
// (an empty text when the input holds nothing of that type).
class graph_data_serializer_module : public graph_serializer_module {
 public:
  static constexpr int blob_serializer_type = 1097;
  graph_data_serializer_module(const std::string& name, std::int32_t type_id = blob_serializer_type,
                               std::int32_t data_type_id = graph_data_type::blobs)
      : graph_serializer_module(name, type_id, data_type_id) {}
  void create_slots() override;
  void process(float dt) override;

 protected:
  const char* element_tag() const override { return "graph_data_serializer_module"; }
};

// "Blob De-Serializer" (1098): input 0 a text, output 1 a new value of the
// data type read from it every frame (empty when the input holds no text).
class graph_data_deserializer_module : public graph_serializer_module {
 public:
  static constexpr int blob_deserializer_type = 1098;
  graph_data_deserializer_module(const std::string& name, std::int32_t type_id = blob_deserializer_type,
                                 std::int32_t data_type_id = graph_data_type::blobs)
      : graph_serializer_module(name, type_id, data_type_id) {}
  void create_slots() override;
  void process(float dt) override;
  // Stores a new, empty value of the data type on the slot.
  virtual void create_output_value(graph_slot& slot);

 protected:
  const char* element_tag() const override { return "graph_data_deserializer_module"; }
};

void register_serializer_module_types();

}  // namespace oxel::graph
