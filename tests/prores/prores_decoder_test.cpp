// The decoder's calls: row bytes, refusals, geometry of the decode modes,
// thread counts and alignment, golden checksums of committed frames.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "prores/prores_internal.h"
#include "tests/prores/prores_fixture.h"

namespace {

using prores_test::canary_buffer;

// A file that cannot be read gives an empty vector, not an error, so a caller has to check for it
// where that matters.
std::vector<std::uint8_t> committed_frame(const std::string& name) {
  return prores_test::read_bytes(std::string(PRORES_FRAMES_DIR) + "/" + name + ".bin");
}

struct frame_info {
  int width, height, interlace_mode;
};
// The frame header starts at byte 8, after the size field and the frame's identifier. The parser's
// result is not looked at: for a header it refuses, the caller gets whatever was filled in by
// then, possibly zeros.
frame_info info_of(const std::vector<std::uint8_t>& frame) {
  prores_frame_header h{};
  const prores_span span{frame.data(), static_cast<std::int32_t>(frame.size())};
  prores_parse_frame_header(span, 8, h);
  return {h.width, h.height, h.interlace_mode};
}

// Writes the highest byte first, as the frame's size field has it: 20 becomes 0, 0, 0, 20.
void set_be32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Decodes into a fresh canary buffer sized by the row-bytes call.
struct decoded {
  // The frame's size in bytes on success, a negative code on refusal.
  std::int32_t result;
  // Rows at their full row bytes without the stride's padding, so buffers with different alignment
  // can be compared directly.
  std::vector<std::uint8_t> pixels;
  bool canaries;
};
// Mode 1 halves the height and mode 2 both sides; other modes keep the full size. A 1000x24 frame
// gives 1000x12 in mode 1 and 500x12 in mode 2.
decoded decode(prores_handle handle, const std::vector<std::uint8_t>& frame, int mode, int misalign = 0,
               int rows = -1) {
  const frame_info info = info_of(frame);
  const int width = info.width >> (mode == 2 ? 1 : 0);
  const int height = rows >= 0 ? rows : (mode == 1 || mode == 2 ? info.height / 2 : info.height);
  // Takes the full width with the mode, not the halved width: the call does the halving itself.
  const int row_bytes = prores_decoder_get_row_bytes(info.width, prores_format_2vuy, mode);
  canary_buffer out(width, height, row_bytes, misalign, 16);
  // Padding beyond the row bytes sits in the stride, so the written part is the row bytes.
  const std::int32_t result =
      prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(frame.size()), &out.buffer, mode, false);
  return {result, out.pixels(height, row_bytes), out.canaries_intact()};
}

class prores_decoder_calls : public testing::Test {
 protected:
  void SetUp() override { handle_ = prores_decoder_open(3, nullptr); }
  void TearDown() override { prores_decoder_close(handle_); }
  prores_handle handle_ = nullptr;
};

TEST(prores_decoder, row_bytes) {
  struct row_bytes_case {
    int width;
    std::uint32_t format;
    int mode;
    int expected;
  };
  // Two bytes a pixel make 2000 at width 1000, yet 2016 is expected, the next multiple of 32. Mode
  // 2 halves the row for 2vuy but leaves v210 at 5120. An unknown format gives 0.
  const row_bytes_case cases[] = {
      {1920, prores_format_2vuy, 0, 3840}, {1920, prores_format_2vuy, 2, 1920},
      {1000, prores_format_2vuy, 0, 2016}, {1000, prores_format_2vuy, 1, 2016},
      {1920, prores_format_v210, 0, 5120}, {1920, prores_format_v210, 2, 5120},
      {1920, 0x7234666c /* r4fl */, 0, 30720}, {1000, prores_format_yuvs, 0, 2016},
      {1920, 0x41424344, 0, 0},
  };
  for (const row_bytes_case& c : cases) {
    EXPECT_EQ(prores_decoder_get_row_bytes(c.width, c.format, c.mode), c.expected)
        << c.width << " mode " << c.mode << " format " << std::hex << c.format;
  }
}

