// Whole frames format_decoded into r408, v408, y408, y416, r4fl, v216 and w216:
// against ffmpeg's own decode of clips made at test time, byte-identical for
// thread counts and alignment, golden checksums of committed frames, the
// refusals at reduced sizes and the alpha cases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "prores/prores_internal.h"
#include "tests/prores/prores_fixture.h"

namespace {

using prores_test::canary_buffer;
using prores_test::clip_spec;
using prores_test::reference_frame;

struct format_case {
  std::uint32_t code;
  const char* name;
  int bytes_per_pixel;
  bool has_alpha;
  bool averages_422;  // odd pixels of 4:2:2 rows take the mean of their neighbours
  bool pairs;         // one chroma a pixel pair (v216, w216)
};

const format_case formats[] = {
    {prores_format_r408, "r408", 4, true, false, false}, {prores_format_v408, "v408", 4, true, false, false},
    {prores_format_y408, "y408", 4, true, false, false}, {prores_format_y416, "y416", 8, true, true, false},
    {prores_format_r4fl, "r4fl", 16, true, true, false}, {prores_format_v216, "v216", 4, false, false, true},
    {prores_format_w216, "w216", 4, false, false, true},
};

std::vector<std::uint8_t> format_frame_file(const std::string& name) {
  return prores_test::read_bytes(std::string(PRORES_FRAMES_DIR) + "/" + name + ".bin");
}

int round16(int x) { return (x + 15) / 16 * 16; }

struct format_decoded {
  std::int32_t result = 0;
  std::vector<std::uint8_t> pixels;  // rows of row-bytes each
  int row_bytes = 0;
  bool canaries = false;
};

format_decoded decode_as(prores_handle handle, const std::vector<std::uint8_t>& frame, const format_case& f, int width,
               int height, int mode = 0, int misalign = 0, bool skip_alpha = false) {
  format_decoded d;
  const int out_width = width >> (mode == 2 ? 1 : 0);
  const int out_height = mode == 0 ? height : height / 2;
  d.row_bytes = prores_decoder_get_row_bytes(width, f.code, mode);
  canary_buffer out(out_width, out_height, d.row_bytes, misalign, 16);
  out.buffer.pixel_format = f.code;
  d.result = prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(frame.size()), &out.buffer, mode,
                                         skip_alpha);
  d.canaries = out.canaries_intact();
  d.pixels = out.pixels(out_height, d.row_bytes);
  return d;
}

// One pixel's components in 8-bit code units (a 13-bit or 10-bit code scaled
// down), and its alpha as written.
struct pixel {
  double y, cb, cr, a;
};

std::uint16_t word_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
float f32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

pixel read_pixel(const format_case& f, const std::uint8_t* row, int x) {
  const std::uint8_t* p = row + f.bytes_per_pixel * x;
  switch (f.code) {
    case prores_format_r408:
      return {p[1] + 16.0, double(p[2]), double(p[3]), double(p[0])};
    case prores_format_v408:
      return {double(p[1]), double(p[0]), double(p[2]), double(p[3])};
    case prores_format_y408:
      return {double(p[1]), double(p[2]), double(p[3]), double(p[0])};
    case prores_format_y416:
      return {word_at(p + 2) / 256.0, word_at(p + 4) / 256.0, word_at(p + 6) / 256.0, double(word_at(p))};
    case prores_format_r4fl:
      return {f32(p + 4) * 255.0 + 16.0, f32(p + 8) * 255.0, f32(p + 12) * 255.0, double(f32(p))};
    default: {  // v216, w216: pairs of Cb, Y'0, Cr, Y'1
      const std::uint8_t* pair = row + 8 * (x / 2);
      return {word_at(pair + 2 + 4 * (x & 1)) / 256.0, word_at(pair) / 256.0, word_at(pair + 4) / 256.0, 0.0};
    }
  }
}

// The range each format holds a component to, in 8-bit code units.
double hold(const format_case& f, double v, bool luma) {
  switch (f.code) {
    case prores_format_r408:
      return luma ? std::clamp(v, 16.0, 255.0) : std::clamp(v, 0.0, 255.0);
    case prores_format_v408:
      return std::clamp(v, 1.0, 254.0);
    case prores_format_w216:
      return std::clamp(v, 1.0, 1019.0 / 4);
    case prores_format_y416:
    case prores_format_v216:
      return std::clamp(v, 0.0, 65528.0 / 256);
    default:
      return std::clamp(v, 0.0, 255.0);
  }
}

