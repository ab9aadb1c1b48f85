/*
 * Times named sections in one tree per thread. start_profiler moves the calling thread's current
 * position down to a child section, and stop_profiler books the elapsed time there and moves back
 * up to the parent. While sections are open, later calls accumulate in the same nodes until reset
 * starts a new window. Readers get deep copies, so they can work on the figures without holding
 * the lock.
 */
#include "oxel/monitoring/profiler_repository.h"

#include <cmath>
#include <limits>

#include "oxel/assert.h"
#include "oxel/threading/thread_id.h"
#include "oxel/timing/clock.h"

namespace oxel::monitoring {

namespace {
// Larger than any real duration, so the first closed call always replaces it.
constexpr double no_minimum_yet = std::numeric_limits<double>::max();
}

struct profiler_repository::section {
  struct data {
    std::string name_;
    double minimum = no_minimum_yet;
    double maximum = 0.0;
    double total = 0.0;
    int call_count = 0;
    bool active = false;
  };

  section(std::string name, section* parent_section) : parent(parent_section) {
    data_.name_ = std::move(name);
  }

  // Leaves active and start_us alone, so a section running across a reset is booked with its full
  // duration in the window where it closes.
  void clear_figures() {
    data_.minimum = no_minimum_yet;
    data_.maximum = 0.0;
    data_.total = 0.0;
    data_.call_count = 0;
  }

  // Zeroes this section and drops the children that neither closed a call in
  // the window nor are running now.
  void reset() {
    clear_figures();
    for (auto it = children.begin(); it != children.end();) {
      section& child = *it->second;
      // Tested before the child's own reset zeroes its count. Every section from the root down to
      // the current one is active, so this never removes the node current_profiler_ points to.
      if (child.data_.call_count == 0 && !child.data_.active) {
        it = children.erase(it);
      } else {
        child.reset();
        ++it;
      }
    }
  }

  profiler_row copy() const {
    profiler_row row{data_.name_,       data_.minimum, data_.maximum, data_.total,
                     data_.call_count, data_.active,  {}};
    row.children.reserve(children.size());
    for (const auto& [name, child] : children) row.children.push_back(child->copy());
    return row;
  }

  double start_us = 0.0;
  data data_;
  section* parent = nullptr;
  std::map<std::string, std::unique_ptr<section>> children;
};

struct profiler_repository::thread_tree {
  explicit thread_tree(std::uint32_t id)
      : thread_id(id), root(std::make_unique<section>(std::to_string(id), nullptr)),
        current_profiler_(root.get()) {}

  void enter(const std::string& profiler_name, double now_us) {
    if (!OXEL_ASSERT(current_profiler_ != 0)) return;
    // A section cannot be entered directly inside itself.
    if (!OXEL_ASSERT(current_profiler_->data_.name_ != profiler_name)) return;
    // The same name under the same parent reuses its node, while the same name under another
    // parent gets a separate one.
    auto& slot = current_profiler_->children[profiler_name];
    if (!slot) slot = std::make_unique<section>(profiler_name, current_profiler_);
    current_profiler_ = slot.get();
    current_profiler_->start_us = now_us;
    current_profiler_->data_.active = true;
  }

  void close(const std::string& profiler_name, double now_us) {
    if (!OXEL_ASSERT(current_profiler_ != 0)) return;
    // A stop that does not name the innermost open section is ignored and leaves the position
    // unchanged.
    if (current_profiler_->data_.name_ != profiler_name) return;
    section::data& d = current_profiler_->data_;
    const double ms = (now_us - current_profiler_->start_us) / 1000.0;
    // Comparisons with NaN are false, so without the second test a NaN minimum could never be
    // replaced.
    if (ms < d.minimum || std::isnan(d.minimum)) d.minimum = ms;
    if (ms > d.maximum) d.maximum = ms;
    d.total += ms;
    ++d.call_count;
    d.active = false;
    ++root->data_.call_count;  // the root counts every closed section of the thread
    current_profiler_ = current_profiler_->parent;
  }

  std::uint32_t thread_id;
  std::unique_ptr<section> root;
  // Must stay declared after root: members are initialised in declaration order, and the
  // constructor reads root.get() for this one.
  section* current_profiler_;
};

profiler_repository::profiler_repository() : profiler_repository(&timing::get_precise_time_us) {}

profiler_repository::profiler_repository(clock_function clock) : clock_(std::move(clock)) {}

// Defined here because destroying the trees needs the complete thread_tree type, which the header
// only declares.
profiler_repository::~profiler_repository() = default;

profiler_repository::thread_tree* profiler_repository::find_tree_of_calling_thread(bool create) {
  const std::uint32_t id = threading::get_current_thread_id();
  auto it = trees_.find(id);
  if (it != trees_.end()) return it->second.get();
  if (!create) return nullptr;
  return trees_.emplace(id, std::make_unique<thread_tree>(id)).first->second.get();
}

void profiler_repository::start_profiler(const std::string& name) {
  std::lock_guard lock(mutex_);
  if (!enabled_) return;
  // The clock is read with the lock already held, so waiting to enter is not counted as part of
  // the section.
  find_tree_of_calling_thread(true)->enter(name, clock_());
}

void profiler_repository::stop_profiler(const std::string& name) {
  // Read before waiting for the lock, so waiting is not measured.
  const double now_us = clock_();
  std::lock_guard lock(mutex_);
  if (!enabled_) return;
  // A stop never creates a tree; on a thread without one it does nothing.
  if (thread_tree* tree = find_tree_of_calling_thread(false)) tree->close(name, now_us);
}

void profiler_repository::set_enabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

bool profiler_repository::is_enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void profiler_repository::reset() {
  std::lock_guard lock(mutex_);
  for (auto it = trees_.begin(); it != trees_.end();) {
    // The root counts closes at every depth, so zero means the thread closed nothing in this
    // window.
    if (it->second->root->data_.call_count == 0) {
      it = trees_.erase(it);
    } else {
      it->second->root->reset();
      ++it;
    }
  }
}

profiler_snapshot profiler_repository::take_snapshot() const {
  std::lock_guard lock(mutex_);
  profiler_snapshot snapshot;
  for (const auto& [id, tree] : trees_) snapshot.emplace(id, tree->root->copy());
  return snapshot;
}

profiler_table profiler_repository::get_table() const {
  profiler_snapshot snapshot;
  {
    std::lock_guard lock(mutex_);
    if (!enabled_) return {};
    // Locks the mutex a second time on this thread, which is why it has to be recursive. The outer
    // lock keeps the flag test and the copy together, and the formatting below runs after it is
    // released.
    snapshot = take_snapshot();
  }
  return make_profiler_table(snapshot);
}

}  // namespace oxel::monitoring
