#include "oxel/media/fx/fx_placeholder.h"

#include <cctype>

namespace oxel::media::fx {

void saved_block::read(std::istream& in, const std::string& class_name) {
  text_.clear();
  const std::string open = "<" + class_name + ">";
  const std::string close = "</" + class_name + ">";
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != open) {
    in.clear();
    if (start != std::istream::pos_type(-1)) in.seekg(start);
    return;
  }
  // The block's text as it stands, blanks included, up to the closing tag
  // that matches (blocks of the same class inside it are counted).
  std::string text = token;
  std::string word;
  int depth = 1;
  const auto ends_word = [&] {
    if (word == open) ++depth;
    if (word == close) --depth;
    word.clear();
    return depth == 0;
  };
  for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
    if (std::isspace(c) != 0 && !word.empty() && ends_word()) break;
    in.get();
    text += static_cast<char>(c);
    if (std::isspace(c) == 0) word += static_cast<char>(c);
  }
  if (!word.empty()) ends_word();
  in.clear(in.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
  text_ = std::move(text);
}

}  // namespace oxel::media::fx
