// Fuzz entry point of the thumbnail cache reader: any file must be read
// without a crash, a read outside a buffer or a picture larger than the
// reader's limit, and the records it takes must come back the same through
// the writer. Built as a plain program it replays the saved inputs given on
// its command line; with -DOXEL_LIBFUZZER it is a libFuzzer target.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "oxel/media/media_library.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "thumbnail_cache_fuzz: %s\n", what);
  std::abort();
}

using oxel::media::media_library;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(thumbnail_cache)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const auto records = media_library::read_thumbnail_records(in);
  std::ostringstream written;
  std::size_t kept = 0;
  for (const auto& record : records) {
    const auto& pic = record.thumbnail;
    require(pic.width() <= media_library::max_thumbnail_side && pic.height() <= media_library::max_thumbnail_side,
            "a thumbnail beyond the limit was accepted");
    require(pic.byte_count() == static_cast<std::size_t>(pic.width()) * pic.height() * 3,
            "a thumbnail holds other than width x height pixels");
    if (pic.empty()) continue;
    media_library::write_thumbnail_record(written, record);
    ++kept;
  }
  std::istringstream again_in(written.str());
  const auto again = media_library::read_thumbnail_records(again_in);
  require(again.size() == kept, "a written cache reads back another number of records");
  std::size_t i = 0;
  for (const auto& record : records) {
    if (record.thumbnail.empty()) continue;
    const auto& copy = again[i++];
    require(copy.thumbnail.width() == record.thumbnail.width() &&
                copy.thumbnail.height() == record.thumbnail.height() &&
                std::memcmp(copy.thumbnail.data(), record.thumbnail.data(), record.thumbnail.byte_count()) == 0,
            "a thumbnail changed through a write and a read");
    require(copy.creation_date == record.creation_date && copy.modification_date == record.modification_date,
            "a date changed through a write and a read");
  }
  return 0;
}
