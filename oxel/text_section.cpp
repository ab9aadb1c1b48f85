#include "oxel/text_section.h"

#include <algorithm>
#include <cctype>
#include <string_view>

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

bool is_one_of(const std::string& token, const std::vector<std::string>& tags) {
  return std::find(tags.begin(), tags.end(), token) != tags.end();
}

bool closes_with(std::string_view closing, const std::vector<std::string>& tags) {
  return !closing.empty() && std::find(tags.begin(), tags.end(), closing) != tags.end();
}

bool closes_with(std::string_view closing, const std::string& tag) { return !closing.empty() && closing == tag; }

std::string closing_of(const std::string& opening) {
  if (opening.empty()) return opening;
  std::string closing = "</";
  closing.append(opening, 1);
  return closing;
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

end_scan::end_scan(const end_rule& rule, bool met_again)
    : rule_(rule), parent_close_(closing_of(rule.parent)), met_again_(met_again) {}

end_scan::step end_scan::take(const std::string& token) {
  const bool first = first_;
  first_ = false;
  if (token.empty() || (token.front() != '<' && token.back() != '>')) return step::inside;
  const std::string_view closing = closing_tag_in(token).tag;
  if (parent_depth_ > 0) {
    // A copy of the parent nested inside holds what stands in it.
    if (token == rule_.parent) ++parent_depth_;
    else if (closes_with(closing, parent_close_)) --parent_depth_;
    return step::inside;
  }
  // The parent's tags first: a record named like what holds it never takes
  // its parent's closing tag for its own.
  if (!rule_.parent.empty()) {
    if (token == rule_.parent) {
      if (!rule_.parent_nests) return step::ends_before;
      ++parent_depth_;
      return step::inside;
    }
    if (closes_with(closing, parent_close_)) return step::ends_before;
  }
  if (is_one_of(token, rule_.opening)) {
    const bool nests =
        rule_.may_hold_itself && (!met_again_ || (first && rule_.holds_itself_first) || own_depth_ > 0);
    if (!nests) return step::ends_before;
    ++own_depth_;
    return step::inside;
  }
  if (closes_with(closing, rule_.closing)) {
    if (own_depth_ == 0) return step::closes;
    --own_depth_;
    return step::inside;
  }
  // Nor inside an element of its own name: a text kept without its closing
  // tag then always ends before what is written after it.
  const bool stop = is_one_of(token, rule_.stops) || closes_with(closing, rule_.stops);
  return stop ? step::ends_before : step::inside;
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

stream_span scan_stream(std::istream& in, const end_rule& rule, bool met_again) {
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
    return {end, closed};
  }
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
  const stream_span nested = scan_stream(in, rule, false);
  if (nested.closed || !rule.may_hold_itself || body == std::istream::pos_type(-1)) return nested;
  in.clear();
  in.seekg(body);
  return scan_stream(in, rule, true);
}

void drop_last_line_end(std::string& text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
}

bounded_stream::view::view(std::streambuf* source, std::streamoff end) : source_(source), end_(end) {
  const std::streamoff at = source_->pubseekoff(0, std::ios::cur, std::ios::in);
  base_ = at < 0 ? end_ : std::min(at, end_);
  setg(chunk_, chunk_, chunk_);
}

bounded_stream::view::int_type bounded_stream::view::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  base_ += egptr() - eback();
  setg(chunk_, chunk_, chunk_);
  if (base_ >= end_) return traits_type::eof();
  if (source_->pubseekpos(base_, std::ios::in) != std::streampos(base_)) return traits_type::eof();
  const std::streamsize got =
      source_->sgetn(chunk_, std::min<std::streamoff>(static_cast<std::streamoff>(sizeof chunk_), end_ - base_));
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
    : std::istream(nullptr), source_(source), view_(source.rdbuf(), static_cast<std::streamoff>(end)) {
  rdbuf(&view_);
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
