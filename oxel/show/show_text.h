#pragma once

#include <istream>
#include <ostream>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"
#include "oxel/timing/time.h"

// Shared pieces of the show's tagged text: how its records write values and
// how their readers take them back. A reader holds the last token read ("the
// token in hand"); a closing tag that does not match is reported and reading
// goes on with that token in hand. A value that does not parse leaves the
// stream failed, so every later read of the section fails and each open record
// reports its missing closing tag as the readers unwind.
namespace oxel::show::text {

using where = std::source_location;

// A real in the stream's notation and precision; a NaN or an infinity, which
// no reader could parse back, is written as 0 (reported once per process).
void write_real(std::ostream& out, double value);

// "<tag>\n" value "\n</tag>\n" for an integer, a real or a text line.
void write_line(std::ostream& out, const char* tag, long long value);
void write_line_real(std::ostream& out, const char* tag, double value);
// A text is written escaped (xml_utils::escape_text), an empty one as the
// `empty_value` that read_text_line reads it back as.
void write_line_text(std::ostream& out, const char* tag, const std::string& value,
                     const std::string& empty_value = std::string());
// "<tag> " value " </tag>\n".
void write_inline(std::ostream& out, const char* tag, long long value);
// "<tag>\n" time block "\n</tag>\n".
void write_line_time(std::ostream& out, const char* tag, const timing::time& value);

// Reports `token` when it is not `expected` (what is named after it); answers false.
bool report_unexpected(const std::string& token, std::string_view expected, where at);
// Reports `token` when it is not `expected`; true when it is. Inline: most
// tokens checked are the tag expected, and the tags are literals whose
// length is known where the check is made.
inline bool check(const std::string& token, std::string_view expected, where at = where::current()) {
  return token == expected || report_unexpected(token, expected, at);
}
// Reports `expression` as failed unless `ok`; answers `ok`.
bool expect(bool ok, const char* expression, where at = where::current());
// Reports a list whose items read differ from its announced count (the
// items read are kept); true when they agree.
bool check_count(long long items, long long announced, const char* expression, where at = where::current());
// Reads the next token into `token` and checks it.
inline bool read_check(std::istream& in, std::string& token, std::string_view expected, where at = where::current()) {
  token.clear();
  text_section::read_word(in, token);
  return check(token, expected, at);
}

// Reads one value of the field's kind after its opening tag, then the closing
// tag into `token` (checked). A value that does not parse leaves `value` as it
// was, or sets `unparsable` where the record gives one, and fails the stream.
template <typename T>
bool read_value(std::istream& in, std::string& token, T& value, const char* close_tag,
                where at = where::current()) {
  T read{};
  const bool ok = static_cast<bool>(text_section::extract(in, read));
  if (ok) value = read;
  read_check(in, token, close_tag, at);
  return ok;
}
template <typename T>
bool read_value_or(std::istream& in, std::string& token, T& value, const T& unparsable,
                   const char* close_tag, where at = where::current()) {
  T read{};
  const bool ok = static_cast<bool>(text_section::extract(in, read));
  value = ok ? read : unparsable;
  read_check(in, token, close_tag, at);
  return ok;
}
// A time value (the `<time>` block, or nothing), then the closing tag.
void read_time(std::istream& in, std::string& token, timing::time& value, const char* close_tag,
               where at = where::current());
// A text line after its opening tag: the first line that is not empty; when it
// is the closing tag itself the value becomes `empty_value`, else the whole
// line, blanks kept and unescaped (xml_utils::unescape_text, which
// write_line_text's escaping undoes), is the value and the next token must
// close it.
void read_text_line(std::istream& in, std::string& token, std::string& value, const char* close_tag,
                    const std::string& empty_value, where at = where::current());

// Reads one token; when it is none of the opening tags given, the stream goes
// back and the answer is false (the record is absent).
bool open_record(std::istream& in, std::string& token, std::initializer_list<const char*> open_tags);

// A token a reader does not know, read from `before` (where the stream stood
// before it): an opening tag takes its whole block up to its closing tag, or,
// without one, up to the closing tag of the record being read (the first of
// `record_closes`) or of what holds it (the others), which it never takes. The text as it stood, without the line break before
// it and the last line end of a block without its closing tag, is appended to
// `kept` with a line break, so a writer can put it back. A closing tag is as
// text_section::closing_tag_in reads it: a stray one is dropped, and a number
// glued before one is kept while the tag is left to be read next (it may
// close the record). A block the text ends inside is dropped and the stream
// fails.
void keep_unknown(std::istream& in, const std::string& token, std::istream::pos_type before, std::string& kept,
                  const std::vector<std::string>& record_closes);

// The id repair of a list read from a file, item by item in list order: the
// counter becomes at least one above every id seen, and an id that is
// negative or seen before takes the counter's next id.
class id_repair {
 public:
  id_repair(int& counter, const char* counter_name) : counter_(counter), name_(counter_name) {}
  // Answers whether the id changed.
  bool apply(int& id);
  // After the list: a counter still at the lowest or highest int restarts
  // above the largest id seen.
  void finish();

 private:
  int& counter_;
  const char* name_;
  std::set<int> seen_;
  int largest_ = -1;
};

// Counter repair after reading: a counter at the lowest or highest int gives
// no valid id and restarts above the largest id in use (logged).
void repair_counter(int& counter, const char* name, int largest_in_use);

}  // namespace oxel::show::text
