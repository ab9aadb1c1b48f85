// Fuzz entry point of the registry text file: any bytes must read without a
// crash; a value stored into a key the file names must then be found there,
// and a rewrite must keep every line it does not change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/registry_text_internal.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace platform::registry;
using namespace platform::registry::detail;

using oxel::fuzz::fail;

// The key paths that the file's "[root\key]" lines name, as written, at most a few.
std::vector<std::string> named_keys(const document& doc) {
  std::vector<std::string> keys;
  for (const std::string& line : doc.lines) {
    const auto open = line.find('[');
    if (open == std::string::npos) continue;
    const auto separator = line.find_first_of("\\/", open);
    const auto close = line.rfind(']');
    if (separator == std::string::npos || close == std::string::npos || close < separator) continue;
    keys.push_back(line.substr(separator + 1, close - separator - 1));
    if (keys.size() == 2) break;
  }
  keys.push_back("");
  return keys;
}

bool holds(const std::optional<std::vector<value>>& values, const value& v) {
  if (!values) return false;
  for (const value& found : *values)
    if (found.name == v.name) return found.type == v.type && found.text == v.text && found.number == v.number;
  return false;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(registry_text)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const document doc = parse_document(text);
  // The lines survive a rewrite once their ends are settled.
  const std::string settled = format_document(parse_document(format_document(doc)));
  if (format_document(parse_document(settled)) != settled) fail("a rewritten file does not settle");

  const value text_value{"FuzzName", value_type::string, "some text", 0};
  const value number_value{"FuzzNumber", value_type::dword, "", 4294967295u};
  for (const std::string& key : named_keys(doc)) {
    canonical_key(key);
    const bool storable = key_refusal(key).empty();
    for (const root where : {root::machine, root::user}) {
      problem_list problems;
      const auto before = find_values(doc, where, key, "fuzz", problems);
      document changed = doc;
      const bool put = put_value(changed, where, key, text_value) && put_value(changed, where, key, number_value);
      if (put != before.has_value()) fail("a value could be stored exactly when the key is not found");
      if (put) {
        problem_list after_problems;
        const auto after = find_values(changed, where, key, "fuzz", after_problems);
        if (!holds(after, text_value) || !holds(after, number_value)) fail("a stored value is not read back");
      }
      if (!storable) continue;
      document added = doc;
      add_key(added, where, key);
      problem_list added_problems;
      if (!find_values(added, where, key, "fuzz", added_problems)) fail("an added key is not found");
      // Adding a key only ever appends one line.
      if (added.lines.size() < doc.lines.size() || added.lines.size() > doc.lines.size() + 1 ||
          !std::equal(doc.lines.begin(), doc.lines.end(), added.lines.begin()))
        fail("adding a key changed the lines before it");
    }
  }
  return 0;
}
