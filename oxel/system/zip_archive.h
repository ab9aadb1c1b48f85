#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::system {

// One file of an archive, compressed in memory as a raw deflate stream.
struct zip_entry {
  std::string name;  // path inside the archive, relative, with '/' separators
  std::string source_path;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::vector<std::uint8_t> compressed_data;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint32_t header_offset = 0;  // set while the archive is written
};

// Caps of the classic ZIP records, which hold 16-bit counts and 32-bit sizes;
// beyond them an archive would need ZIP64 records, which this writer lacks.
inline constexpr std::uint64_t max_zip_entries = 0xFFFF;
inline constexpr std::uint64_t max_zip_file_size = 0xFFFFFFFF;
inline constexpr std::uint64_t max_zip_archive_size = 0xFFFFFFFF;
inline constexpr std::uint64_t max_zip_name_length = 0xFFFF;

// A file to store and the name it takes in the archive (made relative with
// '/' separators as for a walked file).
struct zip_source {
  std::string path;
  std::string name;
};

// Packs every file below a set of folders (or the listed files themselves)
// into one ZIP archive of deflated entries.
class zip_archive {
 public:
  // Collects and compresses every file at once; nothing is written yet.
  zip_archive(const std::string& archive_path, const std::vector<std::string>& folders);
  // Stores each named file under its name, whatever its name (a file without
  // an extension too); a named folder is walked like the folders above, its
  // files named below the folder's name.
  zip_archive(const std::string& archive_path, const std::vector<zip_source>& files);

  // Writes the archive through a temporary file that replaces the old one only
  // when complete; false (and an ERROR entry) when it cannot be written whole.
  bool write();

  const std::string& get_file_name() const { return file_name_; }
  const std::string& get_path() const { return path_; }
  const std::vector<zip_entry>& get_entries() const { return entries_; }
  // Files that were listed but could not be read whole (or exceed the format's
  // sizes); they are left out of the archive rather than stored empty.
  const std::vector<std::string>& get_skipped_files() const { return skipped_files_; }

 private:
  // Compresses the file into a new entry, or notes it as skipped (a missing
  // file only when it was `named`).
  void add_file(const std::string& path, const std::string& name, bool named);

  std::string file_name_;
  std::string path_;
  std::vector<zip_entry> entries_;
  std::vector<std::string> skipped_files_;
};

}  // namespace oxel::system
