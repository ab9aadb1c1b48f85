// Fuzz entry point of the element-tree reader: any bytes must read into a tree
// without a crash, within the nesting limit, and the tree's text form must read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/xml_stream.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int depth_of(const oxel::xml_stream& node) {
  int deepest = 0;
  for (const oxel::xml_stream_ptr& child : node.get_children()) {
    const int depth = depth_of(*child);
    if (depth > deepest) deepest = depth;
  }
  return deepest + 1;
}

// Attributes of an element at the deepest level add one level of leaves.
constexpr int deepest_tree = oxel::xml_stream::max_nesting_depth + 1;

void exercise(const std::string& text, bool stop_after_root) {
  std::istringstream in(text);
  const oxel::xml_stream root(in, stop_after_root);
  if (depth_of(root) > deepest_tree) std::abort();
  if (root.estimate_size() < 529) std::abort();

  std::string value;
  root.get_string_value(root.get_tag(), value);
  int number = 0;
  root.get_value("a", number);
  double real = 0.0;
  root.get_value("d", real);
  root.parse_current_value(number);
  root.find_descendants("a");
  root.find_children("a");
  root.find_child(root.get_tag());
  root.get_first_child();

  const oxel::xml_stream_ptr again = oxel::xml_stream::make_shared(root.to_string(), stop_after_root);
  if (depth_of(*again) > deepest_tree) std::abort();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(xml_stream)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  exercise(text, true);
  exercise(text, false);
  return 0;
}
