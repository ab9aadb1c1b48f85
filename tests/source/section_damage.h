#pragma once

// Damaging one section of a saved text: its first number replaced with a
// word (or, in a section of texts only, its closing tag taken away), and
// where the reader must then stop.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace oxel::test::section_damage {

// Where the section `<tag>` of the text begins and ends (after its closing tag).
struct place {
  std::size_t from = std::string::npos;
  std::size_t to = std::string::npos;
};

inline place find_section(const std::string& text, const std::string& tag, std::size_t start = 0) {
  place found;
  found.from = text.find("\n<" + tag + ">", start);
  if (found.from == std::string::npos) return found;
  ++found.from;
  // Nested sections of the same name: the outer closing tag is the last one
  // before the next line that opens another section at this level.
  int depth = 0;
  std::size_t at = found.from;
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  while (at < text.size()) {
    const std::size_t next_open = text.find(open, at + 1);
    const std::size_t next_close = text.find(close, at + 1);
    if (next_close == std::string::npos) return {};
    if (next_open != std::string::npos && next_open < next_close) {
      ++depth;
      at = next_open;
      continue;
    }
    if (depth == 0) {
      found.to = next_close + close.size();
      return found;
    }
    --depth;
    at = next_close;
  }
  return {};
}

// The line (from 1) of an offset.
inline int line_of(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// What takes the place of a number.
constexpr const char* bad_word = "not_a_number";

inline bool is_number(const std::string& token) {
  if (token.empty()) return false;
  std::size_t digits = 0;
  std::size_t dots = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      ++digits;
    } else if (c == '.') {
      ++dots;
    } else if (!(c == '-' && i == 0)) {
      return false;
    }
  }
  return digits > 0 && dots < 2;
}

// The damage done to one section: its first number replaced with a word, or,
// in a section of texts only, its closing tag taken away.
struct damage {
  std::string text;
  int line = 0;  // where the reader must stop
  bool ok = false;
};

inline damage damage_section(const std::string& text, const std::string& tag, bool numbers_only = false) {
  const place section = find_section(text, tag);
  if (section.to == std::string::npos) return {};
  std::size_t at = section.from + tag.size() + 2;
  while (at < section.to) {
    while (at < section.to && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
    std::size_t end = at;
    while (end < section.to && std::isspace(static_cast<unsigned char>(text[end])) == 0) ++end;
    if (is_number(text.substr(at, end - at))) {
      std::string damaged = text;
      damaged.replace(at, end - at, bad_word);
      return {damaged, line_of(text, at), true};
    }
    at = end;
  }
  if (numbers_only) return {};
  // Texts only: the closing tag (and its line end) goes.
  const std::size_t close = section.to - tag.size() - 3;
  std::string damaged = text;
  damaged.erase(close, section.to - close + 1);
  return {damaged, line_of(damaged, close), true};
}

// The text without its undo section's list, which names the undoable objects
// alive in the process in the order they were made. A program run keeps that
// order through its loads; a test that keeps several projects alive at once,
// or makes the process-wide services at other moments than a run does, lists
// them otherwise.
inline std::string without_undo_list(const std::string& text) {
  const place undo = find_section(text, "undo_manager");
  if (undo.to == std::string::npos) return text;
  return text.substr(0, undo.from) + text.substr(undo.to);
}

}  // namespace oxel::test::section_damage
