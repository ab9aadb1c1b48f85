/*
 * Writes and reads tagged text, and decides which closing-tag faults are logged. Writers escape a
 * value and set it between tag lines; readers take lines or words, unescape them and compare the
 * closing tag. Apart from read_text_block, which only answers false, those checks go through
 * check_close, which asks record_scope::admits_report before reporting. The scopes form a chain
 * per thread, so they must end in the reverse order of their creation. A fault is logged under the
 * innermost named record, or under the reader when there is none, and never stops the reading.
 */
#include "oxel/xml_utils.h"

#include "oxel/log_stream.h"
#include "oxel/stream_words.h"
#include "oxel/text_section.h"

namespace oxel::xml_utils {

std::string get_open_tag(const std::string& tag) { return "<" + tag + ">"; }

std::string get_close_tag(const std::string& tag) { return "</" + tag + ">"; }

std::string get_open_tag_line(const std::string& tag) { return get_open_tag(tag) + "\n"; }

std::string get_close_tag_line(const std::string& tag) { return get_close_tag(tag) + "\n"; }

bool is_open_tag(std::string_view token, std::string_view tag) {
  // The 2 counts the angle brackets. Testing the size first guarantees at least two characters, so
  // substr, front and back are valid even for an empty token.
  return token.size() == tag.size() + 2 && token.substr(1, tag.size()) == tag && token.front() == '<' &&
         token.back() == '>';
}

bool read_open_tag(std::istream& in, std::string_view tag) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (text_section::read_word(in, token) && is_open_tag(token, tag)) return true;
  // A position of -1 means the stream had already failed or cannot seek; the word read then stays
  // consumed.
  if (start != std::istream::pos_type(-1)) {
    // The failed read of a last word may leave the fail bit set, and seekg does nothing on a
    // failed stream, so clearing comes first.
    in.clear();
    in.seekg(start);
  }
  return false;
}

namespace {

// The escaped forms and the characters they stand for.
constexpr std::pair<std::string_view, char> escaped_forms[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#13;", '\r'}, {"&#10;", '\n'}};

// The form that starts `text` at `at`, or null.
const std::pair<std::string_view, char>* form_at(std::string_view text, std::size_t at) {
  // compare cuts its range at the end of the text, so a truncated form such as "&am" simply does
  // not match. No form begins another, so the order of the table does not matter.
  for (const auto& form : escaped_forms)
    if (text.compare(at, form.first.size(), form.first) == 0) return &form;
  return nullptr;
}

}  // namespace

std::string escape_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '\r': escaped += "&#13;"; break;
      case '\n': escaped += "&#10;"; break;
      // "R&D" stays as it is, but a literal "&lt;" becomes "&amp;lt;"; left alone it would be read
      // back as "<". A '&' that is kept cannot merge with an escape written after it, since each
      // form has its '&' only at the front.
      case '&': escaped += form_at(text, i) != nullptr ? "&amp;" : "&"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string unescape_text(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto* form = value[i] == '&' ? form_at(value, i) : nullptr;
    if (form == nullptr) {
      text += value[i];
      continue;
    }
    // The replacement is not scanned again, so "&amp;lt;" ends as "&lt;" and not as "<".
    text += form->second;
    // One less than the form's length, because the loop adds the last step: "&lt;" moves i by 3
    // here.
    i += form->first.size() - 1;
  }
  return text;
}

void write_line_value(std::ostream& out, const std::string& tag, const std::string& value) {
  out << get_open_tag_line(tag) << escape_text(value) << "\n" << get_close_tag_line(tag);
}

