#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "oxel/assert.h"

namespace oxel {

// A node of an owning tree (scene primitives, mesh models). Children are held
// by shared pointers, the parent by a raw pointer. Every node caches the
// pre-order list of its descendants and the descendants it already found by
// id; every change empties both on the node and on each of its ancestors, and
// nothing is rebuilt before the next lookup. A node searched by id a third
// time indexes every descendant by id instead, and keeps that index true
// through the links, unlinks and id changes below it (each mends it for the
// nodes it moves), so lookups between edits stay constant time.
template <class T>
class composite {
 public:
  using pointer = std::shared_ptr<T>;

  composite() = default;
  // A copy is a fresh node: no id, no parent, no children.
  composite(const composite& other) : children_collapsed(other.children_collapsed) {}
  composite& operator=(const composite&) = delete;
  virtual ~composite() {
    OXEL_ASSERT(parent_ == 0, "composite : child has been deleted without being removed from its parent.");
    clear();
  }

  std::int32_t get_id() const { return id_; }
  void set_id(std::int32_t id) {
    if (id == id_) return;
    for (composite* up = parent_; up != nullptr; up = up->parent_) up->forget_id(*this);
    id_ = id;
    if (parent_ == nullptr) return;
    const pointer owner = parent_->owner_of(*this);
    for (composite* up = parent_; up != nullptr; up = up->parent_) up->learn_id(owner);
  }
  T* get_parent() const { return parent_; }
  bool is_dirty() const { return dirty_; }
  // Raised whenever this node's caches are emptied, so by every change below
  // it: a list kept elsewhere is current while the count stays.
  std::uint64_t get_change_count() const { return changes_; }

  // Appends the node, taking it from its former parent. Ignored for null, for
  // a node already below this one, for this node and for its ancestors.
  void add_child(const pointer& child) { insert_child(-1, child); }
  // As add_child, inserted before `index` when it names a child.
  void insert_child(int index, const pointer& child) {
    if (!child || contains(child.get()) || is_self_or_ancestor(child.get())) return;
    pointer kept = child;  // the former parent may hold the last other reference
    if (T* former = kept->parent_) former->unlink(kept.get());
    if (index >= 0 && index < static_cast<int>(children_.size()))
      children_.insert(children_.begin() + index, kept);
    else
      children_.push_back(kept);
    kept->parent_ = self();
    changed_below(kept, true);
  }

  // Unlinks the first match of a depth-first search below this node.
  bool remove_child(const T* child) {
    return remove_if([child](const T* node) { return node == child; });
  }
  bool remove_child_by_id(std::int32_t id) {
    return remove_if([id](const T* node) { return node->id_ == id; });
  }

  // Unlinks every direct child and hands them over, in order; their own
  // children stay with them.
  std::vector<pointer> take_children() {
    std::vector<pointer> taken = std::move(children_);
    children_.clear();
    for (const pointer& c : taken) c->parent_ = nullptr;
    for (composite* node = this; node != nullptr; node = node->parent_) node->reset_caches();
    return taken;
  }

  // Unlinks a direct child and hands it over; null when it is none.
  pointer take_child(const T* child) {
    const auto found =
        std::find_if(children_.begin(), children_.end(), [child](const pointer& c) { return c.get() == child; });
    if (found == children_.end()) return nullptr;
    pointer taken = *found;
    unlink_at(found);
    return taken;
  }
  // The position of a direct child, or -1.
  int index_of(const T* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
      if (children_[i].get() == child) return static_cast<int>(i);
    return -1;
  }

  // True when the node lies anywhere below this one.
  bool contains(const T* node) const {
    if (node == nullptr) return false;
    // Up the node's own chain: as deep as the tree, not as large.
    for (const composite* up = static_cast<const composite*>(node)->parent_; up != nullptr; up = up->parent_)
      if (up == this) return true;
    return false;
  }

  void clear() {
    for (const pointer& c : children_) {
      c->clear();
      c->parent_ = nullptr;
    }
    children_.clear();
    reset_caches();
    for (T* up = parent_; up != nullptr; up = up->parent_) up->reset_caches();
  }

  // The descendant with that id (never this node itself), or null; the first
  // in pre-order when ids repeat. The first two misses search as far as the
  // node; a third records every descendant in one walk, and the edits below
  // keep that index true, so a node searched often pays one walk in all.
  T* find_by_id(std::int32_t id) {
    const auto cached = id_cache_.find(id);
    if (cached != id_cache_.end() && cached->second.first) return cached->second.first.get();
    if (index_complete_) {
      // An id held by several nodes whose order an edit changed: found again.
      return cached == id_cache_.end() ? nullptr : search_by_id(id);
    }
    if (searches_ < 2) {
      ++searches_;
      return search_by_id(id);
    }
    index_descendants(*this);
    index_complete_ = true;
    const auto indexed = id_cache_.find(id);
    if (indexed == id_cache_.end()) return nullptr;
    // The nodes on the way down know it too, as a search leaves them.
    T* found = indexed->second.first.get();
    for (composite* up = static_cast<composite*>(found)->parent_; up != nullptr && up != this; up = up->parent_)
      up->id_cache_.emplace(id, id_entry{indexed->second.first, 0});
    return found;
  }

