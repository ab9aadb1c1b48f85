/*
 * Indexes the tags of one record so that repeated searches for the end of a text need not scan it
 * again. record_tags numbers each distinct tag text and finds tags by place, while a rule_tags
 * keeps, for one end_rule, just the tags that have a role in it. for_rule builds these on demand
 * and reuses them, and lookups then run by binary search over the sorted tag numbers.
 */
#include <algorithm>
#include <cstring>
#include <functional>

#include "oxel/text_section_internal.h"

namespace oxel::text_section {

rule_tags::rule_tags(const record_tags& all, const end_rule& rule)
    : all_(all), opening_(rule.opening), closing_(rule.closing), parent_(rule.parent), stops_(rule.stops) {
  const end_scan scan(rule, false);
  const std::vector<std::string>& names = all.names();
  // The tags of the texts with a role are marked, then taken in order.
  std::vector<std::uint64_t> marks((all.tags().size() + 63) / 64, 0);
  // Roles are worked out once per distinct text, not once per tag; roles_ is indexed by name
  // number.
  std::size_t count = 0;
  roles_.resize(names.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    roles_[n] = scan.role_of(names[n]);
    if (roles_[n] == 0) continue;
    const std::vector<std::uint32_t>& named = all.tags_named(static_cast<std::uint32_t>(n));
    // One bit per tag brings the lists of several names into tag order without a sort: tag 70 sets
    // bit 6 of word 1 and is read back as 1 * 64 + 6. next_from and parent_closing_of need marked_
    // in this order.
    for (const std::uint32_t i : named) marks[i / 64] |= std::uint64_t{1} << (i % 64);
    count += named.size();
  }
  marked_.reserve(count);
  for (std::size_t word = 0; word < marks.size(); ++word)
    for (std::uint64_t bits = marks[word]; bits != 0; bits &= bits - 1)
      marked_.push_back(static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
}

// A cheap first filter, not an identity: of the openings it hashes the first alone, so rules that
// differ in a later one share a key and is_for must settle it.
std::size_t rule_tags::key_of(const end_rule& rule) {
  const std::hash<std::string> hash;
  std::size_t key = rule.opening.size() * 31 + rule.closing.size() * 17 + rule.stops.size();
  if (!rule.opening.empty()) key = key * 1000003 ^ hash(rule.opening.front());
  return key * 1000003 ^ hash(rule.parent);
}

namespace {

// Asked at every scan over known tags: the characters compared in place,
// eight at a time, rather than through a call per text.
bool same_text(const std::string& a, const std::string& b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t u = 0;
    std::uint64_t v = 0;
    // memcpy reads eight bytes from any alignment. A text of 13 characters takes one such step and
    // five single ones.
    std::memcpy(&u, x + at, 8);
    std::memcpy(&v, y + at, 8);
    if (u != v) return false;
  }
  for (; at < size; ++at)
    if (x[at] != y[at]) return false;
  return true;
}

bool same_texts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_text(a[i], b[i])) return false;
  return true;
}

}  // namespace

bool rule_tags::is_for(const end_rule& rule) const {
  return same_texts(opening_, rule.opening) && same_text(parent_, rule.parent) && same_texts(closing_, rule.closing) &&
         same_texts(stops_, rule.stops);
}

// The first tag with a role at or after index, given as its number among all tags; npos when none
// follows.
std::size_t rule_tags::next_from(std::size_t index) const {
  const auto marked = std::lower_bound(marked_.begin(), marked_.end(), index);
  return marked != marked_.end() ? *marked : std::string::npos;
}

// The first call pairs all parent tags with a stack, later calls look the answer up. For open,
// open, close, close the third tag closes the second and the fourth the first. A closing with
// nothing open is passed over, and an opening left open keeps npos, as does an index without a
// role.
std::size_t rule_tags::parent_closing_of(std::size_t index) {
  if (!paired_) {
    paired_ = true;
    parent_closing_.assign(marked_.size(), std::string::npos);
    std::vector<std::size_t> open;
    for (std::size_t m = 0; m < marked_.size(); ++m) {
      const std::uint8_t roles = role(marked_[m]);
      if ((roles & end_scan::parent_opening) != 0) {
        open.push_back(m);
      } else if ((roles & end_scan::parent_closing) != 0 && !open.empty()) {
        // Both sides are positions in marked_, not tag numbers; the return below converts back.
        parent_closing_[open.back()] = m;
        open.pop_back();
      }
    }
  }
  const auto marked = std::lower_bound(marked_.begin(), marked_.end(), index);
  if (marked == marked_.end() || *marked != index) return std::string::npos;
  const std::size_t closing = parent_closing_[static_cast<std::size_t>(marked - marked_.begin())];
  return closing == std::string::npos ? closing : marked_[closing];
}

