// Fuzz entry point of the MP4 frame-rate probe: any bytes, and leading parts
// of each input (a file cut anywhere), are walked without a crash,
// a read outside the file or a walk that does not end; what is found comes
// from the bytes (a sample duration only with a matching track).
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "oxel/video/mp4_frame_rate_probe.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void walk(const std::uint8_t* data, std::size_t size, const char* codec) {
  std::vector<std::uint8_t> copy(data, data + size);
  copy.push_back(0);  // fmemopen wants a buffer even for no bytes
  std::FILE* file = fmemopen(copy.data(), size, "rb");
  if (!file) std::abort();
  auto* record = oxel::video::mp4_frame_rate_probe_file(file, "vide", codec);
  if (record->sample_duration != 0 && size < 16) std::abort();
  oxel::video::mp4_frame_rate_probe_free(record);
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(mp4_probe)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  for (const char* codec : {"CFHD", "avc1"}) walk(data, size, codec);
#if defined(OXEL_FUZZING)
  // A file cut anywhere: under the fuzzer a few cuts per input, spread over it
  // and ending in a box header's fields; libFuzzer's own shortened inputs do
  // the rest. Walking every prefix made each input cost as much as its length.
  const std::size_t cuts[] = {size - size / 4, size / 2, size / 4, size > 0 ? size - 1 : 0, 4, 8, 12, 16};
  bool odd = false;
  for (const std::size_t cut : cuts) {
    if (cut < size) walk(data, cut, odd ? "avc1" : "CFHD");
    odd = !odd;
  }
#else
  // The replay of the saved inputs cuts each one everywhere.
  if (size <= 8192)
    for (std::size_t n = 0; n < size; ++n)
      for (const char* codec : {"CFHD", "avc1"}) walk(data, n, codec);
#endif
  return 0;
}
