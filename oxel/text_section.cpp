#include "oxel/text_section.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "oxel/stream_words.h"
#include "oxel/text_section_internal.h"

namespace oxel::text_section {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// What a reader's extraction of a number reads whole: a sign, digits with a
// decimal point among or after them, an exponent.
bool is_number(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) ++digits;
  if (at < text.size() && text[at] == '.')
    for (++at; at < text.size() && is_digit(text[at]); ++at) ++digits;
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == exponent) return false;
  }
  return at == text.size();
}

bool is_tag_name(std::string_view name) {
  return !name.empty() && name.find_first_of("<>") == std::string_view::npos;
}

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

// Only a token that starts with '<' or ends with '>' may end a record or
// nest in it; a scan passes every other token.
bool may_end_a_record(std::string_view token) {
  return !token.empty() && (token.front() == '<' || token.back() == '>');
}

bool is_one_of(std::string_view token, const std::vector<std::string>& tags) {
  return std::find(tags.begin(), tags.end(), token) != tags.end();
}

bool closes_with(std::string_view closing, const std::vector<std::string>& tags) {
  return !closing.empty() && is_one_of(closing, tags);
}

// `closing` is the closing tag of the opening tag `parent` ("<a>", "</a>").
bool closes_parent(std::string_view closing, std::string_view parent) {
  return !parent.empty() && closing.size() == parent.size() + 1 && closing.substr(0, 2) == "</" &&
         closing.substr(2) == parent.substr(1);
}

}  // namespace

closing_tag closing_tag_in(std::string_view token) {
  if (token.size() < 4 || token.back() != '>') return {};
  const std::size_t at = token.rfind("</");
  if (at == std::string_view::npos || !is_tag_name(token.substr(at + 2, token.size() - at - 3))) return {};
  const std::string_view value = token.substr(0, at);
  if (!value.empty() && !is_number(value)) return {};
  return {value, token.substr(at)};
}

bool is_opening_tag(std::string_view token) {
  return token.size() > 2 && token.front() == '<' && token[1] != '/' && token.back() == '>' &&
         is_tag_name(token.substr(1, token.size() - 2));
}

end_rule record_rule(const std::string& tag, std::string parent, std::vector<std::string> stops,
                     bool may_hold_itself) {
  end_rule rule;
  rule.opening = {"<" + tag + ">"};
  rule.closing = {"</" + tag + ">"};
  rule.parent = std::move(parent);
  rule.stops = std::move(stops);
  rule.may_hold_itself = may_hold_itself;
  return rule;
}

end_rule block_rule(const std::vector<std::string>& names, std::string parent, const std::vector<std::string>& grammar) {
  end_rule rule;
  rule.parent = std::move(parent);
  rule.may_hold_itself = true;
  for (const std::string& name : names) {
    rule.opening.push_back("<" + name + ">");
    rule.closing.push_back("</" + name + ">");
  }
  for (const std::string& other : grammar) {
    if (std::find(names.begin(), names.end(), other) != names.end()) continue;
    rule.stops.push_back("<" + other + ">");
    rule.stops.push_back("</" + other + ">");
  }
  return rule;
}

end_scan::end_scan(const end_rule& rule, bool met_again) : rule_(rule), met_again_(met_again) {}

std::uint8_t end_scan::role_of(std::string_view token) const {
  if (!may_end_a_record(token)) return 0;
  const std::string_view closing = closing_tag_in(token).tag;
  std::uint8_t roles = 0;
  if (!rule_.parent.empty() && token == rule_.parent) roles |= parent_opening;
  if (closes_parent(closing, rule_.parent)) roles |= parent_closing;
  if (is_one_of(token, rule_.opening)) roles |= own_opening;
  if (closes_with(closing, rule_.closing)) roles |= own_closing;
  if (is_one_of(token, rule_.stops) || closes_with(closing, rule_.stops)) roles |= stopping;
  return roles;
}

end_scan::step end_scan::take(std::string_view token) { return advance(role_of(token)); }

