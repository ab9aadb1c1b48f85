/*
 * Saves a light as tagged text and reads it back. Both directions depend on whitespace: the writer
 * puts tags and values on separate lines because the reader takes one word at a time and would not
 * recognise a tag joined to its value. Wrong closing tags are logged without stopping the reading.
 */
#include <cmath>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/vision/light_tracker.h"

namespace oxel::vision {

namespace {

constexpr const char* reader_source = "oxel/vision/light_tracker_impl";

// Stream extraction commonly refuses words such as nan or inf, and one of them would make the rest
// of the record unreadable.
void write_components(std::ostream& out, const math::vector<3, double>& v) {
  for (int i = 0; i < 3; ++i) out << (i > 0 ? " " : "") << (std::isfinite(v[i]) ? v[i] : 0.0);
}

// A closing token other than the expected one is logged (a fault of the
// text, not of the program); reading goes on.
void check_token(const std::string& token, const std::string& expected) {
  if (token == expected) return;
  log_error.begin_message("xml") << reader_source << " : token == ::std::string( \"" << expected << "\" ) fails"
                                 << log_end;
}

}  // namespace

std::ostream& light_tracker::write_xml(std::ostream& out) const {
  out << "\n<LT>\n"
      << "<id>\n"
      << id << "\n</id>\n"
      << "<pos>\n";
  write_components(out, pos);
  out << "\n</pos>\n"
      << "<dir>\n";
  write_components(out, dir);
  out << "\n</dir>\n"
      << "<rot>\n";
  write_components(out, rot);
  out << "\n</rot>\n"
      << "<val>\n"
      << val << "\n</val>\n"
      << "<mat>\n"
      << mat << "\n</mat>\n"
      << "\n</LT>\n";
  return out;
}

std::istream& light_tracker::read_xml(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  in >> token;
  if (token != "<LT>") {
    // A failed extraction, as at the end of the text, leaves the fail bit set, and seekg does
    // nothing until it is cleared.
    in.clear();
    if (start != std::streampos(-1)) in.seekg(start);
    return in;
  }
  const auto closes = [&](const char* tag) {
    in >> token;
    check_token(token, tag);
  };
  // Words that open no known element are skipped one by one. The lambda writes to the same token,
  // so a record end found in place of a closing tag is logged and still ends the loop.
  while (!in.fail() && token != "</LT>") {
    in >> token;
    if (token == "<id>") {
      in >> id;
      closes("</id>");
    } else if (token == "<pos>" || token == "<dir>" || token == "<rot>") {
      auto& v = token == "<pos>" ? pos : token == "<dir>" ? dir : rot;
      // Built before closes overwrites token.
      const std::string close = "</" + token.substr(1);
      for (int i = 0; i < 3; ++i) in >> v[i];
      closes(close.c_str());
    } else if (token == "<val>") {
      in >> val;
      closes("</val>");
    } else if (token == "<mat>") {
      in >> mat;
      closes("</mat>");
    }
  }
  // Reached with another token when the text broke off or a number could not be read; the stream
  // then stays failed for the caller to see.
  check_token(token, "</LT>");
  return in;
}

}  // namespace oxel::vision
