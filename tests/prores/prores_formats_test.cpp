// Whole frames format_decoded into r408, v408, y408, y416, r4fl, v216 and w216:
// against ffmpeg's own decode of clips made at test time, byte-identical for
// thread counts and alignment, golden checksums of committed frames, the
// refusals at reduced sizes and the alpha cases.

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "kernels/prores/prores_kernel_rows.h"
#include "prores/prores_internal.h"
#include "tests/prores/prores_fixture.h"

namespace {

using prores_test::canary_buffer;
using prores_test::clip_spec;
using prores_test::reference_frame;

// One output format as the tests see it. code picks the branch in read_pixel, read_rgb, hold and
// compare. A nonzero rgb_full sends the format to compare_rgb and read_rgb instead of compare and
// read_pixel, so the Y'CbCr entries leave it at its default of 0.
struct format_case {
  std::uint32_t code;
  const char* name;
  int bytes_per_pixel;
  bool has_alpha;
  bool averages_422;  // odd pixels of 4:2:2 rows take the mean of their neighbours
  bool pairs;         // one chroma a pixel pair (v216, w216)
  int rgb_full = 0;   // RGB formats: the largest code
};

constexpr std::uint32_t format_32 = 0x00000020;
constexpr std::uint32_t format_bgra = 0x42475241;
constexpr std::uint32_t format_r10k = 0x5231306b;
constexpr std::uint32_t format_r210 = 0x72323130;
constexpr std::uint32_t format_n302 = 0x6e333032;
constexpr std::uint32_t format_b64a = 0x62363461;

// The order is relied on elsewhere: the columns of the golden table follow it, and the alpha test
// takes formats[3] to be y416. A new entry needs a new golden column, since a missing one would be
// filled with zero and fail the comparison.
const format_case formats[] = {
    {prores_format_r408, "r408", 4, true, false, false},     {prores_format_v408, "v408", 4, true, false, false},
    {prores_format_y408, "y408", 4, true, false, false},     {prores_format_y416, "y416", 8, true, true, false},
    {prores_format_r4fl, "r4fl", 16, true, true, false},     {prores_format_v216, "v216", 4, false, false, true},
    {prores_format_w216, "w216", 4, false, false, true},     {format_32, "32", 4, true, true, false, 255},
    {format_bgra, "BGRA", 4, true, true, false, 255},        {format_r10k, "R10k", 4, false, true, false, 1023},
    {format_r210, "r210", 4, false, true, false, 1023},      {format_n302, "n302", 4, false, true, false, 1023},
    {format_b64a, "b64a", 8, true, true, false, 65535},
};
// Kept out of the table because v210 packs six pixels into 16 bytes and has no whole number of
// bytes a pixel. With bytes_per_pixel at 0 it can't go through read_pixel or read_rgb; loops that
// want it run one index past the table.
const format_case v210_case{prores_format_v210, "v210", 0, false, false, true};

std::vector<std::uint8_t> format_frame_file(const std::string& name) {
  return prores_test::read_bytes(std::string(PRORES_FRAMES_DIR) + "/" + name + ".bin");
}

prores_frame_header header_of_frame(const std::vector<std::uint8_t>& frame) {
  prores_frame_header h{};
  prores_parse_frame_header(prores_span{frame.data(), static_cast<std::int32_t>(frame.size())}, 8, h);
  return h;
}

// Rounds a non-negative size up to whole macroblocks: 1000 gives 1008, 64 stays 64.
int round16(int x) { return (x + 15) / 16 * 16; }

// What one decode left behind. result is the decoder's return value, which the tests expect to
// equal the frame's size in bytes on success and to be an error code on a refusal.
struct format_decoded {
  std::int32_t result = 0;
  std::vector<std::uint8_t> pixels;  // rows of row-bytes each
  int row_bytes = 0;
  bool canaries = false;
};

// Decodes into a fresh guarded buffer and copies the rows out. Any nonzero mode halves the height
// and mode 2 halves the width as well, both rounding down: 64x32 becomes 64x16 at mode 1 and 32x16
// at mode 2.
format_decoded decode_as(prores_handle handle, const std::vector<std::uint8_t>& frame, const format_case& f, int width,
               int height, int mode = 0, int misalign = 0, bool skip_alpha = false) {
  format_decoded d;
  const int out_width = width >> (mode == 2 ? 1 : 0);
  const int out_height = mode == 0 ? height : height / 2;
  d.row_bytes = prores_decoder_get_row_bytes(width, f.code, mode);
  canary_buffer out(out_width, out_height, d.row_bytes, misalign, 16);
  // The buffer is built without knowing the format, so this has to be set before the decode call.
  out.buffer.pixel_format = f.code;
  d.result = prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(frame.size()), &out.buffer, mode,
                                         skip_alpha);
  d.canaries = out.canaries_intact();
  // Copied whatever the result was, because the test of refused modes inspects the rows after a
  // failure. The rows keep their full stride, padding included.
  d.pixels = out.pixels(out_height, d.row_bytes);
  return d;
}

// Error of one decode against the reference, psnr in dB for each plane (Y', Cb, Cr) or for R, G,
// B. An exact match is reported as 99.
struct comparison {
  double psnr[3];
  double worst_alpha;  // in codes of the lower depth
};

