#pragma once

#include <istream>
#include <ostream>
#include <string>

// Helpers shared by the readers and writers of the project text: whole lines
// without the CR that a file written with CR LF line ends leaves behind,
// one-line text values, and closing-tag checks that log bad input as ERROR.
namespace Varelo::project_text {

// Reads one line; one trailing CR is dropped. False when nothing could be read.
bool read_line(std::istream& in, std::string& line);

// The value with every CR and LF replaced by a blank, so that it stays on the
// one line the reader expects.
std::string one_line(std::string value);

// Reads a text value whose opening tag was just read as a token: the rest of
// that line is dropped, then whole lines are read until one is not empty or
// the stream is no longer good. When that line is the closing tag the value
// is empty; otherwise the line, unescaped, is the value and the next token must close
// `tag`. True when the closing tag was found where it belongs.
bool read_text_value(std::istream& in, const std::string& tag, std::string& value);

// Writes "<tag>\n" value "\n</tag>\n", the value escaped (xml_utils::escape_text)
// so that it stays on its line and reads back unchanged.
void write_text_value(std::ostream& out, const std::string& tag, const std::string& value);

// Reads one token and logs an ERROR naming `where` when it is not `close_tag`.
bool expect_close(std::istream& in, const std::string& close_tag, const char* where);

// Logs an ERROR naming `where` when `token` is not `close_tag`.
bool check_close(const std::string& token, const std::string& close_tag, const char* where);

// Reads a value of the stream's extraction for its type, then its closing
// tag. A value that cannot be read fails the stream, which ends the reader's
// loops; the field keeps what it had.
template <typename T>
bool read_value(std::istream& in, const std::string& tag, T& value, const char* where) {
  T read{};
  if (!(in >> read)) return false;
  value = read;
  return expect_close(in, "</" + tag + ">", where);
}

}  // namespace Varelo::project_text
