/*
 * Builds, searches and writes a tree of tagged elements linked by shared pointers, and
 * percent-escapes text. The factories make one element or hand a stream to the parsing
 * constructor, and add_child joins elements into a tree. Searches and output walk parent before
 * children, in child order; find_first also tests the element it is called on, while the other
 * searches look only below it. Values are stored and written as given, so escaping with
 * encode_text and undoing it with decode_text is up to the caller.
 */
#include <array>
#include <cstddef>

#include "oxel/assert.h"
#include "oxel/xml_stream.h"

namespace oxel {

xml_stream_ptr xml_stream::create(const std::string& tag) { return std::make_shared<xml_stream>(tag); }

namespace {

// The bytes a text value cannot hold as they are: the controls, DEL, the
// markup characters and the escape character itself.
constexpr std::array<bool, 256> text_escaped_bytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 0x20; ++b) table[b] = true;
  // The cast keeps the index non-negative where char is signed. Bytes from 0x80 up stay false, so
  // UTF-8 sequences pass through unescaped.
  for (const char b : {'\x7f', '%', '<', '>', '&'}) table[static_cast<unsigned char>(b)] = true;
  return table;
}();

}  // namespace

std::string xml_stream::encode_text(const std::string& text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // Undo steps encode whole primitives' and scenes' texts, where every line
  // end and tag is escaped: the size is counted first and the text written
  // in one pass, a table lookup per byte.
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t escapes = 0;
  for (std::size_t k = 0; k < size; ++k) escapes += text_escaped_bytes[bytes[k]] ? 1 : 0;
  // Each escape turns one byte into three, hence two extra. "a<b" has one escape and becomes the
  // five bytes "a%3Cb". Both passes must use the same table, because the writes through `o` are
  // not bounds-checked.
  std::string out(size + 2 * escapes, '\0');
  char* o = out.data();
  for (std::size_t k = 0; k < size; ++k) {
    const unsigned char byte = bytes[k];
    if (text_escaped_bytes[byte]) {
      o[0] = '%';
      o[1] = digits[byte >> 4];
      o[2] = digits[byte & 0xf];
      o += 3;
    } else {
      *o++ = static_cast<char>(byte);
    }
  }
  return out;
}

std::string xml_stream::decode_text(const std::string& text) {
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    // A '%' without two hex digits after it is kept as it stands: "100%" comes back unchanged,
    // while "%3C" gives 3 * 16 + 12 = 60, which is '<'.
    if (text[k] == '%' && k + 2 < text.size() && hex(text[k + 1]) >= 0 && hex(text[k + 2]) >= 0) {
      out += static_cast<char>(hex(text[k + 1]) * 16 + hex(text[k + 2]));
      k += 2;
    } else {
      out += text[k];
    }
  }
  return out;
}

xml_stream_ptr xml_stream::make_shared_element(const std::string& tag, const std::string& value) {
  xml_stream_ptr element = std::make_shared<xml_stream>(tag);
  element->value_ = value;
  return element;
}

xml_stream_ptr xml_stream::make_shared_from_stream(std::istream& in, bool stop_after_root) {
  return std::make_shared<xml_stream>(in, stop_after_root);
}

xml_stream_ptr xml_stream::make_shared(std::istream& in, bool stop_after_root) {
  return make_shared_from_stream(in, stop_after_root);
}

xml_stream_ptr xml_stream::make_shared(const std::string& text, bool stop_after_root) {
  std::istringstream in(text);
  return make_shared_from_stream(in, stop_after_root);
}

// A null child is ignored. Clearing is_root_ matters to append_text, which accepts a header or
// footer only on a root.
void xml_stream::add_child(xml_stream_ptr child) {
  if (!child) return;
  child->is_root_ = false;
  children_.push_back(std::move(child));
}

// The pointer belongs to the tree and is good only while that element lives. A match deep in the
// first child wins over a direct second child.
const xml_stream* xml_stream::find_first(const std::string& tag) const {
  if (tag_ == tag) return this;
  for (const xml_stream_ptr& child : children_)
    if (const xml_stream* found = child->find_first(tag)) return found;
  return nullptr;
}

bool xml_stream::get_string_value(const std::string& tag, std::string& out) const {
  const xml_stream* found = find_first(tag);
  if (found == nullptr) return false;
  // An element that exists but is empty clears `out` and answers true; a missing tag leaves `out`
  // as it was.
  out = found->value_;
  return true;
}

std::string xml_stream::get_string(const std::string& tag) const {
  std::string value;
  get_string_value(tag, value);
  return value;
}

bool xml_stream::parse_current_value(int& out) const {
  if (value_.empty()) return false;
  read_number(value_, out);
  return true;
}

xml_stream_ptr xml_stream::find_child(const std::string& tag) const {
  for (const xml_stream_ptr& child : children_)
    if (child->tag_ == tag) return child;
  return nullptr;
}

std::vector<xml_stream_ptr> xml_stream::find_children(const std::string& tag) const {
  std::vector<xml_stream_ptr> found;
  for (const xml_stream_ptr& child : children_)
    if (child->tag_ == tag) found.push_back(child);
  return found;
}

xml_stream_ptr xml_stream::get_first_child() const {
  return children_.empty() ? nullptr : children_.front();
}

std::vector<xml_stream_ptr> xml_stream::find_descendants(const std::string& tag) const {
  std::vector<xml_stream_ptr> found;
  collect_descendants(tag, found);
  return found;
}

void xml_stream::collect_descendants(const std::string& tag, std::vector<xml_stream_ptr>& found) const {
  for (const xml_stream_ptr& child : children_) {
    // The descent goes on below a match too, so nested elements of the same tag are all collected,
    // the outer one first.
    if (child->tag_ == tag) found.push_back(child);
    child->collect_descendants(tag, found);
  }
}

std::string xml_stream::to_string() const {
  std::string text;
  append_text(text);
  return text;
}

void xml_stream::append_text(std::string& out) const {
  if (!header_.empty() &&
      OXEL_ASSERT(is_root_, "xml_stream::to_string : header should not be present for sub stream"))
    out += header_ + "\n";
  // An element "a" with value "1" and no children becomes "<a>\n1\n</a>\n"; an empty value writes
  // no line.
  out += "<" + tag_ + ">\n";
  if (!value_.empty()) out += value_ + "\n";
  for (const xml_stream_ptr& child : children_) child->append_text(out);
  out += "</" + tag_ + ">\n";
  if (!footer_.empty() &&
      OXEL_ASSERT(is_root_, "xml_stream::to_string : footer should not be present for sub stream"))
    out += footer_ + "\n";
}

std::int64_t xml_stream::estimate_size() const {
  std::int64_t size = 529;
  // A leaf with tag "ab", value "10", no header or footer and no child capacity counts 529 + 4 =
  // 533.
  size += static_cast<std::int64_t>(header_.size() + footer_.size() + tag_.size() + value_.size());
  size += 16 * static_cast<std::int64_t>(children_.capacity() - children_.size());
  for (const xml_stream_ptr& child : children_) size += child->estimate_size();
  return size;
}

}  // namespace oxel
