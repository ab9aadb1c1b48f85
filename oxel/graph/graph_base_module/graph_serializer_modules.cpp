#include "oxel/graph/graph_base_module/graph_serializer_modules.h"

#include "oxel/assert.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/xml_utils.h"

namespace oxel::graph {

namespace {

constexpr const char* family_tag = "graph_serializer_module";
constexpr const char* source_file = "oxel/graph/graph_base_module/graph_serializer_modules";

}  // namespace

void graph_serializer_module::write(std::ostream& out) const {
  out << xml_utils::get_open_tag_line(element_tag()) << "<base>\n";
  write_base(out, family_tag);
  out << "</base>\n" << xml_utils::get_close_tag_line(element_tag());
}

void graph_serializer_module::read(std::istream& in) {
  const std::string open = xml_utils::get_open_tag(element_tag());
  const std::string close = xml_utils::get_close_tag(element_tag());
  const std::streampos at = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    // Not this type's element: the stream is left for another reader.
    in.clear();
    in.seekg(at);
    return;
  }
  while (token != close && in >> token) {
    if (token != "<base>") continue;
    read_base(in, family_tag);
    token.clear();
    in >> token;
    if (token != "</base>")
      report_assertion(false, "token == ::oxel::xml_utils::get_close_tag( \"base\" )", source_file, __LINE__, nullptr);
  }
  if (token != close)
    report_assertion(false, "token == ::oxel::xml_utils::get_close_tag( module_name )", source_file, __LINE__,
                     nullptr);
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
  if (in->value && in->value->is_type(get_data_type_id())) in->value->to_string(text);
  out->value = std::make_shared<graph_string_data>(std::move(text));
}

void graph_data_deserializer_module::create_slots() {
  input_slots.push_back(graph_slot::of_type(0, graph_data_type::string, "", false));
  output_slots.push_back(graph_slot::of_type(1, get_data_type_id(), "", true));
}

void graph_data_deserializer_module::create_output_data(std::shared_ptr<graph_data>& data) {
  data = std::make_shared<blobs>();
}

void graph_data_deserializer_module::process(float /*dt*/) {
  graph_slot* in = find_slot(0);
  graph_slot* out = find_slot(1);
  if (in == nullptr || out == nullptr) return;
  // A fresh value every frame: never the previous frame's list.
  create_output_data(out->value);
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
