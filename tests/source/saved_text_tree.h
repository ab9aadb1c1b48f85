#pragma once
// A saved project text as a tree of its records, so that two saved texts can
// be told apart field by field: each value belongs to the record whose tag
// holds it, inside the record that holds that one. Tags and values may share
// a line ("<id> 4 </id> <axis> 0 </axis>") or stand on lines of their own.

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/saved_text_differences.h"

namespace oxel::test {

class saved_tree {
 public:
  struct node {
    std::string tag;
    int parent = -1;
    std::vector<int> children;
    // The texts written directly inside the record, each with its line (from 1).
    std::vector<std::string> values;
    std::vector<std::size_t> lines;
  };

  explicit saved_tree(const std::string& text) {
    nodes_.push_back({});
    std::vector<int> open{0};
    std::istringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::size_t at = 0;
      while (at < line.size()) {
        const std::size_t tag = line.find('<', at);
        add_value(open.back(), line.substr(at, tag == std::string::npos ? std::string::npos : tag - at), number);
        if (tag == std::string::npos) break;
        const std::size_t end = line.find('>', tag);
        if (end == std::string::npos) {
          add_value(open.back(), line.substr(tag), number);
          break;
        }
        const std::string name = line.substr(tag + 1, end - tag - 1);
        if (!name.empty() && name[0] == '/') {
          // A record closes with every record opened inside it and left open.
          const auto match = std::find_if(open.rbegin(), open.rend() - 1,
                                          [&](int n) { return nodes_[static_cast<std::size_t>(n)].tag == name.substr(1); });
          if (match != open.rend() - 1) open.erase(match.base() - 1, open.end());
        } else {
          const int made = static_cast<int>(nodes_.size());
          nodes_.push_back({name, open.back(), {}, {}, {}});
          nodes_[static_cast<std::size_t>(open.back())].children.push_back(made);
          open.push_back(made);
        }
        at = end + 1;
      }
    }
  }

  const std::vector<node>& nodes() const { return nodes_; }
  const node& at(int n) const { return nodes_[static_cast<std::size_t>(n)]; }
  // The record's values, joined by one blank.
  std::string value(int n) const {
    std::string out;
    for (const std::string& v : at(n).values) out += (out.empty() ? "" : " ") + v;
    return out;
  }
  // The tag of the record that holds `n` (empty at the top).
  std::string parent_tag(int n) const { return at(n).parent < 0 ? std::string() : at(at(n).parent).tag; }
  // The records tagged `tag` directly inside a record tagged `parent`, in
  // the text's order; inside `within` alone when it is given.
  std::vector<int> find(const std::string& parent, const std::string& tag, int within = 0) const {
    std::vector<int> found;
    for (std::size_t n = 0; n < nodes_.size(); ++n)
      if (nodes_[n].tag == tag && parent_tag(static_cast<int>(n)) == parent && inside(static_cast<int>(n), within))
        found.push_back(static_cast<int>(n));
    return found;
  }
  // The values of those records.
  std::vector<std::string> values_of(const std::string& parent, const std::string& tag, int within = 0) const {
    std::vector<std::string> out;
    for (const int n : find(parent, tag, within)) out.push_back(value(n));
    return out;
  }
  // The value of the record tagged `tag` beside `n` (inside the same
  // record); empty when there is none.
  std::string sibling_value(int n, const std::string& tag) const {
    if (at(n).parent < 0) return {};
    for (const int c : at(at(n).parent).children)
      if (at(c).tag == tag) return value(c);
    return {};
  }
  // The nearest record tagged `tag` that holds `n`; -1 when none does.
  int enclosing(int n, const std::string& tag) const {
    for (int p = at(n).parent; p >= 0; p = at(p).parent)
      if (at(p).tag == tag) return p;
    return -1;
  }
  bool inside(int n, int outer) const {
    for (int p = n; p >= 0; p = at(p).parent)
      if (p == outer) return true;
    return false;
  }

 private:
  void add_value(int n, const std::string& text, std::size_t line) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return;
    const std::size_t last = text.find_last_not_of(" \t\r");
    nodes_[static_cast<std::size_t>(n)].values.push_back(text.substr(first, last - first + 1));
    nodes_[static_cast<std::size_t>(n)].lines.push_back(line);
  }

  std::vector<node> nodes_;
};

// A field of a saved text: its record's tag and its own, "layer/id".
inline std::string field_of(const saved_tree& t, int n) { return t.parent_tag(n) + "/" + t.at(n).tag; }

// Where two saved texts differ, field by field: "line N: record/field 'a' /
// 'b'" for each value that differs, but for those of the fields `let_be`
// names, and for those of the fields of `numbered` that differ in their
// numbers alone (a name made of a counter: "Sequence 2" for "Sequence 1").
// Texts whose records differ give where they first do.
inline std::vector<std::string> field_differences(const saved_tree& expected, const saved_tree& actual,
                                                  const std::vector<std::string>& let_be,
                                                  const std::vector<std::string>& numbered = {}) {
  const auto listed = [](const std::vector<std::string>& list, const std::string& field) {
    return std::find(list.begin(), list.end(), field) != list.end();
  };
  std::vector<std::string> found;
  const std::size_t count = std::min(expected.nodes().size(), actual.nodes().size());
  for (std::size_t i = 0; i < count; ++i) {
    const int n = static_cast<int>(i);
    const saved_tree::node& a = expected.at(n);
    const saved_tree::node& b = actual.at(n);
    const std::string where = a.lines.empty() ? std::string() : "line " + std::to_string(a.lines.front()) + ": ";
    if (a.tag != b.tag || a.parent != b.parent || a.values.size() != b.values.size()) {
      found.push_back(where + "the records differ: <" + field_of(expected, n) + "> / <" + field_of(actual, n) + ">");
      return found;
    }
    const std::string field = field_of(expected, n);
    for (std::size_t v = 0; v < a.values.size(); ++v) {
      if (a.values[v] == b.values[v] || listed(let_be, field)) continue;
      if (listed(numbered, field) && without_numbers(a.values[v]) == without_numbers(b.values[v])) continue;
      found.push_back("line " + std::to_string(a.lines[v]) + ": " + field + " '" + a.values[v] + "' / '" +
                      b.values[v] + "'");
    }
  }
  if (expected.nodes().size() != actual.nodes().size())
    found.push_back("the texts hold " + std::to_string(expected.nodes().size()) + " and " +
                    std::to_string(actual.nodes().size()) + " records");
  return found;
}

}  // namespace oxel::test
