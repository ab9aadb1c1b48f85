/*
 * Reads and checks the free texts and tags of the media records. The writable checks mirror
 * read_free_text: they reject what that reader would cut short or alter, so the two must change
 * together. take_open_tag lets a caller probe for an optional record, while expect_token consumes
 * its token whether or not it matches.
 */
#include "oxel/media/media_text_internal.h"

#include "oxel/string_utils.h"
#include "oxel/xml_utils.h"

namespace oxel::media::detail {

bool take_open_tag(std::istream& in, const std::string& open_tag) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (in >> token && token == open_tag) return true;
  // A position of -1 means the stream had already failed, so there is nothing to return to.
  // Otherwise the error state is cleared first, because seekg does nothing on a stream whose read
  // has failed.
  if (start != std::istream::pos_type(-1)) {
    in.clear();
    in.seekg(start);
  }
  return false;
}

std::string read_free_text(std::istream& in, const std::string& close_tag) {
  // The line break after the opening tag is skipped by the reader below; with
  // CR LF line ends its CR comes first.
  if (in.peek() == '\r') in.get();
  const std::string text = string_utils::read_multiline_text(in, close_tag);
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR counts as a line end before "\n" or at the very end of the text. "a\r\nb\r" becomes
    // "a\nb", and "a\r\r\n" keeps one CR.
    const bool line_end = i + 1 == text.size() || text[i + 1] == '\n';
    if (text[i] == '\r' && line_end) continue;
    result += text[i];
  }
  return result;
}

bool is_writable_free_text(const std::string& text, const std::string& close_tag) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') return false;
    if (line == close_tag) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string without_line_end_crs(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  // Held CRs are written back only before an ordinary character: "a\r\r\nb\rc" becomes "a\nb\rc".
  // Those still held when the text ends are dropped.
  std::size_t crs = 0;  // CRs held back until what follows them is known
  for (const char c : text) {
    if (c == '\r') {
      ++crs;
      continue;
    }
    if (c != '\n') result.append(crs, '\r');
    crs = 0;
    result += c;
  }
  return result;
}

bool is_writable_view_name(const std::string& name, const std::string& close_tag) {
  return is_writable_free_text(name, close_tag) && is_writable_free_text(name, "</view>");
}

bool expect_token(std::istream& in, const std::string& expected, const char* where) {
  std::string token;
  in >> token;
  return xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), expected);
}

}  // namespace oxel::media::detail