end_scan::step end_scan::advance_by_tag(std::uint8_t roles) {
  const bool first = first_;
  first_ = false;
  if (parent_depth_ > 0) {
    // A copy of the parent nested inside holds what stands in it.
    if ((roles & parent_opening) != 0) ++parent_depth_;
    else if ((roles & parent_closing) != 0) --parent_depth_;
    return step::inside;
  }
  // The parent's tags first: a record named like what holds it never takes
  // its parent's closing tag for its own.
  if ((roles & parent_opening) != 0) {
    if (!rule_.parent_nests) return step::ends_before;
    ++parent_depth_;
    return step::inside;
  }
  if ((roles & parent_closing) != 0) return step::ends_before;
  if ((roles & own_opening) != 0) {
    const bool nests =
        rule_.may_hold_itself && (!met_again_ || (first && rule_.holds_itself_first) || own_depth_ > 0);
    if (!nests) return step::ends_before;
    ++own_depth_;
    return step::inside;
  }
  if ((roles & own_closing) != 0) {
    if (own_depth_ == 0) return step::closes;
    --own_depth_;
    return step::inside;
  }
  // Nor inside an element of its own name: a text kept without its closing
  // tag then always ends before what is written after it.
  return (roles & stopping) != 0 ? step::ends_before : step::inside;
}

namespace {

span scan_text(const std::string& text, std::size_t body_at, const end_rule& rule, bool met_again) {
  end_scan scan(rule, met_again);
  std::string token;
  std::size_t end = text.size();
  bool closed = false;
  scan_tokens(text, body_at, [&](std::size_t start, std::size_t stop) {
    token.assign(text, start, stop - start);
    const end_scan::step step = scan.take(token);
    if (step == end_scan::step::inside) return false;
    closed = step == end_scan::step::closes;
    end = closed ? stop : start;
    return true;
  });
  return {end, closed};
}

// The scan through the stream's own reading of tokens, for a stream that
// cannot tell where it stands or reads in a way of its own (a width, exceptions).
stream_span scan_formatted(std::istream& in, const end_rule& rule, bool met_again) {
  end_scan scan(rule, met_again);
  std::string token;
  while (true) {
    in >> std::ws;
    const std::istream::pos_type start = in.tellg();
    if (!(in >> token)) return {};
    const end_scan::step step = scan.take(token);
    if (step == end_scan::step::inside) continue;
    // The stream may stand at its end (and tell no position) after the last token.
    const bool closed = step == end_scan::step::closes;
    const std::istream::pos_type end = closed ? start + static_cast<std::streamoff>(token.size()) : start;
    in.clear();
    in.seekg(end);
    return {end, closed, nullptr};
  }
}

// The stream stopped at its end inside the record, as a read of its next
// token leaves it.
stream_span ran_out(std::istream& in) {
  in.setstate(std::ios::failbit | std::ios::eofbit);
  return {};
}

// The same scan, taking the stream's words from its buffer in blocks: the
// record's tags are kept.
stream_span scan_stream(std::istream& in, const end_rule& rule, bool met_again) {
  if (!in.good()) {
    // As a read of a token leaves it: failed, at its end only if it stood there.
    in.setstate(std::ios::failbit);
    return {};
  }
  const std::istream::pos_type at = in.tellg();
  if (at == std::istream::pos_type(-1) || in.width() != 0 || in.exceptions() != std::ios::goodbit)
    return scan_formatted(in, rule, met_again);
  const auto origin = static_cast<std::streamoff>(at);
  stream_words words(in);
  // A text held whole has room for about one tag in eight characters. It runs
  // on past the record to the end of the stream: the room is given as needed,
  // or a list of N records would ask for room for the rest of the text N times.
  auto tags = std::make_shared<record_tags>(origin, words.whole() ? words.text_end() / 8 + 1 : 0);
  end_scan scan(rule, met_again);
  // The role of each text by its number, + 1 (0: not worked out yet).
  std::vector<std::uint8_t> roles(256, 0);
  bool after_word = false;
  while (words.next()) {
    const std::string_view token = words.word();
    if (!may_end_a_record(token)) {
      scan.advance(0);
      after_word = true;
      continue;
    }
    // A record longer than the tags can place is scanned, but its tags are not kept.
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max() / 2;
    const std::uint32_t name = tags && words.end() <= most ? tags->name_of(token, words.head(), words.tail()) : most;
    if (name >= most) tags.reset();
    std::uint8_t role = 0;
    if (tags) {
      tags->add({static_cast<std::uint32_t>(words.start()), static_cast<std::uint32_t>(words.end()),
                 name * 2 + (after_word ? 1 : 0)});
      if (name >= roles.size()) roles.resize(2 * name, 0);
      if (roles[name] == 0) roles[name] = static_cast<std::uint8_t>(scan.role_of(token) + 1);
      role = static_cast<std::uint8_t>(roles[name] - 1);
    } else {
      role = scan.role_of(token);
    }
    after_word = false;
    const end_scan::step step = scan.advance(role);
    if (step == end_scan::step::inside) continue;
    const bool closed = step == end_scan::step::closes;
    const std::streamoff stop = origin + static_cast<std::streamoff>(closed ? words.end() : words.start());
    if (tags) tags->cover(origin + static_cast<std::streamoff>(words.end()));
    in.clear();
    in.seekg(stop);
    return {stop, closed, std::move(tags)};
  }
  // The stream stands at its end, as after a read past its last word.
  in.clear();
  in.seekg(origin + static_cast<std::streamoff>(words.text_end()));
  return ran_out(in);
}

// The same scan over the tags a scan of a record around this one went over,
// when they answer for the whole of `in` from where it stands: only the tags
// that play a part in the rule are taken, and a copy of the parent nested
// inside is passed at once, so that a record nested N deep is found without
// reading it N times. False when they do not answer (`in` left as it was).
bool scan_known(std::istream& in, const end_rule& rule, bool met_again, stream_span& found) {
  const record_tags* const tags_known = detail::view_access::known_tags(in);
  if (tags_known == nullptr || !in.good() || in.width() != 0) return false;
  const auto& view = static_cast<const bounded_stream&>(in);
  const record_tags& known = *tags_known;
  const std::istream::pos_type at = in.tellg();
  if (at == std::istream::pos_type(-1)) return false;
  const auto body = static_cast<std::streamoff>(at);
  const std::streamoff limit = detail::view_access::limit(view);
  // Where it stands and where it ends, no token may stand across: either
  // is the scan's start or a tag's edge.
  const std::vector<record_tags::tag>& tags = known.tags();
  const std::size_t first = known.first_from(body);
  const bool body_at_edge =
      body == known.origin() || (first > 0 && tags[first - 1].end == body - known.origin());
  if (!body_at_edge || limit < body || limit > known.covered() || !detail::view_access::ends_at_tag_edge(view))
    return false;
  end_scan scan(rule, met_again);
  rule_tags& mine = known.for_rule(rule);
  std::size_t i = mine.next_from(first);
  // The first word is a tag with a part in the rule, or not.
  if (i != first || tags[first].after_word()) scan.advance(0);
  const auto ends_by = [&](std::size_t t) {
    return known.origin() + static_cast<std::streamoff>(tags[t].end) <= limit;
  };
  for (; i != std::string::npos && ends_by(i); i = mine.next_from(i + 1)) {
    const std::uint8_t roles = mine.role(i);
    const end_scan::step step = scan.advance(roles);
    if (step == end_scan::step::inside) {
      // A copy of the parent holds all up to its closing tag: the scan goes on after it.
      if (rule.parent_nests && (roles & end_scan::parent_opening) != 0) {
        const std::size_t closing = mine.parent_closing_of(i);
        if (closing != std::string::npos && ends_by(closing)) {
          i = closing;
          scan.advance(mine.role(i));
        }
      }
      continue;
    }
    const bool closed = step == end_scan::step::closes;
    const std::streamoff stop = known.origin() + static_cast<std::streamoff>(closed ? tags[i].end : tags[i].start);
    in.clear();
    in.seekg(stop);
    found = {stop, closed, nullptr};
    return true;
  }
  in.seekg(limit);
  found = ran_out(in);
  return true;
}

stream_span scan_any(std::istream& in, const end_rule& rule, bool met_again) {
  stream_span found;
  if (scan_known(in, rule, met_again, found)) return found;
  return scan_stream(in, rule, met_again);
}

}  // namespace

