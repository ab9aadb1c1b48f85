#pragma once

#include <istream>
#include <string>

#include "oxel/assert.h"

namespace oxel::media::fx::block_reading {

// The reading steps the effects with a saved block of their own share.

// Reads the opening tag "<class_name>"; when the next token is not that tag the
// stream goes back to where it was and the answer is false.
inline bool open_block(std::istream& in, const std::string& class_name) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if ((in >> token) && token == '<' + class_name + '>') return true;
  in.clear();
  in.seekg(start);
  return false;
}

// Reads a value and then its closing tag, which must be "</tag>"; another
// closing token is reported and reading goes on.
template <typename T>
void read_value(std::istream& in, const std::string& tag, T& value) {
  T read_in{};
  if (in >> read_in) value = read_in;
  std::string closing;
  in >> closing;
  OXEL_ASSERT(closing == "</" + tag + '>', "the closing tag of a saved value is missing");
}

}  // namespace oxel::media::fx::block_reading
