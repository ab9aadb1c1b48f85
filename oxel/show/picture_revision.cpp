/*
 * Hands out process-wide picture numbers from one atomic counter, starting at 1.
 */
#include "oxel/show/picture_revision.h"

#include <atomic>

namespace oxel::show {

std::uint64_t next_picture_revision() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace oxel::show
