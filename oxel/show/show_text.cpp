/*
 * Writes and reads back the values of the show's tagged text. Writers put each value between its
 * tags; readers take the value, then read the closing tag into the caller's token, so the caller
 * sees where reading stopped. Mismatches go to the log with the calling source line and do not
 * throw. Text that no reader knows is collected for writing back, and list ids are repaired one by
 * one while the list is read.
 */
#include "oxel/show/show_text.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <cmath>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/show/show_ids.h"
#include "oxel/singleton.h"
#include "oxel/stream_words.h"
#include "oxel/text_section.h"
#include "oxel/xml_utils.h"

namespace oxel::show::text {
namespace {

std::atomic<bool> non_finite_reported{false};

// The source file from its folder "oxel/" on, as the reports name it.
std::string source_name(const where& at) {
  // The last match is used: "/src/oxel/show/a.cpp" becomes "oxel/show/a.cpp", and a path without
  // the folder stays whole.
  std::string file = at.file_name();
  const std::size_t folder = file.rfind("oxel/");
  return folder == std::string::npos ? file : file.substr(folder);
}

}  // namespace

void write_real(std::ostream& out, double value) {
  if (std::isfinite(value)) {
    out << value;
    return;
  }
  out << 0;
  // The exchange lets exactly one caller see false, so concurrent writers still log a single
  // message.
  if (!non_finite_reported.exchange(true))
    singleton<log_manager>::get_instance()->add_message(
        "show text : a value that is not a number or infinite was written as 0", WARNING, "show");
}

void write_line(std::ostream& out, const char* tag, long long value) {
  out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

void write_line_real(std::ostream& out, const char* tag, double value) {
  out << '<' << tag << ">\n";
  write_real(out, value);
  out << "\n</" << tag << ">\n";
}

void write_line_text(std::ostream& out, const char* tag, const std::string& value, const std::string& empty_value) {
  out << '<' << tag << ">\n" << xml_utils::escape_text(value.empty() ? empty_value : value) << "\n</" << tag << ">\n";
}

void write_inline(std::ostream& out, const char* tag, long long value) {
  out << '<' << tag << "> " << value << " </" << tag << ">\n";
}

void write_line_time(std::ostream& out, const char* tag, const timing::time& value) {
  out << '<' << tag << ">\n";
  timing::time::write(out, value);
  out << "\n</" << tag << ">\n";
}

bool report_unexpected(const std::string& token, std::string_view expected, where at) {
  return xml_utils::check_closing_tag(token, std::string(expected), source_name(at).c_str(), at.line());
}

bool expect(bool ok, const char* expression, where at) {
  if (!ok) log_error.begin_message("xml") << source_name(at) << ":" << at.line() << " : " << expression << " fails" << log_end;
  return ok;
}

bool check_count(long long items, long long announced, const char* expression, where at) {
  if (items == announced) return true;
  log_error.begin_message("xml") << source_name(at) << ":" << at.line() << " : " << expression << " fails: "
                                 << items << " items read, " << announced << " announced" << log_end;
  return false;
}


void read_time(std::istream& in, std::string& token, timing::time& value, const char* close_tag, where at) {
  timing::time::read(in, value);
  read_check(in, token, close_tag, at);
}

void read_text_line(std::istream& in, std::string& token, std::string& value, const char* close_tag,
                    const std::string& empty_value, where at) {
  std::string line;
  while (std::getline(in, line)) {
    // Text with CR LF line ends leaves a CR here; without removing it, blank lines would look
    // filled and the closing tag would not compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  // The text ended before any filled line. The empty token makes the check report the missing
  // closing tag, and the value stays as it was.
  if (!in) {
    token.clear();
    check(token, close_tag, at);
    return;
  }
  if (line == close_tag) {
    value = empty_value;
    token = line;
    return;
  }
  value = xml_utils::unescape_text(line);
  read_check(in, token, close_tag, at);
}

bool open_record(std::istream& in, std::string& token, std::initializer_list<const char*> open_tags) {
  const std::istream::pos_type start = in.tellg();
  token.clear();
  if (text_section::read_word(in, token))
    for (const char* tag : open_tags)
      if (token == tag) return true;
  if (start != std::istream::pos_type(-1)) {
    // A read that hit the end leaves the stream failed, and seekg does nothing on a failed stream,
    // so the state is cleared first.
    in.clear();
    in.seekg(start);
  }
  return false;
}

void keep_unknown(std::istream& in, const std::string& token, std::istream::pos_type before, std::string& kept,
                  const std::vector<std::string>& record_closes) {
  // A closing tag is what the section's scanner takes it for. A stray one is
  // dropped: written back it would close the wrong record. A number glued
  // before one is a word of its own, and the tag is read next, where it
  // closes the record when it is the record's.
  const text_section::closing_tag closing = text_section::closing_tag_in(token);
  if (!closing.tag.empty()) {
    if (closing.value.empty()) return;
    kept.append(closing.value).append("\n");
    // For a token such as 12</x> the 12 is kept and the stream steps back four characters to the
    // tag. Clearing comes first because tellg gives -1 after a word that ended at the end of the
    // text.
    in.clear();
    const std::istream::pos_type end = in.tellg();
    if (end != std::istream::pos_type(-1)) in.seekg(end - static_cast<std::streamoff>(closing.tag.size()));
    return;
  }
  if (!text_section::is_opening_tag(token) || before == std::istream::pos_type(-1)) {
    kept += token + "\n";
    return;
  }
  // The block ends at its closing tag, or before the closing tag of the
  // record or of what holds it (which it never takes), its last line end left out.
  std::string record_open = "<";
  // Skips the "</" of the record's closing tag, so "</x>" gives "<x>". The list of closing tags
  // must not be empty.
  record_open.append(record_closes.front(), 2);
  const text_section::end_rule rule =
      text_section::record_rule(token.substr(1, token.size() - 2), std::move(record_open),
                                std::vector<std::string>(record_closes.begin() + 1, record_closes.end()), true);
  const text_section::stream_span extent = text_section::find_end(in, rule);
  if (extent.end == std::istream::pos_type(-1)) return;
  std::string raw(static_cast<std::size_t>(extent.end - before), '\0');
  in.clear();
  // The block is read again from before its opening tag, which keeps its text exactly as it stood.
  in.seekg(before);
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  in.seekg(extent.end);
  if (!raw.empty() && raw.front() == '\n') raw.erase(0, 1);
  if (!extent.closed) text_section::drop_last_line_end(raw);
  kept += raw + "\n";
}

bool id_repair::apply(int& id) {
  largest_ = std::max(largest_, id);
  // Raising the counter before an id is handed out keeps new ids clear of those seen so far. With
  // counter 0 and ids 5, 5 the first makes it 6, and the second becomes 6. The INT_MAX test keeps
  // the addition from overflowing.
  if (largest_ < INT_MAX && counter_ < largest_ + 1) counter_ = largest_ + 1;
  const int before = id;
  if (id < 0 || seen_.count(id) != 0) {
    const int largest = largest_;
    id = take_generated_id(counter_, name_, [largest] { return largest; });
  }
  seen_.insert(id);
  return id != before;
}

// An empty list leaves largest_ at -1, which is raised to 0 here.
void id_repair::finish() { repair_counter(counter_, name_, std::max(largest_, 0)); }

void repair_counter(int& counter, const char* name, int largest_in_use) {
  if (counter != INT_MIN && counter != INT_MAX) return;
  // Taking an id repairs the counter and moves it one on; the id is given back.
  take_generated_id(counter, name, [largest_in_use] { return largest_in_use; });
  --counter;
}

}  // namespace oxel::show::text
