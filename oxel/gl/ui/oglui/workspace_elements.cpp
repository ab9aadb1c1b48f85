#include "oxel/gl/ui/oglui/workspace_elements.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace oxel::oglui {
namespace {

constexpr std::string_view blanks = " \t\r\n";
constexpr std::string_view workspace_close = "</oglui_workspace>";

// The tokens of a text, each with where it starts.
class token_reader {
 public:
  explicit token_reader(const std::string& text) : text_(text) {}
  // The next token; empty at the end of the text.
  std::string_view next() {
    const std::size_t begin = text_.find_first_not_of(blanks, position_);
    if (begin == std::string::npos) {
      start_ = position_ = text_.size();
      return {};
    }
    const std::size_t end = std::min(text_.find_first_of(blanks, begin), text_.size());
    start_ = begin;
    position_ = end;
    return std::string_view(text_).substr(begin, end - begin);
  }
  // Where the last token starts, and where it ends.
  std::size_t start() const { return start_; }
  std::size_t end() const { return position_; }
  // The blanks after the last token.
  std::string_view blanks_after() const {
    const std::size_t next = std::min(text_.find_first_not_of(blanks, position_), text_.size());
    return std::string_view(text_).substr(position_, next - position_);
  }

 private:
  const std::string& text_;
  std::size_t position_ = 0;
  std::size_t start_ = 0;
};

bool is_opening_tag(std::string_view token) {
  return token.size() > 2 && token.front() == '<' && token[1] != '/' && token.back() == '>';
}

bool read_id(std::string_view token, int& id) {
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), id);
  return error == std::errc() && end == token.data() + token.size();
}

}  // namespace

std::vector<workspace_element> read_workspace_elements(const std::string& layout) {
  std::vector<workspace_element> elements;
  token_reader tokens(layout);
  if (tokens.next() != "<oglui_workspace>") return elements;
  for (std::string_view token = tokens.next(); !token.empty() && token != workspace_close; token = tokens.next()) {
    if (!is_opening_tag(token)) continue;
    workspace_element element;
    element.tag = std::string(token.substr(1, token.size() - 2));
    const std::string closing = "</" + element.tag + ">";
    const std::size_t begin = tokens.start();
    std::string_view value = tokens.next();
    const bool has_id = read_id(value, element.id);
    // Up to its own closing tag, never past the workspace's.
    while (!value.empty() && value != closing && value != workspace_close) value = tokens.next();
    if (value == workspace_close || value.empty()) break;
    if (!has_id) continue;
    element.text = layout.substr(begin, tokens.end() - begin);
    // A workspace is one line of the settings file: a line end between
    // elements would end it there.
    const std::string_view after = tokens.blanks_after();
    const bool one_blank = after.empty() || after.find_first_of("\r\n") != std::string_view::npos;
    element.text += one_blank ? std::string_view(" ") : after;
    elements.push_back(std::move(element));
  }
  return elements;
}

}  // namespace oxel::oglui
