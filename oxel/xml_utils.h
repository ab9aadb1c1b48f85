#pragma once

#include <functional>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "oxel/assert.h"
#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"

// The tagged text form in which every persistent class writes and reads its
// fields: whitespace-separated tokens, each value an element of three lines
// (opening tag, the value's text, closing tag).
namespace oxel::xml_utils {

// "<" + tag + ">".
std::string get_open_tag(const std::string& tag);
// "</" + tag + ">".
std::string get_close_tag(const std::string& tag);
// The opening tag followed by a line break.
std::string get_open_tag_line(const std::string& tag);
// The closing tag followed by a line break.
std::string get_close_tag_line(const std::string& tag);

// One element of three lines; the value is written by a default-formatted
// stream (decimal integers, 6 significant digits for doubles, texts unchanged).
template <typename T>
std::string to_xml_element(const std::string& tag, const T& value) {
  std::ostringstream text;
  text << value;
  return get_open_tag_line(tag) + text.str() + "\n" + get_close_tag_line(tag);
}

// Whether `token` is "<" + tag + ">", compared in place: readers test every
// token of a block against their tags, and building each tag costs an
// allocation per test.
bool is_open_tag(std::string_view token, std::string_view tag);

// Reads one token and answers whether it is the opening tag of `tag`; when it
// is not, the stream goes back to where it was, so optional sections can be probed.
bool read_open_tag(std::istream& in, std::string_view tag);

// A text value as it is written between its tags: on one line, and never
// read as a tag. '<' and '>', the line ends CR and LF, and a '&' that would
// begin one of these forms are written "&lt;", "&gt;", "&#13;", "&#10;" and
// "&amp;"; every other character stands as it is, so a text without them is
// written as it always was.
std::string escape_text(std::string_view text);
// The text an escaped value stands for: the five forms are read back, any
// other '&' stays as it is (a text written before, "R&D" say, reads the same).
std::string unescape_text(std::string_view value);

// Writes "<tag>\n" + the escaped value + "\n</tag>\n", which read_line_value
// reads back.
void write_line_value(std::ostream& out, const std::string& tag, const std::string& value);

// Reads a one-line text value after its opening tag was taken as a token:
// lines up to the first that is not empty; when that line is the closing tag
// the value becomes empty, otherwise the whole line (blanks kept), unescaped,
// is the value and the next token must close `tag`. A stream that ends first leaves the
// value as it was. A wrong or missing closing tag is reported. True when the
// closing tag was found.
bool read_line_value(std::istream& in, const std::string& tag, std::string& value);

// The record a reader is reading, while it reads it. A closing tag out of
// place throws the levels around it off as well (the inner level reads on
// into the outer ones' tags, then each finds the text ended): within one
// record only the first such fault is reported, and a text end an inner
// record met (reported, or after its own fault) is not reported again by the
// records around it. The
// innermost scope that has a name names the record in the reports of the
// readers it calls, which cannot name it themselves. One reading thread's
// scopes nest; readers on other threads keep their own.
class record_scope {
 public:
  // `name` is called only when a report needs it; `channel` is the log
  // channel of the warnings that name the record. `of`, when given, is what
  // is read: a scope for what a scope around it reads already changes
  // nothing (a module's readers nest), so each reader of it may open one.
  explicit record_scope(std::function<std::string()> name = {}, std::string channel = "xml",
                        const void* of = nullptr);
  // A part of the record around it (a parameter of a module), named within
  // it ("<record>, <part>"; no name: the record's name) and whose fault is
  // the record's one; the record itself when none is read around it.
  struct part_t {};
  static constexpr part_t part{};
  record_scope(part_t, std::function<std::string()> name, const void* of, std::string channel);
  ~record_scope();
  record_scope(const record_scope&) = delete;
  record_scope& operator=(const record_scope&) = delete;

  // Whether a fault met now is reported: false when the innermost record (a
  // part's: the record around it) reported one already, or `text_ended` and
  // an inner record reported the end. Marks the fault reported. True outside
  // any record.
  static bool admits_report(bool text_ended);
  // Whether a record with a name is being read.
  static bool named();
  // Logs the WARNING of a closing-tag fault of the innermost named record.
  static void report_named(const std::string& found, const std::string& expected);

 private:
  void enter();
  std::string full_name() const;

