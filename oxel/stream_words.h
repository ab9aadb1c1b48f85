#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::text_section {

// Reads one blank-separated word into `word` as `in >> word` does (the same
// word, the same state of the stream after it, `word` left as it was when
// none is read), without asking the stream's locale for its character
// classes at each word; the answer is whether a word was read.
bool read_word(std::istream& in, std::string& word);

// The blank-separated words of a stream from where it stands, as its reading
// of words takes them (blanks by its locale), read from its buffer in
// blocks, or where they lie when the stream's text is held in memory (a
// string stream's, or a view of one). The stream's buffer may be read on
// past the last word asked for: set the stream where it belongs afterwards.
class stream_words {
 public:
  explicit stream_words(std::istream& in);
  // The next word; false at the end of the stream.
  bool next() {
    while ((next_ = skip_blanks(next_)) >= length_) {
      if (whole_) return false;
      const bool more = read_more(next_);
      next_ = 0;
      if (!more) return false;
    }
    first_ = next_;
    while ((next_ = skip_word(next_)) >= length_ && !whole_) {
      // The text read before the word is let go, the word kept.
      const bool more = read_more(first_);
      next_ -= first_;
      first_ = 0;
      if (!more) break;
    }
    return true;
  }
  std::string_view word() const { return {chars_ + first_, next_ - first_}; }
  // Its first character and the one after it, counted from where the stream stood.
  std::size_t start() const { return base_ + first_; }
  std::size_t end() const { return base_ + next_; }
  // Where the text read ends (the stream's end once next() answered false).
  std::size_t text_end() const { return base_ + length_; }
  // The whole text is held in memory, text_end() its end from the start.
  bool whole() const { return whole_; }
  // The word's first eight characters (zeros past its end) and its last
  // eight (zeros when it is shorter), as numbers: for a word of at most 16
  // characters, with its length, they are the word.
  std::uint64_t head() const {
    const std::size_t size = next_ - first_;
    if (size < 8 && first_ + 8 > length_ && whole_) {
      // Near the end of a text held in memory: no eight characters to take.
      std::uint64_t first = 0;
      std::memcpy(&first, chars_ + first_, size);
      return first;
    }
    const std::uint64_t eight = load(chars_ + first_);
    return size >= 8 ? eight : eight & ((std::uint64_t{1} << (8 * size)) - 1);
  }
  std::uint64_t tail() const { return next_ - first_ > 8 ? load(chars_ + next_ - 8) : 0; }

 private:
  // More of the stream's text after what lies from `keep_from` on, which is
  // moved to the start (what lies before it let go, even at the end); false
  // at the stream's end.
  bool read_more(std::size_t keep_from);
  // The first character from `from` on that is not a blank, or that is;
  // `length_` when none is. On local copies, so that they stay at hand
  // while the characters are looked at.
  std::size_t skip_blanks(std::size_t from) const {
    const char* const chars = chars_;
    const std::size_t length = length_;
    const bool* const blank = blank_.data();
    while (from < length && blank[static_cast<unsigned char>(chars[from])]) ++from;
    return from;
  }
  std::size_t skip_word(std::size_t from) const {
    const char* const chars = chars_;
    const std::size_t length = length_;
    const bool* const blank = blank_.data();
    if (blanks_low_) {
      // Eight characters at a time up to one at or below the space (the
      // first flagged is one: a borrow flags only characters after it).
      constexpr std::uint64_t ones = 0x0101010101010101ULL;
      constexpr std::uint64_t highs = 0x8080808080808080ULL;
      while (from + 8 <= length) {
        const std::uint64_t eight = load(chars + from);
        const std::uint64_t low = (eight - ones * 0x21) & ~eight & highs;
        if (low == 0) {
          from += 8;
          continue;
        }
        from += static_cast<std::size_t>(__builtin_ctzll(low)) / 8;
        if (blank[static_cast<unsigned char>(chars[from])]) return from;
        ++from;
      }
    }
    while (from < length && !blank[static_cast<unsigned char>(chars[from])]) ++from;
    return from;
  }
  static std::uint64_t load(const char* at) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
  }

  static constexpr std::size_t padding = 8;
  std::streambuf& source_;
  std::array<bool, 256> blank_{};
  // No blank above the space: eight characters are looked at together.
  bool blanks_low_ = true;
  // The text read, from `base_` on, and eight zeros after it; or the whole
  // text from where the stream stood when it is held in memory (`whole_`).
  std::vector<char> buffer_;
  const char* chars_ = nullptr;
  bool whole_ = false;
  std::size_t length_ = 0;
  std::size_t base_ = 0;
  std::size_t first_ = 0;
  std::size_t next_ = 0;
};

}  // namespace oxel::text_section
