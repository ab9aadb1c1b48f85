#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace Varelo {

// Keeps the text of a project section whose owner cannot read or write it
// yet, so that a save gives it back unchanged: the exact characters between
// the section's opening tag and its matching closing tag (nested tags of the
// same name counted). CR LF line ends inside it are kept as LF.
class section_holder {
 public:
  explicit section_holder(std::string tag);

  const std::string& get_tag() const { return tag_; }
  const std::string& get_text() const { return text_; }
  void set_text(std::string text) {
    text_ = std::move(text);
    held_ = true;
  }
  // A text was read or set (a fresh holder keeps an empty section).
  bool is_held() const { return held_; }

  // Reads the section whose opening tag was just read as a token, up to and
  // with its matching closing tag. When the text ends first, an ERROR names
  // the section and the text held before stays; false then.
  bool read(std::istream& in);
  // Writes the opening tag, the held text and the closing tag with a line end.
  void write(std::ostream& out) const;

  // Longest section text kept; a longer one is refused as broken.
  static constexpr std::size_t max_text_size = std::size_t{1} << 30;

 private:
  std::string tag_;
  std::string text_;
  bool held_ = false;
};

}  // namespace Varelo
