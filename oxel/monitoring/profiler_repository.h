#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/monitoring/profiler_table.h"

namespace oxel::monitoring {

// Measures named sections of code per thread, nested as the calls nest. Each
// thread walks only its own tree, but all trees share one lock; measuring is
// off (a lock round trip and a flag test) unless the profiler window is shown.
class profiler_repository {
 public:
  // Microseconds of a monotonic high-resolution clock.
  using clock_function = std::function<double()>;

  profiler_repository();
  // Tests pass a fake clock; the service uses the precise system clock.
  explicit profiler_repository(clock_function clock);
  ~profiler_repository();
  profiler_repository(const profiler_repository&) = delete;
  profiler_repository& operator=(const profiler_repository&) = delete;

  // Enters the section `name` inside the calling thread's current section.
  void start_profiler(const std::string& name);
  // Closes the calling thread's current section when it is named `name`.
  void stop_profiler(const std::string& name);

  void set_enabled(bool enabled);
  bool is_enabled() const;

  // Starts the next measuring window: drops threads and sections that closed
  // nothing in the last one (active sections stay) and zeroes the figures.
  void reset();

  // A copy of every thread's tree, in thread-id order.
  profiler_snapshot take_snapshot() const;
  // The rows of the profiler table from a copy taken under the lock; empty
  // while disabled. Drawing them into a toolkit container comes with the toolkit.
  profiler_table get_table() const;

 private:
  struct section;
  struct thread_tree;

  thread_tree* find_tree_of_calling_thread(bool create);

  clock_function clock_;
  bool enabled_ = false;
  mutable std::recursive_mutex mutex_;
  std::map<std::uint32_t, std::unique_ptr<thread_tree>> trees_;
};

}  // namespace oxel::monitoring