struct comparison {
  double psnr[3];
  double worst_alpha;  // in codes of the lower depth
};

comparison compare(const format_case& f, const format_decoded& d, const reference_frame& ref) {
  const double scale = ref.depth == 12 ? 16.0 : 4.0;
  const bool full_chroma = ref.chroma_width == ref.width;
  double squared[3] = {0, 0, 0};
  long counts[3] = {0, 0, 0};
  double worst_alpha = 0;
  for (int y = 0; y < ref.height; ++y) {
    const std::uint8_t* row = d.pixels.data() + static_cast<std::size_t>(y) * d.row_bytes;
    const std::size_t line = static_cast<std::size_t>(y) * ref.width;
    const std::size_t chroma_line = static_cast<std::size_t>(y) * ref.chroma_width;
    for (int x = 0; x < ref.width; ++x) {
      const pixel ours = read_pixel(f, row, x);
      const auto add = [&](int plane, double a, double b) {
        squared[plane] += (a - b) * (a - b);
        ++counts[plane];
      };
      add(0, ours.y, hold(f, ref.y[line + x] / scale, true));
      // Which reference chroma the pixel carries.
      double cb = 0;
      double cr = 0;
      bool known = true;
      if (full_chroma) {
        const int c = f.pairs ? x & ~1 : x;
        cb = ref.cb[chroma_line + c] / scale;
        cr = ref.cr[chroma_line + c] / scale;
      } else if (f.averages_422 && (x & 1) != 0) {
        const int k = x / 2;
        known = k + 1 < ref.chroma_width;
        if (known) {
          cb = (ref.cb[chroma_line + k] + ref.cb[chroma_line + k + 1]) / (2 * scale);
          cr = (ref.cr[chroma_line + k] + ref.cr[chroma_line + k + 1]) / (2 * scale);
        }
      } else {
        cb = ref.cb[chroma_line + x / 2] / scale;
        cr = ref.cr[chroma_line + x / 2] / scale;
      }
      if (known) {
        add(1, ours.cb, hold(f, cb, false));
        add(2, ours.cr, hold(f, cr, false));
      }
      if (!ref.a.empty() && f.has_alpha) {
        const double a12 = ref.a[line + x];
        double difference = 0;
        switch (f.code) {
          case prores_format_y416:
            difference = ours.a / 16 - a12;
            break;
          case prores_format_r4fl:
            difference = ours.a * 4095 - a12;
            break;
          case prores_format_v408:
            difference = ours.a - (16 + a12 * 219 / 4095);
            break;
          default:
            difference = ours.a - a12 * 255 / 4095;
            break;
        }
        worst_alpha = std::max(worst_alpha, std::abs(difference));
      }
    }
  }
  comparison c{};
  for (int p = 0; p < 3; ++p) {
    const double mse = squared[p] / double(std::max(1L, counts[p]));
    c.psnr[p] = mse <= 1e-12 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
  }
  c.worst_alpha = worst_alpha;
  return c;
}

// Clips made by ffmpeg at test time: 4:2:2 HQ, 4444 with 16-bit alpha, and a
// row of 1000 pixels (not a whole number of macroblocks).
TEST(prores_formats, every_format_matches_ffmpegs_decode) {
  const clip_spec clips[] = {
      {"fmt_hq_64", 64, 32, 3, false, true},
      {"fmt_4444_alpha16", 64, 32, 4, false, false, true, true},
      {"fmt_lt_1000", 1000, 16, 1, false, true},
  };
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (const clip_spec& clip : clips) {
    reference_frame ref;
    const std::vector<std::uint8_t> frame = prores_test::make_frame(clip, &ref);
    ASSERT_FALSE(frame.empty()) << "ffmpeg could not make " << clip.name;
    for (const format_case& f : formats) {
      SCOPED_TRACE(std::string(clip.name) + " " + f.name);
      const format_decoded d = decode_as(handle, frame, f, clip.width, clip.height);
      ASSERT_EQ(d.result, static_cast<std::int32_t>(frame.size()));
      EXPECT_TRUE(d.canaries);
      const comparison c = compare(f, d, ref);
      for (int p = 0; p < 3; ++p) EXPECT_GE(c.psnr[p], 50.0) << "plane " << p;
      if (clip.alpha && f.has_alpha) {
        EXPECT_LE(c.worst_alpha, 1.0);
      }
      if (!clip.alpha && f.has_alpha) {
        // Opaque: the format's own value.
        const pixel first = read_pixel(f, d.pixels.data(), 0);
        const double opaque = f.code == prores_format_v408   ? 235
                              : f.code == prores_format_y416 ? 65535
                              : f.code == prores_format_r4fl ? 1.0
                                                             : 255;
        EXPECT_EQ(first.a, opaque);
      }
    }
  }
  prores_decoder_close(handle);
}