// A record that may hold itself and has no closing tag of its own, nesting
// what it holds, is read again as one that holds itself first only.
span find_end(const std::string& text, std::size_t body_at, const end_rule& rule) {
  const span nested = scan_text(text, body_at, rule, false);
  if (nested.closed || !rule.may_hold_itself) return nested;
  return scan_text(text, body_at, rule, true);
}

stream_span find_end(std::istream& in, const end_rule& rule) {
  const std::istream::pos_type body = in.tellg();
  stream_span nested = scan_any(in, rule, false);
  if (nested.closed || !rule.may_hold_itself || body == std::istream::pos_type(-1)) return nested;
  in.clear();
  in.seekg(body);
  return scan_any(in, rule, true);
}

void drop_last_line_end(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

bounded_stream::view::view(std::streambuf* source, std::streamoff end) : source_(source), end_(end), limit_(end) {
  const std::streamoff at = source_->pubseekoff(0, std::ios::cur, std::ios::in);
  base_ = at < 0 ? end_ : std::min(at, end_);
  setg(chunk_, chunk_, chunk_);
  read_from(source, end);
}

void bounded_stream::view::read_from(std::streambuf* text, std::streamoff limit) {
  source_ = text;
  limit_ = std::min(limit_, limit);
  text_ = nullptr;
  if (typeid(*text) == typeid(std::stringbuf)) {
    const std::string_view held = static_cast<std::stringbuf*>(text)->view();
    text_ = held.data();
    text_size_ = static_cast<std::streamoff>(held.size());
  }
}

bounded_stream::view::int_type bounded_stream::view::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  base_ += egptr() - eback();
  setg(chunk_, chunk_, chunk_);
  if (base_ >= limit_) return traits_type::eof();
  if (text_ != nullptr) {
    // The chunk is the rest of the text up to where the view ends.
    const std::streamoff end = std::min(limit_, text_size_);
    if (base_ >= end) return traits_type::eof();
    char* const at = const_cast<char*>(text_) + base_;
    setg(at, at, const_cast<char*>(text_) + end);
    return traits_type::to_int_type(*at);
  }
  if (source_->pubseekpos(base_, std::ios::in) != std::streampos(base_)) return traits_type::eof();
  const std::streamsize got =
      source_->sgetn(chunk_, std::min<std::streamoff>(static_cast<std::streamoff>(sizeof chunk_), limit_ - base_));
  if (got <= 0) return traits_type::eof();
  setg(chunk_, chunk_, chunk_ + got);
  return traits_type::to_int_type(chunk_[0]);
}

