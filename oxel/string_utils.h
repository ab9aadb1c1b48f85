#pragma once

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

// Text helpers shared by the whole program: number texts as a default-formatted
// standard stream writes and reads them, the reader of multi-line text values,
// path helpers, Unicode conversions and the MD5 digest.
namespace oxel::string_utils {

// The text a default-formatted string stream writes: decimal integers without
// padding or grouping, doubles with at most 6 significant digits, bools as 1 or 0.
template <typename T>
std::string to_string(const T& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The text itself; a null pointer gives an empty text.
template <>
inline std::string to_string<const char*>(const char* const& text) {
  return text ? std::string(text) : std::string();
}

// The value a string stream extracts from the text (leading blanks skipped, up
// to the first character that does not belong); 0 when no number can be read.
template <typename T>
T from_string(const std::string& text) {
  T value{};
  std::istringstream in(text);
  in >> value;
  return value;
}

// Reads a text value written as whole lines, after the reader has taken its
// opening tag as a token: every line up to the one equal to `close_tag`, joined
// by "\n". A stream that ends first is reported and yields what was read.
std::string read_multiline_text(std::istream& in, const std::string& close_tag);
// The same, each line unescaped (xml_utils::unescape_text): what a writer that
// escapes its text (xml_utils::escape_text) wrote reads back unchanged, and a
// text of several lines written before reads as it did.
std::string read_escaped_text(std::istream& in, const std::string& close_tag);

// The number in fixed notation with `decimals` decimals (0 when negative).
std::string to_fixed_string(double value, int decimals);

// The shortest text that a stream reads back as the same value (at most 17
// significant digits for a double, 9 for a float), the largest ones
// included; a value that is not finite gives "inf", "-inf" or "nan".
std::string to_exact_string(double value);
std::string to_exact_string(float value);

// A copy with the ASCII letters lower-cased; other bytes unchanged.
std::string to_lower(const std::string& text);

// The one-at-a-time hash of the text's bytes, each added as an unsigned byte
// or, as some peers and devices read them, as a signed one (the two differ
// only for bytes above 127). 0 for the empty text.
enum class hash_bytes { as_unsigned, as_signed };
std::uint32_t one_at_a_time_hash(const std::string& text, hash_bytes bytes);
// A copy with every byte upper-cased as the C library's current locale does.
std::string to_upper(const std::string& text);
// The next name of a series: a name ending in a number that follows the
// separator (not at the start) gets that number plus one ("Projector 1" ->
// "Projector 2"); any other gets the separator and 1 ("PJ12" -> "PJ12 1").
std::string increment_trailing_number(const std::string& name, char separator);
// A copy without any occurrence of the character.
std::string remove_char(const std::string& text, char c);
// A copy in which every `from` is replaced by `to`.
std::string replace_char(const std::string& text, char from, char to);
// A copy in which every `pattern`, searched from the left, is replaced; the
// search goes on after each replacement, so one holding the pattern ends.
std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement);

// The order of names shown to people: the texts with ASCII letters lower-cased,
// compared bytewise (a prefix first), then texts that differ only in letter case
// as written. Negative, zero or positive, as std::string::compare.
int compare_ignoring_case(const std::string& a, const std::string& b);

// True when the search text is empty or every blank-separated word of it
// occurs in the text, letters compared without case.
bool contains_all_words(const std::string& text, const std::string& search);

// The texts joined with the separator between each two.
std::string join(const std::vector<std::string>& texts, char separator);

// The file name's extension from its last "." on, dot included; empty when the
// name after the last separator has no dot.
std::string get_extension(const std::string& path);

// The path without the extension of its file name.
std::string remove_extension(const std::string& path);

// The path without trailing "/" and "\" characters.
std::string remove_trailing_slashes(const std::string& path);

// The part after the last "/" or "\" (the whole text when there is none),
// without its extension unless `keep_extension`.
std::string get_file_name(const std::string& path, bool keep_extension);

// The folder that holds `path`: the text before its last separator, trailing
// separators removed. False, `folder` untouched, when the path has no separator
// or it stands among the first two characters ("C:", "\\server").
bool get_parent_folder(const std::string& path, std::string& folder);

// UTF-8 text to wide characters; an invalid byte sequence becomes U+FFFD.
std::wstring to_wide(const std::string& text);

// Wide characters to UTF-8; a value that is no Unicode scalar becomes U+FFFD.
std::string to_narrow(const std::wstring& text);

// The pieces of `text` between occurrences of `delimiter`; empty pieces are
// dropped, and with keep_delimiter each piece ends with the delimiter that closed it.
std::vector<std::string> split(const std::string& text, char delimiter, bool keep_delimiter);

// The MD5 digest (RFC 1321) of the text's bytes as 32 lower-case hex digits.
std::string md5_hex(const std::string& text);

}  // namespace oxel::string_utils
