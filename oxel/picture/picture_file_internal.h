#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::detail {

enum class file_read_result { ok, cannot_open, too_large, read_failed };

// Reads a whole file of at most `limit` bytes.
file_read_result read_whole_file(const std::string& path, std::int64_t limit,
                                 std::vector<std::uint8_t>& bytes);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so a failed save never destroys the old file.
bool write_file_replacing(const std::string& path, const std::uint8_t* bytes, std::size_t size);

}  // namespace oxel::detail
