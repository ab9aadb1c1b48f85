#pragma once

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/math/vector.h"
#include "oxel/xml_utils.h"

// Small helpers shared by the readers and writers of the scene's blocks.
namespace oxel::sg::xml {

inline double finite(double v) { return std::isfinite(v) ? v : 0.0; }

template <int N, typename T>
void write_vector(std::ostream& out, const math::vector<N, T>& v) {
  for (int i = 0; i < N; ++i) out << (i == 0 ? "" : " ") << finite(static_cast<double>(v[i]));
}

template <int N, typename T>
std::istream& read_vector(std::istream& in, math::vector<N, T>& v) {
  for (int i = 0; i < N; ++i) in >> v[i];
  return in;
}

// A check of the text that failed: an ERROR entry naming the reader and the
// expression. A file's faults are logged, never asserted.
inline void report_mismatch(const std::string& expression, const char* source) {
  log_error.begin_message("xml") << source << " : " << expression << " fails" << log_end;
}

// Checks a token against the closing tag it must be; reading goes on.
inline bool check_close(const std::string& token, const char* close, const char* source) {
  if (token == close) return true;
  report_mismatch(std::string("token == ::std::string( \"") + close + "\" )", source);
  return false;
}

// Reads the next token and checks it against the closing tag it must be.
inline void expect_close(std::istream& in, const char* close, const char* source) {
  std::string token;
  in >> token;
  check_close(token, close, source);
}

// Reads a name written on a line of its own after its opening tag: empty
// lines are skipped, the first other line is the name with its blanks,
// unescaped. When that line is the closing tag itself the name is "no name";
// otherwise the closing tag is expected next.
inline std::string read_name(std::istream& in, const char* close, const char* source) {
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  if (!in && line.empty()) return "no name";
  const auto first = line.find_first_not_of(" \t");
  const auto last = line.find_last_not_of(" \t");
  const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
  if (trimmed == close) return "no name";
  expect_close(in, close, source);
  return xml_utils::unescape_text(line);
}

// A name as read_name reads it back: escaped, and an empty one as the "no
// name" it reads back as.
inline std::string name_text(const std::string& name) {
  return name.empty() ? std::string("no name") : xml_utils::escape_text(name);
}

inline void write_name(std::ostream& out, const std::string& name) { out << "<name>\n" << name_text(name) << "\n</name>\n"; }

}  // namespace oxel::sg::xml
