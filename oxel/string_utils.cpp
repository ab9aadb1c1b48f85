/*
 * Builds new strings, lists and numbers from its arguments and keeps nothing between calls. Text
 * spanning several lines is taken from a stream up to a closing tag, and the escaped variant
 * decodes it only once it is complete. The other helpers format numbers, change or compare case,
 * count up names, hash, replace, split and join; the word search rests on the lowering and
 * splitting done here.
 */
#include "oxel/string_utils.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iomanip>

#include "oxel/xml_utils.h"

namespace oxel::string_utils {
namespace {

// True when the line is the closing tag, also when a file written with CRLF
// line ends left a '\r' behind it; otherwise a missed closing line would
// swallow the rest of the file into the text.
bool is_close_line(const std::string& line, const std::string& close_tag) {
  if (line == close_tag) return true;
  return line.size() == close_tag.size() + 1 && line.back() == '\r' &&
         line.compare(0, close_tag.size(), close_tag) == 0;
}

}  // namespace

std::string read_multiline_text(std::istream& in, const std::string& close_tag) {
  // One line break at the current position is not part of the text; a second one would count as an
  // empty first line.
  if (in.peek() == '\n') in.get();
  std::string token;
  std::getline(in, token);
  std::string result;
  if (!is_close_line(token, close_tag)) result = token;
  // Lines "a", "b" and the closing tag give "a\nb". The tag must fill its line, so an indented one
  // is taken as text. A last line without a line break ends the loop through eofbit.
  while (in.good() && !is_close_line(token, close_tag)) {
    std::getline(in, token);
    if (!is_close_line(token, close_tag)) result += "\n" + token;
  }
  if (!is_close_line(token, close_tag))
    xml_utils::report_missing_closing_tag("string_utils::read_multiline_text", close_tag);
  return result;
}

std::string read_escaped_text(std::istream& in, const std::string& close_tag) {
  // Decoding comes last, so a closing tag that appears only through unescaping does not end the
  // text.
  return xml_utils::unescape_text(read_multiline_text(in, close_tag));
}

std::string to_fixed_string(double value, int decimals) {
  // A new stream takes the global C++ locale, which decides the decimal point and any digit
  // grouping.
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals < 0 ? 0 : decimals) << value;
  return text.str();
}

namespace {

template <typename Real>
std::string exact_text(Real value) {
  // Without a precision, to_chars writes the shortest text that reads back as the same value, at
  // most 24 characters for a double. It adds no terminating zero, hence the end pointer below.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string to_exact_string(double value) { return exact_text(value); }
// Not widened to double: 0.1f gives "0.1", while the widened value would give
// "0.10000000149011612".
std::string to_exact_string(float value) { return exact_text(value); }

std::string to_upper(const std::string& text) {
  std::string upper = text;
  // toupper is undefined for negative values other than EOF, hence the unsigned cast. It follows
  // the C locale, unlike to_lower, which changes A to Z only.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// "item_9" becomes "item_10", "item_007" becomes "item_8", and "item" or "item9" gets "_1"
// appended when the separator is '_'.
std::string increment_trailing_number(const std::string& name, char separator) {
  std::size_t first_digit = name.size();
  while (first_digit > 1 && std::isdigit(static_cast<unsigned char>(name[first_digit - 1])) != 0) --first_digit;
  // At least one character must stand before the separator: "_5" becomes "_5_1", not "_6".
  if (first_digit == name.size() || first_digit < 2 || name[first_digit - 1] != separator)
    return name + separator + '1';
  // n + 1 in decimal, done on the digits so that no length overflows.
  std::string number = name.substr(first_digit);
  // Drops leading zeros but keeps one digit: for "000" the search gives npos and the minimum
  // leaves "0".
  number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
  std::size_t i = number.size();
  while (i > 0 && number[i - 1] == '9') number[--i] = '0';
  // "199" turned into "100" with i at 1, so its first digit rises to give "200"; "99" turned into
  // "00" with i at 0 and needs a new leading 1.
  if (i == 0) number.insert(number.begin(), '1');
  else ++number[i - 1];
  return name.substr(0, first_digit) + number;
}

std::string remove_char(const std::string& text, char c) {
  std::string kept;
  kept.reserve(text.size());
  for (const char ch : text)
    if (ch != c) kept.push_back(ch);
  return kept;
}

std::string replace_char(const std::string& text, char from, char to) {
  std::string replaced = text;
  std::replace(replaced.begin(), replaced.end(), from, to);
  return replaced;
}

std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement) {
  // An empty pattern matches at every position, so the loop below would never end.
  if (pattern.empty()) return text;
  std::string replaced = text;
  // The search resumes after the inserted text, so replacing "a" with "aa" ends and does not
  // replace its own output.
  for (std::size_t at = replaced.find(pattern); at != std::string::npos;
       at = replaced.find(pattern, at + replacement.size())) {
    replaced.replace(at, pattern.size(), replacement);
  }
  return replaced;
}

std::uint32_t one_at_a_time_hash(const std::string& text, hash_bytes bytes) {
  std::uint32_t h = 0;
  for (const char c : text) {
    // The two modes differ only for bytes from 0x80 up: 0xE9 adds 0xFFFFFFE9 when signed and 0xE9
    // otherwise. Sums wrap at 32 bits.
    h += bytes == hash_bytes::as_signed
             ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)))
             : static_cast<std::uint32_t>(static_cast<unsigned char>(c));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

std::string to_lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

int compare_ignoring_case(const std::string& a, const std::string& b) {
  const auto lower = [](char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char la = lower(a[i]);
    const unsigned char lb = lower(b[i]);
    if (la != lb) return la < lb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Texts that differ only in case are ordered by their bytes, so 0 means identical: "Ab" comes
  // before "ab".
  return a.compare(b);
}

// Words may stand in any order and inside longer ones: "ar bl" is found in "Blue car". A search
// without words matches every text.
bool contains_all_words(const std::string& text, const std::string& search) {
  const std::string lower_text = to_lower(text);
  std::string words = to_lower(search);
  for (char& c : words)
    if (c == '\t') c = ' ';
  for (const std::string& word : split(words, ' ', false))
    if (lower_text.find(word) == std::string::npos) return false;
  return true;
}

std::string join(const std::vector<std::string>& texts, char separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += texts[i];
  }
  return joined;
}

// Empty pieces are dropped: ",a,,b," split at ',' gives "a" and "b", or "a," and "b," with the
// delimiter kept. Joining the pieces therefore need not restore the text.
std::vector<std::string> split(const std::string& text, char delimiter, bool keep_delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t found = text.find(delimiter, start);
    const std::size_t end = found == std::string::npos ? text.size() : found;
    if (end > start) {
      std::string piece = text.substr(start, end - start);
      if (keep_delimiter && found != std::string::npos) piece += delimiter;
      pieces.push_back(std::move(piece));
    }
    if (found == std::string::npos) break;
    start = found + 1;
  }
  return pieces;
}

}  // namespace oxel::string_utils