  // Appends every descendant in pre-order.
  void flatten(std::vector<T*>& out) const {
    for (const pointer& c : children_) {
      out.push_back(c.get());
      c->flatten(out);
    }
  }
  // The cached pre-order list of the descendants, rebuilt when empty.
  const std::vector<T*>& get_flattened() {
    if (flattened_.empty()) flatten(flattened_);
    return flattened_;
  }
  // True while the cached list is not built (tests watch the caches).
  bool has_cached_list() const { return !flattened_.empty(); }
  bool has_cached_id(std::int32_t id) const {
    const auto found = id_cache_.find(id);
    return found != id_cache_.end() && found->second.first;
  }
  // True while the node keeps every descendant indexed by id.
  bool has_id_index() const { return index_complete_; }

  // Marks this node and its ancestors changed and empties their caches; an
  // id index stays, as nothing but the edits it follows can make it untrue.
  void invalidate() {
    for (composite* node = this; node != nullptr; node = node->parent_) node->mark_changed();
  }
  std::vector<T*> get_children() const {
    std::vector<T*> out;
    for (const pointer& c : children_) out.push_back(c.get());
    return out;
  }
  std::size_t get_child_count() const { return children_.size(); }
  void clear_dirty() {
    dirty_ = false;
    for (const pointer& c : children_) c->clear_dirty();
  }

  // The editor's tree view shows the node's children folded.
  bool children_collapsed = false;

 private:
  T* self() { return static_cast<T*>(this); }
  bool is_self_or_ancestor(const T* node) const {
    for (const composite* up = this; up != nullptr; up = up->parent_)
      if (up == node) return true;
    return false;
  }
  // One id's nodes below this one: the first of them in pre-order, null when
  // an edit has left that unknown (several nodes hold the id); `count` is
  // kept only in a complete index.
  struct id_entry {
    pointer first;
    int count = 0;
  };

  void reset_caches() {
    mark_changed();
    id_cache_.clear();
    index_complete_ = false;
    searches_ = 0;
  }
  // Empties what a change below can make untrue, keeping a complete index.
  void mark_changed() {
    dirty_ = true;
    ++changes_;
    flattened_.clear();
    if (index_complete_) return;
    id_cache_.clear();
  }
  // This node and its ancestors after `moved` (with its subtree) was linked
  // below them or is about to be unlinked: each complete index is mended for
  // the moved nodes, the other caches emptied.
  void changed_below(const pointer& moved, bool linked) {
    for (composite* node = this; node != nullptr; node = node->parent_) {
      node->mark_changed();
      if (node->index_complete_) node->mend_for_subtree(moved, linked);
    }
  }
  void mend_for_subtree(const pointer& top, bool linked) {
    if (linked) learn_id(top);
    else forget_id(*top);
    for (const pointer& c : top->children_) mend_for_subtree(c, linked);
  }
  // A node with its present id now lies below this one.
  void learn_id(const pointer& node) {
    if (!index_complete_) {
      id_cache_.erase(node->id_);  // it may come before the node cached
      return;
    }
    id_entry& entry = id_cache_[node->id_];
    // Which of several comes first is found again when asked for.
    entry.first = entry.count == 0 ? node : nullptr;
    ++entry.count;
  }
  // A node with its present id leaves the nodes below this one.
  void forget_id(composite& node) {
    const auto found = id_cache_.find(node.id_);
    if (found == id_cache_.end()) return;
    if (!index_complete_) {
      if (found->second.first.get() == &node) id_cache_.erase(found);
      return;
    }
    if (--found->second.count == 0) id_cache_.erase(found);
    else if (found->second.first.get() == &node) found->second.first = nullptr;
  }
  // The owning pointer of a direct child.
  pointer owner_of(const composite& child) const {
    for (const pointer& c : children_)
      if (c.get() == &child) return c;
    return nullptr;
  }
  // Depth-first to the first node with the id, caching it on the way back up.
  T* search_by_id(std::int32_t id) {
    for (const pointer& c : children_) {
      if (c->id_ == id) {
        id_cache_[id].first = c;
        return c.get();
      }
      if (T* below = c->search_by_id(id)) {
        id_cache_[id].first = c->id_cache_[id].first;
        return below;
      }
    }
    return nullptr;
  }
  // Records every node below `from` in this node's cache, keeping the first
  // of repeated ids and counting them.
  void index_descendants(const composite& from) {
    for (const pointer& c : from.children_) {
      id_entry& entry = id_cache_[c->id_];
      if (entry.count++ == 0) entry.first = c;
      index_descendants(*c);
    }
  }
  // Drops a direct child's link; the caller keeps it alive.
  void unlink(T* child) {
    const auto found =
        std::find_if(children_.begin(), children_.end(), [child](const pointer& c) { return c.get() == child; });
    if (found != children_.end()) unlink_at(found);
  }
  void unlink_at(typename std::vector<pointer>::iterator child) {
    changed_below(*child, false);
    (*child)->parent_ = nullptr;
    children_.erase(child);
  }
  template <class Match>
  bool remove_if(const Match& match) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
      if (match(it->get())) {
        const pointer gone = *it;  // released once the caches are emptied
        unlink_at(it);
        return true;
      }
      if ((*it)->remove_if(match)) return true;
    }
    return false;
  }

  std::int32_t id_ = -1;
  bool dirty_ = false;
  std::uint64_t changes_ = 0;
  T* parent_ = nullptr;
  std::vector<T*> flattened_;
  std::unordered_map<std::int32_t, id_entry> id_cache_;
  bool index_complete_ = false;  // id_cache_ holds every descendant
  int searches_ = 0;             // misses that searched the tree since the index was dropped
  std::vector<pointer> children_;
};

}  // namespace oxel
