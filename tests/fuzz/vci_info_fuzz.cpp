// Fuzz entry point of the clip info reader: any bytes, in the current form
// with its wrapper or in one of the older forms, must read without a crash and
// without allocating more than the input can justify; what was read must
// write and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/video/vci_info.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int OXEL_FUZZ_ENTRY(vci_info)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  oxel::video::vci_info first;
  std::istringstream in(text);
  in >> first;
  // The frame offsets can only come from the input, 8 bytes each.
  if (const auto h264 = first.get_h264_info(); h264 && h264->frame_offsets.size() * 8 > size) std::abort();
  const std::uint64_t bytes =
      oxel::video::vci_frame_bytes(first.video_format, first.get_effective_width(), first.get_effective_height());
  (void)oxel::video::vci_frames_per_data_file(bytes);
  std::stringstream again;
  again << first;
  oxel::video::vci_info second;
  again >> second;
  // The kind is written first as its word, and every kind the reader sets has one.
  if (second.vci_type != first.vci_type) std::abort();
  return 0;
}
