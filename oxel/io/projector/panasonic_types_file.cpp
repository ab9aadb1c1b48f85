#include "oxel/io/projector/panasonic_types_file.h"

#include <algorithm>
#include <fstream>

#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/log_stream.h"
#include "oxel/xml_stream.h"

namespace oxel::io::projector {

namespace {

bool is_decimal_number(const std::string& text) {
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string child_text(const xml_stream& element, const std::string& tag) {
  const xml_stream_ptr child = element.find_child(tag);
  return child ? child->get_value_text() : std::string();
}

panasonic_types_file::model read_model(const xml_stream& element) {
  panasonic_types_file::model model;
  if (const xml_stream_ptr type = element.find_child("type")) model.type = type->get_value_text();
  if (const xml_stream_ptr patterns = element.find_child("patterns")) {
    for (const xml_stream_ptr& pattern : patterns->get_children()) {
      // The first child names the pattern, the second holds its number.
      const auto& parts = pattern->get_children();
      if (parts.size() < 2) continue;
      const std::string& number = parts[1]->get_value_text();
      if (!is_decimal_number(number)) continue;
      model.test_patterns.push_back({std::stoi(number), parts[0]->get_value_text()});
    }
  }
  if (const xml_stream_ptr inputs = element.find_child("inputs"))
    for (const xml_stream_ptr& input : inputs->get_children())
      model.inputs.push_back({child_text(*input, "user"), child_text(*input, "command")});
  return model;
}

}  // namespace

panasonic_types_file panasonic_types_file::read(std::istream& in) {
  panasonic_types_file file;
  const xml_stream_ptr root = xml_stream::make_shared(in, true);
  if (!root) return file;
  file.global_user_name = child_text(*root, "global_username");
  file.global_password = child_text(*root, "global_password");
  for (const xml_stream_ptr& element : root->find_children("projector")) file.models.push_back(read_model(*element));
  return file;
}

std::optional<panasonic_types_file> panasonic_types_file::load() {
  std::ifstream in(panasonic_projector_device::get_types_file_path());
  if (!in) {
    log_warning.begin_message("") << "Failed to open panasonic supported types file." << log_end;
    return std::nullopt;
  }
  return read(in);
}

}  // namespace oxel::io::projector
