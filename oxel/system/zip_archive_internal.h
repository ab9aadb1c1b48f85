#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/system/zip_archive.h"

namespace oxel::system::detail {

// Block size of reading and compressing a file.
inline constexpr std::size_t zip_read_block = 16384;

// The entry name of a file path: without its drive ("C:\") or root, with '/'
// separators and without "." or ".." parts, so no entry extracts outside its folder.
std::string archive_name_of(const std::string& path);

// The listed paths worth archiving, in sorted order: duplicates (either
// separator) removed, and paths whose last part has no extension dropped.
std::vector<std::string> select_archive_paths(const std::vector<std::string>& listed);

// Reads the file once, filling the entry's raw deflate data, CRC-32 and sizes.
// False with a reason when the file cannot be opened or read whole, or is too large.
bool compress_file(const std::string& path, zip_entry& entry, std::string& error);

// Empty when the entries fit the classic records, else the reason they do not.
std::string check_archive_limits(const std::vector<zip_entry>& entries);

// Writes local headers with data, the central directory and the end record,
// setting each entry's header offset. Writes nothing when the entries do not fit.
bool write_archive(std::ostream& out, std::vector<zip_entry>& entries, std::string& error);

}  // namespace oxel::system::detail
