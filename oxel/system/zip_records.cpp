#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/system/zip_archive_internal.h"

namespace oxel::system::detail {
namespace {

constexpr std::uint64_t local_header_size = 30;
constexpr std::uint64_t central_header_size = 46;
constexpr std::uint64_t end_record_size = 22;
constexpr std::uint16_t version_made_by = 63;
constexpr std::uint16_t version_needed = 20;
constexpr std::uint16_t method_deflate = 8;

class record {
 public:
  void u16(std::uint32_t value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    bytes_.push_back(static_cast<char>((value >> 8) & 0xFF));
  }
  void u32(std::uint32_t value) {
    u16(value & 0xFFFF);
    u16(value >> 16);
  }
  void signature(std::uint8_t a, std::uint8_t b) {
    bytes_ += "PK";
    bytes_.push_back(static_cast<char>(a));
    bytes_.push_back(static_cast<char>(b));
  }
  void text(const std::string& value) { bytes_ += value; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::uint32_t dos_time(const zip_entry& entry) {
  return static_cast<std::uint32_t>(entry.hour * 2048 + entry.minute * 32 + entry.second) & 0xFFFF;
}

std::uint32_t dos_date(const zip_entry& entry) {
  return static_cast<std::uint32_t>(entry.year * 512 + entry.month * 32 + entry.day) & 0xFFFF;
}

// The fields that the local and the central header share, from the version needed on.
void common_fields(record& out, const zip_entry& entry) {
  out.u16(version_needed);
  out.u16(0);  // flags
  out.u16(method_deflate);
  out.u16(dos_time(entry));
  out.u16(dos_date(entry));
  out.u32(entry.crc32);
  out.u32(entry.compressed_size);
  out.u32(entry.uncompressed_size);
  out.u16(static_cast<std::uint32_t>(entry.name.size()));
  out.u16(0);  // extra field length
}

}  // namespace

std::string check_archive_limits(const std::vector<zip_entry>& entries) {
  if (entries.size() > max_zip_entries)
    return std::to_string(entries.size()) + " entries exceed the limit of " +
           std::to_string(max_zip_entries);
  std::uint64_t offset = 0;
  std::uint64_t directory_size = 0;
  for (const zip_entry& entry : entries) {
    if (entry.name.size() > max_zip_name_length)
      return "the name of " + entry.source_path + " exceeds " +
             std::to_string(max_zip_name_length) + " bytes";
    offset += local_header_size + entry.name.size() + entry.compressed_data.size();
    directory_size += central_header_size + entry.name.size();
  }
  // Every offset and size of the records is below the archive's total size.
  if (offset + directory_size + end_record_size > max_zip_archive_size)
    return "the archive would exceed " + std::to_string(max_zip_archive_size) + " bytes";
  return {};
}

bool write_archive(std::ostream& out, std::vector<zip_entry>& entries, std::string& error) {
  error = check_archive_limits(entries);
  if (!error.empty()) return false;

  std::uint64_t offset = 0;
  for (zip_entry& entry : entries) {
    entry.header_offset = static_cast<std::uint32_t>(offset);
    record header;
    header.signature(3, 4);
    common_fields(header, entry);
    header.text(entry.name);
    out.write(header.bytes().data(), static_cast<std::streamsize>(header.bytes().size()));
    out.write(reinterpret_cast<const char*>(entry.compressed_data.data()),
              static_cast<std::streamsize>(entry.compressed_data.size()));
    offset += header.bytes().size() + entry.compressed_data.size();
  }

  const std::uint64_t directory_offset = offset;
  for (const zip_entry& entry : entries) {
    record header;
    header.signature(1, 2);
    header.u16(version_made_by);
    common_fields(header, entry);
    header.u16(0);  // comment length
    header.u16(0);  // disk number
    header.u16(0);  // internal attributes
    header.u32(0);  // external attributes
    header.u32(entry.header_offset);
    header.text(entry.name);
    out.write(header.bytes().data(), static_cast<std::streamsize>(header.bytes().size()));
    offset += header.bytes().size();
  }

  record end;
  end.signature(5, 6);
  end.u16(0);  // this disk
  end.u16(0);  // disk of the central directory
  end.u16(static_cast<std::uint32_t>(entries.size()));
  end.u16(static_cast<std::uint32_t>(entries.size()));
  end.u32(static_cast<std::uint32_t>(offset - directory_offset));
  end.u32(static_cast<std::uint32_t>(directory_offset));
  end.u16(0);  // comment length
  out.write(end.bytes().data(), static_cast<std::streamsize>(end.bytes().size()));

  if (!out) {
    error = "the archive could not be written whole";
    return false;
  }
  return true;
}

}  // namespace oxel::system::detail