// One pixel's components in 8-bit code units (a 13-bit or 10-bit code scaled
// down), and its alpha as written.
struct pixel {
  double y, cb, cr, a;
};

// Reads a little-endian 16-bit word a byte at a time, so p needs no alignment.
std::uint16_t word_at(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// memcpy keeps the read valid for any alignment and avoids aliasing a byte buffer as float.
float f32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// Undoes each Y'CbCr format's byte order and scaling, so that compare can treat them alike. Colour
// comes back in 8-bit units, for example a 16-bit 0x8000 as 128.0, but alpha stays in the format's
// own scale and must be scaled by the caller.
pixel read_pixel(const format_case& f, const std::uint8_t* row, int x) {
  const std::uint8_t* p = row + f.bytes_per_pixel * x;
  switch (f.code) {
    case prores_format_r408:
      // r408 stores luma with black at 0, so 16 is added to return to the scale of the reference.
      return {p[1] + 16.0, double(p[2]), double(p[3]), double(p[0])};
    case prores_format_v408:
      return {double(p[1]), double(p[0]), double(p[2]), double(p[3])};
    case prores_format_y408:
      return {double(p[1]), double(p[2]), double(p[3]), double(p[0])};
    case prores_format_y416:
      return {word_at(p + 2) / 256.0, word_at(p + 4) / 256.0, word_at(p + 6) / 256.0, double(word_at(p))};
    case prores_format_r4fl:
      // Floats carry luma with black at 0.0, hence the 16 after scaling by 255; chroma gets no
      // offset here. Alpha stays a fraction, with 1.0 as opaque.
      return {f32(p + 4) * 255.0 + 16.0, f32(p + 8) * 255.0, f32(p + 12) * 255.0, double(f32(p))};
    default: {  // v216, w216: pairs of Cb, Y'0, Cr, Y'1
      // Both pixels of a pair share 8 bytes and return the same chroma. Pixel 5 belongs to the
      // pair at byte 16 and finds its luma at 16 + 2 + 4 = 22; pixel 4 finds its own at 18.
      const std::uint8_t* pair = row + 8 * (x / 2);
      return {word_at(pair + 2 + 4 * (x & 1)) / 256.0, word_at(pair) / 256.0, word_at(pair + 4) / 256.0, 0.0};
    }
  }
}

std::uint32_t be32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more doesn't shift
  // into a sign bit.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
int be16(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

struct rgba {
  double r, g, b, a;
};

// Returns components as stored codes, from 0 to the format's rgb_full. The 10-bit formats report
// alpha 0, which is never compared because has_alpha is false for them.
rgba read_rgb(const format_case& f, const std::uint8_t* row, int x) {
  const std::uint8_t* p = row + f.bytes_per_pixel * x;
  switch (f.code) {
    case format_32:
      return {double(p[1]), double(p[2]), double(p[3]), double(p[0])};
    case format_bgra:
      return {double(p[2]), double(p[1]), double(p[0]), double(p[3])};
    case format_r10k:
    case format_n302: {
      std::uint32_t w = be32(p);
      // n302 has the fields of R10k in a little-endian word. Swapping the bytes after the
      // big-endian read lets both share one extraction, with the two lowest bits unused.
      if (f.code == format_n302) w = __builtin_bswap32(w);
      return {double(w >> 22 & 1023), double(w >> 12 & 1023), double(w >> 2 & 1023), 0};
    }
    case format_r210: {
      // Here the unused two bits are at the top, so the fields sit two bits lower than in R10k.
      const std::uint32_t w = be32(p);
      return {double(w >> 20 & 1023), double(w >> 10 & 1023), double(w & 1023), 0};
    }
    default:
      return {double(be16(p + 2)), double(be16(p + 4)), double(be16(p + 6)), double(be16(p))};
  }
}

// Our RGB against the conversion, in double precision, of ffmpeg's planes
// (as 13-bit samples), with the colour matrix the frame names.
comparison compare_rgb(const format_case& f, const format_decoded& d, const reference_frame& ref, int matrix_code) {
  const double full = f.rgb_full;
  // Luma weights of the matrix: code 1 takes BT.709, 9 takes BT.2020 and everything else falls
  // back to BT.601. Green's weight follows because the three add up to 1.
  const double kr = matrix_code == 1 ? 0.2126 : (matrix_code == 9 ? 0.2627 : 0.299);
  const double kb = matrix_code == 1 ? 0.0722 : (matrix_code == 9 ? 0.0593 : 0.114);
  const double kg = 1 - kr - kb;
  // Spans of the nominal video range in 13-bit steps: 219 x 32 = 7008 for luma and 224 x 32 = 7168
  // for chroma. Dividing by them maps that range onto 0 to full.
  const double k_y = full / 7008, k_c = full / 7168;
  // Brings 12-bit and 10-bit codes to one 13-bit scale centred on zero. Neutral chroma gives 0
  // from either depth: 2 x 2048 - 4096 and 8 x 512 - 4096.
  const auto sample = [&](std::uint16_t code) { return ref.depth == 12 ? 2.0 * code - 4096 : 8.0 * code - 4096; };
  const bool full_chroma = ref.chroma_width == ref.width;
  double squared[3] = {0, 0, 0};
  double worst_alpha = 0;
  long count = 0;
  for (int y = 0; y < ref.height; ++y) {
    const std::uint8_t* row = d.pixels.data() + static_cast<std::size_t>(y) * d.row_bytes;
    for (int x = 0; x < ref.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * ref.width + x;
      const std::size_t c0 = static_cast<std::size_t>(y) * ref.chroma_width + (full_chroma ? x : x / 2);
      double cb = sample(ref.cb[c0]);
      double cr = sample(ref.cr[c0]);
      // In subsampled rows an odd pixel lies midway between two chroma samples and takes their
      // mean. The last pixel of an even width has no sample to its right: at width 64, pixel 63
      // uses sample 31 alone, and reading on would leave the row.
      if (!full_chroma && (x & 1) != 0 && x + 1 < ref.width) {
        cb = (cb + sample(ref.cb[c0 + 1])) / 2;
        cr = (cr + sample(ref.cr[c0 + 1])) / 2;
      }
      // Adding 3584 puts black at 0. 12-bit black 256 becomes 512 - 4096 + 3584 = 0, and white
      // 3760 becomes 7008, which k_y turns into full.
      const double luma = (sample(ref.y[at]) + 3584) * k_y;
      // Red and blue invert the colour-difference equations, and green is what remains once both
      // are taken out of luma. The clamps match what the packed codes can hold; without them
      // colours outside the RGB range would count as decoder error.
      const double expected[3] = {std::clamp(cr * 2 * (1 - kr) * k_c + luma, 0.0, full),
                                  std::clamp(cr * -2 * (1 - kr) * kr / kg * k_c + cb * -2 * (1 - kb) * kb / kg * k_c + luma,
                                             0.0, full),
                                  std::clamp(cb * 2 * (1 - kb) * k_c + luma, 0.0, full)};
      const rgba ours = read_rgb(f, row, x);
      const double got[3] = {ours.r, ours.g, ours.b};
      for (int c = 0; c < 3; ++c) squared[c] += (got[c] - expected[c]) * (got[c] - expected[c]);
      ++count;
      if (!ref.a.empty() && f.has_alpha) {
        const double a12 = ref.a[at];
        // The reference alpha has 12 bits. A 16-bit alpha is brought down to it, so opaque gives
        // 65535 / 16 - 4095 = 0.94, still within the limit of 1; for an 8-bit alpha the reference
        // is brought down instead.
        const double difference = full == 65535 ? ours.a / 16 - a12 : ours.a - a12 * 255 / 4095;
        worst_alpha = std::max(worst_alpha, std::abs(difference));
      }
    }
  }
  comparison c{};
  for (int p = 0; p < 3; ++p) {
    const double mse = squared[p] / double(count);
    // A zero error would divide by zero, so a match this close gets a fixed 99 dB. The peak is the
    // format's own largest code, which makes one threshold usable for 8, 10 and 16 bits.
    c.psnr[p] = mse <= 1e-12 ? 99.0 : 10 * std::log10(full * full / mse);
  }
  c.worst_alpha = worst_alpha;
  return c;
}

// The range each format holds a component to, in 8-bit code units.
double hold(const format_case& f, double v, bool luma) {
  // Applied to the reference before comparing, so that clipping the format itself requires isn't
  // measured as error.
  switch (f.code) {
    case prores_format_r408:
      // Stored r408 luma can't go below 0, and read_pixel adds 16, so 16 is the lowest value that
      // can come back.
      return luma ? std::clamp(v, 16.0, 255.0) : std::clamp(v, 0.0, 255.0);
    case prores_format_v408:
      return std::clamp(v, 1.0, 254.0);
    case prores_format_w216:
      // The bounds are 10-bit codes 4 and 1019 in 8-bit units, 1.0 and 254.75.
      return std::clamp(v, 1.0, 1019.0 / 4);
    case prores_format_y416:
    case prores_format_v216:
      return std::clamp(v, 0.0, 65528.0 / 256);
    default:
      return std::clamp(v, 0.0, 255.0);
  }
}

// The Y'CbCr counterpart of compare_rgb: no matrix is applied, and each plane is measured directly
// in 8-bit units. Needs a decode at full size, with at least ref.height rows in d.
comparison compare(const format_case& f, const format_decoded& d, const reference_frame& ref) {
  // Divisor that takes reference codes to 8-bit units: 2048 / 16 and 512 / 4 both give 128.
  const double scale = ref.depth == 12 ? 16.0 : 4.0;
  const bool full_chroma = ref.chroma_width == ref.width;
  double squared[3] = {0, 0, 0};
  // Counted for each plane because some odd pixels contribute luma but no chroma.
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
        // With full chroma in the source, a paired format keeps the even pixel's sample, so pixel
        // 5 is compared with the chroma of pixel 4.
        const int c = f.pairs ? x & ~1 : x;
        cb = ref.cb[chroma_line + c] / scale;
        cr = ref.cr[chroma_line + c] / scale;
      } else if (f.averages_422 && (x & 1) != 0) {
        const int k = x / 2;
        // The last odd pixel has no right-hand sample to average with. Its chroma is left out of
        // the measure here, while its luma still counts.
        known = k + 1 < ref.chroma_width;
        if (known) {
          cb = (ref.cb[chroma_line + k] + ref.cb[chroma_line + k + 1]) / (2 * scale);
          cr = (ref.cr[chroma_line + k] + ref.cr[chroma_line + k + 1]) / (2 * scale);
        }
      } else {
        // Reached for even pixels, and for odd ones in formats that don't average: chroma is
        // simply repeated across the pair.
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
        // Each case brings either our alpha or the 12-bit reference to the coarser of the two
        // scales, so that a difference of 1 means one code there.
        switch (f.code) {
          case prores_format_y416:
            difference = ours.a / 16 - a12;
            break;
          case prores_format_r4fl:
            difference = ours.a * 4095 - a12;
            break;
          case prores_format_v408:
            // v408 holds alpha in the video range: reference 0 maps to 16 and 4095 to 235.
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
    // The floor of 1 avoids dividing by zero if no pixel had a known chroma.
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
    // Fills ref with ffmpeg's own decode of the same clip, so both sides start from identical
    // coded data.
    const std::vector<std::uint8_t> frame = prores_test::make_frame(clip, &ref);
    ASSERT_FALSE(frame.empty()) << "ffmpeg could not make " << clip.name;
    for (const format_case& f : formats) {
      SCOPED_TRACE(std::string(clip.name) + " " + f.name);
      const format_decoded d = decode_as(handle, frame, f, clip.width, clip.height);
      ASSERT_EQ(d.result, static_cast<std::int32_t>(frame.size()));
      EXPECT_TRUE(d.canaries);
      const prores_frame_header h = header_of_frame(frame);
      // The matrix is chosen from the frame's header and its height together, through the decoder
      // library's own function, so the reference conversion uses the matrix that function names.
      const comparison c = f.rgb_full ? compare_rgb(f, d, ref, prores_colour_matrix_code(h.matrix_coefficients, h.height))
                                      : compare(f, d, ref);
      // 50 dB means an RMS error of about peak / 316: 0.8 of a code at 8 bits and 3.2 codes at 10
      // bits.
      for (int p = 0; p < 3; ++p) EXPECT_GE(c.psnr[p], 50.0) << "plane " << p;
      if (clip.alpha && f.has_alpha) {
        EXPECT_LE(c.worst_alpha, 1.0);
      }
      if (!clip.alpha && f.has_alpha) {
        // Opaque: the format's own value.
        const pixel first = f.rgb_full ? pixel{0, 0, 0, read_rgb(f, d.pixels.data(), 0).a} : read_pixel(f, d.pixels.data(), 0);
        // What a format must write when the frame carries no alpha. v408 differs from the other
        // 8-bit formats because its alpha tops out at 235.
        const double opaque = f.code == prores_format_v408   ? 235
                              : f.code == prores_format_y416 ? 65535
                              : f.code == prores_format_r4fl ? 1.0
                              : f.code == format_b64a        ? 65535
                                                             : 255;
        EXPECT_EQ(first.a, opaque);
      }
    }
  }
  prores_decoder_close(handle);
}

// Committed frames: 4:2:2 HQ with noise, 4444, 1000 pixels wide, 4444 with 16-
// and with 8-bit alpha, interlaced top field first (odd height) and bottom
// field first.
const char* const committed_frames[] = {"noisy_hq",    "x4444",       "w1000_lt",  "alpha16_4444",
                                        "alpha8_4444", "tff_odd_hq", "bff_hq"};

TEST(prores_formats, same_bytes_for_1_and_8_threads_and_a_base_8_bytes_off_and_golden_checksums) {
  // Checksums of the first decode of each committed frame, format by format.
  const std::uint32_t golden[std::size(committed_frames)][std::size(formats)] = {
      {0x47575c86, 0x93d09499, 0xfe3e918d, 0xf041f7f2, 0xa7b9e7ba, 0xbbf3197e, 0x2b3625da,
       0x4a04c0f9, 0x0e2c923a, 0x20ca4d1a, 0xa038f31c, 0x61e558fd, 0xf4c13055},
      {0x39fb65c9, 0x1a1b2cda, 0x13130cbd, 0xb4652bfa, 0x45f26ce3, 0x015e5a02, 0x5da9495a,
       0x28d4a1ae, 0x54eb5c16, 0xef3eb6e7, 0x4b5e3d10, 0xdcab121d, 0xb8f01884},
      {0xc160e975, 0x14a42123, 0xff146df8, 0x56e33ce0, 0x94892013, 0x0e202cbb, 0x45c6a1f3,
       0xd9e5829d, 0x40f3cb35, 0x1e30a76e, 0x6b4312a2, 0xceec9401, 0x7218844e},
      {0x4965d368, 0x4ec08559, 0xd739a592, 0x7f258569, 0x45fc44b8, 0xbc8cc409, 0x48305e75,
       0x3c765506, 0xb23d6760, 0x8cbcd658, 0x0d66a9e9, 0xea58c3c4, 0xc036a69d},
      {0x154653a9, 0x9f5adc1c, 0x8b1a2553, 0x6061f96a, 0xc47329fd, 0xbc8cc409, 0x48305e75,
       0x6055d5c7, 0x6f3147d7, 0x8cbcd658, 0x0d66a9e9, 0xea58c3c4, 0x5ec9cb4e},
      {0xf51d9c9e, 0xe60c7137, 0x2b002f2e, 0x77cc63e6, 0x8fe4d68f, 0xa3eb4826, 0xbe3a6d21,
       0x6574f720, 0xd3ebf816, 0xdc0ebbeb, 0x17979019, 0x9c7c7443, 0x635762bc},
      {0xf04b8315, 0x65c4adf3, 0xb4e4f459, 0x116a0afd, 0xbb3c2537, 0xce886867, 0x8e592c92,
       0x9f215a5f, 0x9509aa25, 0x12017711, 0xbcb737d1, 0x02d8e50b, 0x270bd04a},
  };
  // v210 isn't in the formats table, so its sums stand apart, one for each committed frame.
  const std::uint32_t golden_v210[std::size(committed_frames)] = {0xb4c4c2cd, 0xab5641d7, 0x462a5ac6, 0x792341b7,
                                                                 0x792341b7, 0x9e922265, 0x0d79aed8};
  prores_handle one = prores_decoder_open(1, nullptr);
  prores_handle eight = prores_decoder_open(8, nullptr);
  for (std::size_t i = 0; i < std::size(committed_frames); ++i) {
    const std::vector<std::uint8_t> frame = format_frame_file(committed_frames[i]);
    const prores_frame_header h = header_of_frame(frame);
    for (std::size_t j = 0; j <= std::size(formats); ++j) {
      // Every format of the table, then v210.
      const format_case& f = j < std::size(formats) ? formats[j] : v210_case;
      SCOPED_TRACE(std::string(committed_frames[i]) + " " + f.name);
      const format_decoded first = decode_as(one, frame, f, h.width, h.height);
      ASSERT_EQ(first.result, static_cast<std::int32_t>(frame.size()));
      EXPECT_TRUE(first.canaries);
      for (int misalign : {0, 8}) {
        const format_decoded again = decode_as(eight, frame, f, h.width, h.height, 0, misalign);
        EXPECT_TRUE(again.canaries) << misalign;
        // Compares full rows, padding included, so a stray write into the padding by one decode
        // alone would show up here even though the checksum below skips it.
        EXPECT_EQ(again.pixels, first.pixels) << misalign;
      }
      // Only the written part of each row counts: whole macroblocks of the format.
      std::vector<std::uint8_t> written;
      // Bytes of a row that enter the checksum. At width 1000, v210 has 167 groups of 16 bytes,
      // 2672 in all, and a format of 4 bytes a pixel has 4 x 1008 = 4032. The stride may be
      // longer, and its padding must not affect the sums.
      const int used = f.code == prores_format_v210 ? (h.width + 5) / 6 * 16 : f.bytes_per_pixel * round16(h.width);
      for (int y = 0; y < h.height; ++y) {
        const auto* row = first.pixels.data() + static_cast<std::size_t>(y) * first.row_bytes;
        written.insert(written.end(), row, row + used);
      }
      const std::uint32_t expected = j < std::size(formats) ? golden[i][j] : golden_v210[i];
      EXPECT_EQ(prores_test::crc32(written), expected) << std::hex << "crc 0x" << prores_test::crc32(written);
    }
  }
  prores_decoder_close(one);
  prores_decoder_close(eight);
}

// Reduced decodes: r408 and y408 have kernels at all four shift pairs; the
// other formats (v210 among them) only at full size, so progressive frames
// at modes 1 and 2 and single fields at mode 2 are refused with nothing
// written, while a single field at mode 1 decodes at full size.
TEST(prores_formats, reduced_modes_are_refused_for_full_size_formats_and_write_nothing) {
  // A frame with its scan type, which decides what mode 1 is expected to do.
  struct source {
    std::vector<std::uint8_t> frame;
    bool interlaced;
  };
  const clip_spec field_4444{"fmt_4444_tff", 64, 32, 4, true, false};
  std::vector<source> sources = {{format_frame_file("noisy_hq"), false},
                                 {format_frame_file("x4444"), false},
                                 {format_frame_file("tff_odd_hq"), true},
                                 {prores_test::make_frame(field_4444), true}};
  // Only the last source depends on ffmpeg at run time; the others are read from committed files.
  ASSERT_FALSE(sources.back().frame.empty());
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (std::size_t j = 0; j <= std::size(formats); ++j) {
    const format_case& f = j < std::size(formats) ? formats[j] : v210_case;
    const bool every_shape = f.code == prores_format_r408 || f.code == prores_format_y408;
    for (const source& s : sources) {
      const prores_frame_header h = header_of_frame(s.frame);
      for (int mode : {1, 2}) {
        SCOPED_TRACE(testing::Message() << f.name << " chroma " << h.chroma_format << " interlaced " << s.interlaced
                                        << " mode " << mode);
        const format_decoded d = decode_as(handle, s.frame, f, h.width, h.height, mode);
        EXPECT_TRUE(d.canaries);
        // A field already has half the frame's lines, so mode 1 needs no scaling from an
        // interlaced frame: a 64x32 frame gives one 64x16 field. A progressive frame would need a
        // vertical reduction, which only r408 and y408 support.
        if (every_shape || (s.interlaced && mode == 1)) {
          EXPECT_EQ(d.result, static_cast<std::int32_t>(s.frame.size()));
        } else {
          EXPECT_EQ(d.result, prores_error_no_output_kernel);
          // The buffer starts out filled with the canary byte, so finding it in every byte of
          // every row shows that the refusal came before any output.
          EXPECT_EQ(std::count(d.pixels.begin(), d.pixels.end(), canary_buffer::canary),
                    static_cast<long>(d.pixels.size()));
        }
      }
    }
  }
  prores_decoder_close(handle);
}

// Checks exact alpha values rather than a tolerance. The coded alpha is recovered from a y416
// decode, the rounding of each format is recomputed from it, and a second decode with skip_alpha
// must give the opaque value although the frame does carry alpha.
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
      // The steps 3 and 5 share no factor with 16, so the samples move through different positions
      // inside the macroblocks while testing a fraction of the pixels.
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
            case format_32:
            case format_bgra:
              // Fixed-point form of a x 255 / 65535 with rounding: 65281 / 2^24 is close to 1 /
              // 257, and 8388608 is one half. 65535 gives 255 and 32768 gives 128. The largest sum
              // is 4286578943, which still fits in 32 unsigned bits.
              expected = sixteen ? (a * 65281u + 8388608u) >> 24 : a;
              break;
            case prores_format_v408:
              // The same method scaled to 219 steps and then offset by 16, so 65535 gives 219 + 16
              // = 235. The 8-bit path rounds the exact quotient instead: 128 gives 125.93, hence
              // 126.
              expected = sixteen ? ((a * 56065u + 8388608u) >> 24) + 16 : std::lround(16 + a * 219.0 / 255);
              break;
            case prores_format_r4fl:
              // The product is formed in double and rounded to float once. The cast matters
              // because the comparison is exact and the decoder's output is a float.
              expected = static_cast<float>(a * (sixteen ? 1.0 / 65535 : 1.0 / 255));
              break;
            default:
              expected = w;
              break;
          }
          // Uses the row offset computed for d on the skipped decode as well, which holds because
          // both have the same format, width and mode and so the same stride.
          const auto alpha_of = [&](const format_decoded& from) {
            return f.rgb_full ? read_rgb(f, from.pixels.data() + at, x).a : read_pixel(f, from.pixels.data() + at, x).a;
          };
          EXPECT_EQ(alpha_of(d), expected) << x << "," << y;
          const double opaque = f.code == prores_format_v408                               ? 235
                                : f.code == prores_format_y416 || f.code == format_b64a ? 65535
                                : f.code == prores_format_r4fl                             ? 1.0
                                                                                           : 255;
          EXPECT_EQ(alpha_of(skipped), opaque);
        }
      }
    }
  }
  prores_decoder_close(handle);
}

}  // namespace

