#pragma once

#include <charconv>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "oxel/stream_words.h"

namespace oxel::text_section {

// The number types whose extraction read_number takes over: the stream reads
// every other type (characters and bool among them) in its own way.
template <typename T>
concept plain_number =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, float> ||
    std::is_same_v<T, double>;

namespace detail {
// When `in` is good, reads numbers as the classic locale does, in decimal,
// skipping blanks, and its buffer is a view whose chunk at hand holds the
// next word and a blank after it: that word, and in `skipped` the blanks
// before it. False otherwise (nothing read).
bool number_ahead(std::istream& in, std::size_t& skipped, std::string_view& word);
// Moves `in` past `count` characters of the chunk number_ahead looked at.
void pass_number(std::istream& in, std::size_t count);

// Whether `word` is a whole number the stream's extraction of T reads in
// full, as from_chars reads it: an optional '-' (signed types only), then
// digits; for floating types the characters of a decimal number.
template <typename T>
bool plain_characters(std::string_view word) {
  std::size_t at = 0;
  if constexpr (std::is_floating_point_v<T>) {
    for (const char c : word)
      if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')) return false;
    return true;
  } else {
    if constexpr (std::is_signed_v<T>) {
      if (!word.empty() && word.front() == '-') at = 1;
    }
    if (at == word.size()) return false;
    for (; at < word.size(); ++at)
      if (word[at] < '0' || word[at] > '9') return false;
    return true;
  }
}

}  // namespace detail

// Reads one number into `value` as `in >> value` does (the same value, the
// same state of the stream after it): a plain decimal word that lies whole in
// a view's chunk is converted where it lies; whatever else stands there (a
// sign or a character the word does not read in full, a value out of range,
// the end of the chunk or of the text) goes through the stream's extraction.
template <plain_number T>
bool read_number(std::istream& in, T& value) {
  std::size_t skipped = 0;
  std::string_view word;
  if (detail::number_ahead(in, skipped, word) && detail::plain_characters<T>(word)) {
    T read{};
    const char* const end = word.data() + word.size();
    std::from_chars_result result;
    if constexpr (std::is_floating_point_v<T>)
      result = std::from_chars(word.data(), end, read, std::chars_format::general);
    else
      result = std::from_chars(word.data(), end, read);
    // Out of range (a value too large, or too small to be told from zero) is
    // the stream's to answer.
    if (result.ec == std::errc() && result.ptr == end) {
      detail::pass_number(in, skipped + word.size());
      value = read;
      return true;
    }
  }
  return static_cast<bool>(in >> value);
}

// One value as `in >> value` reads it: numbers through read_number, words
// through read_word, anything else through the stream.
template <typename T>
std::istream& extract(std::istream& in, T& value) {
  if constexpr (plain_number<T>)
    read_number(in, value);
  else if constexpr (std::is_same_v<T, std::string>)
    read_word(in, value);
  else
    in >> value;
  return in;
}

// Several values in turn, as `in >> a >> b ...` reads them; whether the
// stream is good after the last.
template <typename... T>
bool extract_all(std::istream& in, T&... values) {
  ((void)extract(in, values), ...);
  return static_cast<bool>(in);
}

}  // namespace oxel::text_section
