#pragma once

#include <iostream>
#include <istream>
#include <string>

// Helpers the model file readers share.
namespace oxel::sg::model_serializers::detail {

// A line as a text-mode read gives it: without the carriage return of a
// CR LF line end.
inline bool get_text_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// What the readers print when their file cannot be opened.
inline void print_missing_file(const std::string& path) {
  std::cout << "error: \nunable to find file : " << path << std::endl;
}

}  // namespace oxel::sg::model_serializers::detail