namespace {

// The 10-bit codes of a v210 row, in stream order (Cb, Y', Cr, Y', ...), and
// the pixel each belongs to.
std::vector<int> v210_codes(const std::uint8_t* row, int width) {
  // Each group of six pixels is four little-endian words with three codes each, lowest bits first.
  // The result covers whole groups, so it can run past the width: 1000 pixels give 167 groups and
  // 2004 codes, and callers must skip the tail.
  std::vector<int> codes;
  const int groups = (width + 5) / 6;
  for (int g = 0; g < groups; ++g) {
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t w = prores_kernels::read_as<std::uint32_t>(row + 16 * g + 4 * i);
      for (int c = 0; c < 3; ++c) codes.push_back(static_cast<int>(w >> (10 * c) & 1023));
    }
  }
  return codes;
}
int v210_pixel_of(int index) {
  // A group holds three pairs of Cb, Y', Cr, Y'. Chroma is assigned to the even pixel of its pair;
  // index 15 is in the second group at place 3, so it belongs to pixel 6 + 1 = 7.
  static const int in_group[12] = {0, 0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5};
  return 6 * (index / 12) + in_group[index % 12];
}

// 4:2:2 clips against ffmpeg's v210 encoder applied to its decode; the 4444
// clip against its decode's planes directly, since ffmpeg's encoder filters
// the chroma it drops while the decoder keeps each pair's even pixel.
TEST(prores_formats, v210_stays_within_2_codes_of_ffmpegs_decode) {
  const clip_spec clips[] = {
      {"fmt_hq_64", 64, 32, 3, false, true},
      {"fmt_4444_alpha16", 64, 32, 4, false, false, true, true},
      {"fmt_lt_1000", 1000, 16, 1, false, true},
  };
  prores_handle handle = prores_decoder_open(2, nullptr);
  for (const clip_spec& clip : clips) {
    SCOPED_TRACE(clip.name);
    reference_frame ref;
    const std::vector<std::uint8_t> frame = prores_test::make_frame(clip, &ref);
    ASSERT_FALSE(frame.empty());
    const format_decoded d = decode_as(handle, frame, v210_case, clip.width, clip.height);
    ASSERT_EQ(d.result, static_cast<std::int32_t>(frame.size()));
    EXPECT_TRUE(d.canaries);
    const bool from_444 = ref.chroma_width == ref.width;
    std::vector<std::uint8_t> theirs;
    // ffmpeg pads v210 rows to 128 bytes for every 48 pixels: width 64 takes 256 bytes and width
    // 1000 takes 2688. Our rows are stepped by d.row_bytes separately.
    const int their_stride = (clip.width + 47) / 48 * 128;
    if (!from_444) {
      const std::string stem = (std::filesystem::current_path() / clip.name).string();
      // A file left by an earlier run is reused. ffmpeg therefore writes under a temporary name
      // that is renamed only on success; otherwise an interrupted run would leave a partial file
      // that passes this check.
      if (!std::filesystem::exists(stem + ".v210")) {
        ASSERT_TRUE(prores_test::run("ffmpeg -v error -y -i " + stem + ".mov -c:v v210 -f rawvideo " + stem +
                                     ".v210.part && mv " + stem + ".v210.part " + stem + ".v210"));
      }
      theirs = prores_test::read_bytes(stem + ".v210");
      ASSERT_GE(theirs.size(), static_cast<std::size_t>(their_stride) * clip.height);
    }
    int worst = 0;
    for (int y = 0; y < clip.height; ++y) {
      const std::vector<int> ours = v210_codes(d.pixels.data() + static_cast<std::size_t>(y) * d.row_bytes, clip.width);
      std::vector<int> expected;
      if (!from_444) {
        expected = v210_codes(theirs.data() + static_cast<std::size_t>(y) * their_stride, clip.width);
      } else {
        // Cb, Y', Cr, Y' of each pair from the 12-bit planes, chroma of the even pixel.
        for (std::size_t i = 0; i < ours.size(); ++i) {
          // Codes past the width are clamped to the last pixel so the plane reads stay in the row:
          // width 64 has 11 groups, and pixels 64 and 65 read pixel 63. These entries only keep
          // the two lists the same length, as they aren't compared.
          const int x = std::min(v210_pixel_of(static_cast<int>(i)), clip.width - 1);
          const std::size_t at = static_cast<std::size_t>(y) * ref.width + x;
          const std::size_t even = at - (x & 1);
          const int kind = static_cast<int>(i % 12);
          const bool luma = kind == 1 || kind == 3 || kind == 5 || kind == 7 || kind == 9 || kind == 11;
          const bool is_cb = kind == 0 || kind == 4 || kind == 8;
          const std::uint16_t code = luma ? ref.y[at] : (is_cb ? ref.cb[even] : ref.cr[even]);
          // Rounds 12 bits to 10 and holds the result to 4..1019: 2049 gives 512, while 4095 would
          // round to 1024 and becomes 1019.
          expected.push_back(std::clamp((code + 2) >> 2, 4, 1019));
        }
      }
      for (std::size_t i = 0; i < ours.size(); ++i) {
        // Skips the fill in the last group, where only the codes of pixels inside the width are
        // defined by the picture.
        if (v210_pixel_of(static_cast<int>(i)) < clip.width) worst = std::max(worst, std::abs(ours[i] - expected[i]));
      }
    }
    EXPECT_LE(worst, 2);
  }
  prores_decoder_close(handle);
}

