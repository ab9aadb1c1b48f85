#include "header/project_section_holder.h"

#include <cctype>

#include "oxel/log_stream.h"

namespace Varelo {

namespace {

bool is_blank(int c) { return c == std::char_traits<char>::eof() || std::isspace(c) != 0; }

// Every carriage return right before a line feed goes, however many there
// are: with one taken from each run only, a kept "\r\r\n" would read back
// as "\n" at the next load.
std::string without_cr_before_lf(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      while (!kept.empty() && kept.back() == '\r') kept.pop_back();
    kept += c;
  }
  return kept;
}

}  // namespace

section_holder::section_holder(std::string tag) : tag_(std::move(tag)), text_("\n\n") {}

bool section_holder::read(std::istream& in) {
  const std::string open_tag = "<" + tag_ + ">";
  const std::string close_tag = "</" + tag_ + ">";
  std::string text;
  std::size_t token_start = 0;
  int depth = 0;
  char c = 0;
  while (in.get(c)) {
    text += c;
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      token_start = text.size();
      continue;
    }
    if (!is_blank(in.peek())) continue;
    const std::size_t length = text.size() - token_start;
    if (length == open_tag.size() && text.compare(token_start, length, open_tag) == 0) {
      ++depth;
    } else if (length == close_tag.size() && text.compare(token_start, length, close_tag) == 0) {
      if (depth == 0) {
        text.resize(token_start);
        text_ = without_cr_before_lf(text);
        held_ = true;
        return true;
      }
      --depth;
    }
    if (text.size() > max_text_size) break;
  }
  oxel::log_error.begin_message("project")
      << "project text: the section " << open_tag << " ends without its closing tag " << close_tag
      << " (" << text.size() << " characters read); the section's previous text is kept"
      << oxel::log_end;
  if (in.good()) in.setstate(std::ios::failbit);
  return false;
}

void section_holder::write(std::ostream& out) const {
  out << "<" << tag_ << ">" << text_ << "</" << tag_ << ">\n";
}

}  // namespace Varelo
