#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace oxel::calibration {

// The random draws of one calibration run: a generator of its own, seeded
// for the run, so that one data set gives one result whatever else in the
// process draws random numbers. A run makes its draws those of its thread
// for as long as it lasts (`run_draws`); the estimators, subset searches
// and shuffles of the calibration take theirs from there (`search_draws`),
// or, outside a run, from a generator of the default seed started afresh
// for each search.
class random_draws {
 public:
  static constexpr std::uint32_t default_seed = 13u;
  explicit random_draws(std::uint32_t seed = default_seed) : seed_(seed), engine_(seed) {}
  std::uint32_t seed() const { return seed_; }
  // A draw from 0 to 2^31 - 1 (a test's scripted draw while one is set).
  int next();
  // A draw from 0 to n - 1 (n above 0), from the generator's whole 32 bits.
  std::size_t below(std::size_t n);
  // The draws taken so far.
  std::uint64_t count() const { return count_; }

 private:
  std::uint32_t seed_;
  std::mt19937 engine_;
  std::uint64_t count_ = 0;
};

// Makes `draws` those of the calibration code on this thread until it
// ends; scopes nest, the one before coming back.
class run_draws {
 public:
  explicit run_draws(random_draws& draws);
  ~run_draws();
  run_draws(const run_draws&) = delete;
  run_draws& operator=(const run_draws&) = delete;

 private:
  random_draws* previous_;
};

// The draws of the run on this thread, or null outside one.
random_draws* current_run_draws();

// The draws one search takes: those of its thread's run, else a generator
// of the default seed of its own.
class search_draws {
 public:
  search_draws() : draws_(current_run_draws() != nullptr ? *current_run_draws() : own_) {}
  search_draws(const search_draws&) = delete;
  search_draws& operator=(const search_draws&) = delete;
  random_draws& get() { return draws_; }

 private:
  random_draws own_;
  random_draws& draws_;
};

}  // namespace oxel::calibration
