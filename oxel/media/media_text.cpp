#include "oxel/media/media_text_internal.h"

#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::media::detail {

bool take_open_tag(std::istream& in, const std::string& open_tag) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (in >> token && token == open_tag) return true;
  if (start != std::istream::pos_type(-1)) {
    in.clear();
    in.seekg(start);
  }
  return false;
}

std::string read_free_text(std::istream& in, const std::string& close_tag) {
  // The line break after the opening tag is skipped by the reader below; with
  // CR LF line ends its CR comes first.
  if (in.peek() == '\r') in.get();
  const std::string text = string_utils::read_multiline_text(in, close_tag);
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool line_end = i + 1 == text.size() || text[i + 1] == '\n';
    if (text[i] == '\r' && line_end) continue;
    result += text[i];
  }
  return result;
}

bool is_writable_free_text(const std::string& text, const std::string& close_tag) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') return false;
    if (line == close_tag) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool expect_token(std::istream& in, const std::string& expected, const char* where) {
  std::string token;
  in >> token;
  return xml_utils::closes_as_expected(where, token, expected);
}

}  // namespace oxel::media::detail
