#include "header/project_text.h"

#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace Varelo::project_text {

bool read_line(std::istream& in, std::string& line) {
  line.clear();
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string one_line(std::string value) {
  for (char& c : value) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return value;
}

bool read_text_value(std::istream& in, const std::string& tag, std::string& value) {
  const std::string close_tag = "</" + tag + ">";
  std::string line;
  read_line(in, line);  // the rest of the opening tag's line
  line.clear();
  while (in.good() && line.empty()) read_line(in, line);
  if (line == close_tag) {
    value.clear();
    return true;
  }
  value = oxel::xml_utils::unescape_text(line);
  return expect_close(in, close_tag, tag.c_str());
}

void write_text_value(std::ostream& out, const std::string& tag, const std::string& value) {
  out << "<" << tag << ">\n" << oxel::xml_utils::escape_text(value) << "\n</" << tag << ">\n";
}

bool check_close(const std::string& token, const std::string& close_tag, const char* where) {
  if (token == close_tag) return true;
  oxel::log_error.begin_message("project")
      << "project text, " << where << ": expected " << close_tag << " but found "
      << (token.empty() ? std::string("the end of the text") : "\"" + token + "\"") << oxel::log_end;
  return false;
}

bool expect_close(std::istream& in, const std::string& close_tag, const char* where) {
  std::string token;
  in >> token;
  return check_close(token, close_tag, where);
}

}  // namespace Varelo::project_text
