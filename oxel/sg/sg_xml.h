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

// The record a reader's source name reads, for a fault met outside any
// record being read that names itself: "scene record <object>" for
// "oxel/sg/object_impl".
inline std::string record_of(const char* source) {
  std::string name = source;
  name = name.substr(name.find_last_of('/') + 1);
  const std::string suffix = "_impl";
  if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return "scene record <" + name + ">";
}

// A closing-tag fault of a scene reader: one WARNING naming the record being
// read (xml_utils::record_scope), or the reader's own.
inline void report_close(const std::string& found, const std::string& expected, const char* source) {
  if (xml_utils::record_scope::named()) xml_utils::record_scope::report_named(found, expected);
  else xml_utils::report_record_close("scene_graph", record_of(source), found, expected);
}

// Checks a token against the closing tag it must be; reading goes on.
inline bool check_close(const std::string& token, const char* close, const char* source) {
  return xml_utils::check_close(token, close, [source](const std::string& found, const std::string& expected) {
    report_close(found, expected, source);
  });
}

// Reads the next token and checks it against the closing tag it must be.
inline void expect_close(std::istream& in, const char* close, const char* source) {
  xml_utils::expect_close(in, close, [source](const std::string& found, const std::string& expected) {
    report_close(found, expected, source);
  });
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
