/*
 * Keeps the cues in a vector and answers lookups from an index derived from it, brought up to date
 * only when asked. Handing out a writable cue notes its position, id and name, so refresh() can
 * compare and re-index a renamed cue alone. Wider writes set a flag that makes refresh() rebuild
 * everything. Index updates therefore depend on lend() or mark_rebuild() being called before a
 * write, and on refresh() before an indexed answer.
 */
#include "oxel/panels/cue_list.h"

#include <algorithm>
#include <utility>

namespace oxel {

namespace {

// The n of a name `prefix` + n + ")" written as std::to_string writes it
// (decimal, no sign, no leading zero); npos for any other name.
std::size_t numbered_suffix(const std::string& name, const std::string& prefix) {
  constexpr std::size_t none = std::string::npos;
  // The two extra characters are at least one digit and the closing bracket.
  if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 || name.back() != ')') return none;
  const std::size_t first = prefix.size();
  const std::size_t end = name.size() - 1;
  // Nine digits at most keep n within 999999999, so the sum below cannot overflow. "new cue (12)"
  // has first 9 and end 11 and gives 12.
  if (name[first] == '0' || end - first > 9) return none;
  std::size_t n = 0;
  for (std::size_t i = first; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return none;
    n = n * 10 + static_cast<std::size_t>(name[i] - '0');
  }
  return n;
}

const std::string& numbered_prefix() {
  static const std::string prefix = std::string(cue_list::new_cue_name) + " (";
  return prefix;
}

}  // namespace

cue_list& cue_list::operator=(const cue_list& other) {
  if (this != &other) *this = other.items_;
  return *this;
}

cue_list& cue_list::operator=(std::vector<cue> items) {
  items_ = std::move(items);
  // The noted positions belong to the replaced cues.
  lent_.clear();
  all_lent_ = false;
  mark_rebuild();
  return *this;
}

// --------------------------------------------------------------- lookups

const cue* cue_list::find(std::int32_t id) const {
  // Reads the cues themselves, so it is right even while the index is out of date.
  if (items_.size() <= plain_pass_limit) {
    const auto found = std::find_if(items_.begin(), items_.end(), [id](const cue& c) { return c.id == id; });
    return found == items_.end() ? nullptr : &*found;
  }
  refresh();
  const auto found = first_of_id_.find(id);
  return found == first_of_id_.end() ? nullptr : &items_[found->second];
}

cue* cue_list::find(std::int32_t id) {
  const cue* found = std::as_const(*this).find(id);
  // The pointer's distance from the start of the vector is the position that lend() notes.
  return found == nullptr ? nullptr : &lend(static_cast<std::size_t>(found - items_.data()));
}

std::int32_t cue_list::highest_id() const {
  refresh();
  return highest_id_;
}

bool cue_list::any_name_holds_new_cue() const {
  refresh();
  return holding_new_cue_ != 0;
}

// The search resumes where it last stopped: with 2 and 3 taken it moves to 4 and starts there next
// time, until unindex_name() frees a lower number.
std::size_t cue_list::first_free_new_cue_number() const {
  refresh();
  while (taken_numbers_.count(free_from_) != 0) ++free_from_;
  return free_from_;
}

// --------------------------------------------------------------- writing

cue_list::iterator cue_list::begin() {
  all_lent_ = true;
  return items_.begin();
}

cue_list::iterator cue_list::end() {
  all_lent_ = true;
  return items_.end();
}

void cue_list::push_back(cue c) {
  // What was handed out is looked at once more; an append may move every
  // cue, so nothing handed out before may be written after it.
  refresh();
  lent_.clear();
  all_lent_ = false;
  items_.push_back(std::move(c));
  index_cue(items_.size() - 1);
}

void cue_list::erase(const_iterator at) {
  // Later cues move down one place, so their indexed positions no longer hold.
  items_.erase(at);
  mark_rebuild();
}

void cue_list::clear() {
  items_.clear();
  mark_rebuild();
}

std::vector<cue>& cue_list::edit() {
  mark_rebuild();
  return items_;
}

// Notes the name and id before the caller can write. A cue already noted keeps its first entry,
// which is what the index still knows.
cue& cue_list::lend(std::size_t i) {
  cue& c = items_[i];
  if (all_lent_) return c;
  for (const lent_cue& l : lent_)
    if (l.position == i) return c;
  if (lent_.size() == lent_limit) {
    all_lent_ = true;
    return c;
  }
  lent_.push_back({i, c.id, c.name});
  return c;
}

void cue_list::mark_rebuild() { needs_rebuild_ = true; }

// --------------------------------------------------------------- the index

void cue_list::refresh() const {
  // Rebuilding does not clear all_lent_, since iterators handed out may still be written through.
  if (needs_rebuild_ || all_lent_) {
    rebuild();
    return;
  }
  for (lent_cue& l : lent_) {
    if (l.position >= items_.size()) continue;
    const cue& c = items_[l.position];
    if (c.id != l.id) {
      // A new id may move the first cue of two ids and the highest: counted again.
      rebuild();
      return;
    }
    if (c.name != l.name) {
      unindex_name(l.name);
      index_name(c.name);
      l.name = c.name;
    }
  }
}

void cue_list::rebuild() const {
  first_of_id_.clear();
  highest_id_ = -1;
  holding_new_cue_ = 0;
  taken_numbers_.clear();
  free_from_ = 2;
  // Ascending order matters: index_cue() keeps the first position it sees for an id.
  for (std::size_t i = 0; i < items_.size(); ++i) index_cue(i);
  // Notes are renewed to match the fresh index, or the next refresh() would take out names it no
  // longer holds.
  for (lent_cue& l : lent_) {
    if (l.position >= items_.size()) continue;
    l.id = items_[l.position].id;
    l.name = items_[l.position].name;
  }
  needs_rebuild_ = false;
}

void cue_list::index_cue(std::size_t position) const {
  const cue& c = items_[position];
  first_of_id_.emplace(c.id, position);
  highest_id_ = std::max(highest_id_, c.id);
  index_name(c.name);
}

void cue_list::index_name(const std::string& name) const {
  if (name.find(new_cue_name) == std::string::npos) return;
  ++holding_new_cue_;
  const std::size_t number = numbered_suffix(name, numbered_prefix());
  // Counted, because two cues may share a name; a number is free again only when its count reaches
  // 0.
  if (number != std::string::npos) ++taken_numbers_[number];
}

// The name must be one indexed earlier, as the lookup of its number expects an entry.
void cue_list::unindex_name(const std::string& name) const {
  if (name.find(new_cue_name) == std::string::npos) return;
  --holding_new_cue_;
  const std::size_t number = numbered_suffix(name, numbered_prefix());
  if (number == std::string::npos) return;
  const auto found = taken_numbers_.find(number);
  if (--found->second != 0) return;
  taken_numbers_.erase(found);
  // Keeps every number from 2 to below free_from_ taken: freeing 3 while it stands at 5 moves it
  // back to 3.
  if (number >= 2) free_from_ = std::min(free_from_, number);
}

}  // namespace oxel