TEST_F(prores_decoder_calls, refusals_write_nothing) {
  const std::vector<std::uint8_t> good = committed_frame("noisy_hq");  // 64x48, 4:2:2, header size 148
  const std::vector<std::uint8_t> wide = committed_frame("w1000_lt");  // 1000x24
  ASSERT_FALSE(good.empty());
  ASSERT_FALSE(wide.empty());
  // Works on a copy, so each case has just its own change. Offsets written 8 + n are byte n of the
  // frame header; 8 + 148 is the first byte of the picture header that follows it.
  const auto patched = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> f = good;
    f[at] = value;
    return f;
  };
  std::vector<std::uint8_t> size_20 = good;
  set_be32(size_20, 0, 20);
  struct refusal_case {
    const char* what;
    std::vector<std::uint8_t> frame;
    // Added to the true length: -1 makes the size field one more than the bytes given, and minus
    // the size less 5 gives a length of -5.
    int length_change;
    std::int32_t row_bytes;  // 0: the row-bytes call's value
    std::uint32_t format;
    std::int32_t expected;
  };
  // The picture header's size sits in the upper five bits of its byte, hence 7 << 3. In byte 12
  // the top two bits are the chroma format and bits 2 and 3 the interlace mode: 0x40 is chroma 1,
  // 0x8C is chroma 2 with interlace 3. Negative row bytes win over an unknown format, so that
  // check comes first. For v210, 64 pixels need 11 groups of 16 bytes, 176, and 170 falls short.
  const refusal_case cases[] = {
      {"frame size 20", size_20, 0, 0, prores_format_2vuy, -2},
      {"frame size above the length", good, -1, 0, prores_format_2vuy, -2},
      {"negative length", good, -static_cast<int>(good.size()) - 5, 0, prores_format_2vuy, -2},
      {"bitstream version 2", patched(8 + 3, 2), 0, 0, prores_format_2vuy, -2},
      {"header size below 20", patched(8 + 1, 19), 0, 0, prores_format_2vuy, -2},
      {"picture header of 7 bytes", patched(8 + 148, 7 << 3), 0, 0, prores_format_2vuy, -2},
      {"row bytes 2000 at width 1000", wide, 0, 2000, prores_format_2vuy, -4},
      {"negative row bytes with an unknown format", good, 0, -16, 0x41424344, -4},
      {"yuvs", good, 0, 0, prores_format_yuvs, -1},
      {"unknown format", good, 0, 0, 0x41424344, -1},
      {"l302", good, 0, 0, 0x6c333032, -1},
      {"v210 rows short of whole six-pixel groups", good, 0, 170, prores_format_v210, -4},
      {"chroma format 1", patched(8 + 12, 0x40), 0, 0, prores_format_2vuy, -1},
      {"interlace mode 3", patched(8 + 12, 0x8C), 0, 0, prores_format_2vuy, -3},
  };
  for (const refusal_case& c : cases) {
    const frame_info info = info_of(c.frame);
    const int row_bytes = c.row_bytes ? c.row_bytes : prores_decoder_get_row_bytes(info.width, c.format, 0);
    // A refused header may give a width or height of 0, so the buffer is at least 64x48. Storage
    // cannot have a negative stride, so such a case is built with 0 and gets its real row bytes
    // just below.
    canary_buffer out(std::max(info.width, 64), std::max(info.height, 48), std::max(row_bytes, 0), 0, 0);
    out.buffer.row_bytes = row_bytes;
    out.buffer.pixel_format = c.format;
    // With no byte counted as writable, a change anywhere in the rows shows up as a broken canary.
    out.used_row_bytes = 0;
    const int length = static_cast<int>(c.frame.size()) + c.length_change;
    EXPECT_EQ(prores_decoder_decode_frame(handle_, c.frame.data(), length, &out.buffer, 0, false), c.expected)
        << c.what;
    // The canary check works out its offsets from the row bytes, which a negative value would put
    // outside the storage.
    if (row_bytes >= 0) {
      EXPECT_TRUE(out.canaries_intact()) << c.what;
    }
  }
}

