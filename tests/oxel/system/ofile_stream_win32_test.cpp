/*
 * Writes files through the output stream, then checks content, size and position. Data goes
 * straight to the file or through a buffer sent out in whole 4096-byte clusters padded with zeros,
 * so set_file_size has to give the real length at the end. Writes may bypass the system cache;
 * where the file system or an unaligned write rules that out, the stream must go on through the
 * cache. Replacement open and write calls, passed to the constructor, bring about refusals and
 * short writes. tell(true) includes bytes waiting in the buffer, tell(false) does not.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/system/win32/aligned_buffer.h"
#include "oxel/system/win32/file_stream_posix_internal.h"
#include "oxel/system/win32/file_stream_win32_impl.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

constexpr std::uint64_t mib = 1048576;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The generator is passed by reference, so successive calls continue one sequence and do not
// repeat a block.
std::string random_bytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Whether the file system of `folder` lets files be written past the system cache.
bool accepts_direct_io(const std::string& folder) {
  const std::string probe = folder + "/direct_io_probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0644);
  if (fd >= 0) ::close(fd);
  ::unlink(probe.c_str());
  return fd >= 0;
}

// --- Calls that stand in for a file system that refuses direct I/O. ---

int plain_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

// Linux gives EINVAL when a file system does not support O_DIRECT. The same call without the flag
// goes through, so a second attempt can succeed.
int open_refusing_direct_io(const char* path, int flags, mode_t mode) {
  if (flags & O_DIRECT) {
    errno = EINVAL;
    return -1;
  }
  return ::open(path, flags, mode);
}

// Accepts direct I/O at open but refuses every direct write.
ssize_t pwrite_refusing_direct_io(int fd, const void* data, size_t count, off_t offset) {
  // The flag is read from the descriptor at each call, so writes are accepted as soon as direct
  // I/O is off for it.
  if (::fcntl(fd, F_GETFL) & O_DIRECT) {
    errno = EINVAL;
    return -1;
  }
  return ::pwrite(fd, data, count, offset);
}

// Moves at most 1000 bytes per call, as an interrupted write may.
ssize_t pwrite_in_small_steps(int fd, const void* data, size_t count, off_t offset) {
  // A block of 12288 bytes takes 13 calls, so the stream has to go on from where each call
  // stopped.
  return ::pwrite(fd, data, std::min<size_t>(count, 1000), offset);
}

const detail::file_calls open_refuses_direct_io{&open_refusing_direct_io, &::pwrite};
const detail::file_calls write_refuses_direct_io{&plain_open, &pwrite_refusing_direct_io};
const detail::file_calls short_writes{&plain_open, &pwrite_in_small_steps};

// A buffer_size of 0 leaves buffering off. The name becomes part of the test's name, so it has to
// be unique and made of letters, digits and underscores.
struct writer_setup {
  const char* name;
  std::uint32_t flags;
  std::uint64_t buffer_size;
  const detail::file_calls* calls;  // null: the system's
};

void PrintTo(const writer_setup& s, std::ostream* os) { *os << s.name; }

class ofile_stream_identity : public ::testing::TestWithParam<writer_setup> {};

// Writes random blocks of random sizes and reads back exactly what was written.
TEST_P(ofile_stream_identity, file_holds_exactly_what_was_written) {
  const auto& setup = GetParam();
  const unsigned seed = 20240611;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  test::temp_folder folder;
  const std::string path = folder.file("out.bin");

  std::string expected;
  {
    // The inner block ends the stream's life, and with it the open file, before the content is
    // read back.
    ofile_stream_win32 out = setup.calls ? ofile_stream_win32(*setup.calls) : ofile_stream_win32();
    ASSERT_TRUE(out.open(path, 0, setup.flags));
    if (setup.buffer_size) out.set_buffer_size(setup.buffer_size);
    // A write larger than the buffer sends the buffer out padded to a whole
    // cluster, so buffered setups keep every write within the buffer.
    const std::size_t largest = setup.buffer_size ? std::min<std::uint64_t>(setup.buffer_size, 9000) : 9000;
    for (int block = 0; block < 60; ++block) {
      // 12288 bytes are three whole clusters, a length that direct I/O can take. The 5000-byte
      // setup skips such blocks because its buffer, rounded up to 8192, is too small for them.
      const bool aligned_block = setup.buffer_size == 0 || setup.buffer_size >= 3 * 4096;
      const std::size_t size = block % 10 == 0 && aligned_block ? 3 * 4096 : 1 + random() % largest;
      const std::string bytes = random_bytes(random, size);
      out.write(bytes.data(), bytes.size());
      expected += bytes;
    }
    // Bytes still buffered go out padded to a cluster and setting the size cuts the padding off,
    // so this comes after the last write.
    out.set_file_size(expected.size());
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.get_size(), expected.size());
    // Setting the size also puts the position back to the start.
    EXPECT_EQ(out.tell(false), 0u);
  }
  // Comparing to a bool keeps a mismatch from printing the whole binary content.
  EXPECT_TRUE(read_all(path) == expected);
  EXPECT_EQ(std::filesystem::file_size(path), expected.size());
}

// In the uncached setup without a buffer the first block is three whole clusters and later sizes
// are random, so the stream can start with direct I/O and has to fall back to the cache in
// mid-file.
INSTANTIATE_TEST_SUITE_P(
    setups, ofile_stream_identity,
    ::testing::Values(writer_setup{"cached_direct_writes", 0, 0, nullptr},
                      writer_setup{"cached_buffered", 0, 16384, nullptr},
                      writer_setup{"cached_odd_buffer_size", 0, 5000, nullptr},
                      writer_setup{"uncached_direct_writes", file_flag_no_buffering, 0, nullptr},
                      writer_setup{"uncached_buffered", file_flag_no_buffering, 16384, nullptr},
                      writer_setup{"uncached_50_mib_buffer", file_flag_no_buffering, 50 * mib, nullptr},
                      writer_setup{"direct_io_refused_at_open", file_flag_no_buffering, 16384,
                                   &open_refuses_direct_io},
                      writer_setup{"direct_io_refused_at_write", file_flag_no_buffering, 16384,
                                   &write_refuses_direct_io},
                      writer_setup{"short_writes", 0, 0, &short_writes}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ofile_stream_win32, uncached_file_stays_uncached_while_writes_are_aligned) {
  test::temp_folder folder;
  if (!accepts_direct_io(folder.path())) GTEST_SKIP() << "the temporary folder refuses direct I/O";
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(folder.file("a.bin"), 0, file_flag_no_buffering));
  EXPECT_TRUE(out.is_direct_io());
  out.set_buffer_size(8192);
  const std::string block(5000, 'b');
  out.write(block.data(), block.size());
  out.write(block.data(), block.size());  // the buffer goes out as one aligned 8192-byte write
  // Of the 10000 bytes 8192 have gone out; the remaining 1808 are padded to 4096, which makes
  // 12288.
  out.flush();
  EXPECT_TRUE(out.is_direct_io());
  EXPECT_EQ(out.get_size(), 12288u);

  out.set_buffer_size(0);
  out.write(block.data(), 10);  // unaligned: written through the cache
  EXPECT_FALSE(out.is_direct_io());
  EXPECT_EQ(out.get_size(), 12298u);
  EXPECT_TRUE(out.good());
}

TEST(ofile_stream_win32, file_system_without_direct_io_is_written_through_the_cache) {
  // The device refuses direct I/O for real.
  ofile_stream_win32 out;
  if (!out.open("/dev/full", 0, file_flag_no_buffering)) GTEST_SKIP() << "no /dev/full";
  EXPECT_TRUE(out.is_open());
  EXPECT_FALSE(out.is_direct_io());
  ofile_stream_win32 simulated(open_refuses_direct_io);
  test::temp_folder folder;
  EXPECT_TRUE(simulated.open(folder.file("b.bin"), 0, file_flag_no_buffering));
  EXPECT_FALSE(simulated.is_direct_io());
}

TEST(ofile_stream_win32, flushing_ten_buffered_bytes_writes_one_cluster_until_the_size_is_set) {
  test::temp_folder folder;
  const std::string path = folder.file("ten.bin");
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, file_flag_no_buffering));
  out.set_buffer_size(50 * mib);
  out.write("0123456789", 10);
  EXPECT_EQ(out.tell(true), 10u);
  EXPECT_EQ(out.tell(false), 0u);
  // A flush sends only the clusters that hold data, one here, not all 50 MiB of the buffer.
  out.flush();
  EXPECT_EQ(std::filesystem::file_size(path), 4096u);
  EXPECT_EQ(read_all(path), "0123456789" + std::string(4086, '\0'));  // padded with zeros
  out.set_file_size(10);
  EXPECT_EQ(std::filesystem::file_size(path), 10u);
  EXPECT_EQ(out.tell(false), 0u);
  EXPECT_EQ(out.get_size(), 10u);
}

TEST(ofile_stream_win32, unaligned_set_position_turns_buffering_off) {
  test::temp_folder folder;
  const std::string path = folder.file("pos.bin");
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, 0));
  out.set_buffer_size(8192);
  out.write("ABCDEFGHIJ", 10);
  out.set_position(5);  // writes the buffer out (one padded cluster) and drops the buffer
  out.write("xyz", 3);
  EXPECT_EQ(out.tell(true), 8u);  // nothing waits in a buffer
  EXPECT_EQ(out.tell(false), 8u);
  out.close();
  // xyz replaces FGH at offsets 5 to 7; the rest of the flushed cluster stays, with its 4096 - 10
  // zeros of padding.
  EXPECT_EQ(read_all(path), "ABCDExyzIJ" + std::string(4086, '\0'));
}

TEST(ofile_stream_win32, aligned_set_position_keeps_buffering) {
  test::temp_folder folder;
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(folder.file("keep.bin"), 0, 0));
  out.set_buffer_size(8192);
  // 8192 is a whole number of clusters, so buffered writes from here stay aligned and the buffer
  // can be kept.
  out.set_position(8192);
  out.write("abc", 3);
  EXPECT_EQ(out.tell(false), 8192u);
  EXPECT_EQ(out.tell(true), 8195u);
}

TEST(ofile_stream_win32, write_larger_than_the_buffer_goes_out_directly_after_the_buffered_bytes) {
  test::temp_folder folder;
  const std::string path = folder.file("large.bin");
  const std::string small(100, 's');
  const std::string large(10000, 'L');
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, 0));
  out.set_buffer_size(4096);
  out.write(small.data(), small.size());
  out.write(large.data(), large.size());
  // The 100 buffered bytes go first, to keep the order, and take a padded cluster; the large block
  // then starts at 4096, which leaves 3996 zeros between the two.
  EXPECT_EQ(out.tell(true), 4096u + 10000u);
  EXPECT_EQ(out.tell(false), 4096u + 10000u);
  out.close();
  EXPECT_EQ(read_all(path), small + std::string(3996, '\0') + large);
}

TEST(ofile_stream_win32, buffer_filled_to_its_padded_size_goes_out_whole_without_assertion) {
  test::temp_folder folder;
  const std::string path = folder.file("full.bin");
  test::log_capture capture;
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, file_flag_no_buffering));
  out.set_buffer_size(8192);
  // 8000 rounded up to whole clusters is 8192, exactly the size of the buffer, so the padding
  // fills it without passing its end.
  const std::string bytes(8000, 'f');
  out.write(bytes.data(), bytes.size());
  out.flush();
  EXPECT_EQ(std::filesystem::file_size(path), 8192u);
  const std::string more(300, 'm');  // crosses the end of the buffer: the full buffer goes out
  out.write(more.data(), more.size());
  out.write(more.data(), more.size());
  out.flush();
  EXPECT_EQ(std::filesystem::file_size(path), 8192u + 4096u);
  EXPECT_EQ(capture.count(ERROR), 0);
}

TEST(ofile_stream_win32, open_truncates_unless_appending) {
  test::temp_folder folder;
  const std::string path = folder.file("old.bin");
  std::ofstream(path, std::ios::binary) << std::string(1000, 'o');
  {
    ofile_stream_win32 out;
    // Appending keeps the 1000 bytes and starts after them; the open without the flag further down
    // empties the file.
    ASSERT_TRUE(out.open(path, file_open_append, 0));
    EXPECT_EQ(out.get_size(), 1000u);
    EXPECT_EQ(out.tell(false), 1000u);
    out.write("new", 3);
  }
  EXPECT_EQ(read_all(path), std::string(1000, 'o') + "new");
  {
    ofile_stream_win32 out;
    ASSERT_TRUE(out.open(path, 0, 0));
    EXPECT_EQ(out.get_size(), 0u);
    EXPECT_EQ(out.tell(false), 0u);
  }
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST(ofile_stream_win32, seek_counts_from_the_origin_and_writes_there) {
  struct seek_case {
    std::int64_t offset;
    int origin;
    std::uint64_t position_after;  // from the end of 1000 written bytes
  };
  // Origins 0, 1 and 2 are the start, the current position and the end; an unknown one such as 9
  // returns true and stays at 1000.
  const seek_case cases[] = {{10, 0, 10}, {-10, 1, 990}, {-1, 2, 999}, {24, 2, 1024}, {5, 9, 1000}};
  test::temp_folder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    const std::string path = folder.file("seek.bin");
    ofile_stream_win32 out;
    ASSERT_TRUE(out.open(path, 0, 0));
    const std::string bytes(1000, '.');
    out.write(bytes.data(), bytes.size());
    EXPECT_TRUE(out.seek(c.offset, c.origin));
    EXPECT_EQ(out.tell(false), c.position_after);
    out.write("#", 1);
    out.close();
    const std::string content = read_all(path);
    // A mark inside the old bytes leaves the length at 1000; one at 1024 makes it 1025.
    ASSERT_EQ(content.size(), std::max<std::uint64_t>(1000, c.position_after + 1));
    EXPECT_EQ(content[c.position_after], '#');
    // At exactly 1000 that byte is the mark itself, so there is no gap to look at.
    if (c.position_after > 1000) {
      EXPECT_EQ(content[1000], '\0');  // the gap reads as zeros
    }
  }
}

TEST(ofile_stream_win32, write_async_writes_the_callers_blocks_in_order) {
  test::temp_folder folder;
  const std::string path = folder.file("frames.bin");
  // Direct I/O needs aligned memory as well as aligned offsets and lengths. The blocks are
  // declared before the stream, so they outlive it and any write still under way when it closes.
  aligned_buffer first(8192), second(4096);
  std::memset(first.data(), 1, 8192);
  std::memset(second.data(), 2, 4096);
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, file_flag_no_buffering));
  const bool direct = out.is_direct_io();
  // The result is the byte count of the write before this one, hence 0 for the first.
  EXPECT_EQ(out.write_async(first.data(), 8192), 0u);
  EXPECT_EQ(out.write_async(second.data(), 4096), 8192u);  // collects the first one
  EXPECT_EQ(out.get_size(), 12288u);
  EXPECT_EQ(out.is_direct_io(), direct);  // aligned frames keep direct I/O
  out.close();
  EXPECT_EQ(read_all(path), std::string(8192, '\1') + std::string(4096, '\2'));
}

TEST(ofile_stream_win32, failed_write_is_reported_and_stops_the_writer_until_cleared) {
  test::log_capture capture;
  ofile_stream_win32 out;
  // /dev/full can be opened, but writes to it fail as on a full disk, which makes the failure
  // repeatable.
  if (!out.open("/dev/full", 0, 0)) GTEST_SKIP() << "no /dev/full";
  out.write("0123456789", 10);
  EXPECT_FALSE(out.seek(0, 0));
  EXPECT_FALSE(out.good());
  EXPECT_EQ(capture.count(ERROR, "write_file error : "), 1);
  out.write("again", 5);  // refused: it would land where the failed bytes belonged
  EXPECT_EQ(out.get_size(), 0u);
  EXPECT_EQ(capture.count(ERROR, "write_file error : "), 1);
  out.clear();
  EXPECT_TRUE(out.good());
  EXPECT_TRUE(out.seek(0, 0));
}

TEST(ofile_stream_win32, set_file_size_failure_is_logged_and_the_size_still_taken) {
  test::log_capture capture;
  ofile_stream_win32 out;
  if (!out.open("/dev/full", 0, 0)) GTEST_SKIP() << "no /dev/full";
  // A device has no length to set, so the call fails; the stream still records 10 as its size.
  out.set_file_size(10);
  EXPECT_EQ(capture.count(ERROR, "Cannot set file size to : 10"), 1);
  EXPECT_EQ(out.get_size(), 10u);
  EXPECT_EQ(out.tell(false), 0u);
}

TEST(ofile_stream_win32, buffer_that_cannot_be_allocated_leaves_buffering_off) {
  test::temp_folder folder;
  const std::string path = folder.file("nomem.bin");
  test::log_capture capture;
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, 0));
  // 2^50 bytes are 1073741824 MiB, the number in the message.
  out.set_buffer_size(std::uint64_t{1} << 50);
  EXPECT_EQ(capture.count(ERROR, "WFSTREAM BUFFER ERROR - not enough memory to allocate : 1073741824"
                                 "MB \nBUFFERING Disabled"),
            1);
  out.write("abc", 3);
  EXPECT_EQ(out.tell(true), 3u);
  EXPECT_EQ(out.tell(false), 3u);
  out.close();
  EXPECT_EQ(read_all(path), "abc");
}

TEST(ofile_stream_win32, changing_the_buffer_size_keeps_the_buffered_bytes) {
  test::temp_folder folder;
  const std::string path = folder.file("resize.bin");
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(path, 0, 0));
  out.set_buffer_size(8192);
  out.write("hello", 5);
  // Changing the size writes the waiting bytes out as a padded cluster, so world starts at 4096
  // and hello is followed by 4091 zeros.
  out.set_buffer_size(16384);
  out.write("world", 5);
  out.set_file_size(4096 + 5);
  out.close();
  EXPECT_EQ(read_all(path), "hello" + std::string(4091, '\0') + "world");
}

TEST(ofile_stream_win32, reopened_writer_starts_without_buffering) {
  test::temp_folder folder;
  ofile_stream_win32 out;
  ASSERT_TRUE(out.open(folder.file("one.bin"), 0, 0));
  out.set_buffer_size(8192);
  out.close();
  ASSERT_TRUE(out.open(folder.file("two.bin"), 0, 0));
  out.write("abc", 3);
  // The position moved at once, so the buffer of the first file was not carried over.
  EXPECT_EQ(out.tell(false), 3u);
}

TEST(ofile_stream_win32, writer_that_failed_to_open_does_nothing) {
  test::temp_folder folder;
  ofile_stream_win32 out;
  EXPECT_FALSE(out.open(folder.file("no/such/folder.bin"), 0, 0));
  EXPECT_FALSE(out.is_open());
  EXPECT_FALSE(out.good());
  // The calls from here on have no file to work on: the size stays 0, write_async returns 0 and
  // seek returns false.
  out.write("abc", 3);
  out.set_file_size(100);
  out.flush();
  EXPECT_EQ(out.get_size(), 0u);
  EXPECT_EQ(out.write_async("abc", 3), 0u);
  EXPECT_FALSE(out.seek(0, 0));
}

TEST(ofile_stream_win32, path_with_backslashes_is_written_with_slashes) {
  test::temp_folder folder;
  std::filesystem::create_directory(folder.file("sub"));
  ofile_stream_win32 out;
  // Left as they are, the backslashes would be part of a single file name, and sub/w.bin would not
  // appear.
  ASSERT_TRUE(out.open(folder.path() + "\\sub\\w.bin", 0, 0));
  out.write("w", 1);
  out.close();
  EXPECT_EQ(read_all(folder.file("sub/w.bin")), "w");
}

TEST(ofile_stream_win32, buffer_sizes_are_whole_clusters_and_odd_ones_are_rounded_up_with_a_report) {
  struct size_case {
    std::uint64_t asked;
    std::uint64_t kept;
    int reports;  // the limit-case lines
  };
  // Sizes go up to the next multiple of 4096, so 4097 becomes 8192, with one report for each
  // change; 0 leaves buffering off and is not reported.
  const size_case cases[] = {{8192, 8192, 0}, {6000, 8192, 1}, {4097, 8192, 1}, {4096, 4096, 0}, {0, 0, 0}};
  test::temp_folder folder;
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.asked);
    ofile_stream_win32 out;
    ASSERT_TRUE(out.open(folder.file("sizes.bin"), 0, 0));
    // The capture begins after open and anew for each case, so the count covers one
    // set_buffer_size call alone.
    test::log_capture log;
    out.set_buffer_size(c.asked);
    EXPECT_EQ(out.get_buffer_size(), c.kept);
    EXPECT_EQ(log.count(INFO, "BUFFERING non CLUSTER_SIZE multiple LIMIT CASE"), c.reports);
  }
}

}  // namespace
}  // namespace oxel::win32
