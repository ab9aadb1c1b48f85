/*
 * Draws an integer from the installed scripted source, or from std::rand when there is none; the
 * pointer is atomic, so threads may draw during an exchange.
 */
#include <atomic>
#include <cstdlib>

#include "calibration_core/src/random_draw_internal.h"
#include "oxel/calibration/ransac.h"

namespace oxel::calibration::detail {

namespace {
std::atomic<random_source> scripted_source{nullptr};
}  // namespace

random_source set_random_source(random_source source) { return scripted_source.exchange(source); }

int draw_random() {
  const random_source source = scripted_source.load(std::memory_order_relaxed);
  return source ? source() : std::rand();
}

}  // namespace oxel::calibration::detail
