#include <string>

#include "oxel/assert.h"
#include "oxel/io/kalvex/ostrel_manager.h"
#include "oxel/text_section.h"
#include "oxel/vision/lt_analyzer.h"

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
  const auto read_value = [&](void (ostrel_manager::*set)(int)) {
    int value = 0;
    if (in >> value) {
      (this->*set)(value);
    } else {
      in.clear();
      text_section::note_unreadable_value(in);
    }
  };
  while (in >> token && token != "</ostrel_mgr>") {
    if (token == "<lt_code_length>") {
      read_value(&ostrel_manager::set_lt_code_length);
      in >> token;
      OXEL_ASSERT(token == ::std::string("</lt_code_length>"));
    } else if (token == "<lt_decoding_window>") {
      read_value(&ostrel_manager::set_lt_decoding_window);
      in >> token;
      OXEL_ASSERT(token == ::std::string("</lt_decoding_window>"));
    }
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
