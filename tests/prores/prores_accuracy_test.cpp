// Our decode into `2vuy` against ffmpeg's own decode of the same frames:
// within PSNR 50 dB per plane and no sample more than 2 codes off, after
// rounding ffmpeg's samples to 8 bits and holding them to 1..254.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/prores/prores_fixture.h"

namespace {

using prores_test::clip_spec;
using prores_test::reference_frame;

struct plane_error {
  double psnr = 0;
  int max_difference = 0;
};

// Adds half a step before the shift, so it rounds to nearest: at depth 10 the shift is 2 and 940
// gives 942 >> 2 = 235. The top sample 1023 gives 256, which the clamp brings to 254 before the
// cast could wrap it to 0. The depth must be above 8, or the half step would shift by a negative
// count.
std::uint8_t reference_code(std::uint16_t sample, int depth) {
  const int shift = depth - 8;
  const int v = (sample + (1 << (shift - 1))) >> shift;
  return static_cast<std::uint8_t>(std::clamp(v, 1, 254));
}

struct accuracy_case {
  clip_spec clip;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside accuracy_case.
void PrintTo(const accuracy_case& c, std::ostream* os) { *os << c.clip.name; }

class prores_accuracy : public testing::TestWithParam<accuracy_case> {};

TEST_P(prores_accuracy, mode_0_matches_ffmpeg_within_2_codes_and_50_db) {
  const clip_spec& spec = GetParam().clip;
  reference_frame ref;
  const std::vector<std::uint8_t> frame = prores_test::make_frame(spec, &ref);
  ASSERT_FALSE(frame.empty()) << "ffmpeg could not make " << spec.name;

  const int row_bytes = prores_decoder_get_row_bytes(spec.width, prores_format_2vuy, 0);
  prores_test::canary_buffer out(spec.width, spec.height, row_bytes);
  prores_handle handle = prores_decoder_open(4, nullptr);
  const std::int32_t result = prores_decoder_decode_frame(handle, frame.data(), static_cast<int>(frame.size()),
                                                          &out.buffer, 0, false);
  // Closed before the checks, so a failed assertion does not leave the decoder open.
  prores_decoder_close(handle);
  ASSERT_EQ(result, static_cast<std::int32_t>(frame.size()));
  EXPECT_TRUE(out.canaries_intact());

  // Planes of ours: Y at every pixel, Cb and Cr at every even pixel.
  plane_error errors[3];
  double squared[3] = {0, 0, 0};
  long counts[3] = {0, 0, 0};
  // Our output has one chroma pair for two pixels. For 4:2:2 the reference has the same, so pair 3
  // reads sample 3; for 4:4:4 it has one per pixel, so pair 3 reads sample 6.
  const int step = ref.chroma_width == ref.width ? 2 : 1;  // 4:4:4 keeps the even pixel's chroma
  for (int y = 0; y < spec.height; ++y) {
    const std::uint8_t* row = out.row(y);
    for (int x = 0; x < spec.width; ++x) {
      const int pair = x / 2;
      const auto compare = [&](int plane, std::uint8_t ours, std::uint16_t theirs) {
        const int d = std::abs(int{ours} - int{reference_code(theirs, ref.depth)});
        errors[plane].max_difference = std::max(errors[plane].max_difference, d);
        squared[plane] += double(d) * d;
        ++counts[plane];
      };
      // The bytes of a pair are Cb, Y0, Cr, Y1. Pixel 5 is the second of pair 2, so its luma is at
      // 8 + 1 + 2 = 11, with Cb at 8 and Cr at 10.
      compare(0, row[4 * pair + 1 + 2 * (x & 1)], ref.y[static_cast<std::size_t>(y) * ref.width + x]);
      if ((x & 1) == 0) {
        const std::size_t c = static_cast<std::size_t>(y) * ref.chroma_width + static_cast<std::size_t>(pair * step);
        compare(1, row[4 * pair], ref.cb[c]);
        compare(2, row[4 * pair + 2], ref.cr[c]);
      }
    }
  }
  for (int p = 0; p < 3; ++p) {
    const double mse = squared[p] / double(counts[p]);
    // Equal planes have no error to divide by, so they get 99 dB. The 50 dB limit needs a mean
    // square below about 0.65: a plane with every sample off by 1 reaches only 48.1 dB and fails,
    // though it keeps the limit of 2 codes.
    errors[p].psnr = mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_LE(errors[p].max_difference, 2) << "plane " << p;
    EXPECT_GE(errors[p].psnr, 50.0) << "plane " << p;
  }
}

// The name serves both as the test's name and as the stem of the clip's files, so it must be
// unique and hold only letters, digits and underscores. Width 1000 covers rows whose row bytes,
// 2016, go past the picture's 2000.
INSTANTIATE_TEST_SUITE_P(
    prores_ks_frames, prores_accuracy,
    testing::Values(accuracy_case{{"hq_1080", 1920, 1080, 3, false, true}},
                    accuracy_case{{"lt_1080", 1920, 1080, 1, false, true}},
                    accuracy_case{{"x4444_1080", 1920, 1080, 4, false, true}},
                    accuracy_case{{"hq_1080i", 1920, 1080, 3, true, true}},
                    accuracy_case{{"hq_1080i_bff", 1920, 1080, 3, true, true, false}},
                    accuracy_case{{"proxy_1000", 1000, 40, 0, false, true}}),
    [](const testing::TestParamInfo<accuracy_case>& info) { return info.param.clip.name; });

}  // namespace
