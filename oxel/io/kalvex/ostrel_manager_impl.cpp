#include <string>

#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/vision/lt_analyzer.h"
#include "oxel/xml_utils.h"

namespace oxel::io::kalvex {

ostrel_manager::ostrel_manager() {
  vision::set_lt_beacon_settings_source([this] {
    std::lock_guard lock(mutex_);
    return std::pair<int, int>{lt_code_length_, lt_decoding_window_};
  });
}

ostrel_manager::~ostrel_manager() { vision::set_lt_beacon_settings_source(nullptr); }

std::istream& ostrel_manager::read_xml(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  in >> token;
  if (token != "<ostrel_mgr>") {
    in.clear();
    if (start != std::streampos(-1)) in.seekg(start);
    return in;
  }
  const xml_utils::record_scope record([] { return std::string("Ostrel manager <ostrel_mgr>"); }, "io");
  // A value that does not read (logged, with a wrong closing tag) keeps the old one.
  const auto read_value = [&](const char* tag, void (ostrel_manager::*set)(int)) {
    int value = 0;
    if (xml_utils::read_field(in, tag, __FILE__, __LINE__, value)) (this->*set)(value);
  };
  while (in >> token && token != "</ostrel_mgr>") {
    if (token == "<lt_code_length>")
      read_value("lt_code_length", &ostrel_manager::set_lt_code_length);
    else if (token == "<lt_decoding_window>")
      read_value("lt_decoding_window", &ostrel_manager::set_lt_decoding_window);
  }
  return in;
}

std::ostream& ostrel_manager::write_xml(std::ostream& out) const {
  out << "<ostrel_mgr>\n"
      << "<lt_code_length>\n"
      << get_lt_code_length() << "\n</lt_code_length>\n"
      << "<lt_decoding_window>\n"
      << get_lt_decoding_window() << "\n</lt_decoding_window>\n"
      << "</ostrel_mgr>\n";
  return out;
}

}  // namespace oxel::io::kalvex
