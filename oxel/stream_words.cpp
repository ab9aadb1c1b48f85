/*
 * Reads blank-separated words in two ways. read_word takes one word and leaves the stream's flags
 * as ordinary extraction would, looking up the character classes again only when the thread meets
 * a different locale. stream_words pulls blocks straight from the stream buffer, or points into
 * text already held in memory, for its inline scanning to walk over.
 */
#include "oxel/stream_words.h"

#include <algorithm>
#include <locale>

#include "oxel/text_section.h"
#include "oxel/text_section_internal.h"

namespace oxel::text_section {

namespace {

// The character classes of this thread's latest stream locale.
struct known_locale {
  // Kept beside the pointer below, since a facet lives only while some locale refers to it;
  // declared first because `classes` is initialized from it.
  std::locale locale = std::locale::classic();
  const std::ctype<char>* classes = &std::use_facet<std::ctype<char>>(locale);
};

const std::ctype<char>& classes_of(const std::locale& locale) {
  thread_local known_locale known;
  if (!(locale == known.locale)) {
    known.locale = locale;
    known.classes = &std::use_facet<std::ctype<char>>(locale);
  }
  return *known.classes;
}

}  // namespace

bool read_word(std::istream& in, std::string& word) {
  // What the stream's own reading does in ways of its own: it does it.
  if (in.width() != 0 || in.tie() != nullptr || in.exceptions() != std::ios::goodbit ||
      (in.flags() & std::ios::skipws) == 0 || in.rdbuf() == nullptr) {
    in >> word;
    return static_cast<bool>(in);
  }
  if (!in.good()) {
    in.setstate(std::ios::failbit);
    return false;
  }
  const std::ctype<char>& classes = classes_of(in.getloc());
  std::streambuf& source = *in.rdbuf();
  using traits = std::char_traits<char>;
  const auto is_blank = [&classes](char c) { return classes.is(std::ctype_base::space, c); };
  try {
    bool read = false;
    if (detail::view_access::read_word(in, classes, word, read)) return read;
    // sgetc looks without taking and snextc takes before it looks, so the blank that ends a word
    // stays in the stream.
    traits::int_type c = source.sgetc();
    while (!traits::eq_int_type(c, traits::eof()) && is_blank(traits::to_char_type(c))) c = source.snextc();
    if (traits::eq_int_type(c, traits::eof())) {
      // Only blanks were left: `word` has not been cleared yet and keeps its old text.
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    }
    word.clear();
    // Gathered in blocks, as the stream's own reading does.
    char gathered[128];
    std::size_t count = 0;
    while (!traits::eq_int_type(c, traits::eof()) && !is_blank(traits::to_char_type(c))) {
      if (count == sizeof gathered) {
        word.append(gathered, count);
        count = 0;
      }
      gathered[count++] = traits::to_char_type(c);
      c = source.snextc();
    }
    word.append(gathered, count);
    // A word ended by the end of the text still counts as read, with eofbit but no failbit.
    if (traits::eq_int_type(c, traits::eof())) in.setstate(std::ios::eofbit);
  } catch (...) {
    // As the stream's own reading does: the stream goes bad.
    in.setstate(std::ios::badbit);
    return false;
  }
  return true;
}

stream_words::stream_words(std::istream& in) : source_(*in.rdbuf()) {
  const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  for (std::size_t c = 0; c < blank_.size(); ++c) {
    blank_[c] = ctype.is(std::ctype_base::space, static_cast<char>(c));
    if (blank_[c] && c > 0x20) blanks_low_ = false;
  }
  const std::string_view held = detail::view_access::text_ahead(in, whole_);
  if (whole_) {
    chars_ = held.data();
    length_ = held.size();
    return;
  }
  buffer_.assign(padding, '\0');
  chars_ = buffer_.data();
}

// With keep_from 16380 and length_ 16384, the last 4 characters move to the front, base_ grows by
// 16380 and up to 16384 new characters follow them.
bool stream_words::read_more(std::size_t keep_from) {
  constexpr std::size_t block = 16384;
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(keep_from),
            buffer_.begin() + static_cast<std::ptrdiff_t>(length_), buffer_.begin());
  base_ += keep_from;
  length_ -= keep_from;
  buffer_.resize(length_ + block + padding);
  const std::streamsize got = source_.sgetn(buffer_.data() + length_, static_cast<std::streamsize>(block));
  length_ += static_cast<std::size_t>(std::max<std::streamsize>(got, 0));
  // The zeros let head() load eight characters at a word near the end without leaving the buffer.
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(length_), buffer_.end(), '\0');
  chars_ = buffer_.data();
  return got > 0;
}

}  // namespace oxel::text_section
