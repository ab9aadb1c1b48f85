/*
 * Draws from a generator's own engine unless a scripted source is installed, which then serves
 * every thread; the count rises either way. A run_draws object makes one generator current for its
 * thread while it lives.
 */
#include "oxel/calibration/random_draws.h"

#include <atomic>

#include "calibration_core/src/random_draw_internal.h"

namespace oxel::calibration {

namespace {
std::atomic<detail::random_source> scripted_source{nullptr};
thread_local random_draws* thread_run_draws = nullptr;
}  // namespace

namespace detail {
random_source set_random_source(random_source source) { return scripted_source.exchange(source); }
}  // namespace detail

int random_draws::next() {
  ++count_;
  const detail::random_source source = scripted_source.load(std::memory_order_relaxed);
  if (source != nullptr) return source();
  return static_cast<int>(engine_() >> 1);
}

// n must not be zero: both branches take a remainder by it.
std::size_t random_draws::below(std::size_t n) {
  ++count_;
  const detail::random_source source = scripted_source.load(std::memory_order_relaxed);
  if (source != nullptr) return static_cast<std::size_t>(source()) % n;
  return static_cast<std::size_t>(engine_() % n);
}

// Keeping the previous pointer lets scopes nest, provided they end in reverse order on the same
// thread.
run_draws::run_draws(random_draws& draws) : previous_(thread_run_draws) { thread_run_draws = &draws; }
run_draws::~run_draws() { thread_run_draws = previous_; }

random_draws* current_run_draws() { return thread_run_draws; }

}  // namespace oxel::calibration
