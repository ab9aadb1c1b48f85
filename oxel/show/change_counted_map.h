#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace oxel::show {

// An ordered map that counts the changes of its set of entries: every entry
// added or removed, and every assignment of the whole map, moves `changes()`
// on. The values themselves are edited in place as in any map and are not
// counted. Whoever keeps pointers to its entries (the clip's parameter index)
// rebuilds them when the count it saw moved. Only the members listed here
// are offered, so no other way of adding or removing entries goes uncounted.
template <class Key, class Value>
class change_counted_map : private std::map<Key, Value> {
  using base = std::map<Key, Value>;

 public:
  using typename base::const_iterator;
  using typename base::iterator;
  using typename base::key_type;
  using typename base::mapped_type;
  using typename base::size_type;
  using typename base::value_type;

  change_counted_map() = default;
  change_counted_map(const change_counted_map& other) : base(other) {}
  // The source loses its entries: its count moves too.
  change_counted_map(change_counted_map&& other) noexcept : base(std::move(other)) { ++other.changes_; }
  change_counted_map& operator=(const change_counted_map& other) {
    base::operator=(other);
    ++changes_;
    return *this;
  }
  change_counted_map& operator=(change_counted_map&& other) noexcept {
    base::operator=(std::move(other));
    ++changes_;
    ++other.changes_;
    return *this;
  }
  ~change_counted_map() = default;

  // Moves on whenever an entry was added or removed.
  std::uint64_t changes() const { return changes_; }

  using base::at;
  using base::begin;
  using base::cbegin;
  using base::cend;
  using base::contains;
  using base::count;
  using base::crbegin;
  using base::crend;
  using base::empty;
  using base::end;
  using base::find;
  using base::lower_bound;
  using base::rbegin;
  using base::rend;
  using base::size;
  using base::upper_bound;

  Value& operator[](const Key& key) {
    const auto [at, added] = base::try_emplace(key);
    if (added) ++changes_;
    return at->second;
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    auto made = base::emplace(std::forward<Args>(args)...);
    if (made.second) ++changes_;
    return made;
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args) {
    auto made = base::try_emplace(key, std::forward<Args>(args)...);
    if (made.second) ++changes_;
    return made;
  }
  size_type erase(const Key& key) {
    const size_type removed = base::erase(key);
    if (removed != 0) ++changes_;
    return removed;
  }
  iterator erase(iterator at) {
    ++changes_;
    return base::erase(at);
  }
  iterator erase(const_iterator at) {
    ++changes_;
    return base::erase(at);
  }
  void clear() {
    if (!base::empty()) ++changes_;
    base::clear();
  }

 private:
  std::uint64_t changes_ = 0;
};

}  // namespace oxel::show
