// The asynchronous alignment: how many camera frames stand for one pattern
// frame, where a sequence starts in a list of brightness means, which frame
// stands for each pattern, and, on GL, a free-running stream found and stored
// as the pictures of the output, with the views that cannot be aligned.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_async_alignment_internal.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/input_device/input_device_manager.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_input_device.h"

namespace {

using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::calibration::structured_light_auto_calibration;
namespace detail = oxel::calibration::detail;
using indices = std::vector<std::size_t>;

TEST(slac_async_alignment, camera_frames_per_pattern_frame_and_the_frames_a_view_needs) {
  struct row {
    std::int32_t exposure, rate, per_pattern;
  };
  const std::vector<row> rows = {
      {2, 60, 2},   // 30 patterns a second
      {1, 120, 2},  // below an exposure of 2, 60 patterns a second
      {0, 60, 1},   {3, 60, 3}, {2, 29, 0},  // slower than the patterns
      {120, 5, 5},  // never fewer than one pattern a second
      {2, -30, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(detail::async_frames_per_pattern(r.exposure, r.rate), r.per_pattern) << r.exposure << " " << r.rate;
  EXPECT_EQ(detail::async_needed_frames(2, 21), 48u);
  EXPECT_EQ(detail::async_needed_frames(3, 4), 21u);
  EXPECT_EQ(detail::async_needed_frames(0, 4), 0u);
}

constexpr std::int32_t code_frames = 4;  // T
constexpr std::size_t loop = 2 * (code_frames + 2);  // E = 2

// Means of a looping stream (code frames 0.5, white 1, black 0, E = 2)
// whose black frame before pattern 0 is at mean `start`.
std::vector<double> looping_means(std::size_t start, std::size_t count) {
  std::vector<double> means(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Pattern of mean i: black (T + 1) at `start`, then 0, 1, ...
    const std::size_t pattern = ((i + loop - start % loop) % loop / 2 + code_frames + 1) % (code_frames + 2);
    means[i] = pattern == code_frames + 1 ? 0.0 : pattern == code_frames ? 1.0 : 0.5;
  }
  return means;
}

TEST(slac_async_alignment, the_sequence_starts_at_the_first_best_positive_score) {
  struct row {
    const char* what;
    std::vector<double> means;
    std::int32_t per_pattern;
    std::size_t start;
  };
  std::vector<double> noisy = looping_means(7, 30);
  std::mt19937 random(149);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (double& m : noisy) m = std::clamp(m + noise(random), 0.0, 1.0);
  std::vector<double> inverted(15, 1.0);
  inverted[10] = inverted[11] = 0.0;
  const std::vector<row> rows = {
      {"found", looping_means(7, 30), 2, 7},
      {"found in noise", noisy, 2, 7},
      {"two equal sequences: the earlier", looping_means(3, 40), 2, 3},
      // A sequence's 14 means from offset l must end before the last mean.
      {"the needed means end one before the last", looping_means(6, 21), 2, 6},
      {"no contrast: every score equal", std::vector<double>(30, 0.0), 2, 0},
      {"a camera slower than the patterns", looping_means(7, 30), 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(detail::find_async_sequence_start(r.means, r.per_pattern, code_frames), r.start);
  }
  EXPECT_NE(detail::find_async_sequence_start(looping_means(6, 20), 2, code_frames), 6u)
      << "its last needed mean is the last one";
  EXPECT_DOUBLE_EQ(detail::async_sequence_score(looping_means(7, 30), 7, 2, code_frames), 1.0);
  EXPECT_DOUBLE_EQ(detail::async_sequence_score(inverted, 0, 2, code_frames), 0.0);
}

TEST(slac_async_alignment, each_pattern_frame_takes_the_middle_of_its_camera_frames) {
  // Mean Q is frame Q + 1, the first black frame; pattern p's E frames follow
  // from frame Q + 1 + E (p + 1).
  EXPECT_EQ(detail::pick_async_frames(4, 3, code_frames, 100), (indices{9, 12, 15, 18, 21, 24}));
  EXPECT_EQ(detail::pick_async_frames(0, 2, code_frames, 100), (indices{4, 6, 8, 10, 12, 14}));
  EXPECT_EQ(detail::pick_async_frames(0, 1, code_frames, 100), (indices{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(detail::pick_async_frames(0, 2, code_frames, 9), (indices{4, 6, 8, 9, 9, 9})) << "past the end: none";
}

// 32 x 32 grey frames: 2 x 2 blocks of the brightness pass.
constexpr int side = 32;

oxel::picture<3> grey_frame(std::uint8_t level, std::mt19937& random) {
  oxel::picture<3> frame(side, side);
  std::uniform_int_distribution<int> noise(-8, 8);
  std::uint8_t* p = frame.data();
  for (int i = 0; i < side * side; ++i) {
    const std::uint8_t v = static_cast<std::uint8_t>(std::clamp(level + noise(random), 0, 255));
    p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = v;
  }
  return frame;
}

// A projector looping through patterns 0 .. T + 1 (white T, black T + 1),
// each for two camera frames, seen from `phase` frames into a loop. `black`
// is the first black frame before pattern 0: pattern p shows from frame
// black + 2 (p + 1) on, and its second frame is the middle one.
struct looping_stream {
  std::vector<oxel::picture<3>> frames;
  std::size_t black = 0;

  looping_stream(std::size_t phase, std::size_t count, std::mt19937& random) {
    const std::uint8_t levels[code_frames + 2] = {120, 150, 105, 135, 240, 15};
    for (std::size_t f = 0; f < count; ++f) frames.push_back(grey_frame(levels[(f + phase) % loop / 2], random));
    black = (10 + loop - phase) % loop;
  }
  const oxel::picture<3>& middle_of(int pattern) const {
    return frames[black + 2 * static_cast<std::size_t>(pattern + 1) + 1];
  }
};

// The stored picture holds exactly those bytes.
testing::AssertionResult stored_as(const std::string& path, const oxel::picture<3>& expected) {
  oxel::picture<3> stored;
  if (!oxel::picture<3>::load_ppm(path, stored)) return testing::AssertionFailure() << "no picture " << path;
  if (stored.byte_count() != expected.byte_count() ||
      !std::equal(stored.data(), stored.data() + stored.byte_count(), expected.data()))
    return testing::AssertionFailure() << "another frame in " << path;
  return testing::AssertionSuccess();
}

slac_preset async_state() {
  slac_preset state;
  state.id = 5;
  state.async_mode = true;
  state.frame_exposure = 2;  // with 60 frames a second E = 2
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  state.light_sep = 10;
  state.cam_delay = 0;
  return state;
}

class slac_async_alignment_gl : public oxel::gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    registry()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<structured_light_auto_calibration>();
  }
  void TearDown() override {
    engine_.reset();
    registry()->unregister_folder(12);
    texture_test::TearDown();
  }
  static oxel::system::folder_registry* registry() {
    return oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  static slac_preset_data view(const std::string& name, std::int32_t device, std::int32_t frame_rate) {
    slac_preset_data v;
    v.name = name;
    v.input_li = device;
    v.output_settings.frame_rate = frame_rate;
    v.output_id_list = {slac_output("P1", 11, -1, {64, 48}, true)};
    return v;
  }
  std::string picture_file(const std::string& name, int p) const {
    return folder_.path() + "/slac/slac_5_" + name + "_11_" + std::to_string(p) + ".ppm";
  }

  oxel::test::temp_folder folder_;
  std::unique_ptr<structured_light_auto_calibration> engine_;
};

TEST_F(slac_async_alignment_gl, a_free_running_stream_is_found_and_its_pattern_frames_stored) {
  slac_preset state = async_state();
  state.slac_data_iter = {view("Cam A", 7, 60), view("Cam B", 8, 60), view("Cam C", 9, 60), view("Cam D", 10, 29)};
  engine_->set_presets({state}, 0);
  engine_->apply_preset_code(state);
  ASSERT_EQ(engine_->get_code().get_total_frame_count(), code_frames);
  engine_->set_current_camera_index(0);
  engine_->set_current_output_index(0);
  const unsigned seed = 14912;
  std::mt19937 random(seed);
  const looping_stream stream(std::uniform_int_distribution<std::size_t>(0, 6)(random), 30, random);
  engine_->set_async_frames(7, stream.frames);
  engine_->set_async_frames(9, std::vector<oxel::picture<3>>(13, grey_frame(100, random)));
  engine_->set_async_frames(10, stream.frames);

  const oxel::test::log_capture log;
  ASSERT_TRUE(engine_->decode_async_sequence_gpu());
  for (int p = 0; p < code_frames + 2; ++p)
    EXPECT_TRUE(stored_as(picture_file("Cam A", p), stream.middle_of(p))) << "seed " << seed << ", pattern " << p;
  EXPECT_FALSE(std::filesystem::exists(picture_file("Cam A", code_frames + 2)));
  EXPECT_EQ(log.count(oxel::WARNING, "Can't find SLAC frames for async decoding, camera idx : 8"), 1);
  EXPECT_EQ(log.count(oxel::WARNING, "No enough SLAC frames for async decoding, num-frames : 13"), 1);
  EXPECT_EQ(log.count(oxel::WARNING, "Camera too slow for async decoding, camera idx : 10"), 1);
  for (const char* skipped : {"Cam B", "Cam C", "Cam D"})
    EXPECT_FALSE(std::filesystem::exists(picture_file(skipped, 0))) << skipped;
  EXPECT_EQ(engine_->get_frame_store().prefix_, folder_.path() + "/slac/slac_5_Cam A_11_")
      << "the run's own addressing is back";

  engine_->set_presets({}, -1);
  EXPECT_FALSE(engine_->decode_async_sequence_gpu()) << "no state";
}

// In a run the stream of a finished output is aligned, and the decode that
// follows reads the stored pictures.
TEST_F(slac_async_alignment_gl, an_asynchronous_run_aligns_each_finished_output_before_its_decode) {
  constexpr int camera_slot = 7;
  const std::shared_ptr<oxel::test::test_input_device> device =
      oxel::test::add_test_input_device(camera_slot, "cam device");
  oxel::test::slac_test_scene scene;
  scene.current = 5;
  scene.add_entry(5, oxel::test::slac_test_scene::camera(10, "Cam 1", camera_slot));
  scene.add_entry(5, oxel::test::slac_test_scene::projector(11, "P1"));
  scene.add_below(10, oxel::test::slac_test_scene::projector(11, "P1"));
  // The command timer reads the clock too while the run is busy.
  std::atomic<std::int32_t> now{1000};
  engine_->set_clock([&now] { return now.load(); });
  engine_->set_sleep([&now](std::int32_t ms) { now += ms; });
  const std::vector<std::uint8_t> bgra(8 * 6 * 4, 90);
  device->set_frame(8, 6, bgra.data());
  engine_->set_scene_link(&scene);
  engine_->set_local_mode(true);
  engine_->set_presets({async_state()}, 0);
  engine_->start({});
  for (int i = 0; i < 10 && engine_->get_state() != structured_light_auto_calibration::acquiring_state; ++i) {
    now += 501;
    engine_->process_acquisition_step();
  }
  ASSERT_EQ(engine_->get_state(), structured_light_auto_calibration::acquiring_state);
  ASSERT_EQ(engine_->get_current_view()->output_settings.frame_rate, 60);
  std::mt19937 random(1491);
  const looping_stream stream(3, 30, random);
  engine_->set_async_frames(camera_slot, stream.frames);
  // 14 frames at 60 a second take 233 ms.
  now += 234;
  engine_->process_acquisition_step();
  EXPECT_EQ(engine_->get_decode_count(), 1);
  EXPECT_FALSE(engine_->is_busy()) << "its only output is done";
  for (int p = 0; p < code_frames + 2; ++p)
    EXPECT_TRUE(stored_as(folder_.path() + "/slac/slac_5_Cam 1_11_" + std::to_string(p) + ".ppm", stream.middle_of(p)))
        << p;
  engine_.reset();
  oxel::input_device::input_device_manager::instance().remove_input_device(camera_slot);
}

}  // namespace
