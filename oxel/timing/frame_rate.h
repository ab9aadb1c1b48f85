#pragma once

#include <cstdint>
#include <mutex>

namespace oxel::timing {

// The process-wide frame rate in thousandths of a frame per second (29970 is
// 29.97 fps), through which every time value is turned into frames. It is
// 29970 at start-up. Every write takes `frame_rate_mutex`; the value itself
// is one atomic, so the reads every frame conversion makes take no lock.
extern std::recursive_mutex frame_rate_mutex;

// Stores the show's frame rate; a negative rate is reported and stored as 0.
void set_frame_rate_milli(std::int64_t frame_rate_p);
// The stored rate, or 29970 when it is 0.
std::int64_t get_frame_rate_milli();
// The stored rate rounded to whole frames per second, in thousandths (29970
// gives 30000); 30000 when it is 0. Frame numbers always count at this rate.
std::int64_t get_frame_rate_milli_rounded();

}  // namespace oxel::timing