TEST_F(prores_decoder_calls, null_arguments_give_minus_50) {
  const std::vector<std::uint8_t> good = committed_frame("noisy_hq");
  canary_buffer out(64, 48, 128);
  const int length = static_cast<int>(good.size());
  EXPECT_EQ(prores_decoder_decode_frame(nullptr, good.data(), length, &out.buffer, 0, false), -50);
  EXPECT_EQ(prores_decoder_decode_frame(handle_, nullptr, length, &out.buffer, 0, false), -50);
  EXPECT_EQ(prores_decoder_decode_frame(handle_, good.data(), length, nullptr, 0, false), -50);
  // A handle is a pointer to a decoder pointer, so there are two ways to be null: the handle
  // itself and what it points to.
  prores_decoder* empty = nullptr;
  EXPECT_EQ(prores_decoder_decode_frame(&empty, good.data(), length, &out.buffer, 0, false), -50);
  EXPECT_TRUE(out.canaries_intact());
}

// The length passed is the frame's own size with no spare bytes, so a check that wants even one
// byte more would refuse it.
TEST_F(prores_decoder_calls, frame_exactly_as_long_as_its_size_and_row_bytes_2016_at_width_1000) {
  const std::vector<std::uint8_t> wide = committed_frame("w1000_lt");
  const decoded d = decode(handle_, wide, 0);
  EXPECT_EQ(d.result, static_cast<std::int32_t>(wide.size()));
  EXPECT_TRUE(d.canaries);
  // Other modes than 0, 1 and 2 decode at full resolution.
  for (int mode : {7, -1}) EXPECT_EQ(decode(handle_, wide, mode).pixels, d.pixels) << mode;
}

TEST_F(prores_decoder_calls, geometry_of_modes_1_and_2) {
  struct geometry_case {
    const char* frame;
    int mode;
    int buffer_rows;
    int written_rows;
  };
  const geometry_case cases[] = {
      {"noisy_hq", 1, 24, 24},     // progressive 48 rows at half height
      {"noisy_hq", 2, 24, 24},
      {"noisy_hq", 0, 50, 48},     // rows past the picture stay untouched
      {"tff_odd_hq", 1, 30, 30},   // interlaced: the first field only, 60 / 2 rows
      {"bff_hq", 2, 24, 24},
      {"tff_odd_hq", 1, 30, 30},   // coded height made 61 below: a 31-row top field into 30 rows
  };
  for (const geometry_case& c : cases) {
    std::vector<std::uint8_t> frame = committed_frame(c.frame);
    // Told apart by address, because its frame and mode equal those of an earlier row; the loop
    // must therefore go by reference. Byte 11 of the frame header is the low byte of the height,
    // which makes the top field 31 rows while the buffer has 30.
    if (&c == &cases[std::size(cases) - 1]) frame[8 + 11] = 61;
    const frame_info info = info_of(frame);
    const int width = info.width >> (c.mode == 2 ? 1 : 0);
    const int row_bytes = prores_decoder_get_row_bytes(info.width, prores_format_2vuy, c.mode);
    canary_buffer out(width, c.buffer_rows, row_bytes, 0, 0);
    out.buffer.height = c.buffer_rows;
    ASSERT_EQ(prores_decoder_decode_frame(handle_, frame.data(), static_cast<int>(frame.size()), &out.buffer,
                                          c.mode, false),
              static_cast<std::int32_t>(frame.size()))
        << c.frame << " mode " << c.mode;
    EXPECT_TRUE(out.canaries_intact());
    const int pixel_bytes = 2 * width;
    for (int y = 0; y < c.buffer_rows; ++y) {
      int touched = 0;
      // A decoded byte may happen to equal the canary, so a written row needs only more than half
      // its bytes changed. An untouched row must have none changed.
      for (int x = 0; x < pixel_bytes; ++x) touched += out.row(y)[x] != canary_buffer::canary;
      if (y < c.written_rows) {
        EXPECT_GT(touched, pixel_bytes / 2) << c.frame << " mode " << c.mode << " row " << y;
      } else {
        EXPECT_EQ(touched, 0) << c.frame << " mode " << c.mode << " row " << y;
      }
    }
  }
}

