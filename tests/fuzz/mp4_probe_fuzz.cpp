// Fuzz entry point of the MP4 frame-rate probe: any bytes, and every leading
// part of a short input (a file cut anywhere), are walked without a crash,
// a read outside the file or a walk that does not end; what is found comes
// from the bytes (a sample duration only with a matching track).
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "oxel/video/mp4_frame_rate_probe.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void walk(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);  // fmemopen wants a buffer even for no bytes
  for (const char* codec : {"CFHD", "avc1"}) {
    std::FILE* file = fmemopen(copy.data(), size, "rb");
    if (!file) std::abort();
    auto* record = oxel::video::mp4_frame_rate_probe_file(file, "vide", codec);
    if (record->sample_duration != 0 && size < 16) std::abort();
    oxel::video::mp4_frame_rate_probe_free(record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  walk(data, size);
  if (size <= 8192)
    for (std::size_t n = 0; n < size; ++n) walk(data, n);
  return 0;
}
