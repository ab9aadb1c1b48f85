/*
 * Maps numeric ids of capture signal standards to display names. The names sit in one ordered
 * array and the constructor derives each id from its position, so array order and the skipped id
 * decide every mapping. Lookups go through a free function that holds one mutex around the shared
 * instance.
 */
#include "oxel/video/video_format_names.h"

#include <iterator>
#include <mutex>

#include "oxel/singleton.h"

namespace oxel::video {

namespace {

constexpr std::int32_t first_id = 256;
constexpr std::int32_t unused_id = 291;

// In id order from first_id, skipping unused_id.
constexpr const char* names_in_order[] = {
    "PAL", "NTSC", "576i@50", "486i@23.976", "486i@24.00", "486Psf@29.97", "486i@59.94", "576Psf@25.00",
    "720p@23.976", "720p@24.00", "720p@25.00", "720p@29.97", "720p@30.00", "720p@50.00", "720p@59.94",
    "720p@60.00", "1080i@50.00", "1080i@59.94", "1080i@60.00", "1080Psf@23.976", "1080Psf@24.00",
    "1080Psf@25.00", "1080Psf@29.97", "1080Psf@30.00", "1080p@23.976", "1080p@24.00", "1080p@25.00",
    "1080p@29.97", "1080p@30.00", "1080p@48.00", "1080p@50.00 B", "1080p@50.00 A", "1080p@59.94 B",
    "1080p@59.94 A", "1080p@60.00 B", "1080p@60.00 A", "2048x1556@14.98", "2048x1556@15.00",
    "2048x1556@23.976", "2048x1556@24.00", "2048x1556@25.00", "2048x1080Psf@23.976", "2048x1080Psf@24.00",
    "2048x1080Psf@25.00", "2048x1080Psf@29.97", "2048x1080Psf@30.00", "2048x1080p@23.976",
    "2048x1080p@24.00", "2048x1080p@25.00", "2048x1080p@29.97", "2048x1080p@30.00", "2048x1080p@47.95 A",
    "2048x1080p@47.95 B", "2048x1080p@48.00 A", "2048x1080p@48.00 B", "2048x1080p@@ 50.00 B",
    "2048x1080p@59.94 B", "2048x1080p@60.00 B", "3840x2160i@50.00", "3840x2160i@59.94", "3840x2160i@60.00",
    "3840x2160Psf@23.976", "3840x2160Psf@24.00", "3840x2160Psf@25.00", "3840x2160Psf@29.97",
    "3840x2160Psf@30.00", "3840x2160p@23.976", "3840x2160p@24.00", "3840x2160p@25.00", "3840x2160p@29.97",
    "3840x2160p@30.00", "3840x2160p@50.00", "3840x2160p@59.94", "3840x2160p@60.00", "4096x2160i@50.00",
    "4096x2160i@59.94", "4096x2160i@60.00", "4096x2160Psf@23.976", "4096x2160Psf@24.00",
    "4096x2160Psf@25.00", "4096x2160Psf@29.97", "4096x2160Psf@30.00", "4096x2160p@23.976",
    "4096x2160p@24.00", "4096x2160p@25.00", "4096x2160p@29.97", "4096x2160p@30.00", "4096x2160p@47.95",
    "4096x2160p@48.00", "4096x2160p@50.00", "4096x2160p@59.94", "4096x2160p@60.00", "4096x2160p@119.88",
    "4096x2160p@120.00", "Unknown format",
};
// Catches a name dropped or added by accident, which would shift the ids of the names after it. 95
// names from 256 with one id skipped end at 351.
static_assert(std::size(names_in_order) == 95);

}  // namespace

video_format_names::video_format_names() {
  std::int32_t id = first_id;
  for (const char* name : names_in_order) {
    if (id == unused_id) ++id;
    names_.emplace(id++, name);
  }
}

// Id 291 gives an empty string, while 351 gives the stored text "Unknown format", so the two cases
// can be told apart.
std::string video_format_names::get_name(std::int32_t id) const {
  const auto found = names_.find(id);
  return found == names_.end() ? std::string() : found->second;
}

std::mutex& video_standard_table_mutex() {
  // A function-local static is built on first use, and the language makes that thread-safe.
  static std::mutex mutex;
  return mutex;
}

std::string get_video_format_name(std::int32_t id) {
  // Held until the result string is built, so both fetching the instance and the lookup are
  // covered.
  std::lock_guard lock(video_standard_table_mutex());
  return singleton<video_format_names>::get_instance()->get_name(id);
}

}  // namespace oxel::video
