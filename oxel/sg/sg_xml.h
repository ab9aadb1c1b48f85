#pragma once

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/assert.h"
#include "oxel/math/vector.h"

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

// Reads the next token and checks it against the closing tag it must be;
// a mismatch is reported with the reader's source and reading goes on.
inline void expect_close(std::istream& in, const char* close, const char* source) {
  std::string token;
  in >> token;
  report_assertion(token == std::string(close), (std::string("token == ::std::string( \"") + close + "\" )").c_str(),
                   source, __LINE__, nullptr);
}

// Reads a name written on a line of its own after its opening tag: empty
// lines are skipped, the first other line is the name with its blanks. When
// that line is the closing tag itself the name is "no name"; otherwise the
// closing tag is expected next.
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
  return line;
}

inline void write_name(std::ostream& out, const std::string& name) { out << "<name>\n" << name << "\n</name>\n"; }

}  // namespace oxel::sg::xml