bool read_line_value(std::istream& in, const std::string& tag, std::string& value) {
  const std::string close_tag = get_close_tag(tag);
  std::string line;
  bool found_line = false;
  while (std::getline(in, line)) {
    // A file written with CRLF line ends leaves a '\r' behind each line.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // The first line read is usually the empty rest of the opening tag's line. An empty value is
    // written as an empty line, which is passed over here as well, so the closing tag is the next
    // line met.
    if (!line.empty()) {
      found_line = true;
      break;
    }
  }
  std::string closing_tag;
  // The raw line is compared before unescaping. A value that spells the closing tag was written
  // with "&lt;" and cannot match.
  if (found_line && line == close_tag) {
    value.clear();
    closing_tag = line;
  } else {
    if (found_line) value = unescape_text(line);
    text_section::read_word(in, closing_tag);
  }
  return closes_as_expected("xml_utils::read_line_value", closing_tag, close_tag);
}

namespace {

// The innermost record this thread reads.
thread_local record_scope* innermost_record = nullptr;

}  // namespace

record_scope::record_scope(std::function<std::string()> name, std::string channel, const void* of)
    : name_(std::move(name)), channel_(std::move(channel)), of_(of) {
  enter();
}

record_scope::record_scope(part_t, std::function<std::string()> name, const void* of, std::string channel)
    : name_(std::move(name)), channel_(std::move(channel)), of_(of), part_(true) {
  enter();
}

// When a scope in the chain already reads the same `of_`, this one stays out of the chain, and
// faults go on being counted on the scopes already there. A null `of_` matches nothing and always
// links.
void record_scope::enter() {
  if (of_ != nullptr)
    for (const record_scope* scope = innermost_record; scope != nullptr; scope = scope->outer_)
      if (scope->of_ == of_) {
        active_ = false;
        return;
      }
  outer_ = innermost_record;
  innermost_record = this;
}

record_scope::~record_scope() {
  // An inactive scope was never linked and its outer_ is null; going on would cut the whole chain
  // off.
  if (!active_) return;
  innermost_record = outer_;
  // Only the text end is handed outward. A misplaced tag in an inner record leaves the outer
  // record free to report a fault of its own.
  if (outer_ != nullptr && end_reported_) outer_->end_reported_ = true;
}

bool record_scope::admits_report(bool text_ended) {
  record_scope* scope = innermost_record;
  if (scope == nullptr) return true;
  // A part's fault is its record's.
  while (scope->part_ && scope->outer_ != nullptr) scope = scope->outer_;
  // Say an inner record reports a wrong tag and then runs out of text. The second fault is refused
  // but sets end_reported_, which the destructor passes outward, so the outer record's own text
  // end is refused too. A wrong tag met by the outer record is still admitted.
  if (scope->reported_ || (text_ended && scope->end_reported_)) {
    // A text that ends after the record's fault (which made it read on into
    // the tags around it) is that fault's doing, for the records around too.
    if (text_ended) scope->end_reported_ = true;
    return false;
  }
  scope->reported_ = true;
  if (text_ended) scope->end_reported_ = true;
  return true;
}

bool record_scope::named() {
  for (const record_scope* scope = innermost_record; scope != nullptr; scope = scope->outer_)
    if (scope->name_) return true;
  return false;
}

void record_scope::report_named(const std::string& found, const std::string& expected) {
  for (const record_scope* scope = innermost_record; scope != nullptr; scope = scope->outer_)
    if (scope->name_) {
      report_record_close(scope->channel_, scope->full_name(), found, expected);
      return;
    }
  report_record_close("xml", "a saved record", found, expected);
}

bool record_closes(const std::string& token, const std::string& expected) {
  return check_close(token, expected, record_scope::report_named);
}

bool expect_record_close(std::istream& in, const std::string& expected) {
  return expect_close(in, expected, record_scope::report_named);
}

// A part puts the nearest named scope around it first; the recursion chains nested parts, as in
// "<record>, <part>, <part>". Callers must have checked name_, since calling an empty
// std::function throws.
std::string record_scope::full_name() const {
  if (part_)
    for (const record_scope* scope = outer_; scope != nullptr; scope = scope->outer_)
      if (scope->name_) return scope->full_name() + ", " + name_();
  return name_();
}

