#pragma once

#include <istream>
#include <string>

#include "oxel/xml_utils.h"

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

// The scope an effect's saved block is read in, once its opening tag was
// taken: a closing-tag fault in it is one warning of the "fx" channel naming
// the effect ("effect record <keystone_fx>"), never an assertion.
inline xml_utils::record_scope effect_record(const std::string& class_name) {
  return xml_utils::record_scope([class_name] { return "effect record <" + class_name + ">"; }, "fx");
}

// Checks a closing tag of an effect's block (empty: the text ended first)
// as the effect's record reports it; reading goes on. True when it closes.
inline bool closes(const std::string& token, const std::string& expected) {
  return xml_utils::record_closes(token, expected);
}

// Reads the next token and checks it the same way.
inline bool expect_close(std::istream& in, const std::string& expected) {
  return xml_utils::expect_record_close(in, expected);
}

// Reads a value and then its closing tag, which must be "</tag>"; another
// closing token is reported and reading goes on.
template <typename T>
void read_value(std::istream& in, const std::string& tag, T& value) {
  T read_in{};
  if (in >> read_in) value = read_in;
  expect_close(in, "</" + tag + '>');
}

}  // namespace oxel::media::fx::block_reading
