#include <cctype>
#include <cstddef>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cg/uniform_declarations_internal.h"

namespace platform::cg::detail {
namespace {

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The entry an "#ifdef ENTRY_<entry>" line opens a section for; empty for any
// other directive.
std::string_view entry_section_of(std::string_view directive) {
  std::size_t i = 1;  // past '#'
  while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
  if (directive.substr(i, 5) != "ifdef") return {};
  i += 5;
  if (i >= directive.size() || (directive[i] != ' ' && directive[i] != '\t')) return {};
  while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < directive.size() && is_name_char(directive[end])) ++end;
  const std::string_view name = directive.substr(i, end - i);
  if (name.size() <= 6 || name.substr(0, 6) != "ENTRY_") return {};
  return name.substr(6);
}

// The directive's keyword ("if", "ifdef", "else", "endif", ...).
std::string_view directive_keyword(std::string_view directive) {
  std::size_t i = 1;
  while (i < directive.size() && (directive[i] == ' ' || directive[i] == '\t')) ++i;
  std::size_t end = i;
  while (end < directive.size() && is_name_char(directive[end])) ++end;
  return directive.substr(i, end - i);
}

// The text without comments and preprocessor lines, each replaced by a blank
// so tokens on both sides stay apart, and without the sections of entries
// other than `entry`.
std::string strip_comments_and_directives(std::string_view source, std::string_view entry) {
  std::string out;
  out.reserve(source.size());
  bool line_start = true;  // only blanks since the last line break
  // One flag per open conditional: whether it is another entry's section
  // (its text dropped); "#else" of an entry section swaps the two halves.
  std::vector<int> sections;  // 0 other conditional, 1 kept entry section, 2 dropped entry section
  int dropped = 0;            // open sections whose text is dropped
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      while (i < source.size() && source[i] != '\n') ++i;
      out += ' ';
      continue;
    }
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
      const std::size_t end = source.find("*/", i + 2);
      i = end == std::string_view::npos ? source.size() : end + 2;
      if (dropped == 0) out += ' ';
      continue;
    }
    if (c == '#' && line_start) {
      // A directive runs to the end of its line, continued by a backslash.
      const std::size_t start = i;
      while (i < source.size() && source[i] != '\n') {
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
        ++i;
      }
      const std::string_view directive = source.substr(start, i - start);
      const std::string_view keyword = directive_keyword(directive);
      if (keyword == "if" || keyword == "ifdef" || keyword == "ifndef") {
        const std::string_view section = entry_section_of(directive);
        sections.push_back(section.empty() ? 0 : section == entry ? 1 : 2);
        if (sections.back() == 2) ++dropped;
      } else if (keyword == "else" && !sections.empty() && sections.back() != 0) {
        if (sections.back() == 2) --dropped;
        sections.back() = sections.back() == 1 ? 2 : 1;
        if (sections.back() == 2) ++dropped;
      } else if (keyword == "endif" && !sections.empty()) {
        if (sections.back() == 2) --dropped;
        sections.pop_back();
      }
      out += ' ';
      continue;
    }
    if (c == '\n') line_start = true;
    else if (c != ' ' && c != '\t' && c != '\r') line_start = false;
    if (dropped == 0) out += c;
    else if (c == '\n') out += c;
    ++i;
  }
  return out;
}

// Names, numbers and single punctuation characters, as views into `text`
// (which the reader keeps): a program's text has thousands of tokens.
std::vector<std::string_view> tokenize(const std::string& text) {
  const std::string_view all(text);
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (is_name_char(c)) {
      const std::size_t start = i;
      while (i < text.size() && (is_name_char(text[i]) || text[i] == '.')) ++i;
      tokens.push_back(all.substr(start, i - start));
    } else {
      tokens.push_back(all.substr(i, 1));
      ++i;
    }
  }
  return tokens;
}

bool is_type_qualifier(std::string_view token) {
  static const std::set<std::string, std::less<>> qualifiers = {
      "lowp", "mediump", "highp", "precise", "invariant", "coherent", "volatile",
      "restrict", "readonly", "writeonly", "flat", "smooth", "noperspective"};
  return qualifiers.find(token) != qualifiers.end();
}

// Reads the declarations that follow "uniform" at file scope.
class reader {
 public:
  explicit reader(std::string text) : text_(std::move(text)), tokens_(tokenize(text_)) {}

