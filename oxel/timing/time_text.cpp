// The `<time>` text form in which persistent records keep a time value.
#include <iomanip>
#include <string>

#include "oxel/assert.h"
#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"
#include "oxel/timing/time.h"
#include "oxel/xml_utils.h"

namespace oxel::timing {
namespace {

// Adds this file's name to the report, while callers pass __LINE__ themselves so that it points at
// the failed check and not at this helper.
void check_closing_tag(const std::string& token, const std::string& tag, unsigned line) {
  xml_utils::check_closing_tag(token, tag, OXEL_ASSERT_STRINGISE(__FILE__), line);
}

}  // namespace

std::ostream& time::write(std::ostream& out, const time& value) {
  const std::streamsize precision = out.precision();
  // Precision set on a stream persists, so the caller's setting is saved before and restored
  // after. Any double survives the round trip from 17 significant digits, so 32 are ample.
  out << "<time>\n" << "<usec> " << std::setprecision(32) << value.usec_ << " </usec>\n" << "</time>\n";
  out.precision(precision);
  return out;
}

std::istream& time::read(std::istream& in, time& value) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!text_section::read_word(in, token) || token != "<time>") {
    if (start != std::istream::pos_type(-1)) {
      // clear() has to come first, because seekg does nothing on a stream whose fail bit is set,
      // as after a read at the end of the text.
      in.clear();
      in.seekg(start);
    }
    return in;
  }
  // A part of the record it is read in; the record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return std::string("time value <time>"); }, &value, "timing");
  // Words that match no branch are skipped. A number that cannot be read leaves the value as it
  // was, and if both elements occur, the later one wins.
  while (in && token != "</time>") {
    if (!text_section::read_word(in, token)) break;
    if (token == "<usec>") {
      double usec = 0.0;
      if (text_section::read_number(in, usec)) value.usec_ = usec;
      text_section::read_word(in, token);
      check_closing_tag(xml_utils::token_met(in, token), "</usec>", __LINE__);
    } else if (token == "<time_frame>") {
      std::int64_t frames = 0;
      if (text_section::read_number(in, frames)) value.from_frames(frames);
      text_section::read_word(in, token);
      check_closing_tag(xml_utils::token_met(in, token), "</time_frame>", __LINE__);
    }
  }
  check_closing_tag(xml_utils::token_met(in, token), "</time>", __LINE__);
  return in;
}

}  // namespace oxel::timing

namespace oxel::timing {

std::string timecode_number_to_string(std::int64_t number) {
  std::string text;
  // A negative number (a code before zero) keeps its sign in front.
  std::uint64_t n = static_cast<std::uint64_t>(number);
  if (number < 0) {
    text.push_back('-');
    // Negating in unsigned arithmetic is defined even for the smallest int64, which has no
    // positive counterpart.
    n = 0 - n;
  }
  // Each pair of decimal digits is one field: 1023405 gives 01:02:34:05, and -105 gives
  // -00:00:01:05.
  const std::uint64_t parts[] = {(n / 1000000) % 100, (n / 10000) % 100, (n / 100) % 100, n % 100};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += ':';
    text += static_cast<char>('0' + parts[i] / 10);
    text += static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

}  // namespace oxel::timing