void report_record_close(const std::string& channel, const std::string& record, const std::string& found,
                         const std::string& expected) {
  // A damaged text may put a whole line where the tag belongs: its start
  // says enough.
  constexpr std::size_t shown = 60;
  log_stream& warning = log_warning.begin_message(channel);
  warning << record << ": the saved record ";
  // A `found` of 60 bytes is shown whole; one of 70 is cut to its first 60 and "...".
  if (found.empty())
    warning << "ends before " << expected;
  else
    warning << "has \"" << (found.size() > shown ? found.substr(0, shown) + "..." : found) << "\" where " << expected
            << " belongs";
  warning << "; reading goes on" << log_end;
}

void report_unexpected_closing_tag(const std::string& where, const std::string& found,
                                   const std::string& expected) {
  log_error.begin_message("xml") << where << " : unexpected closing tag \"" << found << "\" where "
                                 << expected << " belongs" << log_end;
}

void report_missing_closing_tag(const std::string& where, const std::string& expected) {
  log_error.begin_message("xml") << where << " : the section ends without " << expected << log_end;
}

bool closes_as_expected(const std::string& where, const std::string& token,
                        const std::string& expected) {
  return check_close(token, expected, [&where](const std::string& found, const std::string& tag) {
    if (record_scope::named()) record_scope::report_named(found, tag);
    else report_unexpected_closing_tag(where, found, tag);
  });
}

bool check_closing_tag(const std::string& token, const std::string& tag, const char* file,
                       unsigned line) {
  return check_close(token, tag, [file, line](const std::string& found, const std::string& expected) {
    if (record_scope::named()) {
      record_scope::report_named(found, expected);
      return;
    }
    // The readers pass their file name as a quoted literal.
    std::string source = file ? file : "";
    // The length test keeps a lone quote from counting as both ends, where size() - 2 would wrap
    // around.
    if (source.size() >= 2 && source.front() == '"' && source.back() == '"')
      source = source.substr(1, source.size() - 2);
    report_unexpected_closing_tag(source + ":" + std::to_string(line), found, expected);
  });
}

bool expect_closing_tag(std::istream& in, const std::string& tag, const char* file, unsigned line) {
  std::string token;
  text_section::read_word(in, token);
  return check_closing_tag(token, tag, file, line);
}

void write_text_block(std::ostream& out, const std::string& tag, const std::string& text) {
  out << get_open_tag_line(tag) << escape_text(text) << "\n" << get_close_tag_line(tag);
}

bool read_text_block(std::istream& in, const std::string& tag, std::string& text) {
  const std::string close_tag = get_close_tag(tag);
  text.clear();
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested before unescaping, so an escaped closing tag inside the text does not end the block.
    if (line == close_tag) return true;
    if (line.empty()) continue;
    // Lines "a", "" and "b" give "a\nb". Empty lines inside a text survive only in escaped form,
    // as "&#10;", which is how write_text_block stores them.
    if (!text.empty()) text += '\n';
    text += unescape_text(line);
  }
  return false;
}

namespace detail {

bool skip_unreadable_value(std::istream& in, const std::string& tag) {
  // At the end of the stream there is nothing to skip: the closing-tag check reports it.
  if (in.bad() || in.eof()) return false;
  // Without this the next read would fail at once and the offending token would stay in the
  // stream.
  in.clear();
  text_section::note_unreadable_value(in);
  std::string token;
  text_section::read_word(in, token);
  log_error.begin_message("xml") << "xml_utils::read_close_tag : the value of " << get_open_tag(tag)
                                 << " cannot be read from \"" << token
                                 << "\"; the previous value is kept." << log_end;
  // True tells the caller that the closing tag is already consumed; looking for it again would
  // swallow the token after it.
  return token == get_close_tag(tag);
}

}  // namespace detail
}  // namespace oxel::xml_utils