  record_scope* outer_ = nullptr;
  std::function<std::string()> name_;
  std::string channel_;
  const void* of_ = nullptr;
  bool part_ = false;
  bool active_ = true;
  bool reported_ = false;
  bool end_reported_ = false;
};

// The token a reader's loop over a record stopped at, as a closing-tag check
// takes it: none when the text ended first.
inline std::string token_met(const std::istream& in, const std::string& token) { return in ? token : std::string(); }

// The one closing-tag rule of the tagged text: `token`, what a reader met
// where the closing tag `expected` belongs (empty: the text ended first), is
// it, or the reader's `report` gets what stood there and `expected`, at most
// once per record (record_scope), and reading goes on. True when it closes.
template <typename Report>
bool check_close(const std::string& token, const std::string& expected, Report&& report) {
  if (token == expected) return true;
  if (record_scope::admits_report(token.empty())) report(token, expected);
  return false;
}

// Reads the next token and checks it by the same rule.
template <typename Report>
bool expect_close(std::istream& in, const std::string& expected, Report&& report) {
  std::string token;
  text_section::read_word(in, token);
  return check_close(token, expected, report);
}

// Checks by the same rule, a fault reported as the innermost named record's
// warning (record_scope); outside any, as a warning of channel "xml" naming
// "a saved record".
bool record_closes(const std::string& token, const std::string& expected);
bool expect_record_close(std::istream& in, const std::string& expected);

// The WARNING a closing-tag fault of a named record gets, on `channel`:
// "<record>: the saved record has "<found>" where <expected> belongs; reading
// goes on", or "... ends before <expected> ..." when `found` is empty.
void report_record_close(const std::string& channel, const std::string& record, const std::string& found,
                         const std::string& expected);

// Logs one ERROR entry on channel "xml" for a closing tag of a stored text
// that is not the one expected: `where` names the reader, `found` the token
// read (bad input, never an assertion).
void report_unexpected_closing_tag(const std::string& where, const std::string& found,
                                   const std::string& expected);

// Logs one ERROR entry on channel "xml" for a stored text that ends (or whose
// section closes) before the closing tag `expected`.
void report_missing_closing_tag(const std::string& where, const std::string& expected);

// True when `token` is the closing tag `expected`; otherwise reports it by
// the closing-tag rule: as the named record being read (record_scope) reports
// it, outside one as report_unexpected_closing_tag does, and answers false.
bool closes_as_expected(const std::string& where, const std::string& token,
                        const std::string& expected);

// Reports a token that is not the closing tag `tag` by the closing-tag rule:
// as the named record being read (record_scope) reports it, outside one as
// report_unexpected_closing_tag does, naming the reader's file and line;
// true when it is the tag.
bool check_closing_tag(const std::string& token, const std::string& tag, const char* file,
                       unsigned line);
// Reads the next token and checks it the same way.
bool expect_closing_tag(std::istream& in, const std::string& tag, const char* file, unsigned line);

// Writes a text block: the opening tag on its own line, the text, and the
// closing tag on its own line ("<tag>\n" text "\n</tag>\n").
void write_text_block(std::ostream& out, const std::string& tag, const std::string& text);
// Reads a text block whose opening tag was taken as a token: every non-blank
// line up to the line that is the closing tag, joined with "\n". True when the
// closing tag was found; a stream that ends first keeps what was read.
bool read_text_block(std::istream& in, const std::string& tag, std::string& text);

namespace detail {
// After a value could not be extracted: clears the stream's failure, drops the
// offending token and logs it. True when that token was the closing tag itself.
bool skip_unreadable_value(std::istream& in, const std::string& tag);
}  // namespace detail

// Reads the values of a field whose opening tag was taken, then its closing
// tag, checked as `expect_closing_tag` does at the caller's file and line.
// When a value cannot be read every value keeps its previous content, the
// offending token is dropped and logged. True when the values were read.
template <typename... Values>
bool read_field(std::istream& in, const std::string& tag, const char* file, unsigned line,
                Values&... values) {
  std::tuple<Values...> extracted{values...};
  const bool all_read =
      std::apply([&in](auto&... v) { return text_section::extract_all(in, v...); }, extracted);
  if (all_read) {
    std::tie(values...) = extracted;
  } else if (detail::skip_unreadable_value(in, tag)) {
    return false;
  }
  expect_closing_tag(in, get_close_tag(tag), file, line);
  return all_read;
}

// Extracts the value with the stream's extraction for its type, then checks that
// the next token closes `tag`. A value that cannot be read leaves `value` as it
// was; a wrong closing tag is reported and the value read is kept.
// True when both the value and the closing tag were read.
template <typename T>
bool read_close_tag(std::istream& in, const std::string& tag, T& value) {
  T extracted = value;
  bool value_read = false;
  if (text_section::extract(in, extracted)) {
    value = std::move(extracted);
    value_read = true;
  } else if (detail::skip_unreadable_value(in, tag)) {
    return false;
  }
  std::string closing_tag;
  text_section::read_word(in, closing_tag);
  const bool closed = closes_as_expected("xml_utils::read_close_tag", closing_tag, get_close_tag(tag));
  return value_read && closed;
}

}  // namespace oxel::xml_utils
