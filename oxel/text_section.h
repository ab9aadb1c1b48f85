#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

// Finding where one tagged section of a saved text ends, so that a reader can
// read each section from its own stream: a bad value, a missing closing tag or
// a cut section then costs that section only, and its text can be kept and
// written back as it was.
namespace oxel::text_section {

// Where a section ends in `text`.
struct span {
  // Just after the closing tag when `closed`; otherwise where the next
  // section starts (or the end of the text).
  std::size_t end = 0;
  bool closed = false;
};

// The section `<tag>` whose opening tag ends at `body_at`. Tokens are the
// blank-separated words of the text; a `<tag>` inside the section nests. When
// no closing tag follows, the section ends before the first token, at nesting
// 0, that is one of `next_tags` (the opening tags of the sections that may
// follow and the enclosing closing tag) or a `<tag>` after its first token
// (the same section met again), or at the end of the text. With
// `closes_before_next` (for texts whose sections never hold one of
// `next_tags`), a closing tag past one of them at nesting 0 is no longer the
// section's: a text kept as read and written in another place cannot close
// an earlier section without its closing tag.
span find_end(const std::string& text, std::size_t body_at, const std::string& tag,
              const std::vector<std::string>& next_tags, bool closes_before_next = false);

// The line (counted from 1) on which the character at `offset` stands.
int line_at(const std::string& text, std::size_t offset);

// Where a reader left the stream (its failure cleared): the offset it stopped
// at, or the stream's end when it cannot tell. Leaves the stream cleared.
std::size_t stop_offset(std::istream& in, std::size_t length);

// Fails `outer` at the place where the reader of `inner`, a stream made of the
// outer stream's text from `inner_start`, stopped, so that the section's
// reader reports the line of the inner reader's first bad value.
void fail_at(std::istream& outer, std::istream& inner, std::size_t inner_start, std::size_t inner_length);

// Readers that drop a value they cannot read and go on (the field keeps its
// previous value) say so here, so that the reader of the whole section can
// tell that the section lost something and keep its text.
void note_unreadable_value(std::istream& in);

// How many values this thread's readers dropped so far.
long long unreadable_value_count();

// Watches this thread's dropped values while a section is read.
class unreadable_value_watch {
 public:
  unreadable_value_watch();
  // A value was dropped since the watch began.
  bool any() const;
  // Where in `in` the first dropped value stood, when it was dropped from that
  // stream; npos otherwise.
  std::size_t first_offset_in(const std::istream& in) const;

 private:
  long long start_;
};

}  // namespace oxel::text_section
