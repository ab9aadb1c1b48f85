// Fuzz entry point of a camera's frame-size listing (what the V4L2 input
// prints for its "list_formats" option): any text gives a list of sizes
// without an exception, each size listed once with both sides from 1 to the
// largest side a frame can have.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/media/capture_frame_sizes.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(capture_frame_sizes)(const std::uint8_t* data, std::size_t size) {
  using platform::media::frame_size;
  oxel::fuzz::silence_log();
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const std::vector<frame_size> sizes = platform::media::parse_v4l2_frame_sizes(listing);
  for (auto it = sizes.begin(); it != sizes.end(); ++it) {
    if (it->width < 1 || it->height < 1 || it->width > platform::media::max_listed_frame_side ||
        it->height > platform::media::max_listed_frame_side)
      oxel::fuzz::fail("a listed size outside the frame's range");
    if (std::find(sizes.begin(), it, *it) != it) oxel::fuzz::fail("a size listed twice");
  }
  return 0;
}