bounded_stream::view::int_type bounded_stream::view::pbackfail(int_type c) {
  const std::streamoff at = base_ + (gptr() - eback());
  if (at <= 0) return traits_type::eof();
  seekpos(at - 1, std::ios::in);
  if (underflow() == traits_type::eof()) return traits_type::eof();
  return traits_type::not_eof(c);
}

bounded_stream::view::pos_type bounded_stream::view::seekoff(off_type off, std::ios::seekdir dir,
                                                              std::ios::openmode which) {
  const std::streamoff from = dir == std::ios::beg ? 0 : dir == std::ios::end ? end_ : base_ + (gptr() - eback());
  return seekpos(from + off, which);
}

bounded_stream::view::pos_type bounded_stream::view::seekpos(pos_type at, std::ios::openmode) {
  const std::streamoff to = at;
  if (to < 0 || to > end_) return pos_type(off_type(-1));
  // A place within the chunk keeps the chunk: readers ask where they stand
  // (tellg) all the time, and a view over a view would otherwise read its
  // source's chunk again at each question, at every level of nesting.
  if (to >= base_ && to <= base_ + (egptr() - eback())) {
    setg(eback(), eback() + (to - base_), egptr());
    return at;
  }
  base_ = to;
  setg(chunk_, chunk_, chunk_);
  return at;
}

bounded_stream::bounded_stream(std::istream& source, std::istream::pos_type end)
    : bounded_stream(source, stream_span{end, false, nullptr}) {}

bounded_stream::bounded_stream(std::istream& source, const stream_span& extent)
    : std::istream(nullptr),
      source_(source),
      view_(source.rdbuf(), static_cast<std::streamoff>(extent.end)),
      own_tags_(extent.tags),
      tags_(own_tags_.get()),
      limit_(static_cast<std::streamoff>(extent.end)) {
  rdbuf(&view_);
  // A view of a view ends where either does; it knows the outer record's tags
  // unless its own were found.
  if (typeid(source) == typeid(bounded_stream)) {
    const auto* outer = static_cast<const bounded_stream*>(&source);
    limit_ = std::min(limit_, outer->limit_);
    if (tags_ == nullptr) tags_ = outer->tags_;
    if (source.rdbuf() == &outer->view_) view_.read_from(outer->view_.text(), outer->limit_);
  }
}

bool bounded_stream::ends_at_tag_edge() const {
  if (ends_at_tag_edge_ == 0) ends_at_tag_edge_ = tags_ && tags_->at_tag_edge(limit_) ? 1 : 2;
  return ends_at_tag_edge_ == 1;
}

