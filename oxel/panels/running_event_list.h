#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oxel/panels/cue.h"

namespace oxel {

// The running copies of started cue events in the order they started, with
// the copies of each item (by toolkit id) kept at hand for the next start.
// The cue system writes them only through push_back(), erase_if() and
// keeping_item(); any other write access (a non-const index, front(), back(),
// begin() or end()) makes every lookup a pass over all copies until the list
// is cleared or assigned, so lookups answer what a plain pass answers.
// Main thread only, like the cue system.
class running_event_list {
 public:
  using iterator = std::vector<cue_event_info>::iterator;
  using const_iterator = std::vector<cue_event_info>::const_iterator;

  running_event_list() = default;
  running_event_list(const running_event_list& other) : items_(other.items_) {}
  running_event_list& operator=(const running_event_list& other) {
    if (this != &other) *this = other.items_;
    return *this;
  }
  running_event_list& operator=(std::vector<cue_event_info> items) {
    items_ = std::move(items);
    scan_only_ = false;
    forget_index();
    return *this;
  }
  running_event_list& operator=(std::initializer_list<cue_event_info> items) {
    return *this = std::vector<cue_event_info>(items);
  }

  // --------------------------------------------------------------- reading
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const cue_event_info& operator[](std::size_t i) const { return items_[i]; }
  const cue_event_info& front() const { return items_.front(); }
  const cue_event_info& back() const { return items_.back(); }
  const std::vector<cue_event_info>& items() const { return items_; }

  // The first copy of the item `item` names (its id and string id) for which
  // `chosen` holds, or null.
  template <typename Chosen>
  cue_event_info* find_first(const oglui::event& item, const Chosen& chosen) {
    const auto same_item = [&item, &chosen](const cue_event_info& r) {
      return r.event.id == item.id && r.event.string_id == item.string_id && chosen(r);
    };
    if (scan_only_ || items_.size() <= plain_pass_limit) {
      const auto found = std::find_if(items_.begin(), items_.end(), same_item);
      return found == items_.end() ? nullptr : &*found;
    }
    catch_up();
    const auto chain = chain_of_item_.find(item.id);
    if (chain == chain_of_item_.end()) return nullptr;
    for (std::size_t i = chain->second.first; i != none; i = next_of_item_[i])
      if (same_item(items_[i])) return &items_[i];
    return nullptr;
  }

  // --------------------------------------------------------------- writing
  iterator begin() { return scan_only().begin(); }
  iterator end() { return scan_only().end(); }
  cue_event_info& operator[](std::size_t i) { return scan_only()[i]; }
  cue_event_info& front() { return scan_only().front(); }
  cue_event_info& back() { return scan_only().back(); }
  // The copy at `i` for a writer that changes neither its item's id nor its
  // string id (its timing, its value, its state).
  cue_event_info& keeping_item(std::size_t i) { return items_[i]; }
  void push_back(const cue_event_info& e) { items_.push_back(e); }
  void push_back(cue_event_info&& e) { items_.push_back(std::move(e)); }
  template <typename Dropped>
  std::size_t erase_if(const Dropped& dropped) {
    const std::size_t count = std::erase_if(items_, dropped);
    if (count != 0) forget_index();
    return count;
  }
  void clear() {
    items_.clear();
    scan_only_ = false;
    forget_index();
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  // Up to this many copies a pass over them costs less than the index.
  static constexpr std::size_t plain_pass_limit = 16;

  std::vector<cue_event_info>& scan_only() {
    scan_only_ = true;
    return items_;
  }
  void forget_index() {
    chain_of_item_.clear();
    next_of_item_.clear();
  }
  // Links the copies appended since the last lookup to their items' chains.
  void catch_up() {
    for (std::size_t i = next_of_item_.size(); i < items_.size(); ++i) {
      next_of_item_.push_back(none);
      const auto [chain, fresh] = chain_of_item_.try_emplace(items_[i].event.id, i, i);
      if (fresh) continue;
      next_of_item_[chain->second.second] = i;
      chain->second.second = i;
    }
  }

  std::vector<cue_event_info> items_;
  // Each item's first and last copy, and after each copy the next of its item, in list order.
  std::unordered_map<int, std::pair<std::size_t, std::size_t>> chain_of_item_;
  std::vector<std::size_t> next_of_item_;
  bool scan_only_ = false;
};

}  // namespace oxel