// How the work is shared among threads, and where the buffer starts, must not show in the picture.
// The reference is the first decode, with one thread and an aligned base; the others are compared
// with it.
TEST(prores_decoder, same_bytes_for_thread_counts_1_2_8_64_and_a_base_8_bytes_off) {
  for (const char* name : {"noisy_hq", "tff_odd_hq", "bff_hq", "x4444", "w1000_lt"}) {
    const std::vector<std::uint8_t> frame = committed_frame(name);
    std::vector<std::uint8_t> first;
    for (int threads : {1, 2, 8, 64}) {
      prores_handle handle = prores_decoder_open(threads, nullptr);
      for (int misalign : {0, 8}) {
        const decoded d = decode(handle, frame, 0, misalign);
        ASSERT_EQ(d.result, static_cast<std::int32_t>(frame.size())) << name;
        EXPECT_TRUE(d.canaries) << name << " threads " << threads << " misalign " << misalign;
        if (first.empty()) first = d.pixels;
        EXPECT_EQ(d.pixels, first) << name << " threads " << threads << " misalign " << misalign;
      }
      prores_decoder_close(handle);
    }
  }
}

// The handle is kept between frames, so anything it holds from the 1000x24 frame must not leak
// into the 64x48 one decoded after it.
TEST_F(prores_decoder_calls, a_second_frame_of_another_size_does_not_depend_on_the_first) {
  const std::vector<std::uint8_t> wide = committed_frame("w1000_lt");
  const std::vector<std::uint8_t> small = committed_frame("noisy_hq");
  const decoded alone = decode(handle_, small, 0);
  decode(handle_, wide, 0);
  EXPECT_EQ(decode(handle_, small, 0).pixels, alone.pixels);
}

TEST(prores_decoder, golden_checksums_at_modes_0_1_2) {
  struct golden_case {
    const char* frame;
    // Indexed by decode mode.
    std::uint32_t crc[3];
  };
  const golden_case cases[] = {
      {"w1000_lt", {0xd181b16c, 0xcbc00b2d, 0x351fa7f9}},
      {"tff_odd_hq", {0x61809fa8, 0xbbd37114, 0x28397008}},
      {"bff_hq", {0xb57c338b, 0x621170b2, 0x4066348c}},
      {"x4444", {0x72fd9b66, 0x33c1f646, 0xe6ab3ad0}},
      {"noisy_hq", {0x98703bb9, 0x953751c4, 0x1d65cf8c}},
  };
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (const golden_case& c : cases) {
    for (int mode = 0; mode < 3; ++mode) {
      const decoded d = decode(handle, committed_frame(c.frame), mode);
      // Refusals are negative, so this stops before a checksum is taken of a buffer that was not
      // decoded.
      ASSERT_GT(d.result, 20) << c.frame;
      // The checksum covers the full row bytes of every row, so a change of a single code in any
      // mode shows. A failure prints the new value in hex, as the table writes it.
      EXPECT_EQ(prores_test::crc32(d.pixels), c.crc[mode]) << c.frame << " mode " << mode << std::hex
                                                            << " crc 0x" << prores_test::crc32(d.pixels);
    }
  }
  prores_decoder_close(handle);
}