// Adds the token without searching for it, so the caller must know that it is new. The result is
// its index in names_, and by_name_ grows in step with it.
std::uint32_t record_tags::new_name(std::string_view token, const text_ends& ends) {
  names_.emplace_back(token);
  by_name_.emplace_back();
  if (names_.size() * 2 > by_hash_.size()) {
    // Kept at most half full: the names are placed again.
    by_hash_.assign(std::max<std::size_t>(64, by_hash_.size() * 2), slot{});
    for (std::size_t n = 0; n < names_.size(); ++n) {
      const text_ends placed(names_[n]);
      // The mask stands in for a modulo and needs a power of two as table size, which doubling
      // from 64 keeps. The 33rd name makes it 128.
      std::size_t at = placed.hash() & (by_hash_.size() - 1);
      while (by_hash_[at].name != 0) at = (at + 1) & (by_hash_.size() - 1);
      // Stored as n + 1, because 0 marks a free slot.
      by_hash_[at] = {placed, static_cast<std::uint32_t>(n + 1)};
    }
    return static_cast<std::uint32_t>(names_.size() - 1);
  }
  std::size_t at = ends.hash() & (by_hash_.size() - 1);
  while (by_hash_[at].name != 0) at = (at + 1) & (by_hash_.size() - 1);
  by_hash_[at] = {ends, static_cast<std::uint32_t>(names_.size())};
  return static_cast<std::uint32_t>(names_.size() - 1);
}

// Index of the first tag starting at or after the place, or the tag count if there is none. Tag
// starts are relative to origin_. Although const, the call moves last_found_.
std::size_t record_tags::first_from(std::streamoff at) const {
  const std::streamoff from = at - origin_;
  const auto before = [from](const tag& t) { return t.start < from; };
  const std::size_t count = tags_.size();
  // Readers ask about places near the last one: the search widens from there
  // to a span that holds the answer (all before `low` start before the
  // place, the tag at `high`, if any, does not), then halves it.
  std::size_t low = std::min(last_found_, count);
  std::size_t high = low;
  std::size_t step = 1;
  if (low < count && before(tags_[low])) {
    // From 10 with the answer 14, tags 11 and 13 are tried, then 16, which leaves 14 and 15 to
    // halve; the other branch does the same backwards.
    low = high = low + 1;
    while (high < count && before(tags_[high])) {
      low = high + 1;
      high = std::min(count, low + step);
      step *= 2;
    }
  } else {
    while (low > 0 && !before(tags_[low - 1])) {
      high = low - 1;
      low = high > step ? high - step : 0;
      step *= 2;
    }
  }
  const auto found = std::partition_point(tags_.begin() + static_cast<std::ptrdiff_t>(low),
                                          tags_.begin() + static_cast<std::ptrdiff_t>(high), before);
  last_found_ = static_cast<std::size_t>(found - tags_.begin());
  return last_found_;
}

// True at the start or end of a tag, not inside it: for a tag from 10 to 14 after origin_, 10 and
// 14 match and 12 does not.
bool record_tags::at_tag_edge(std::streamoff at) const {
  const std::size_t next = first_from(at);
  return (next < tags_.size() && tags_[next].start == at - origin_) ||
         (next > 0 && tags_[next - 1].end == at - origin_);
}

rule_tags& record_tags::for_rule(const end_rule& rule) const {
  // The rule asked for last is asked for again most often (the items of one list).
  const std::size_t key = rule_tags::key_of(rule);
  const auto known = std::find_if(rules_.begin(), rules_.end(),
                                  [&](const auto& r) { return r.first == key && r.second->is_for(rule); });
  if (known == rules_.end()) {
    rules_.emplace(rules_.begin(), key, std::make_unique<rule_tags>(*this, rule));
  } else if (known != rules_.begin()) {
    // Moves the found entry to the front and keeps the order of the rest. The rule_tags are held
    // by pointer, so references handed out earlier survive the shift.
    std::rotate(rules_.begin(), known, known + 1);
  }
  return *rules_.front().second;
}

}  // namespace oxel::text_section