TEST(prores_formats, v210_rows_must_hold_whole_groups_of_six_pixels) {
  // 1000 pixels: the size rule of 8/3 bytes a pixel allows 2666 bytes, but the
  // packer writes 167 groups of 16 bytes.
  const std::vector<std::uint8_t> frame = format_frame_file("w1000_lt");
  const prores_frame_header h = header_of_frame(frame);
  prores_handle handle = prores_decoder_open(2, nullptr);
  // 2671 is one byte short of 167 x 16 and is refused, while 2672 is just enough. The guard bytes
  // must survive in all three cases.
  for (const auto& [row_bytes, result] : {std::pair{2666, prores_error_buffer_too_small}, std::pair{2671, -4},
                                         std::pair{2672, static_cast<int>(frame.size())}}) {
    canary_buffer out(h.width, h.height, row_bytes);
    out.buffer.pixel_format = prores_format_v210;
    EXPECT_EQ(prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(frame.size()), &out.buffer, 0, false),
              result)
        << row_bytes;
    EXPECT_TRUE(out.canaries_intact());
  }
  // The suggested stride is larger than the minimum accepted above: 21 blocks of 128 bytes.
  EXPECT_EQ(prores_decoder_get_row_bytes(1000, prores_format_v210, 0), 2688);
  prores_decoder_close(handle);
}

