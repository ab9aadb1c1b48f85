/*
 * Reads files through the input stream and checks the data, counts, position and state flags, with
 * and without the overlapped flag. make_file fills a file so that a byte can be worked out from
 * its offset, which shows up data read from the wrong place. The usual path is to open, set a
 * position or seek, read, and then compare gcount, tell and eof. End of file is a lasting state:
 * it blocks seeks until clear() and even survives close().
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oxel/system/win32/file_stream_win32_impl.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

// Byte i of every test file, so a test can tell which offset a byte came from.
unsigned char pattern(std::uint64_t i) { return static_cast<unsigned char>((i * 131 + 7) % 251); }

std::string make_file(const test::temp_folder& folder, const std::string& name, std::uint64_t size) {
  std::string bytes(size, '\0');
  // The values repeat after 251 bytes, which does not divide 4096, so a read shifted by one
  // cluster gives different bytes.
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(pattern(i));
  std::ofstream(folder.file(name), std::ios::binary) << bytes;
  return folder.file(name);
}

// The last three fields before the printer are what one read of request bytes from start must
// give. The position moves by the bytes delivered, so it stays put when start lies past the end.
struct read_case {
  std::uint64_t file_size;
  std::uint64_t start;
  std::uint64_t request;
  std::uint64_t delivered;
  bool end_of_file;
  std::uint64_t position_after;
  friend void PrintTo(const read_case& c, std::ostream* os) {
    *os << "size " << c.file_size << " at " << c.start << " read " << c.request;
  }
};

class ifile_stream_read : public ::testing::TestWithParam<read_case> {};

TEST_P(ifile_stream_read, delivers_what_the_file_holds_and_marks_its_end) {
  const auto& c = GetParam();
  test::temp_folder folder;
  const std::string path = make_file(folder, "data.bin", c.file_size);
  for (std::uint32_t flags : {0u, file_flag_overlapped}) {
    SCOPED_TRACE(flags);
    ifile_stream_win32 in;
    ASSERT_TRUE(in.open(path, 0, flags));
    in.set_position(c.start);
    // One byte more than asked for, so the byte after the delivered ones can be checked even when
    // the request is 0.
    std::vector<unsigned char> buffer(c.request + 1, 0xEE);
    in.read(buffer.data(), c.request);
    EXPECT_EQ(in.gcount(), c.delivered);
    EXPECT_EQ(in.eof(), c.end_of_file);
    EXPECT_EQ(in.tell(), c.position_after);
    for (std::uint64_t i = 0; i < c.delivered; ++i) ASSERT_EQ(buffer[i], pattern(c.start + i)) << i;
    EXPECT_EQ(buffer[c.delivered], 0xEE);  // nothing written past what was delivered
  }
}

// A read marks the end only when it gets less than it asked for: 900 + 100 ends at 1000 without
// doing so. The last case reads bytes 4095 to 12288 and so touches four 4096-byte clusters: one
// byte of the first, one of the fourth, and the two between them whole.
INSTANTIATE_TEST_SUITE_P(
    cases, ifile_stream_read,
    ::testing::Values(read_case{1000, 950, 100, 50, true, 1000},   // runs past the end
                      read_case{1000, 0, 100, 100, false, 100},
                      read_case{1000, 900, 100, 100, false, 1000},  // ends exactly at the end
                      read_case{1000, 999, 1, 1, false, 1000},
                      read_case{1000, 1000, 10, 0, true, 1000},     // at the end
                      read_case{1000, 2000, 10, 0, true, 2000},     // beyond the end
                      read_case{0, 0, 10, 0, true, 0},              // empty file
                      read_case{1000, 10, 0, 0, false, 10},         // nothing asked
                      read_case{3 * 4096 + 5, 4095, 8194, 8194, false, 12289}));

TEST(ifile_stream_win32, read_at_the_end_keeps_the_last_count) {
  test::temp_folder folder;
  ifile_stream_win32 in;
  ASSERT_TRUE(in.open(make_file(folder, "d.bin", 100), 0, 0));
  unsigned char buffer[100];
  in.read(buffer, 100);
  EXPECT_EQ(in.gcount(), 100u);
  EXPECT_FALSE(in.eof());
  in.read(buffer, 10);
  EXPECT_TRUE(in.eof());
  // The read that found nothing leaves the count of the one before it, so callers have to look at
  // eof before they use gcount.
  EXPECT_EQ(in.gcount(), 100u);
}

struct seek_case {
  std::int64_t offset;
  int origin;
  std::uint64_t position_after;  // from position 100 of a 1000-byte file
};

TEST(ifile_stream_win32, seek_counts_from_the_origin) {
  // Origin 0 counts from the start, 1 from the current position and 2 from the end. An unknown
  // origin such as 7 leaves the position at 100 and still returns true. The last expected position
  // is formed unsigned, as the signed sum would overflow.
  const seek_case cases[] = {{10, 0, 10}, {10, 1, 110}, {-50, 1, 50}, {-10, 2, 990}, {0, 2, 1000},
                             {10, 7, 100},
                             {INT64_MAX, 2, std::uint64_t{INT64_MAX} + 1000}};
  test::temp_folder folder;
  const std::string path = make_file(folder, "d.bin", 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
    ifile_stream_win32 in;
    ASSERT_TRUE(in.open(path, 0, 0));
    in.set_position(100);
    EXPECT_TRUE(in.seek(c.offset, c.origin));
    EXPECT_EQ(in.tell(), c.position_after);
    char byte = 0;
    // The seek accepts positions past the end; it is this read that finds the end.
    in.read(&byte, 1);
    EXPECT_EQ(in.eof(), c.position_after >= 1000);
  }
}

TEST(ifile_stream_win32, stream_at_end_of_file_seeks_only_after_clear) {
  test::temp_folder folder;
  ifile_stream_win32 in;
  ASSERT_TRUE(in.open(make_file(folder, "d.bin", 1000), 0, 0));
  std::vector<unsigned char> buffer(100);
  in.set_position(950);
  in.read(buffer.data(), 100);
  ASSERT_TRUE(in.eof());
  EXPECT_FALSE(in.seek(0, 0));
  EXPECT_EQ(in.tell(), 1000u);
  in.clear();
  EXPECT_TRUE(in.seek(0, 0));
  in.read(buffer.data(), 4);
  EXPECT_EQ(in.gcount(), 4u);
  EXPECT_EQ(buffer[3], pattern(3));
}

TEST(ifile_stream_win32, overlapped_reader_reads_beyond_4_gib) {
  test::temp_folder folder;
  const std::string path = folder.file("big.bin");
  // This is 4294971492, which cut to 32 bits would be 4196, inside the hole.
  const std::uint64_t far = (std::uint64_t{1} << 32) + 4096 + 100;
  const char marker[] = "far away";
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, marker, sizeof marker, static_cast<off_t>(far)),
              static_cast<ssize_t>(sizeof marker));
    ::close(fd);
  }
  ifile_stream_win32 in;
  ASSERT_TRUE(in.open(path, 0, file_flag_overlapped));
  EXPECT_EQ(in.get_size(), static_cast<std::int64_t>(far + sizeof marker));
  // The marker takes 9 bytes with its closing zero, so this lands 13 bytes before the end, at far
  // - 4.
  ASSERT_TRUE(in.seek(-static_cast<std::int64_t>(sizeof marker) - 4, 2));
  // The four ones show whether the zeros of the hole were really read.
  char buffer[sizeof marker + 4] = {1, 1, 1, 1};
  in.read(buffer, sizeof buffer);
  EXPECT_EQ(in.gcount(), sizeof buffer);
  EXPECT_EQ(in.tell(), far + sizeof marker);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));  // the hole before the marker
  EXPECT_STREQ(buffer + 4, marker);
}

TEST(ifile_stream_win32, failed_open_reads_nothing_until_a_good_open) {
  test::temp_folder folder;
  // A folder exists but cannot be opened as a file, so both paths fail.
  for (const std::string& path : {folder.file("missing.bin"), folder.path()}) {
    SCOPED_TRACE(path);
    ifile_stream_win32 in;
    EXPECT_FALSE(in.open(path, 0, 0));
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(in.is_open());
    char buffer[4] = {'x', 'x', 'x', 'x'};
    in.read(buffer, 4);
    EXPECT_EQ(in.gcount(), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_TRUE(in.open(make_file(folder, "there.bin", 10), 0, 0));
    EXPECT_TRUE(in.good());
  }
}

TEST(ifile_stream_win32, close_forgets_the_file_but_keeps_the_state) {
  test::temp_folder folder;
  ifile_stream_win32 in;
  ASSERT_TRUE(in.open(make_file(folder, "d.bin", 10), 0, 0));
  char buffer[20];
  in.read(buffer, 20);
  ASSERT_TRUE(in.eof());
  in.close();
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.get_size(), 0);
  EXPECT_EQ(in.tell(), 0u);
  EXPECT_EQ(in.gcount(), 0u);
  // The end-of-file flag outlives the file, while size, position and count return to zero.
  EXPECT_TRUE(in.eof());
}

TEST(ifile_stream_win32, path_with_backslashes_opens_the_file) {
  test::temp_folder folder;
  std::filesystem::create_directory(folder.file("sub"));
  make_file(folder, "sub/d.bin", 10);
  ifile_stream_win32 in;
  // To a POSIX system a backslash is an ordinary character in a name, so the stream has to turn it
  // into a slash before opening.
  EXPECT_TRUE(in.open(folder.path() + "\\sub\\d.bin", 0, 0));
  EXPECT_EQ(in.get_size(), 10);
}

}  // namespace
}  // namespace oxel::win32