  std::vector<uniform_declaration> run() {
    while (!at_end()) {
      const std::string_view token = next();
      if (token == "{") {
        ++depth_;
      } else if (token == "}") {
        if (depth_ > 0) --depth_;
      } else if (depth_ == 0 && token == "struct") {
        read_struct_definition();
      } else if (depth_ == 0 && token == "uniform") {
        read_uniform();
      }
    }
    return std::move(found_);
  }

 private:
  bool at_end() const { return pos_ >= tokens_.size(); }
  std::string_view peek() const { return at_end() ? std::string_view() : tokens_[pos_]; }
  std::string_view next() {
    const std::string_view token = peek();
    if (!at_end()) ++pos_;
    return token;
  }
  // The first character of the next token; '\0' at the end.
  char peek_first() const { return peek().empty() ? '\0' : peek().front(); }

  // Skips a bracketed group whose opening token was just read.
  void skip_group(std::string_view open, std::string_view close) {
    int level = 1;
    while (!at_end() && level > 0) {
      const std::string_view token = next();
      if (token == open) ++level;
      else if (token == close) --level;
    }
  }

  // "struct Name { ... }": remembers Name; the body is skipped.
  std::string read_struct_definition() {
    std::string name;
    if (!at_end() && is_name_start(peek_first())) name = next();
    if (peek() == "{") {
      next();
      skip_group("{", "}");
    }
    if (!name.empty()) struct_names_.insert(name);
    return name;
  }

  // "[N]": N, or 0 when it is not a plain decimal number.
  int read_array_size() {
    next();  // "["
    int size = 0;
    bool plain = true;
    int level = 1;
    while (level > 0) {
      if (at_end()) return 0;
      const std::string_view token = next();
      if (token == "[") ++level;
      else if (token == "]") --level;
      if (level == 0) break;
      bool digits = !token.empty();
      for (char c : token) digits = digits && std::isdigit(static_cast<unsigned char>(c));
      if (digits && size == 0 && token.size() < 9) size = std::stoi(std::string(token));
      else plain = false;
    }
    return plain ? size : 0;
  }

  // Skips an initialiser up to the "," or ";" that ends it.
  void skip_initialiser() {
    int level = 0;
    while (!at_end()) {
      const std::string_view token = peek();
      if (level == 0 && (token == "," || token == ";")) return;
      if (token == "(" || token == "{" || token == "[") ++level;
      if (token == ")" || token == "}" || token == "]") --level;
      next();
    }
  }

  void read_uniform() {
    while (is_type_qualifier(peek())) next();
    if (at_end()) return;
    std::string type(next());
    bool is_struct = false;
    if (type == "struct") {
      type = read_struct_definition();
      is_struct = true;
    } else if (peek() == "{") {
      // An interface block: one parameter named after its instance, else its block.
      next();
      skip_group("{", "}");
      uniform_declaration block{type, type, -1, true};
      if (!at_end() && is_name_start(peek_first())) block.name = next();
      if (peek() == "[") block.array_size = read_array_size();
      found_.push_back(block);
      return;
    }
    if (!is_struct && !is_name_start(type.empty() ? '\0' : type[0])) return;
    is_struct = is_struct || struct_names_.count(type) != 0;
    int type_array_size = -1;
    if (peek() == "[") type_array_size = read_array_size();

    while (!at_end()) {
      if (!is_name_start(peek_first())) return;
      uniform_declaration declaration{std::string(next()), type, type_array_size, is_struct};
      if (peek() == "[") declaration.array_size = read_array_size();
      if (peek() == "=") skip_initialiser();
      found_.push_back(declaration);
      const std::string_view separator = next();
      if (separator != ",") return;
    }
  }

  std::string text_;
  std::vector<std::string_view> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::set<std::string> struct_names_;
  std::vector<uniform_declaration> found_;
};

}  // namespace

bool is_identifier(std::string_view name) {
  if (name.empty() || !is_name_start(name[0])) return false;
  for (char c : name)
    if (!is_name_char(c)) return false;
  return true;
}

std::vector<uniform_declaration> parse_uniform_declarations(std::string_view source,
                                                            std::string_view entry) {
  return reader(strip_comments_and_directives(source, entry)).run();
}

}  // namespace platform::cg::detail
