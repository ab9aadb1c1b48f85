#include "oxel/gl/ui/oglui/workspace_elements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "oxel/text_section.h"

namespace oxel::oglui {
namespace {

constexpr std::string_view blanks = " \t\r\n";
constexpr std::string_view workspace_open = "<oglui_workspace>";
constexpr std::string_view workspace_close = "</oglui_workspace>";

// The elements a workspace is written with.
constexpr std::array<std::string_view, 4> element_tags = {"widget_pos", "widget_size", "widget_visibility",
                                                          "widget_mini"};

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
  // The next token is read from there.
  void move_to(std::size_t at) { position_ = std::min(at, text_.size()); }

 private:
  const std::string& text_;
  std::size_t position_ = 0;
  std::size_t start_ = 0;
};

bool read_id(std::string_view token, int& id) {
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), id);
  return error == std::errc() && end == token.data() + token.size();
}

// The tags of the elements a workspace may hold, brackets included, opening
// and closing: those it is written with, and those of every other element
// of `layout` (another program's), each once.
std::vector<std::string> element_grammar(const std::string& layout) {
  std::vector<std::string> names(element_tags.begin(), element_tags.end());
  token_reader tokens(layout);
  for (std::string_view token = tokens.next(); !token.empty() && token != workspace_close; token = tokens.next()) {
    if (!text_section::is_opening_tag(token) || token == workspace_open) continue;
    const std::string_view name = token.substr(1, token.size() - 2);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  }
  std::vector<std::string> tags;
  tags.reserve(2 * names.size());
  for (const std::string& name : names) {
    tags.push_back("<" + name + ">");
    tags.push_back("</" + name + ">");
  }
  return tags;
}

// Where an element of `tag` ends, by the rule every kept text follows. No
// element of a workspace holds another: any tag of another element of the
// workspace ends it, so that a damaged one, of whatever kind, costs only
// itself. (Its own tags are the rule's own and never stop it.)
text_section::end_rule element_rule(const std::string& tag, const std::vector<std::string>& grammar) {
  return text_section::record_rule(tag, std::string(workspace_open), grammar);
}

// The element's own text with the blanks that followed it: those as they
// were, or one blank when there were none or they hold a line end (a
// workspace is one line of the settings file: a line end between elements
// would end it there).
std::string element_text(const std::string& layout, std::size_t begin, std::size_t end) {
  // `end` lies past the opening tag at `begin`.
  const std::size_t own_end = layout.find_last_not_of(blanks, end - 1) + 1;
  const std::size_t next = std::min(layout.find_first_not_of(blanks, own_end), layout.size());
  const std::string_view after = std::string_view(layout).substr(own_end, next - own_end);
  const bool one_blank = after.empty() || after.find_first_of("\r\n") != std::string_view::npos;
  std::string text = layout.substr(begin, own_end - begin);
  text += one_blank ? std::string_view(" ") : after;
  return text;
}

}  // namespace

bool is_toolkit_element(std::string_view tag) {
  return std::find(element_tags.begin(), element_tags.end(), tag) != element_tags.end();
}

std::vector<workspace_element> read_workspace_elements(const std::string& layout, bool* closed) {
  std::vector<workspace_element> elements;
  if (closed != nullptr) *closed = false;
  token_reader tokens(layout);
  if (tokens.next() != workspace_open) return elements;
  const std::vector<std::string> grammar = element_grammar(layout);
  for (std::string_view token = tokens.next(); !token.empty(); token = tokens.next()) {
    if (token == workspace_close) {
      if (closed != nullptr) *closed = true;
      break;
    }
    // Tokens outside any element, and a workspace's opening tag met again, are no element.
    if (!text_section::is_opening_tag(token) || token == workspace_open) continue;
    workspace_element element;
    element.tag = std::string(token.substr(1, token.size() - 2));
    const std::size_t begin = tokens.start();
    const text_section::span span = text_section::find_end(layout, tokens.end(), element_rule(element.tag, grammar));
    tokens.move_to(span.end);
    token_reader values(layout);
    values.move_to(begin + token.size());
    const std::string_view first = values.next();
    element.has_id = values.start() < span.end && read_id(first, element.id);
    element.closed = span.closed;
    element.text = element_text(layout, begin, span.end);
    elements.push_back(std::move(element));
  }
  return elements;
}

}  // namespace oxel::oglui
