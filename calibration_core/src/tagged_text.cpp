#include "oxel/calibration/tagged_text.h"

#include "oxel/log_stream.h"

namespace oxel::calibration::tagged_text {

namespace {

// A stored text that breaks its layout is bad input: one ERROR entry on
// channel "xml" naming the check that failed and the reader.
void report(const std::string& expression, const char* file, unsigned line) {
  log_error.begin_message("xml") << file << "(" << line << ") : " << expression << " fails" << log_end;
}

}  // namespace

bool probe_open_tag(std::istream& in, const std::string& open_tag) {
  if (!in) return false;
  const std::streampos start = in.tellg();
  std::string token;
  if (in >> token && token == open_tag) return true;
  in.clear();
  in.seekg(start);
  return false;
}

bool check_close(const std::string& token, const std::string& close_tag, const char* file, unsigned line) {
  if (token == close_tag) return true;
  report(std::string("token == ::std::string( \"") + close_tag + "\" )", file, line);
  return false;
}

bool check_close_by_name(const std::string& token, const std::string& tag, const char* file, unsigned line) {
  if (token == "</" + tag + ">") return true;
  report("token == get_close_tag( \"" + tag + "\" )", file, line);
  return false;
}

bool expect_close(std::istream& in, const std::string& close_tag, const char* file, unsigned line) {
  std::string token;
  in >> token;
  return check_close(token, close_tag, file, line);
}

void read_line(std::istream& in, std::string& value, const std::string& close_tag, bool empty_on_close,
               const char* file, unsigned line) {
  std::string text;
  bool found = false;
  while (std::getline(in, text)) {
    // Files written with CRLF line ends leave a '\r' behind each line.
    while (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.empty()) {
      found = true;
      break;
    }
  }
  if (found && text == close_tag) {
    if (empty_on_close) value.clear();
    return;
  }
  if (found) value = text;
  expect_close(in, close_tag, file, line);
}

}  // namespace oxel::calibration::tagged_text