// The second stage on hand-made intermediate rows.
struct finish_fixture {
  prores_pixel_buffer buffer{};
  prores_kernel_selection selection{};
  std::vector<std::uint8_t> intermediate;
  std::vector<std::uint8_t> out;
  finish_fixture(std::uint32_t format, int chroma_format, int pixels) {
    buffer.pixel_format = format;
    // The selection points at this object's own buffer member. A copied fixture would still point
    // at the buffer of the original, so fixtures are built in place.
    selection.buffer = &buffer;
    selection.chroma_format = chroma_format;
    // 64 bytes for every 16 pixels, which is 8 bytes a pair, rounded up to whole macroblocks: 17
    // pixels take 128 bytes.
    intermediate.assign(static_cast<std::size_t>((pixels + 15) / 16 * 64), 0);
    // The 0xEE fill marks bytes the packer didn't touch; the tests look for it just past the
    // expected end.
    out.assign(256, 0xEE);
  }
  // Stores one pair as four 16-bit words in the order Cb, Y'0, Cr, Y'1. The index isn't checked,
  // so it must stay below an eighth of the intermediate size.
  void set_pair(int pair, int cb, int y0, int cr, int y1) {
    const std::uint16_t words[4] = {static_cast<std::uint16_t>(cb), static_cast<std::uint16_t>(y0),
                                    static_cast<std::uint16_t>(cr), static_cast<std::uint16_t>(y1)};
    std::memcpy(&intermediate[8 * pair], words, 8);
  }
  // Finishes a single row with no alpha input. Taking the stride as an argument lets a test offer
  // a row that is too short.
  void run(int width, int stride = 256) {
    prores_finish_job(selection, intermediate.data(), static_cast<int>(intermediate.size()), nullptr, 0, out.data(),
                      stride, width, 1, 6, 0);
  }
};

