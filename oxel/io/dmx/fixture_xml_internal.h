#pragma once

// The token-stream readers shared by the fixture, template and manager
// elements of the project file.
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <utility>

#include "oxel/xml_utils.h"

namespace oxel::io::dmx::detail {

// Checks that a piece ends as `closing` by the tagged text's one rule: a
// wrong token, or a stream that ended before it, is one warning naming the
// element being read (record), and reading goes on. Bad files are input,
// never an assertion. True when `token` is the closing tag.
inline bool closes(const std::istream& in, const std::string& token, const std::string& closing) {
  return xml_utils::record_closes(xml_utils::token_met(in, token), closing);
}

// The scope an element is read in: a fixture, a camera or the manager is a
// record of its own, whose closing-tag faults give one warning of the
// "io.artnet" channel naming it. `of` is the object read, so a kind's
// element and the base element it holds are one record.
inline xml_utils::record_scope record(std::function<std::string()> name, const void* of = nullptr) {
  return xml_utils::record_scope(std::move(name), "io.artnet", of);
}
// A piece of the record around it (a fixture's template), named within it;
// a record of its own when read alone.
inline xml_utils::record_scope part(std::function<std::string()> name, const void* of) {
  return xml_utils::record_scope(xml_utils::record_scope::part, std::move(name), of, "io.artnet");
}

// Reads one token; when it is not `tag` the stream goes back to where it
// was, so that another reader can try it.
inline bool read_opening(std::istream& in, const std::string& tag) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (in >> token && token == tag) return true;
  in.clear();
  in.seekg(start);
  return false;
}

// The next token, the stream put back where it was.
inline std::string peek_token(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  in >> token;
  in.clear();
  in.seekg(start);
  return token;
}

// A value after its opening tag, then its closing tag. A value that does
// not read as a Number (a word, or a number beyond the type's range) gives
// none, and `unread` the token as the file holds it (empty when the closing
// tag or the text's end stands where the value belongs); the closing tag is
// taken when it follows, any other token is left to the reader around, and
// so is a tag standing where the value belongs (the record's end, say).
template <typename Number>
std::optional<Number> read_number_or_text(std::istream& in, const std::string& closing, std::string& unread) {
  unread.clear();
  const std::istream::pos_type start = in.tellg();
  Number value{};
  std::string token;
  if (in >> value) {
    in >> token;
    closes(in, token, closing);
    return value;
  }
  // A number beyond the type's range is taken whole by the failed read: go
  // back to name it.
  in.clear();
  in.seekg(start);
  if (!(in >> token) || token == closing) return std::nullopt;
  unread = token;
  if (token.front() == '<') {
    in.seekg(start);
    return std::nullopt;
  }
  if (peek_token(in) == closing) in >> token;
  return std::nullopt;
}

// The same, for a value whose fault is the record's closing-tag fault: a
// value that does not read is reported by its text where the closing tag
// belongs, once per record, and `kept` is the value.
template <typename Number>
Number read_number(std::istream& in, const std::string& closing, Number kept = Number{}) {
  std::string unread;
  if (const std::optional<Number> value = read_number_or_text<Number>(in, closing, unread)) return *value;
  if (!unread.empty()) closes(in, unread, closing);
  return kept;
}

// A text on lines of its own: the line end after the opening tag is
// skipped, then every line up to the closing tag's line, unescaped
// (xml_utils::unescape_text).
inline std::string read_text_lines(std::istream& in, const std::string& closing) {
  if (in.peek() == '\n') in.get();
  std::string text;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (line == closing) return text;
    if (!first) text += '\n';
    text += xml_utils::unescape_text(line);
    first = false;
  }
  closes(in, line, closing);
  return text;
}

// A one-line text: the first line that is not empty, unless it is the
// closing tag (an empty text gives nothing), unescaped; the closing tag then
// follows.
inline std::optional<std::string> read_one_line(std::istream& in, const std::string& closing) {
  std::string line;
  while (std::getline(in, line) && line.empty()) {
  }
  if (line == closing) return std::nullopt;
  std::string token;
  in >> token;
  closes(in, token, closing);
  if (line.empty()) return std::nullopt;
  return xml_utils::unescape_text(line);
}

}  // namespace oxel::io::dmx::detail
