#pragma once

#include <istream>
#include <string>

// The pieces of the media records' tagged text that every reader of the media
// section shares.
namespace oxel::media::detail {

// Remembers the position, reads one token and, unless it is `open_tag`, puts
// the stream back there: the record is absent.
bool take_open_tag(std::istream& in, const std::string& open_tag);

// A free text (names, property values) up to the line that is `close_tag`,
// lines joined with "\n". Files written with CR LF line ends leave a CR at the
// end of every line: one is dropped from each line.
std::string read_free_text(std::istream& in, const std::string& close_tag);

// Whether a free text written between its tags reads back unchanged: none of
// its lines may be the closing tag (the reader would stop there and take the
// rest for tags) or end with a CR (the reader drops it).
bool is_writable_free_text(const std::string& text, const std::string& close_tag);

// The text without the CRs that end its lines (all of them: the reader drops
// one per line, so "a\r\r" would lose one on every rewrite).
std::string without_line_end_crs(const std::string& text);

// Whether a name written inside the media view's text reads back unchanged:
// writable between its own tags and within the view's "</view>".
bool is_writable_view_name(const std::string& name, const std::string& close_tag);

// Reads the next token and checks that it is `expected`, logging the reader
// `where` and the token otherwise.
bool expect_token(std::istream& in, const std::string& expected, const char* where);

}  // namespace oxel::media::detail