// Committed frames: 4:2:2 HQ with noise, 4444, 1000 pixels wide, 4444 with 16-
// and with 8-bit alpha.
const char* const committed_frames[] = {"noisy_hq", "x4444", "w1000_lt", "alpha16_4444", "alpha8_4444"};

prores_frame_header header_of_frame(const std::vector<std::uint8_t>& frame) {
  prores_frame_header h{};
  prores_parse_frame_header(prores_span{frame.data(), static_cast<std::int32_t>(frame.size())}, 8, h);
  return h;
}

TEST(prores_formats, same_bytes_for_1_and_8_threads_and_a_base_8_bytes_off_and_golden_checksums) {
  // Checksums of the first decode of each committed frame, format by format.
  const std::uint32_t golden[std::size(committed_frames)][std::size(formats)] = {
      {0x47575c86, 0x93d09499, 0xfe3e918d, 0xf041f7f2, 0xa7b9e7ba, 0xbbf3197e, 0x2b3625da},
      {0x39fb65c9, 0x1a1b2cda, 0x13130cbd, 0xb4652bfa, 0x45f26ce3, 0x015e5a02, 0x5da9495a},
      {0xc160e975, 0x14a42123, 0xff146df8, 0x56e33ce0, 0x94892013, 0x0e202cbb, 0x45c6a1f3},
      {0x4965d368, 0x4ec08559, 0xd739a592, 0x7f258569, 0x45fc44b8, 0xbc8cc409, 0x48305e75},
      {0x154653a9, 0x9f5adc1c, 0x8b1a2553, 0x6061f96a, 0xc47329fd, 0xbc8cc409, 0x48305e75},
  };
  prores_handle one = prores_decoder_open(1, nullptr);
  prores_handle eight = prores_decoder_open(8, nullptr);
  for (std::size_t i = 0; i < std::size(committed_frames); ++i) {
    const std::vector<std::uint8_t> frame = format_frame_file(committed_frames[i]);
    const prores_frame_header h = header_of_frame(frame);
    for (std::size_t j = 0; j < std::size(formats); ++j) {
      const format_case& f = formats[j];
      SCOPED_TRACE(std::string(committed_frames[i]) + " " + f.name);
      const format_decoded first = decode_as(one, frame, f, h.width, h.height);
      ASSERT_EQ(first.result, static_cast<std::int32_t>(frame.size()));
      EXPECT_TRUE(first.canaries);
      for (int misalign : {0, 8}) {
        const format_decoded again = decode_as(eight, frame, f, h.width, h.height, 0, misalign);
        EXPECT_TRUE(again.canaries) << misalign;
        EXPECT_EQ(again.pixels, first.pixels) << misalign;
      }
      // Only the written part of each row counts: whole macroblocks of the format.
      std::vector<std::uint8_t> written;
      const int used = f.bytes_per_pixel * round16(h.width);
      for (int y = 0; y < h.height; ++y) {
        const auto* row = first.pixels.data() + static_cast<std::size_t>(y) * first.row_bytes;
        written.insert(written.end(), row, row + used);
      }
      EXPECT_EQ(prores_test::crc32(written), golden[i][j]) << std::hex << "crc 0x" << prores_test::crc32(written);
    }
  }
  prores_decoder_close(one);
  prores_decoder_close(eight);
}

