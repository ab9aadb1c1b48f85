#pragma once
// Two saved project texts compared line by line, but for the values that
// differ between two projects by nature (ids, times), named by their tags.

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace oxel::test {

// The text without its undo section: that lists the undoable objects alive
// in the process, in the order they were made, which a test that makes the
// process-wide services anew (a restart within one process) changes.
inline std::string without_undo_section(const std::string& text) {
  const auto from = text.find("<undo_manager>\n");
  const auto to = text.find("\n</undo_manager>\n");
  if (from == std::string::npos || to == std::string::npos) return text;
  return text.substr(0, from) + text.substr(to);
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tag a line's value belongs to: the line's own ("<tag> value </tag>"),
// or the last opening tag before it.
inline std::string tag_of(const std::vector<std::string>& lines, std::size_t at) {
  for (std::size_t i = at + 1; i-- > 0;) {
    const std::string& line = lines[i];
    const std::size_t open = line.find('<');
    if (open == std::string::npos || line.compare(open, 2, "</") == 0) continue;
    return line.substr(open + 1, line.find('>', open) - open - 1);
  }
  return {};
}

// The line with every run of digits as one '#'.
inline std::string without_numbers(const std::string& line) {
  std::string out;
  for (const char c : line)
    if (c < '0' || c > '9') out += c;
    else if (out.empty() || out.back() != '#') out += '#';
  return out;
}

// Where two texts of the same form differ, but for the values of `kept`
// tags, and for the values of `numbered` tags that differ only in their
// numbers (names made of a counter: "Sequence 2" for "Sequence 1"):
// "line N: <tag> 'a' / 'b'" for each other difference.
inline std::vector<std::string> differences_but(const std::string& expected, const std::string& actual,
                                                const std::set<std::string>& kept,
                                                const std::set<std::string>& numbered = {}) {
  const std::vector<std::string> a = lines_of(expected);
  const std::vector<std::string> b = lines_of(actual);
  if (a.size() != b.size())
    return {"the texts have " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " lines"};
  std::vector<std::string> found;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    const std::string tag = tag_of(a, i);
    if (kept.count(tag) != 0) continue;
    if (numbered.count(tag) != 0 && without_numbers(a[i]) == without_numbers(b[i])) continue;
    found.push_back("line " + std::to_string(i + 1) + ": <" + tag + "> '" + a[i] + "' / '" + b[i] + "'");
  }
  return found;
}

// The text with the value of every "<tag> value </tag>" of the tag taken
// out, wherever on a line it stands.
inline std::string without_values(std::string text, const std::string& tag) {
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    text.replace(at + open.size(), end - at - open.size(), " ");
  }
  return text;
}

}  // namespace oxel::test
