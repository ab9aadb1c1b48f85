#pragma once

#include <istream>
#include <ostream>
#include <string>

// The token-by-token text form of the calibration records: every reader
// probes its open tag, walks tokens up to its close tag, reads each known
// element's value and checks the element's close tag; unknown tokens are
// skipped. A wrong close tag is logged (one ERROR entry on channel "xml"
// naming the failed check); reading goes on.
namespace oxel::calibration::tagged_text {

// "<tag>\n" value "\n</tag>\n".
template <class T>
void write_block(std::ostream& out, const char* tag, const T& value) {
  out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}
inline void write_block(std::ostream& out, const char* tag, bool value) { write_block(out, tag, value ? 1 : 0); }
// "<tag> " value " </tag>\n".
template <class T>
void write_inline(std::ostream& out, const char* tag, const T& value) {
  out << '<' << tag << "> " << value << " </" << tag << ">\n";
}
inline void write_inline(std::ostream& out, const char* tag, bool value) { write_inline(out, tag, value ? 1 : 0); }

// Reads one token; when it is not `open_tag` (or the stream cannot give
// one) the stream goes back to where it was and the answer is false.
bool probe_open_tag(std::istream& in, const std::string& open_tag);

// Checks that `token` is `close_tag`; otherwise logs the check
// token == ::std::string( "</tag>" ) as failed; `file` names the reader.
bool check_close(const std::string& token, const std::string& close_tag, const char* file, unsigned line);
// The same with the text token == get_close_tag( "tag" ).
bool check_close_by_name(const std::string& token, const std::string& tag, const char* file, unsigned line);
// Reads the next token and checks it with check_close.
bool expect_close(std::istream& in, const std::string& close_tag, const char* file, unsigned line);

// Reads a value with the stream's typed extraction, then its close tag.
template <class T>
void read_value(std::istream& in, T& value, const std::string& close_tag, const char* file, unsigned line) {
  in >> value;
  expect_close(in, close_tag, file, line);
}

// A string element whose open tag was just read: whole lines, empty ones
// skipped. When the first other line is the close tag the value is kept
// (or emptied when `empty_on_close`), otherwise the whole line, blanks and
// all, is the value and the close tag must follow.
void read_line(std::istream& in, std::string& value, const std::string& close_tag, bool empty_on_close,
               const char* file, unsigned line);

}  // namespace oxel::calibration::tagged_text