TEST(prores_formats, v210_packer_fills_the_last_group) {
  // Width 1: Cb and Y' of the pixel, then the fill words.
  finish_fixture one(prores_format_v210, 2, 1);
  one.set_pair(0, 0x4000, 0x2000, 0x6000, 0x1000);
  one.run(1);
  const auto word = [](const std::vector<std::uint8_t>& v, int i) { return prores_kernels::read_as<std::uint32_t>(&v[4 * i]); };
  // A 16-bit component keeps its top ten bits. 0x4000 >> 6 is code 0x100 in the low field, and
  // 0x2000 << 4 equals code 0x80 moved up to bit 10.
  EXPECT_EQ(word(one.out, 0), (0x4000u >> 6) | (0x2000u << 4) | (0x0080u << 14));
  EXPECT_EQ(word(one.out, 1), (0x0010u >> 6) | (0x0080u << 4) | (0x0010u << 14));
  EXPECT_EQ(one.out[16], 0xEE);
  // Width 6: one whole group from the data; width 7: two, the second with pixel 6 and the fill.
  for (int width : {6, 7}) {
    finish_fixture f(prores_format_v210, 2, width);
    for (int p = 0; p < 4; ++p) f.set_pair(p, 0x100 * (p + 1) << 6, (0x10 + p) << 6, (0x200 + p) << 6, (0x20 + p) << 6);
    f.run(width);
    EXPECT_EQ(word(f.out, 0), 0x100u | 0x10u << 10 | 0x200u << 20);
    // The last word of the group holds luma of pixel 4, Cr of the third pair and luma of pixel 5,
    // so this also checks the order at the far end of the group.
    EXPECT_EQ(word(f.out, 3), 0x12u | 0x202u << 10 | 0x22u << 20);
    if (width == 6) {
      EXPECT_EQ(f.out[16], 0xEE);
    } else {
      EXPECT_EQ(word(f.out, 4), 0x400u | 0x13u << 10 | (0x0080u << 14));
      EXPECT_EQ(f.out[32], 0xEE);
    }
  }
  // A stride below one row's groups writes nothing.
  finish_fixture narrow(prores_format_v210, 2, 7);
  // Seven pixels need two groups, 32 bytes. One byte less drops the whole row, even the first
  // group that would have fitted.
  narrow.run(7, 31);
  EXPECT_EQ(narrow.out, std::vector<std::uint8_t>(256, 0xEE));
}

