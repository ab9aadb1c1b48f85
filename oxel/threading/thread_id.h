#pragma once

#include <cstdint>

namespace oxel::threading {

// The operating system's id of the calling thread (never 0).
std::uint32_t get_current_thread_id();

}  // namespace oxel::threading
