#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace oxel::test {

// The whole content of a file, empty when it cannot be read. Copied by the
// stream buffer in blocks: a character at a time through the instrumented
// iterator, a large file took seconds.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

}  // namespace oxel::test