TEST(prores_formats, rgb_packer_averages_odd_pixels_and_stops_at_the_width) {
  finish_fixture f(format_r10k, 2, 17);
  // Grey luma 0x8000 (sample 0); pair k has chroma 0x8000 + 800 k, its neighbour the next.
  for (int p = 0; p < 9; ++p) f.set_pair(p, 0x8000 + 800 * p, 0x8000, 0x8000 + 800 * p, 0x8000);
  f.run(17);
  // Red occupies the top ten bits of an R10k word.
  const auto r_of = [&](int x) { return static_cast<int>(be32(&f.out[4 * x]) >> 22); };
  // Odd pixels lie between their even neighbours; pixel 16 is written, nothing after it.
  for (int x = 1; x < 16; x += 2) {
    EXPECT_GT(r_of(x), r_of(x - 1)) << x;
    EXPECT_LT(r_of(x), r_of(x + 1)) << x;
  }
  EXPECT_EQ(f.out[4 * 17], 0xEE);
  // Width 16: the last odd pixel repeats its own pair's chroma.
  finish_fixture g(format_r10k, 2, 16);
  for (int p = 0; p < 8; ++p) g.set_pair(p, 0x8000 + 800 * p, 0x8000, 0x8000 + 800 * p, 0x8000);
  g.run(16);
  // With equal luma and no following pair to average with, pixel 15 must equal pixel 14 in the
  // whole word.
  EXPECT_EQ(be32(&g.out[4 * 15]), be32(&g.out[4 * 14]));
  // The same pass from a thread that rounds toward zero gives the same bytes and keeps its mode.
  const unsigned saved = _MM_GET_ROUNDING_MODE();
  _MM_SET_ROUNDING_MODE(_MM_ROUND_TOWARD_ZERO);
  finish_fixture h(format_r10k, 2, 17);
  h.intermediate = f.intermediate;
  h.run(17);
  // Read before the restore below; the other way round it would report the saved mode instead of
  // what the packer left.
  const unsigned after = _MM_GET_ROUNDING_MODE();
  _MM_SET_ROUNDING_MODE(saved);
  EXPECT_EQ(after, static_cast<unsigned>(_MM_ROUND_TOWARD_ZERO));
  EXPECT_EQ(h.out, f.out);
}

}  // namespace
