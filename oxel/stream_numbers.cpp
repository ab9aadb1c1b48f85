#include "oxel/stream_numbers.h"

#include <locale>

#include "oxel/text_section.h"
#include "oxel/text_section_internal.h"

namespace oxel::text_section::detail {

namespace {

// Whether this thread's latest stream locale reads numbers as the classic
// one does ('.' for the decimal point, no grouping), and its character classes.
struct number_locale {
  std::locale locale = std::locale::classic();
  const std::ctype<char>* classes = &std::use_facet<std::ctype<char>>(locale);
  bool plain = true;
};

const number_locale& number_locale_of(const std::locale& locale) {
  thread_local number_locale known;
  if (!(locale == known.locale)) {
    known.locale = locale;
    known.classes = &std::use_facet<std::ctype<char>>(locale);
    const auto& punctuation = std::use_facet<std::numpunct<char>>(locale);
    known.plain = punctuation.decimal_point() == '.' && punctuation.grouping().empty();
  }
  return known;
}

}  // namespace

bool number_ahead(std::istream& in, std::size_t& skipped, std::string_view& word) {
  if (in.rdstate() != std::ios::goodbit || in.tie() != nullptr || in.exceptions() != std::ios::goodbit ||
      (in.flags() & std::ios::skipws) == 0 || (in.flags() & std::ios::basefield) != std::ios::dec)
    return false;
  std::string_view held;
  if (!view_access::held_chunk(in, held)) return false;
  const number_locale& known = number_locale_of(in.getloc());
  if (!known.plain) return false;
  const std::ctype<char>& classes = *known.classes;
  std::size_t at = 0;
  while (at < held.size() && classes.is(std::ctype_base::space, held[at])) ++at;
  std::size_t end = at;
  while (end < held.size() && !classes.is(std::ctype_base::space, held[end])) ++end;
  // A blank after the word, where the stream's extraction stops too.
  if (end == at || end >= held.size()) return false;
  skipped = at;
  word = held.substr(at, end - at);
  return true;
}

void pass_number(std::istream& in, std::size_t count) { view_access::pass(in, count); }

}  // namespace oxel::text_section::detail