// A reduced decode is a low-passed picture: it stays close to the 2x2 (mode 2)
// or 1x2 (mode 1) averages of the full decode. Checked on a clean test pattern.
TEST(prores_decoder, reduced_decodes_approximate_the_full_picture) {
  const std::vector<std::uint8_t> frame = committed_frame("w1000_lt");
  prores_handle handle = prores_decoder_open(2, nullptr);
  const decoded full = decode(handle, frame, 0);
  const int full_row = prores_decoder_get_row_bytes(1000, prores_format_2vuy, 0);
  for (int mode : {1, 2}) {
    const decoded half = decode(handle, frame, mode);
    const int row = prores_decoder_get_row_bytes(1000, prores_format_2vuy, mode);
    const int width = 1000 >> (mode == 2 ? 1 : 0);
    double total = 0;
    int count = 0;
    // The frame has 24 rows, so a reduced decode has 12.
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < width; ++x) {
        // Luma is at every odd byte: pixel 3 is the second of pair 1, at 4 + 1 + 2 = 7 in its row.
        const int ours = half.pixels[static_cast<std::size_t>(y * row + 4 * (x / 2) + 1 + 2 * (x & 1))];
        const auto luma = [&](int fx, int fy) {
          return int{full.pixels[static_cast<std::size_t>(fy * full_row + 4 * (fx / 2) + 1 + 2 * (fx & 1))]};
        };
        const int xs = mode == 2 ? 2 * x : x;
        double average = (luma(xs, 2 * y) + luma(xs, 2 * y + 1)) / 2.0;
        // Doubling turns the average of two back into their sum. With 10 and 20 in the left column
        // and 30 and 40 in the right, 15 becomes 30, and (30 + 30 + 40) / 4 = 25.
        if (mode == 2) average = (average * 2 + luma(xs + 1, 2 * y) + luma(xs + 1, 2 * y + 1)) / 4.0;
        total += std::abs(ours - average);
        ++count;
      }
    }
    // A mean over all pixels, so single pixels at sharp edges may differ by more than 6 codes.
    EXPECT_LT(total / count, 6.0) << "mode " << mode;
  }
  prores_decoder_close(handle);
}

// Global because the hook takes no argument that could carry a counter, and atomic because several
// workers may call it at once.
std::atomic<int> hook_calls{0};
void count_hook() { hook_calls.fetch_add(1); }

TEST(prores_decoder_pool, start_hook_runs_once_per_worker_before_open_returns) {
  struct count_case {
    int requested;
    int expected;
  };
  // Requests above 64 are cut to 64; 0 and negative ones get the default count.
  const count_case cases[] = {{1, 1}, {5, 5}, {64, 64}, {100, 64}, {0, prores_default_thread_count()},
                              {-3, prores_default_thread_count()}};
  for (const count_case& c : cases) {
    hook_calls = 0;
    prores_handle handle = prores_decoder_open(c.requested, count_hook);
    // Read straight after open without waiting, so it holds only if open returns after every
    // worker has run the hook.
    EXPECT_EQ(hook_calls.load(), c.expected) << "requested " << c.requested;
    EXPECT_EQ(prores_pool_thread_count((*handle)->pool), std::min(c.expected, 64));
    prores_decoder_close(handle);
    // Checked again after close, since a worker must not run the hook a second time on its way
    // out.
    EXPECT_EQ(hook_calls.load(), c.expected);
  }
}

TEST(prores_decoder_pool, default_count_is_the_usable_processors) {
  const int count = prores_default_thread_count();
  EXPECT_GE(count, 1);
  // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1. The default may
  // be lower than it, as a process can be held to fewer processors.
  EXPECT_LE(count, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

// Closes while the eight workers have hardly started, a moment when a lost wake-up would hang the
// close. Twenty rounds give such a race more chances to show.
TEST(prores_decoder_pool, close_right_after_open_and_close_of_null) {
  for (int i = 0; i < 20; ++i) prores_decoder_close(prores_decoder_open(8, nullptr));
  prores_decoder_close(nullptr);
}

// Unlike prores_decoder_open, which takes 0 or less as a wish for the default count, the pool's
// own start returns null for it.
TEST(prores_decoder_pool, start_refuses_a_count_below_1) {
  EXPECT_EQ(prores_pool_start(0, nullptr), nullptr);
  EXPECT_EQ(prores_pool_start(-1, nullptr), nullptr);
}

}  // namespace
