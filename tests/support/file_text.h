#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace oxel::test {

// The whole content of a file, empty when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace oxel::test
