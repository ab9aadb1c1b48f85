#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oxel/panels/cue.h"

namespace oxel {

// The cue system's cues in list order, with what adding and firing a cue ask
// of them kept at hand: the first cue of each id, the highest id and the
// names that hold "new cue". Reads through a const list never change that;
// every way to write marks what it may have changed, and the next lookup
// brings the index up to date first, so the answers are those of a plain
// pass over the cues:
// - a cue reached by a non-const index, front(), back() or find() is looked
//   at again by every lookup until the next cue is appended (an append may
//   move every cue: nothing reached before it may be written after it);
//   past 16 such cues, every lookup is a pass over all cues until then;
// - a non-const begin() or end() (a loop that may write any cue) makes every
//   lookup a pass over all cues until the next cue is appended;
// - erase(), clear(), edit() and assignment rebuild the index at the next lookup.
// Main thread only, like the cue system.
class cue_list {
 public:
  // The name of a new cue; "new cue (n)" once any name holds it.
  static constexpr const char* new_cue_name = "new cue";

  using iterator = std::vector<cue>::iterator;
  using const_iterator = std::vector<cue>::const_iterator;

  cue_list() = default;
  cue_list(const cue_list& other) : items_(other.items_), needs_rebuild_(true) {}
  cue_list& operator=(const cue_list& other);
  cue_list& operator=(std::vector<cue> items);
  cue_list& operator=(std::initializer_list<cue> items) { return *this = std::vector<cue>(items); }

  // --------------------------------------------------------------- reading
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const cue& operator[](std::size_t i) const { return items_[i]; }
  const cue& front() const { return items_.front(); }
  const cue& back() const { return items_.back(); }
  const std::vector<cue>& items() const { return items_; }
  operator const std::vector<cue>&() const { return items_; }

  // The first cue with that id, or null.
  const cue* find(std::int32_t id) const;
  // The highest id; -1 without cues.
  std::int32_t highest_id() const;
  // Whether any name holds "new cue".
  bool any_name_holds_new_cue() const;
  // The first n from 2 on that no name "new cue (n)" takes.
  std::size_t first_free_new_cue_number() const;

  // --------------------------------------------------------------- writing
  iterator begin();
  iterator end();
  cue& operator[](std::size_t i) { return lend(i); }
  cue& front() { return lend(0); }
  cue& back() { return lend(items_.size() - 1); }
  // The first cue with that id, or null; its name and id may be changed.
  cue* find(std::int32_t id);
  // The first cue with that id, or null, for a writer that changes neither
  // its name nor its id (its events, its firing state).
  cue* find_keeping_name_and_id(std::int32_t id) { return const_cast<cue*>(std::as_const(*this).find(id)); }
  void push_back(cue c);
  void erase(const_iterator at);
  void clear();
  // The plain list for a writer that may change anything (a reader of the
  // file form, a reorder), during the call it is passed to.
  std::vector<cue>& edit();

 private:
  // A cue handed out for writing, with its name and id as the index knows them.
  struct lent_cue {
    std::size_t position;
    std::int32_t id;
    std::string name;
  };
  // More cues handed out than this between two appends: every lookup passes over all cues.
  static constexpr std::size_t lent_limit = 16;
  // Up to this many cues a pass over them costs less than the index.
  static constexpr std::size_t plain_pass_limit = 16;

  cue& lend(std::size_t i);
  void mark_rebuild();
  // Brings the index up to date with the cues before a lookup.
  void refresh() const;
  void rebuild() const;
  void index_cue(std::size_t position) const;
  void index_name(const std::string& name) const;
  void unindex_name(const std::string& name) const;

  std::vector<cue> items_;
  mutable std::unordered_map<std::int32_t, std::size_t> first_of_id_;
  mutable std::int32_t highest_id_ = -1;
  // Names holding "new cue", and how many names "new cue (n)" take each n.
  mutable std::size_t holding_new_cue_ = 0;
  mutable std::unordered_map<std::size_t, std::size_t> taken_numbers_;
  // Every n from 2 up to this one is taken.
  mutable std::size_t free_from_ = 2;
  mutable std::vector<lent_cue> lent_;
  mutable bool needs_rebuild_ = false;
  // Set by a non-const iteration: any cue may change until the next append.
  bool all_lent_ = false;
};

}  // namespace oxel
