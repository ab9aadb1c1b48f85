/*
 * Checks asynchronous file reads by running one set of reads through a stream opened for direct
 * I/O, one opened for buffered reading, and one that asked for direct I/O where the file system
 * refuses it. The bytes must be the same in each mode. A read is started with read_async and
 * collected with complete; until then the stream accepts no further read. The test file is three
 * sectors and 100 bytes long, so its end falls inside a sector.
 */
#include "oxel/system/win32/file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/system/win32/aligned_buffer.h"
#include "tests/support/direct_io_folder.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

constexpr std::uint64_t sector = file_stream::sector_size;

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // The i / 4096 part makes blocks differ: i * 131 alone repeats after 256 bytes, so a read from a
  // wrong aligned offset would go unnoticed. Byte 0 is 0, while byte 4096 is 1.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 4096) & 0xff);
  return bytes;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads of whole sectors, the last one cut by the end of the file, a read
// into memory that is not sector aligned, and a read past the end.
void check_reads(file_stream& stream, const std::vector<std::uint8_t>& bytes) {
  aligned_buffer buffer(4 * sector);
  ASSERT_TRUE(stream.read_async(buffer.data(), 2 * sector, sector));
  EXPECT_TRUE(stream.is_pending());
  // The refused call must not disturb the read in flight, whose result is checked next.
  EXPECT_FALSE(stream.read_async(buffer.data(), sector, 0)) << "a second read while one is in flight";
  auto r = stream.complete(true);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.error, 0);
  ASSERT_EQ(r.bytes, 2 * sector);
  EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + sector, 2 * sector), 0);

  ASSERT_TRUE(stream.read_async(buffer.data(), 2 * sector, 2 * sector));
  r = stream.complete(true);
  // Asks for two sectors from sector 2 on, but only one sector and 100 bytes are left, and that is
  // the count reported.
  EXPECT_EQ(r.bytes, bytes.size() - 2 * sector);
  EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 2 * sector, bytes.size() - 2 * sector), 0);

  std::vector<std::uint8_t> unaligned(2 * sector + 3);
  // Direct I/O needs aligned memory, and 3 bytes past the start of the vector isn't aligned, so
  // the stream has to get the data there another way.
  ASSERT_TRUE(stream.read_async(unaligned.data() + 3, sector, 0));
  r = stream.complete(true);
  ASSERT_EQ(r.bytes, sector);
  EXPECT_EQ(std::memcmp(unaligned.data() + 3, bytes.data(), sector), 0);

  ASSERT_TRUE(stream.read_async(buffer.data(), sector, 8 * sector));
  r = stream.complete(true);
  EXPECT_EQ(r.bytes, 0u);
  // Nothing at all could be read, which is reported as an error code; the completion still ends
  // the read, so the stream is free again.
  EXPECT_EQ(r.error, file_stream::error_end_of_file);
  EXPECT_FALSE(stream.is_pending());

  // A batch: each read into its own place, in turn, collected by one
  // completion with the sum of the bytes (the last one cut by the end).
  const std::vector<file_stream::read_request> batch = {
      {buffer.data(), sector, 2 * sector}, {buffer.data() + sector, sector, 0}, {buffer.data() + 2 * sector, 2 * sector, 3 * sector}};
  ASSERT_TRUE(stream.read_async(batch));
  EXPECT_FALSE(stream.read_async(batch)) << "a second batch while one is in flight";
  r = stream.complete(true);
  EXPECT_EQ(r.bytes, 2 * sector + 100);
  EXPECT_EQ(std::memcmp(buffer.data(), bytes.data() + 2 * sector, sector), 0);
  EXPECT_EQ(std::memcmp(buffer.data() + sector, bytes.data(), sector), 0);
  EXPECT_EQ(std::memcmp(buffer.data() + 2 * sector, bytes.data() + 3 * sector, 100), 0);
  // An empty batch is refused, as there would be nothing to complete.
  EXPECT_FALSE(stream.read_async(std::vector<file_stream::read_request>{}));
}

TEST(file_stream, direct_reads_at_sector_offsets) {
  test::direct_io_folder folder;
  if (!folder.found()) GTEST_SKIP() << "no file system at hand accepts direct I/O (build tree and temp folder tried)";
  const auto bytes = pattern(3 * sector + 100);
  write_file(folder.file("data.vcd"), bytes);
  file_stream stream;
  ASSERT_TRUE(stream.open(folder.file("data.vcd"), true));
  // Without this check a silent fallback to buffered reading would pass the reads below and leave
  // direct I/O untested.
  EXPECT_TRUE(stream.is_direct());
  EXPECT_EQ(stream.get_size(), bytes.size());
  check_reads(stream, bytes);
}

TEST(file_stream, buffered_reads_give_the_same_bytes) {
  test::temp_folder folder;
  const auto bytes = pattern(3 * sector + 100);
  write_file(folder.file("data.vcd"), bytes);
  file_stream stream;
  ASSERT_TRUE(stream.open(folder.file("data.vcd"), false));
  EXPECT_FALSE(stream.is_direct());
  check_reads(stream, bytes);
}

TEST(file_stream, falls_back_to_the_cache_where_direct_io_is_refused) {
  // Whether direct I/O is refused is probed, not assumed, as it depends on the system; if it is
  // accepted, there is no fallback to test.
  if (test::accepts_direct_io("/dev/shm") || !std::filesystem::is_directory("/dev/shm"))
    GTEST_SKIP() << "/dev/shm is not a file system that refuses direct I/O here";
  std::string pattern_path = "/dev/shm/oxel_shm_XXXXXX";
  // mkdtemp replaces the X characters in place, so from here on the string holds the real folder
  // name.
  ASSERT_NE(mkdtemp(pattern_path.data()), nullptr);
  const auto bytes = pattern(3 * sector + 100);
  write_file(pattern_path + "/data.vcd", bytes);
  {
    file_stream stream;
    ASSERT_TRUE(stream.open(pattern_path + "/data.vcd", true));
    // Opening succeeds although direct I/O was asked for; only this flag tells the caller that it
    // was not granted.
    EXPECT_FALSE(stream.is_direct());
    check_reads(stream, bytes);
  }
  // The block above has ended, so the stream is destroyed before its file is deleted.
  std::filesystem::remove_all(pattern_path);
}

TEST(file_stream, missing_files_and_folders_do_not_open) {
  test::temp_folder folder;
  file_stream stream;
  EXPECT_FALSE(stream.open(folder.file("absent.vcd"), true));
  EXPECT_FALSE(stream.open(folder.path(), false));
  EXPECT_FALSE(stream.is_open());
  std::uint8_t byte = 0;
  EXPECT_FALSE(stream.read_async(&byte, 1, 0));
  // With no read in flight, complete has to return at once even when told to wait, or this call
  // would hang.
  EXPECT_TRUE(stream.complete(true).done);
}

}  // namespace
}  // namespace oxel::win32
