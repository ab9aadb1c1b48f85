#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/show/change_counted_map.h"
#include "oxel/show/container_keyframe.h"

namespace oxel::show {

// A clip's parameters in ascending id, each with the keyframe list of its own
// id, for the update that reads them all at every frame: a walk of one array
// instead of the two maps. It is made again when either map gained or lost an
// entry since; what the entries and lists hold is read live. A copy starts
// empty: its pointers are another clip's.
class parameter_index {
 public:
  using keyframe_list = std::vector<std::unique_ptr<container_keyframe>>;
  using entry_map = change_counted_map<std::int64_t, parameter_entry>;
  using list_map = change_counted_map<std::int64_t, keyframe_list>;

  struct slot {
    const parameter_entry* entry = nullptr;
    // Null when the parameter has no list.
    const keyframe_list* list = nullptr;
    // The entry's own id when the list was looked up: an entry whose id was
    // edited since has to look its list up again.
    std::int64_t id = 0;
  };

  parameter_index() = default;
  parameter_index(const parameter_index&) {}
  parameter_index& operator=(const parameter_index&) {
    forget();
    return *this;
  }
  ~parameter_index() = default;

  // The slots of `entries` (in their order) and `lists`, made again when
  // either changed its set of entries or they are other maps.
  const std::vector<slot>& slots(const entry_map& entries, const list_map& lists) {
    if (&entries != entries_ || &lists != lists_ || entries.changes() != entry_changes_ ||
        lists.changes() != list_changes_)
      make(entries, lists);
    return slots_;
  }

 private:
  void forget() {
    slots_.clear();
    entries_ = nullptr;
    lists_ = nullptr;
  }
  void make(const entry_map& entries, const list_map& lists) {
    slots_.clear();
    slots_.reserve(entries.size());
    for (const auto& [key, entry] : entries) {
      const std::int64_t id = entry.default_keyframe.parameter_name;
      const auto list = lists.find(id);
      slots_.push_back({&entry, list == lists.end() ? nullptr : &list->second, id});
    }
    entries_ = &entries;
    lists_ = &lists;
    entry_changes_ = entries.changes();
    list_changes_ = lists.changes();
  }

  std::vector<slot> slots_;
  // The maps the slots were made of (null before the first) and their
  // change counts then.
  const entry_map* entries_ = nullptr;
  const list_map* lists_ = nullptr;
  std::uint64_t entry_changes_ = 0;
  std::uint64_t list_changes_ = 0;
};

}  // namespace oxel::show
