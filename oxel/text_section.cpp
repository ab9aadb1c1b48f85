#include "oxel/text_section.h"

#include <algorithm>
#include <cctype>

namespace oxel::text_section {

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Calls `visit(start, end)` for each token from `from` until it returns true;
// the start of that token, or npos.
template <typename Visit>
std::size_t scan_tokens(const std::string& text, std::size_t from, Visit visit) {
  std::size_t at = from;
  while (at < text.size()) {
    while (at < text.size() && is_blank(text[at])) ++at;
    if (at >= text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !is_blank(text[end])) ++end;
    if (visit(at, end)) return at;
    at = end;
  }
  return std::string::npos;
}

bool is_one_of(const std::string& text, std::size_t start, std::size_t length, const std::vector<std::string>& tags) {
  return std::any_of(tags.begin(), tags.end(),
                     [&](const std::string& tag) { return text.compare(start, length, tag) == 0; });
}

// Just after the closing tag that matches an opening ending at `body_at`, or
// npos; none past one of `stops` at nesting 0.
std::size_t matching_close_end(const std::string& text, std::size_t body_at, const std::string& open,
                               const std::string& close, const std::vector<std::string>& stops) {
  int depth = 0;
  std::size_t close_end = std::string::npos;
  scan_tokens(text, body_at, [&](std::size_t start, std::size_t end) {
    const std::size_t length = end - start;
    if (text.compare(start, length, open) == 0) {
      ++depth;
    } else if (depth == 0 && is_one_of(text, start, length, stops)) {
      return true;
    } else if (text.compare(start, length, close) == 0) {
      if (depth == 0) {
        close_end = end;
        return true;
      }
      --depth;
    }
    return false;
  });
  return close_end;
}

}  // namespace

span find_end(const std::string& text, std::size_t body_at, const std::string& tag,
              const std::vector<std::string>& next_tags, bool closes_before_next) {
  const std::string open = "<" + tag + ">";
  const std::string close = "</" + tag + ">";
  const std::size_t close_end =
      matching_close_end(text, body_at, open, close, closes_before_next ? next_tags : std::vector<std::string>{});
  if (close_end != std::string::npos) return {close_end, true};
  // No closing tag: the section runs up to the next one that may follow. An
  // opening of its own tag after the section's first word is no part of it
  // but the same section met again (a section that holds an element of its
  // own name holds it first).
  int depth = 0;
  bool first_word = true;
  const std::size_t next = scan_tokens(text, body_at, [&](std::size_t start, std::size_t end) {
    const std::size_t length = end - start;
    const bool was_first_word = first_word;
    first_word = false;
    if (text.compare(start, length, open) == 0) {
      if (depth == 0 && !was_first_word) return true;
      ++depth;
    }
    if (depth > 0 && text.compare(start, length, close) == 0) {
      --depth;
      return false;
    }
    if (depth != 0) return false;
    return is_one_of(text, start, length, next_tags);
  });
  return {next == std::string::npos ? text.size() : next, false};
}

int line_at(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::size_t stop_offset(std::istream& in, std::size_t length) {
  in.clear();
  const std::streampos at = in.tellg();
  if (at == std::streampos(-1)) return length;
  return std::min(static_cast<std::size_t>(static_cast<std::streamoff>(at)), length);
}

void fail_at(std::istream& outer, std::istream& inner, std::size_t inner_start, std::size_t inner_length) {
  const std::size_t stopped = stop_offset(inner, inner_length);
  outer.clear();
  outer.seekg(static_cast<std::streamoff>(inner_start + stopped));
  outer.setstate(std::ios::failbit);
}

namespace {

struct dropped_values {
  long long count = 0;
  // The first value dropped since the latest watch began: its stream and place.
  bool waiting_for_first = false;
  const std::istream* first_stream = nullptr;
  std::size_t first_offset = std::string::npos;
};

dropped_values& dropped() {
  thread_local dropped_values values;
  return values;
}

}  // namespace

void note_unreadable_value(std::istream& in) {
  dropped_values& values = dropped();
  ++values.count;
  if (!values.waiting_for_first) return;
  values.waiting_for_first = false;
  const std::istream::pos_type at = in.tellg();
  values.first_stream = &in;
  values.first_offset = at == std::istream::pos_type(-1) ? std::string::npos
                                                          : static_cast<std::size_t>(static_cast<std::streamoff>(at));
}

long long unreadable_value_count() { return dropped().count; }

unreadable_value_watch::unreadable_value_watch() : start_(dropped().count) {
  dropped_values& values = dropped();
  values.waiting_for_first = true;
  values.first_stream = nullptr;
  values.first_offset = std::string::npos;
}

bool unreadable_value_watch::any() const { return dropped().count != start_; }

std::size_t unreadable_value_watch::first_offset_in(const std::istream& in) const {
  const dropped_values& values = dropped();
  if (!any() || values.first_stream != &in) return std::string::npos;
  return values.first_offset;
}

}  // namespace oxel::text_section
