/*
 * Drives the decoder cache through get and release against a fake codec factory that hands out
 * empty decoders. The fixture swaps the factory in SetUp and puts the earlier one back in
 * TearDown; in between, made_ tells a reused decoder from a newly built one. The tests vary the
 * stream description, then look at the returned pointer, made_ and the size of the cache.
 */
#include "oxel/gl/cuvid_decoder_cache.h"

#include <gtest/gtest.h>

#include <functional>

namespace nv = platform::nvcodec;
using oxel::gl::cuvid_decoder_cache;

namespace {

class fake_decoder : public nv::video_decoder {};

// Installs a factory that counts its calls and can be told to fail.
class cuvid_decoder_cache_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures this, so it must not stay installed once the fixture is gone; TearDown
    // takes it out again.
    previous_ = nv::set_decoder_factory([this](const nv::decoder_create_info&) -> std::unique_ptr<nv::video_decoder> {
      // Counted before the failure check, so a refused request raises made_ too.
      ++made_;
      if (fail_) return nullptr;
      return std::make_unique<fake_decoder>();
    });
  }
  void TearDown() override { nv::set_decoder_factory(previous_); }

  static nv::decoder_create_info hd_stream() {
    nv::decoder_create_info info;
    info.width = 1920;
    // 1080 is not a multiple of 16 and 1088 = 68 * 16 is the next one; the target and the display
    // area keep the visible 1080 lines.
    info.height = 1088;
    info.decode_surfaces = 8;
    info.target_width = 1920;
    info.target_height = 1080;
    info.output_surfaces = 2;
    info.display_area = {0, 0, 1920, 1080};
    return info;
  }

  nv::decoder_factory previous_;
  int made_ = 0;
  bool fail_ = false;
};

}  // namespace

TEST_F(cuvid_decoder_cache_test, released_decoder_is_reused_for_the_same_stream_shape) {
  cuvid_decoder_cache cache;
  auto* first = cache.get(hd_stream());
  auto* second = cache.get(hd_stream());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);  // the first is in use
  EXPECT_EQ(made_, 2);
  cache.release(first);
  // Both decoders were in use until the release, so the first is the one free match and no third
  // is made.
  EXPECT_EQ(cache.get(hd_stream()), first);
  EXPECT_EQ(made_, 2);
  EXPECT_EQ(cache.size(), 2u);
}

TEST_F(cuvid_decoder_cache_test, any_compared_field_that_differs_makes_a_new_decoder) {
  const std::pair<const char*, std::function<void(nv::decoder_create_info&)>> changes[] = {
      {"width", [](auto& i) { i.width = 1280; }},
      {"height", [](auto& i) { i.height = 720; }},
      {"decode surfaces", [](auto& i) { i.decode_surfaces = 16; }},
      {"codec", [](auto& i) { i.codec = static_cast<nv::video_codec>(1); }},
      {"output format", [](auto& i) { i.output_format = static_cast<nv::surface_format>(1); }},
      {"chroma", [](auto& i) { i.chroma = nv::chroma_format::yuv444; }},
      {"creation flags", [](auto& i) { i.creation_flags = 1; }},
      {"deinterlace", [](auto& i) { i.deinterlace = nv::deinterlace_mode::adaptive; }},
      {"target width", [](auto& i) { i.target_width = 960; }},
      {"target height", [](auto& i) { i.target_height = 540; }},
      {"output surfaces", [](auto& i) { i.output_surfaces = 4; }},
  };
  for (const auto& [what, change] : changes) {
    // A new cache for each row leaves the released original as the sole candidate. A size of 2
    // shows that it is kept beside the new decoder, not replaced by it.
    cuvid_decoder_cache cache;
    auto* original = cache.get(hd_stream());
    cache.release(original);
    nv::decoder_create_info other = hd_stream();
    change(other);
    EXPECT_NE(cache.get(other), original) << what;
    EXPECT_EQ(cache.size(), 2u) << what;
  }
}

TEST_F(cuvid_decoder_cache_test, fields_outside_the_comparison_do_not_prevent_reuse) {
  cuvid_decoder_cache cache;
  auto* original = cache.get(hd_stream());
  cache.release(original);
  nv::decoder_create_info other = hd_stream();
  other.display_area = {8, 8, 1912, 1072};
  other.target_rect = {0, 0, 1920, 1080};
  other.lock = reinterpret_cast<platform::cuda::context_lock>(std::uintptr_t{7});
  EXPECT_EQ(cache.get(other), original);
  EXPECT_EQ(made_, 1);
}

TEST_F(cuvid_decoder_cache_test, failed_creation_stores_nothing) {
  cuvid_decoder_cache cache;
  // The factory reads fail_ through the captured fixture at each call, so flipping it works
  // without installing the factory again.
  fail_ = true;
  EXPECT_EQ(cache.get(hd_stream()), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  fail_ = false;
  EXPECT_NE(cache.get(hd_stream()), nullptr);
  EXPECT_EQ(cache.size(), 1u);
}

TEST_F(cuvid_decoder_cache_test, releasing_an_unknown_decoder_frees_nothing) {
  cuvid_decoder_cache cache;
  auto* in_use = cache.get(hd_stream());
  fake_decoder stranger;
  cache.release(&stranger);
  cache.release(nullptr);
  // Had either release freed the decoder in use, this call would return it and made_ would stay at
  // 1.
  auto* next = cache.get(hd_stream());
  EXPECT_NE(next, in_use);
  EXPECT_EQ(made_, 2);
}

// Without the fixture the test saves and restores the factory itself. The checks are EXPECT, not
// ASSERT, so a failed one still reaches the restoring line.
TEST(cuvid_decoder_cache_factory, without_a_codec_factory_no_decoder_is_made) {
  const nv::decoder_factory previous = nv::set_decoder_factory(nullptr);
  cuvid_decoder_cache cache;
  EXPECT_EQ(cache.get(nv::decoder_create_info{}), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  nv::set_decoder_factory(previous);
}