TEST(prores_formats, reduced_modes_are_refused_for_full_size_formats_and_write_nothing) {
  const std::vector<std::uint8_t> progressive = format_frame_file("noisy_hq");
  const std::vector<std::uint8_t> interlaced = format_frame_file("tff_odd_hq");
  const std::vector<std::uint8_t> x4444 = format_frame_file("x4444");
  const prores_frame_header p = header_of_frame(progressive);
  const prores_frame_header i = header_of_frame(interlaced);
  const prores_frame_header x = header_of_frame(x4444);
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (const format_case& f : formats) {
    SCOPED_TRACE(f.name);
    const bool every_shape = f.code == prores_format_r408 || f.code == prores_format_y408;
    for (int mode : {1, 2}) {
      const format_decoded d = decode_as(handle, progressive, f, p.width, p.height, mode);
      EXPECT_TRUE(d.canaries);
      if (every_shape) {
        EXPECT_EQ(d.result, static_cast<std::int32_t>(progressive.size())) << mode;
        EXPECT_EQ(decode_as(handle, x4444, f, x.width, x.height, mode).result, static_cast<std::int32_t>(x4444.size()));
      } else {
        EXPECT_EQ(d.result, prores_error_no_output_kernel) << mode;
        // Nothing written: every byte is still the canary.
        EXPECT_EQ(std::count(d.pixels.begin(), d.pixels.end(), canary_buffer::canary),
                  static_cast<long>(d.pixels.size()));
      }
    }
    // The single field of an interlaced frame is format_decoded at full size.
    EXPECT_EQ(decode_as(handle, interlaced, f, i.width, i.height, 1).result, static_cast<std::int32_t>(interlaced.size()));
  }
  prores_decoder_close(handle);
}

TEST(prores_formats, alpha_elements_by_format_and_coded_depth) {
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (const char* name : {"alpha16_4444", "alpha8_4444"}) {
    const std::vector<std::uint8_t> frame = format_frame_file(name);
    const prores_frame_header h = header_of_frame(frame);
    const bool sixteen = h.alpha_type == 2;
    ASSERT_EQ(h.alpha_type, std::string(name) == "alpha16_4444" ? 2 : 1);
    // y416 keeps the coded alpha whole: the other formats derive theirs from it.
    const format_decoded words = decode_as(handle, frame, formats[3], h.width, h.height);
    for (const format_case& f : formats) {
      if (!f.has_alpha) continue;
      SCOPED_TRACE(std::string(name) + " " + f.name);
      const format_decoded d = decode_as(handle, frame, f, h.width, h.height);
      const format_decoded skipped = decode_as(handle, frame, f, h.width, h.height, 0, 0, true);
      ASSERT_GT(d.result, 20);
      for (int y = 0; y < h.height; y += 3) {
        for (int x = 0; x < h.width; x += 5) {
          const std::size_t at = static_cast<std::size_t>(y) * d.row_bytes;
          const std::uint32_t w = word_at(words.pixels.data() + static_cast<std::size_t>(y) * words.row_bytes + 8 * x);
          // The coded value a, back from the y416 element.
          const std::uint32_t a = sixteen ? w : w / 257;
          double expected = 0;
          switch (f.code) {
            case prores_format_r408:
            case prores_format_y408:
              expected = sixteen ? (a * 65281u + 8388608u) >> 24 : a;
              break;
            case prores_format_v408:
              expected = sixteen ? ((a * 56065u + 8388608u) >> 24) + 16 : std::lround(16 + a * 219.0 / 255);
              break;
            case prores_format_r4fl:
              expected = static_cast<float>(a * (sixteen ? 1.0 / 65535 : 1.0 / 255));
              break;
            default:
              expected = w;
              break;
          }
          EXPECT_EQ(read_pixel(f, d.pixels.data() + at, x).a, expected) << x << "," << y;
          const double opaque = f.code == prores_format_v408   ? 235
                                : f.code == prores_format_y416 ? 65535
                                : f.code == prores_format_r4fl ? 1.0
                                                               : 255;
          EXPECT_EQ(read_pixel(f, skipped.pixels.data() + at, x).a, opaque);
        }
      }
    }
  }
  prores_decoder_close(handle);
}

}  // namespace
