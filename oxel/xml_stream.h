#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace oxel {

class xml_stream;
using xml_stream_ptr = std::shared_ptr<xml_stream>;

// A small element tree of the tagged text the program writes: each element has
// a tag, a value text and ordered children. It is read line by line as our own
// writers produce text (one tag per line, or a value and its closing tag on one
// line), not by a general XML parser: attributes become children, no entities
// are decoded. Tags are compared byte for byte.
class xml_stream {
 public:
  // Deepest nesting of elements the reader follows; a deeper document is
  // reported and the rest of it is not read.
  static constexpr int max_nesting_depth = 256;

  // A root element with that tag; an empty tag is reported (and kept).
  explicit xml_stream(const std::string& tag);
  // The root of a document read from the stream's lines. Unless
  // `stop_after_root`, one more whitespace-delimited token is read as the footer.
  xml_stream(std::istream& in, bool stop_after_root);

  xml_stream(const xml_stream&) = delete;
  xml_stream& operator=(const xml_stream&) = delete;

  // A new root element with that tag.
  static xml_stream_ptr create(const std::string& tag);
  // A new root element whose value is the whole text the value writes.
  template <typename T>
  static xml_stream_ptr create(const std::string& tag, const T& value) {
    xml_stream_ptr element = create(tag);
    std::ostringstream written;
    written << value;
    element->value_ = written.str();
    return element;
  }
  // A text as one line that the reader keeps byte for byte as a value: '%',
  // '<', '>', '&' and the control bytes (line ends included) become "%XX".
  // decode_text gives the text back; a '%' not followed by two hex digits
  // stays as it is.
  static std::string encode_text(const std::string& text);
  static std::string decode_text(const std::string& text);
  // An element with that tag and value text and no children.
  static xml_stream_ptr make_shared_element(const std::string& tag, const std::string& value);
  // The document read from the stream (see the stream constructor).
  static xml_stream_ptr make_shared_from_stream(std::istream& in, bool stop_after_root);
  static xml_stream_ptr make_shared(std::istream& in, bool stop_after_root);
  // The document read from a text.
  static xml_stream_ptr make_shared(const std::string& text, bool stop_after_root);

  // Appends the element as the last child; it stops being a root. Null is ignored.
  void add_child(xml_stream_ptr child);

  const std::string& get_tag() const { return tag_; }
  const std::string& get_value_text() const { return value_; }
  void set_value_text(const std::string& value) { value_ = value; }
  const std::string& get_header() const { return header_; }
  const std::string& get_footer() const { return footer_; }
  bool is_root() const { return is_root_; }
  const std::vector<xml_stream_ptr>& get_children() const { return children_; }

  // Depth-first search (this element, then each child's subtree in order): true
  // and the value text of the first element with the tag; false, `out` untouched.
  bool get_string_value(const std::string& tag, std::string& out) const;
  // The value text that get_string_value finds, or an empty text.
  std::string get_string(const std::string& tag) const;
  // The same search, the value text read as one number. True whenever the tag
  // is found; `out` changes only when the text holds a number.
  template <typename T>
  bool get_value(const std::string& tag, T& out) const {
    const xml_stream* found = find_first(tag);
    if (found == nullptr) return false;
    read_number(found->value_, out);
    return true;
  }
  // The whole value text of the first element with the tag (as get_string_value).
  bool get_value(const std::string& tag, std::string& out) const { return get_string_value(tag, out); }
  // Reads an int from this element's own value text; false for an empty text.
  // `out` changes only when the text holds a number.
  bool parse_current_value(int& out) const;

  // The first direct child with the tag, or null.
  xml_stream_ptr find_child(const std::string& tag) const;
  // Every direct child with the tag, in child order.
  std::vector<xml_stream_ptr> find_children(const std::string& tag) const;
  // The first child, or null.
  xml_stream_ptr get_first_child() const;
  // Every descendant (not this element) with the tag, in pre-order.
  std::vector<xml_stream_ptr> find_descendants(const std::string& tag) const;

  // The text form, one tag per line, the value on its own line; reads back to the same tree.
  std::string to_string() const;

  // Estimated memory use in bytes, children included.
  std::int64_t estimate_size() const;

 private:
  struct reader;

 public:
  // An element read from the first tag of `line`, consuming further lines
  // up to its closing tag. Public for std::make_shared (one allocation per
  // element); only the reader can make a `reader`.
  xml_stream(std::string& line, reader& source, int depth);

 private:
  int parse_tag(std::string& line);
  void parse_attributes(const std::string& text);
  void build(std::string& line, reader& source, int depth);
  bool extract_value(std::string& line);
  void append_text(std::string& out) const;
  const xml_stream* find_first(const std::string& tag) const;
  void collect_descendants(const std::string& tag, std::vector<xml_stream_ptr>& found) const;

  template <typename T>
  static void read_number(const std::string& text, T& out) {
    std::istringstream in(text);
    T parsed{};
    if (in >> parsed) out = parsed;
  }

  bool is_root_ = true;
  std::vector<xml_stream_ptr> children_;
  std::string header_;
  std::string footer_;
  std::string tag_;
  std::string value_;
};

}  // namespace oxel
