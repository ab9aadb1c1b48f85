/*
 * Converts a value to text in one module and text back to a value in the other, once per process
 * call. create_slots makes input 0 and output 1, and process looks both up by those ids and does
 * nothing while either is absent. Each run puts a newly allocated value on the output instead of
 * editing the old one. Saving and loading are common to both modules, which differ there just in
 * their element tag.
 */
#include "oxel/graph/graph_base_module/graph_serializer_modules.h"

#include "oxel/graph/graph_base_module/graph_wrapped_element.h"
#include "oxel/graph/graph_manager.h"

namespace oxel::graph {

namespace {

constexpr const char* family_tag = "graph_serializer_module";

}  // namespace

void graph_serializer_module::write(std::ostream& out) const {
  write_wrapped_element(out, element_tag(), [this](std::ostream& o) { write_base(o, family_tag); });
}

void graph_serializer_module::read(std::istream& in) {
  // Has to mirror write: the same outer element_tag() and the same inner family_tag, or saved
  // records no longer load.
  read_wrapped_element(in, element_tag(), [this](std::istream& i) { read_base(i, family_tag); }, *this);
}

void graph_data_serializer_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, get_data_type_id(), "", false));
  output_slots.push_back(graph_slot::of_type(1, graph_data_type::string, "", true));
}

void graph_data_serializer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(1);
  if (in == nullptr || out == nullptr) return;
  std::string text;
  // With nothing usable on the input, text stays empty and still goes out, so the previous frame's
  // text does not linger.
  if (in->value && in->value->is_type(get_data_type_id())) in->value->to_string(text);
  out->value = std::make_shared<graph_string_data>(std::move(text));
}

void graph_data_deserializer_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::string, "", false));
  output_slots.push_back(graph_slot::of_type(1, get_data_type_id(), "", true));
}

// Makes blobs whatever get_data_type_id() says, so a subclass built with another data type id must
// override this to match its output slot.
void graph_data_deserializer_module::create_output_value(graph_slot& slot) { slot.value = std::make_shared<blobs>(); }

void graph_data_deserializer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(1);
  if (in == nullptr || out == nullptr) return;
  // A fresh value every frame: never the previous frame's list.
  create_output_value(*out);
  // The type check is what makes the static_cast below valid.
  if (in->value && in->value->is_type(graph_data_type::string))
    out->value->from_string(static_cast<const graph_string_data&>(*in->value).string);
}

void register_serializer_module_types() {
  graph_manager::register_module_creator(graph_data_serializer_module::blob_serializer_type,
                                         [](const std::string& name) {
                                           return std::make_unique<graph_data_serializer_module>(name);
                                         });
  graph_manager::register_module_creator(graph_data_deserializer_module::blob_deserializer_type,
                                         [](const std::string& name) {
                                           return std::make_unique<graph_data_deserializer_module>(name);
                                         });
}

}  // namespace oxel::graph
