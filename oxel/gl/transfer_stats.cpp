/*
 * Keeps rates and running totals of GL transfers, in mebibytes. Adding and querying go through one
 * shared instance and hold its mutex for the whole call, so a counter and its total change
 * together.
 */
#include "oxel/gl/transfer_stats.h"

#include <mutex>

#include "oxel/timing/rate_counter.h"

namespace oxel::gl {
namespace {

struct transfer_counters {
  std::mutex mutex;
  // Indexed by the numeric value of transfer_kind, so the order must stay write, read, copy here
  // and in the totals.
  timing::rate_counter counters[3] = {{"GL Write:", 1.0, true},
                                      {"GL Read:", 1.0, true},
                                      {"GL copy:", 1.0, true}};
  double totals[3] = {0, 0, 0};
};

// Made on first use and never destroyed, so textures released during exit can still count.
transfer_counters& counters() {
  // C++ makes the initialisation of a local static thread-safe, so the first call needs no lock.
  static auto* instance = new transfer_counters();
  return *instance;
}

int index_of(transfer_kind kind) { return static_cast<int>(kind); }

}  // namespace

void add_transfer(transfer_kind kind, double mebibytes) {
  transfer_counters& c = counters();
  std::lock_guard lock(c.mutex);
  c.counters[index_of(kind)].add(mebibytes);
  c.totals[index_of(kind)] += mebibytes;
}

double get_transfer_rate(transfer_kind kind) {
  transfer_counters& c = counters();
  std::lock_guard lock(c.mutex);
  return c.counters[index_of(kind)].get_rate();
}

double get_transfer_total(transfer_kind kind) {
  transfer_counters& c = counters();
  std::lock_guard lock(c.mutex);
  return c.totals[index_of(kind)];
}

}  // namespace oxel::gl