namespace detail {

// Views only (not a stream made from one): the type alone is asked.
const record_tags* view_access::known_tags(const std::istream& in) {
  return typeid(in) == typeid(bounded_stream) ? static_cast<const bounded_stream&>(in).tags_ : nullptr;
}

std::streamoff view_access::limit(const bounded_stream& view) { return view.limit_; }

bool view_access::ends_at_tag_edge(const bounded_stream& view) { return view.ends_at_tag_edge(); }

bool view_access::read_word(std::istream& in, const std::ctype<char>& classes, std::string& word, bool& read) {
  std::streambuf& buffer = *in.rdbuf();
  if (typeid(buffer) != typeid(bounded_stream::view)) return false;
  auto& source = static_cast<bounded_stream::view&>(buffer);
  using traits = std::char_traits<char>;
  const auto is_blank = [&classes](char c) { return classes.is(std::ctype_base::space, c); };
  // The blanks first, then the word, each up to the end of the chunk or of
  // the view, the chunk read on as they go.
  std::string_view held = source.held();
  while (true) {
    if (held.empty()) {
      if (traits::eq_int_type(source.sgetc(), traits::eof())) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        read = false;
        return true;
      }
      held = source.held();
    }
    std::size_t blanks = 0;
    while (blanks < held.size() && is_blank(held[blanks])) ++blanks;
    source.pass(blanks);
    if (blanks < held.size()) break;
    held = {};
  }
  word.clear();
  read = true;
  while (true) {
    held = source.held();
    if (held.empty()) {
      if (traits::eq_int_type(source.sgetc(), traits::eof())) {
        in.setstate(std::ios::eofbit);
        return true;
      }
      held = source.held();
    }
    std::size_t length = 0;
    while (length < held.size() && !is_blank(held[length])) ++length;
    word.append(held.data(), length);
    source.pass(length);
    if (length < held.size()) return true;
  }
}

bool view_access::held_chunk(std::istream& in, std::string_view& held) {
  std::streambuf& buffer = *in.rdbuf();
  if (typeid(buffer) != typeid(bounded_stream::view)) return false;
  auto& view = static_cast<bounded_stream::view&>(buffer);
  held = view.held();
  // A view not read yet holds nothing: its first chunk, as the stream's
  // reading would ask for it.
  if (held.empty() && !std::char_traits<char>::eq_int_type(view.sgetc(), std::char_traits<char>::eof()))
    held = view.held();
  return true;
}

void view_access::pass(std::istream& in, std::size_t count) {
  static_cast<bounded_stream::view&>(*in.rdbuf()).pass(count);
}

std::string_view view_access::text_ahead(std::istream& in, bool& held) {
  held = false;
  std::streambuf* const buffer = in.rdbuf();
  if (buffer == nullptr) return {};
  const std::streamoff at = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
  if (at < 0) return {};
  if (typeid(*buffer) == typeid(std::stringbuf)) {
    const std::string_view text = static_cast<std::stringbuf*>(buffer)->view();
    if (at > static_cast<std::streamoff>(text.size())) return {};
    held = true;
    return text.substr(static_cast<std::size_t>(at));
  }
  std::string_view text;
  if (typeid(*buffer) == typeid(bounded_stream::view))
    held = static_cast<const bounded_stream::view&>(*buffer).text_from(at, text);
  return text;
}

}  // namespace detail

bool bounded_stream::view::text_from(std::streamoff at, std::string_view& text) const {
  if (text_ == nullptr) return false;
  const std::streamoff end = std::min(limit_, text_size_);
  text = at < end ? std::string_view(text_ + at, static_cast<std::size_t>(end - at)) : std::string_view();
  return true;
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
  // The stream it was dropped from and, when that was a view, the streams
  // it viewed: the place is the same in each.
  std::vector<const std::istream*> first_streams;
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
  values.first_streams.clear();
  for (const std::istream* stream = &in; stream != nullptr;) {
    values.first_streams.push_back(stream);
    const auto* view = dynamic_cast<const bounded_stream*>(stream);
    stream = view != nullptr ? &view->source() : nullptr;
  }
  values.first_offset = at == std::istream::pos_type(-1) ? std::string::npos
                                                          : static_cast<std::size_t>(static_cast<std::streamoff>(at));
}

long long unreadable_value_count() { return dropped().count; }

unreadable_value_watch::unreadable_value_watch() : start_(dropped().count) {
  dropped_values& values = dropped();
  values.waiting_for_first = true;
  values.first_streams.clear();
  values.first_offset = std::string::npos;
}

bool unreadable_value_watch::any() const { return dropped().count != start_; }

std::size_t unreadable_value_watch::first_offset_in(const std::istream& in) const {
  const dropped_values& values = dropped();
  const auto& streams = values.first_streams;
  if (!any() || std::find(streams.begin(), streams.end(), &in) == streams.end()) return std::string::npos;
  return values.first_offset;
}

}  // namespace oxel::text_section
