// The decode of stored acquisitions (which views and outputs, the console
// lines, the SLAC map rows), compute total per pattern mode, the
// correspondences of a camera and projectors over a plane, their thinning and
// the calibration problem built from them, and the pattern the outputs show.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"
#include "oxel/calibration/structured_light_refinement.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/config_singleton.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/calibration_core/structured_light_scene.h"
#include "tests/oxel/calibration_tools/slac_synthetic_scene.h"
#include "tests/oxel/calibration_tools/slac_test_scene.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_input_device.h"
#include "tests/support/temp_folder.h"

namespace {

using oxel::picture;
using oxel::calibration::decoded_image;
using oxel::calibration::grid_correspondence;
using oxel::calibration::slac_correspondence_set;
using oxel::calibration::slac_decode_result;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;
using oxel::test::slac_test_scene;
using engine_t = oxel::calibration::structured_light_auto_calibration;

// The scene state the fixture makes current. The calibration problem test also files its devices
// under it and names it in the preset, so the two must agree.
constexpr std::int32_t scene_state = 3;
// Spacing of the point ids. Projector p's ids start at (p + 1) * range, so projector 0 starts at
// range and projector 1 at 2 * range, and the ids of two projectors stay apart.
constexpr std::uint64_t range = oxel::calibration::slac_point_id_range;

// The view gets no input preset, decoded images or spots here. A test that needs them fills them
// in on the returned value.
slac_preset_data view_of(std::int32_t camera, const std::string& name, std::vector<slac_output> outputs) {
  slac_preset_data view;
  view.name = name;
  view.input_id = camera;
  view.output_id_list = std::move(outputs);
  return view;
}

// The -1 stands where an output's key view goes. The test that solves a projector builds its
// slac_output itself because it needs a real key there.
slac_output output_of(std::int32_t projector, bool used = true, std::array<std::int32_t, 2> size = {1024, 768}) {
  return slac_output("", projector, -1, size, used);
}

class slac_decoding : public oxel::gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base set-up leaves that function alone, so it has to be asked for
    // here before anything is built on top of it.
    if (HasFatalFailure()) return;
    registry()->set_folder(12, folder_.path() + "/slac/");
    engine_ = std::make_unique<engine_t>();
    engine_->set_clock([this] { return now_; });
    engine_->set_scene_link(&scene_);
    scene_.current = scene_state;
  }
  void TearDown() override {
    // The engine goes first, while its picture folder is still registered and the base fixture has
    // not yet been torn down. GoogleTest runs TearDown after a failed SetUp too, and resetting an
    // empty pointer does nothing.
    engine_.reset();
    registry()->unregister_folder(12);
    texture_test::TearDown();
  }
  static oxel::system::folder_registry* registry() {
    return oxel::singleton<oxel::system::folder_registry>::get_instance();
  }
  // A camera or projector of the scene, with the role of its current view.
  void add_device(const slac_test_scene::device& d, std::int32_t role = 0) {
    // The calibration is looked up by the device's id, so adding an id twice lists the device
    // twice but keeps one calibration, with the later role. The tests use role 0 for a plain
    // device, 1 for Refine, 2 for Core and 3 for Unused.
    scene_.primitives.push_back(d);
    scene_.calibrations[d.id].priors_role = role;
  }
  // Setting the presets and building the code from them are two steps. Tests that change just the
  // data or the drawing options call set_presets alone, while a new pattern mode or resolution
  // needs apply_preset_code as well before the code is used.
  void use(slac_preset state) {
    engine_->set_presets({std::move(state)}, 0);
    engine_->apply_preset_code(engine_->get_current_preset());
  }
  // The pictures of (view, output) where the engine looks for them.
  void store(std::size_t view, std::size_t output, const std::vector<picture<3>>& pictures) {
    // A local copy that lives to the end of the function, because the view and its output list are
    // handed to the engine by address and must stay valid while the frames are saved.
    const slac_preset state = engine_->get_current_preset();
    const slac_preset_data& v = state.slac_data_iter[view];
    // Storing moves the engine's current view and output and leaves them there. Tests that look at
    // the position afterwards, or start a full run, set both back to -1 themselves.
    engine_->set_current_camera_index(static_cast<std::int32_t>(view));
    engine_->set_current_output_index(static_cast<std::int32_t>(output));
    engine_->set_frame_sequence(&v, &v.output_id_list, static_cast<std::int32_t>(output));
    const oxel::calibration::slac_frame_store frames = engine_->get_frame_store();
    // The pictures must match the code's sequence one to one. The assertion leaves this helper but
    // not the calling test, which goes on with nothing stored.
    ASSERT_EQ(frames.frame_count_, pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) frames.save_frame(pictures[i], i);
  }
  // Makes a full sequence of 8 x 6 pictures without any pattern: picture i is uniformly level + i,
  // so from 40 they run 40, 41, 42 and so on. That is enough for tests that ask whether an output
  // was decoded, not what it decoded to.
  std::vector<picture<3>> flat_pictures(std::uint8_t level) const {
    // A stored sequence is two pictures longer than the code's own frame count, and store()
    // rejects any other length.
    const std::size_t n = static_cast<std::size_t>(engine_->get_code().get_total_frame_count() + 2);
    std::vector<picture<3>> pictures;
    for (std::size_t i = 0; i < n; ++i)
      pictures.emplace_back(8, 6, std::vector<std::uint8_t>(8 * 6 * 3, static_cast<std::uint8_t>(level + i)));
    return pictures;
  }

  oxel::test::temp_folder folder_;
  // The time the engine's clock reports, in milliseconds. It stands still unless a test adds to
  // it, which makes the once-a-second warnings predictable.
  std::int32_t now_ = 1000;
  slac_test_scene scene_;
  // Declared last and so destroyed first: the engine holds the address of scene_, and its clock
  // reads now_ through this fixture.
  std::unique_ptr<engine_t> engine_;
};

// ---- Decode of every view and output ----

TEST_F(slac_decoding, every_view_and_output_taking_part_is_decoded_with_its_line_and_its_map_cell) {
  // Roles and the outputs' used flags are mixed so that each reason for skipping occurs by itself:
  // output 1 is switched off, output 2 is Core, output 3 is Unused, and view 2 has an Unused
  // camera. That leaves outputs 0 and 4 of view 0 and output 0 of view 1.
  add_device(slac_test_scene::camera(10, "Cam A", 1));
  add_device(slac_test_scene::camera(20, "Cam B", 2));
  add_device(slac_test_scene::camera(30, "Cam C", 3), 3);  // Unused
  add_device(slac_test_scene::projector(11, "P1"));
  add_device(slac_test_scene::projector(12, "P2"), 1);  // Refine
  add_device(slac_test_scene::projector(13, "P3"), 2);  // Core
  add_device(slac_test_scene::projector(14, "P4"), 3);  // Unused
  slac_preset state;
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  state.display_mode = 1;
  state.slac_data_iter = {
      view_of(10, "Cam A", {output_of(11), output_of(12, false), output_of(13), output_of(14), output_of(12)}),
      view_of(20, "Cam B", {output_of(11)}), view_of(30, "Cam C", {output_of(11)})};
  use(state);
  // Pictures are stored for all seven pairs, also those to be skipped, so that a missing decode
  // can come from the roles and flags alone and not from missing pictures.
  for (const auto& [view, output] : std::vector<std::pair<std::size_t, std::size_t>>{
           {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {2, 0}})
    store(view, output, flat_pictures(static_cast<std::uint8_t>(40 + 10 * view)));
  // Storing left the position at the last pair. Putting it back to -1 gives the later check a
  // known value to which the run must return.
  engine_->set_current_camera_index(-1);
  engine_->set_current_output_index(-1);

  testing::internal::CaptureStdout();
  // An index of -1 stands for every view or every output. The last argument asks for the view's
  // old results to be cleared first, which is not wanted here.
  engine_->decode(-1, -1, false);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Decoding - Camera: 0 - Output: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Decoding - Camera: 0 - Output: 4\n"), std::string::npos) << "a used Refine projector";
  EXPECT_NE(out.find("Decoding - Camera: 1 - Output: 0\n"), std::string::npos);
  // The last entry has no output number, so it rules out a line for any output of the third view.
  for (const char* skipped : {"Camera: 0 - Output: 1", "Camera: 0 - Output: 2", "Camera: 0 - Output: 3", "Camera: 2"})
    EXPECT_EQ(out.find(skipped), std::string::npos) << skipped << " in\n" << out;
  EXPECT_EQ(engine_->get_current_camera_index(), -1) << "the run's position comes back";
  EXPECT_EQ(engine_->get_current_output_index(), -1);

  const slac_preset after = engine_->get_current_preset();
  // Reads the copy of the preset taken after the run, so the later changes to the engine do not
  // affect it.
  const auto decoded = [&](std::size_t view, std::int32_t output) {
    return after.slac_data_iter[view].has_decoded_image(output);
  };
  EXPECT_TRUE(decoded(0, 0));
  EXPECT_TRUE(decoded(0, 4));
  EXPECT_TRUE(decoded(1, 0));
  EXPECT_FALSE(decoded(0, 1) || decoded(0, 2) || decoded(0, 3) || decoded(2, 0));
  EXPECT_EQ(after.slac_data_iter[1].decoded_images.at(0).width, 8);

  // The SLAC map: 7 cells a row, each camera's under its own outputs.
  const auto rows = engine_->get_preview_textures();
  ASSERT_EQ(rows.size(), 3u);
  // The columns run through the outputs of all views in turn: 0 to 4 belong to Cam A, 5 to Cam B
  // and 6 to Cam C, which makes 5 + 1 + 1 = 7. The decoded outputs 0 and 4 of Cam A and 0 of Cam B
  // therefore fill cells 0 and 4 of the first row and cell 5 of the second.
  const std::vector<std::vector<bool>> shown = {{true, false, false, false, true, false, false},
                                                {false, false, false, false, false, true, false},
                                                {false, false, false, false, false, false, false}};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 7u) << r;
    for (std::size_t c = 0; c < 7; ++c) EXPECT_EQ(rows[r][c].is_valid(), shown[r][c]) << r << ", " << c;
  }

  // One view and one output; an unused output decodes nothing; clear empties
  // the view's results first.
  slac_preset with_old = engine_->get_current_preset();
  // View 1 has a single output, so results at index 3 can only be left over from an earlier state.
  // A new decode of output 0 would not overwrite them, and just the clearing can remove them.
  with_old.slac_data_iter[1].get_decoded_image(3) = after.slac_data_iter[0].decoded_images.at(0);
  with_old.slac_data_iter[1].grid_samples[3] = {{0.5, 0.5, 0.5, 0.5}};
  // Spots of an earlier decode, per output, in both views.
  with_old.slac_data_iter[0].stored_correspondences = {{{0.1, 0.1, 0.1, 0.1}}, {{0.2, 0.2, 0.2, 0.2}}};
  with_old.slac_data_iter[1].stored_correspondences = {{}, {}, {}, {{0.5, 0.5, 0.5, 0.5}}};
  with_old.slac_data_iter[1].correspondences = {{0.5, 0.5, 0.5, 0.5}};
  engine_->set_presets({with_old}, 0);
  testing::internal::CaptureStdout();
  // Output 1 of view 0 is switched off, so naming it explicitly still decodes nothing, prints no
  // line and leaves that view's spots as they were.
  engine_->decode(0, 1, false);
  // Clearing covers the whole view, not just the output being decoded: the image, samples and
  // spots at index 3 go, and output 0 then gets its new image.
  engine_->decode(1, 0, true);
  const std::string one = testing::internal::GetCapturedStdout();
  EXPECT_NE(one.find("Decoding - Camera: 1 - Output: 0\n"), std::string::npos);
  EXPECT_EQ(one.find("Camera: 0"), std::string::npos) << one;
  const slac_preset_data cleared = engine_->get_current_preset().slac_data_iter[1];
  EXPECT_FALSE(cleared.has_decoded_image(3));
  EXPECT_EQ(cleared.grid_samples.count(3), 0u);
  EXPECT_TRUE(cleared.has_decoded_image(0));
  // The cleared view keeps only its new decode's (empty) spots, at its output;
  // the other view keeps its own.
  EXPECT_EQ(cleared.stored_correspondences.size(), 1u);
  EXPECT_TRUE(cleared.correspondences.empty());
  const slac_preset_data kept = engine_->get_current_preset().slac_data_iter[0];
  // Asserted before the next line indexes into the second output's spots.
  ASSERT_EQ(kept.stored_correspondences.size(), 2u);
  EXPECT_EQ(kept.stored_correspondences[1][0].camera_x, 0.2);
}

// ---- Compute total ----

class slac_compute_total : public slac_decoding {
 protected:
  static constexpr int camera_size = 40;
  static constexpr int projector_size = 32;
  // A 32-pixel projector seen by a 40-pixel camera through a homography.
  void stored_acquisition(std::int32_t mode, std::int32_t code_resolution = 8) {
    // Sets up devices, preset, code and stored pictures in that order, since the pictures are
    // drawn from the engine's code. It adds the same two device ids at each call, so a test
    // calling it in a loop has to empty the scene's devices in between.
    add_device(slac_test_scene::camera(10, "Cam", 1));
    add_device(slac_test_scene::projector(11, "P1", projector_size, projector_size));
    slac_preset state;
    state.code_resolution = code_resolution;
    state.resolution = projector_size;
    state.pattern_mode = mode;
    state.slac_data_iter = {view_of(10, "Cam", {output_of(11, true, {projector_size, projector_size})})};
    use(state);
    scene.camera_size = camera_size;
    scene.projector_size = projector_size;
    // Read row by row, the matrix takes projector corner (0, 0) to camera pixel (2, 2) and corner
    // (32, 32) to about (35.6, 35.2). The whole projected picture thus stays inside the 40-pixel
    // camera image, with a slight perspective.
    scene.projector_to_camera = {{1.05, 0.02, 2, 0.01, 1.05, 2, 0.0004, 0.0002, 1}};
    pictures = scene.pictures(engine_->get_code());
    store(0, 0, pictures);
  }
  oxel::calibration::structured_light_test::structured_light_scene scene;
  std::vector<picture<3>> pictures;
};

// Runs the three dense modes on the same scene and tells them apart by their results: all must
// land near the true projector point, but just the sliding pattern may give positions away from
// the cell centres.
TEST_F(slac_compute_total, the_decoder_follows_the_pattern_mode) {
  // Gray inverted codes one projector pixel a position: its code spans the projector.
  struct mode_case {
    std::int32_t mode;
    std::int32_t code_resolution;
    const char* name;
  };
  for (const mode_case& c :
       {mode_case{1, 8, "sliding"}, mode_case{2, 32, "gray inverted"}, mode_case{4, 8, "stripe edges"}}) {
    SCOPED_TRACE(c.name);
    stored_acquisition(c.mode, c.code_resolution);
    testing::internal::CaptureStdout();
    // The frame store is the one for view 0 and output 0, where stored_acquisition left the
    // engine's position.
    const slac_decode_result result = engine_->compute_total(engine_->get_frame_store());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("SLAC - compute total duration : "), std::string::npos) << out;
    EXPECT_NE(out.find(" sec\n"), std::string::npos);
    EXPECT_EQ(result.width, camera_size);
    ASSERT_EQ(result.image.size(), static_cast<std::size_t>(camera_size * camera_size * 3));
    // Well inside the projector every pixel decodes within its code cell;
    // the plain decode gives cell centres, the sliding one moves inside them.
    int checked = 0;
    int near = 0;
    int off_centre = 0;
    for (int y = 0; y < camera_size; ++y)
      for (int x = 0; x < camera_size; ++x) {
        // Three floats a pixel, rows one after another: the projector x, the projector y, and a
        // third that is 0 where the pixel is valid.
        const float* px = &result.image[static_cast<std::size_t>((x + y * camera_size) * 3)];
        if (!scene.sees_projector(x, y, 3)) continue;
        ++checked;
        const auto [u, v] = scene.projector_point(x, y);
        // The decoded values are shares of the projector, so they are scaled by its 32 pixels. The
        // tolerance of 4 pixels is one cell of the 8-position code, 32 / 8.
        if (px[2] == 0.0f && std::abs(px[0] * projector_size - u) <= 4 && std::abs(px[1] * projector_size - v) <= 4)
          ++near;
        // Position in code cells, where a fraction of one half is a cell's centre. With 8 cells a
        // decoded 0.3125 gives 2.5, the centre of cell 2, while 0.33 gives 2.64 and counts as off
        // centre.
        const double cell = px[0] * c.code_resolution;
        if (px[2] == 0.0f && std::abs(cell - std::floor(cell) - 0.5) > 1e-3) ++off_centre;
      }
    // Guards the shares below: with few or no pixels checked, the nine tenths asked for next would
    // be met without saying anything.
    ASSERT_GT(checked, 400);
    EXPECT_GE(near, checked * 9 / 10);
    // Compares two truth values, so it tests both directions: more than a tenth of the pixels must
    // be off centre for mode 1, and no more than a tenth for the other two.
    EXPECT_EQ(off_centre > checked / 10, c.mode == 1) << off_centre << " of " << checked;
    EXPECT_TRUE(result.points.empty());
    // The next round adds the camera and projector again under the same ids.
    scene_.primitives.clear();
  }
}

TEST_F(slac_compute_total, the_grid_gives_an_image_valid_only_at_its_spots_and_other_modes_nothing) {
  stored_acquisition(0);
  testing::internal::CaptureStdout();
  const slac_decode_result grid = engine_->compute_total(engine_->get_frame_store());
  testing::internal::GetCapturedStdout();
  ASSERT_GT(grid.points.size(), 30u);
  const std::size_t pixels = camera_size * camera_size;
  ASSERT_EQ(grid.image.size(), pixels * 3);
  // Keyed by camera pixel, column + 40 * row, with the fractions cut off: a spot at (0.5, 0.25)
  // belongs to pixel 20 + 40 * 10 = 420. The pointers lead into grid.points, which must stay
  // unchanged while the map is in use. Two spots in one pixel would share an entry.
  std::map<std::size_t, const grid_correspondence*> spots;
  for (const grid_correspondence& p : grid.points)
    spots[static_cast<std::size_t>(static_cast<int>(p.camera_x * camera_size) +
                                   camera_size * static_cast<int>(p.camera_y * camera_size))] = &p;
  std::size_t valid = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    if (grid.image[i * 3 + 2] != 0.0f) {
      EXPECT_EQ(grid.image[i * 3], 0.0f);
      continue;
    }
    ++valid;
    // Has to stop the test here, because indexing the map with a missing pixel would insert a null
    // pointer that the next lines follow.
    ASSERT_EQ(spots.count(i), 1u) << "pixel " << i;
    EXPECT_FLOAT_EQ(grid.image[i * 3], static_cast<float>(spots[i]->projector_x));
    EXPECT_FLOAT_EQ(grid.image[i * 3 + 1], static_cast<float>(spots[i]->projector_y));
  }
  // Each valid pixel was found among the spots, so equal counts mean that no spot is without its
  // pixel either.
  EXPECT_EQ(valid, spots.size());

  // Stored into the current camera entry with its spots, result ready.
  engine_->set_current_camera_index(0);
  engine_->set_current_output_index(0);
  testing::internal::CaptureStdout();
  // Decodes the same stored pictures once more, this time into the view and output that are
  // current. The results must equal those of the call above, down to the image's values.
  engine_->compute_and_store_total();
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(engine_->is_result_ready());
  const slac_preset_data stored = engine_->get_current_preset().slac_data_iter[0];
  EXPECT_EQ(stored.correspondences.size(), grid.points.size());
  EXPECT_EQ(stored.decoded_images.at(0).data, grid.image);

  slac_preset other = engine_->get_current_preset();
  // Mode 3 has no decoder here, so the result stays empty although the pictures are still stored
  // and readable.
  other.pattern_mode = 3;
  engine_->set_presets({other}, 0);
  testing::internal::CaptureStdout();
  const slac_decode_result none = engine_->compute_total(engine_->get_frame_store());
  // There is one view, so index 5 points past the end. The call must return an empty result
  // instead of reading a view.
  engine_->set_current_camera_index(5);
  const slac_decode_result no_view = engine_->compute_total(engine_->get_frame_store());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.image.empty());
  EXPECT_EQ(no_view.width, 0);
  EXPECT_NE(out.find("SLAC - compute total duration : "), std::string::npos) << "printed without a view too";
}

// ---- A projector solved from the camera's pictures of the code ----

TEST_F(slac_decoding, in_active_camera_mode_each_cameras_cells_show_its_live_picture_flipped) {
  constexpr int live_slot = 71;
  const auto device = oxel::test::add_test_input_device(live_slot, "live camera");
  // Four bytes a pixel for a 4 x 3 picture. The width of 4 is what the cells are checked for
  // below.
  const std::vector<std::uint8_t> frame(4 * 3 * 4, 200);
  device->set_frame(4, 3, frame.data());
  add_device(slac_test_scene::camera(10, "Cam A", live_slot));
  add_device(slac_test_scene::camera(20, "Cam B", live_slot + 1));  // no device in that slot
  add_device(slac_test_scene::projector(11, "P1"));
  add_device(slac_test_scene::projector(12, "P2"));
  slac_preset state;
  // Display mode 2 fills the cells with the cameras' live pictures. Nothing is decoded in this
  // test, so a picture in a cell cannot come from a decode.
  state.display_mode = 2;
  state.slac_data_iter = {view_of(10, "Cam A", {output_of(11), output_of(12, false)}),
                          view_of(20, "Cam B", {output_of(11)})};
  use(state);
  engine_->refresh_preview_textures();
  const auto rows = engine_->get_preview_textures();
  // The manager is shared by all tests in the program, so the slot is given back before the first
  // assertion that could end the test early. The local handle is still used afterwards to compare
  // textures.
  oxel::input_device::input_device_manager::instance().remove_input_device(live_slot);

  ASSERT_EQ(rows.size(), 2u);
  // Each row has a cell for every output of every view, 2 + 1 = 3, and a camera fills just the
  // cells of its own outputs.
  ASSERT_EQ(rows[0].size(), 3u);
  ASSERT_EQ(rows[1].size(), 3u);
  // Cam A's two outputs, used or not, show its picture; the third cell is Cam B's output.
  for (std::size_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(rows[0][c].is_valid());
    EXPECT_TRUE(rows[0][c].shares_record_with(device->get_device_texture())) << "the camera's own texture, not a still";
    EXPECT_TRUE(rows[0][c].get_flip());
    EXPECT_EQ(rows[0][c].get_width(), 4);
  }
  EXPECT_FALSE(rows[0][2].is_valid());
  EXPECT_FALSE(rows[1][0].is_valid() || rows[1][1].is_valid());
  EXPECT_FALSE(rows[1][2].is_valid()) << "a camera without a device shows nothing";

  // Other display modes than the map and the camera add no cells, only the padding.
  slac_preset priors = state;
  priors.display_mode = 3;
  use(priors);
  engine_->refresh_preview_textures();
  for (const auto& row : engine_->get_preview_textures())
    for (const auto& cell : row) EXPECT_FALSE(cell.is_valid());
}

TEST_F(slac_decoding, queued_textures_are_freed_after_each_decoded_output) {
  add_device(slac_test_scene::camera(10, "Cam A", 1));
  add_device(slac_test_scene::projector(11, "P1"));
  slac_preset state;
  state.code_resolution = 4;
  state.resolution = 4;
  state.pattern_mode = 4;
  state.slac_data_iter = {view_of(10, "Cam A", {output_of(11, false)})};
  use(state);
  // Generating a name only reserves it; the first bind turns it into a texture object. Without the
  // bind there would be no texture whose deletion could be seen at the end.
  const auto queued_name = [] {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  };
  const GLuint first = queued_name();
  manager->queue_deletion(first);
  testing::internal::CaptureStdout();
  engine_->decode(-1, -1, false);
  testing::internal::GetCapturedStdout();
  // The queue is emptied as part of decoding an output, so a run that skips its one output must
  // leave the name waiting.
  EXPECT_EQ(manager->get_delete_queue(), std::vector<GLuint>{first}) << "nothing decoded, nothing freed";

  slac_preset used = state;
  used.slac_data_iter[0].output_id_list[0].ur = true;
  use(used);
  // The earlier run had no pictures stored and needed none. This one takes the output in, so it
  // must find a full sequence.
  store(0, 0, flat_pictures(40));
  testing::internal::CaptureStdout();
  engine_->decode(-1, -1, false);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(manager->get_delete_queue().empty());
  // An empty queue could also mean that the name was dropped, so the texture itself must be gone
  // too.
  EXPECT_FALSE(oxel::gl::test::name_exists(first));
}

// Goes the whole way from drawn pattern to solved projector: the engine's own patterns are drawn,
// seen through a simulated camera, stored, decoded and used to calibrate. The solved position is
// then compared with the one the simulation used.
TEST_F(slac_decoding, a_projector_is_solved_from_the_decode_of_the_cameras_pictures_of_the_code) {
  namespace synthetic = oxel::test::slac_synthetic;
  using vector3 = synthetic::vector3;
  constexpr unsigned seed = 20261230;
  SCOPED_TRACE("picture noise and rand() seed " + std::to_string(seed));
  std::srand(seed);
  constexpr std::int32_t camera_id = 10, camera_key = 110, projector_id = 20, projector_key = 120, box_id = 50;
  // Stripe edges of 256 positions, one a projector pixel; the camera at
  // 320 x 240, since each rigid point reads the code of the camera pixel it
  // falls in.
  constexpr int projector_w = 256, projector_h = 256;
  const synthetic::scene s;
  add_device(slac_test_scene::camera(camera_id, "C1", 3));
  add_device(slac_test_scene::projector(projector_id, "P1", projector_w, projector_h));
  // The scene keeps the address of the box, so s has to outlive the engine's calls in this test.
  scene_.objects[box_id] = &s.box;
  slac_test_scene::test_view camera_view;
  camera_view.calibration = s.camera;
  camera_view.reference_id = box_id;
  // The camera's view carries its known calibration and refers to the box, whose points are to be
  // found in its picture. The projector's view starts without a calibration and is where the
  // solved one is read back.
  scene_.key_views[{camera_id, camera_key}] = {camera_view};
  scene_.key_views[{projector_id, projector_key}] = {slac_test_scene::test_view()};

  slac_preset state;
  state.apply_calib_mode = 1;
  state.pattern_mode = 4;
  state.calib_points_mode = 1;
  state.max_error = 5.0;
  state.sl_window = 0;
  state.code_resolution = 256;
  state.resolution = projector_w;
  slac_preset_data entry = view_of(camera_id, "C1", {});
  // The link from this entry to the camera's key view; the projector's key goes into the output
  // below in the same way.
  entry.input_preset_id = camera_key;
  entry.append_calib_points = true;
  entry.output_id_list = {slac_output("", projector_id, projector_key, {projector_w, projector_h}, true)};
  state.slac_data_iter = {entry};
  use(state);

  // Each camera pixel sees the box point its ray hits, lit by the projector
  // pixel that point falls on where the projector sees it too (the frame as
  // drawn, rows from the bottom), over an ambient level with seeded grain.
  std::mt19937 generator(seed);
  std::normal_distribution<double> grain(0.0, 2.0);
  const int w = 2 * synthetic::camera_width;
  const int h = 2 * synthetic::camera_height;
  // For each camera pixel the index of the projector pixel lighting it, or -1 where there is none.
  // It depends on the geometry alone, so it is worked out once and used for every picture of the
  // sequence.
  std::vector<int> lit_by(static_cast<std::size_t>(w * h), -1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      vector3 hit;
      vector3 seen;
      // A point counts as lit if the camera's ray hits the box and the projector's ray towards
      // that hit meets the box at the same place, within 1e-6. If the second ray meets it
      // elsewhere, another part of the box stands in the way and the point is in shadow.
      if (!s.box.intersect_ray(s.camera_model.position, s.camera_model.ray((x + 0.5) / w, (y + 0.5) / h), hit, 0.0) ||
          !s.box.intersect_ray(s.projector_model.position, hit - s.projector_model.position, seen, 0.0) ||
          oxel::math::length(seen - hit) > 1e-6)
        continue;
      const vector3 p = s.projector_model.project(hit);
      // The bounds are open at opposite ends because the row is flipped below: a height of 1 gives
      // row 0, while 0 would give row 256, one past the last. A width of 1 is left out for the
      // same reason.
      if (p[0] < 0.0 || p[0] >= 1.0 || p[1] <= 0.0 || p[1] > 1.0) continue;
      const int u = static_cast<int>(p[0] * projector_w);
      const int v = static_cast<int>((1.0 - p[1]) * projector_h);
      // For a projected point (0.25, 0.75) u is 64 and v is 0.25 * 256 = 64, giving index 64 * 256
      // + 64 = 16448, in the row order in which the drawn frame is read.
      lit_by[static_cast<std::size_t>(y * w + x)] = v * projector_w + u;
    }
  const oxel::structured_light::binary_code& code = engine_->get_code();
  std::vector<picture<3>> pictures;
  for (int f = 0; f < code.get_total_frame_count() + 2; ++f) {
    // Each frame is drawn by the same function that draws the pattern for the projectors and then
    // read back, so the simulated pictures cannot drift from the code the decoder expects.
    oxel::gl::test::shader_target target(projector_w, projector_h, false);
    glColor4f(1, 1, 1, 1);
    oxel::structured_light::draw_pattern(code, f, projector_w, projector_h);
    const std::vector<oxel::gl::test::rgba_f> light = target.read();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 3));
    for (std::size_t i = 0; i < lit_by.size(); ++i) {
      const double level = lit_by[i] < 0 ? 0.0 : light[static_cast<std::size_t>(lit_by[i])][0] / 255.0;
      // An unlit or dark point lies around 20 and a fully lit one around 220, with a spread of 2.
      // Points in shadow get the ambient level and grain too, so they change from picture to
      // picture without carrying any code.
      const double value = 20.0 + 200.0 * level + grain(generator);
      // The value is clamped before the cast, since a number outside 0 to 255 would not fit the
      // byte. All three channels get the same value.
      std::fill_n(&bytes[i * 3], 3, static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))));
    }
    pictures.emplace_back(w, h, std::move(bytes));
  }
  store(0, 0, pictures);
  engine_->set_current_camera_index(-1);
  engine_->set_current_output_index(-1);

  testing::internal::CaptureStdout();
  engine_->decode(-1, -1, false);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(engine_->get_current_preset().slac_data_iter[0].has_decoded_image(0));
  // The appended pairs solve the projector from every point at once.
  oxel::config_singleton::set_static_menu_state(39, true);
  oxel::test::log_capture log;
  engine_->calibrate_all_projectors();
  // This menu state is global to the program, so it is put back right after the solve, ahead of
  // the assertions that could leave the test early.
  oxel::config_singleton::set_static_menu_state(39, false);

  const oxel::calibration::calibration_3d_interface& projector =
      scene_.key_views[{projector_id, projector_key}].at(0).calibration;
  ASSERT_TRUE(projector.has_computed_calibration());
  // One hundredth of the scene's size, which leaves room for the grain and for points read to
  // whole camera pixels.
  EXPECT_LT(oxel::math::length(projector.get_position(false) - s.projector_model.position),
            0.01 * synthetic::scene_size);
  // Both the search and the number depend on this exact text, including the two spaces after the
  // name: a line must begin with it, and whatever follows is parsed as the error.
  const std::string solved = "Projector \"P1\"  successfully auto-calibrated. Projection Error : ";
  const std::vector<std::string> lines = log.texts(oxel::INFO);
  const auto line =
      std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(solved, 0) == 0; });
  ASSERT_NE(line, lines.end());
  EXPECT_LT(std::stod(line->substr(solved.size())), 2.0) << *line;
  EXPECT_EQ(log.count(oxel::WARNING, "unable"), 0);
}

// ---- Correspondences of a camera and two projectors over a plane ----

// Pinholes looking down at the plane z = 0 from height 3: a device at
// (cx, cy) with a focal of `f` image widths, its image turned by `angle`
// about the vertical; image rows run towards -y.
struct pinhole {
  // Position, focal length, turn and image size, in the order in which the fixture fills them in.
  // The same type serves for the camera and the projectors.
  double cx = 0;
  double cy = 0;
  double f = 1.0;
  double angle = 0;
  int width = 0;
  int height = 0;
  // Pixel (column, row from the top), fractional, of the plane point.
  std::array<double, 2> pixel(double x, double y) const {
    // Image pixels for one unit on the plane, the same along both axes. The fixture's camera with
    // f = 0.8 and 160 columns has 0.8 * 160 / 3 = 42.7, so a point one unit to its right falls at
    // column 80 + 42.7 = 122.7.
    const double s = f * width / 3.0;
    const double a = std::cos(angle) * (x - cx) + std::sin(angle) * (y - cy);
    const double b = -std::sin(angle) * (x - cx) + std::cos(angle) * (y - cy);
    return {width / 2.0 + a * s, height / 2.0 - b * s};
  }
  // The exact inverse of pixel(): it undoes the scale and the row direction first and then turns
  // back by the angle. decoded_map relies on the pair to go from a camera pixel to the plane and
  // on to a projector pixel.
  std::array<double, 2> plane(double column, double row) const {
    const double s = f * width / 3.0;
    const double a = (column - width / 2.0) / s;
    const double b = -(row - height / 2.0) / s;
    return {cx + std::cos(angle) * a - std::sin(angle) * b, cy + std::sin(angle) * a + std::cos(angle) * b};
  }
};

// Leaves out pictures altogether: the decoded maps are computed from the pinholes, so the true
// projector pixel of each camera pixel is known and the extracted ids can be checked against it.
class slac_correspondences : public slac_decoding {
 protected:
  static constexpr int camera_w = 160;
  static constexpr int camera_h = 120;
  static constexpr int projector_w = 1024;
  static constexpr int projector_h = 768;

  void SetUp() override {
    slac_decoding::SetUp();
    if (HasFatalFailure()) return;
    add_device({5, slac_test_scene::device::camera_type, "Cam", 1, {camera_w, camera_h}});
    add_device(slac_test_scene::projector(0, "P0", projector_w, projector_h));
    add_device(slac_test_scene::projector(1, "P1", projector_w, projector_h));
    // The camera sees 160 / 42.7 = 3.75 units of the plane across, and projector 0 lights about
    // 2.7, so parts of that picture's edge are in view as well as its centre.
    camera = {0.1, 0.05, 0.8, 0.0, camera_w, camera_h};
    projectors[0] = {0.0, 0.0, 1.1, 0.35, projector_w, projector_h};
    projectors[1] = {0.3, -0.2, 1.3, -0.2, projector_w, projector_h};
    slac_preset state;
    state.code_resolution = 1024;
    state.resolution = 1024;
    state.pattern_mode = 2;
    state.slac_data_iter = {view_of(5, "Cam", {output_of(0), output_of(1)})};
    // The maps are stored by output index, which here equals the projector's id. The camera and
    // projectors have to be set before this, since decoded_map reads them.
    state.slac_data_iter[0].decoded_images[0] = decoded_map(projectors[0]);
    state.slac_data_iter[0].decoded_images[1] = decoded_map(projectors[1]);
    use(state);
    // The points kept are drawn with rand(), so the seed makes a run repeatable.
    std::srand(seed);
  }
  // The decode a perfect acquisition gives: channel 0 the projector column
  // over the code resolution, channel 1 the row from the bottom; with
  // `of_picture`, as a code of cells spanning the picture gives them,
  // shares of the projector's width and height.
  decoded_image decoded_map(const pinhole& projector, bool of_picture = false) const {
    decoded_image m;
    m.width = camera_w;
    m.height = camera_h;
    m.data.assign(camera_w * camera_h * 3, 0.0f);
    for (int r = 0; r < camera_h; ++r)
      for (int k = 0; k < camera_w; ++k) {
        const auto [x, y] = camera.plane(k + 0.5, r + 0.5);
        const auto [u, v] = projector.pixel(x, y);
        float* px = &m.data[static_cast<std::size_t>((k + r * camera_w) * 3)];
        // A camera pixel looking past the projector's picture keeps zero positions and is marked
        // invalid, so that the zeros are not taken for the corner of the picture.
        if (u < 0 || v < 0 || u >= projector_w || v >= projector_h) {
          px[2] = 1.0f;
          continue;
        }
        // For a projector pixel at column 256 and row 192, the code over 1024 positions gives 0.25
        // and (768 - 192) / 1024 = 0.5625, while shares of the picture give 0.25 and 576 / 768 =
        // 0.75. The two forms differ in the height alone.
        px[0] = static_cast<float>(u / (of_picture ? projector_w : 1024.0));
        px[1] = static_cast<float>((projector_h - v) / (of_picture ? projector_h : 1024.0));
      }
    return m;
  }
  // The set maps a device id to its pixels and each pixel to a point id. The camera's and the
  // projector's pixels that belong together carry the same id.
  slac_correspondence_set extract(std::int32_t projector, std::int32_t output) {
    slac_correspondence_set set;
    const slac_preset state = engine_->get_current_preset();
    engine_->extract_correspondences(projector, output, state.slac_data_iter[0], set);
    return set;
  }

  // Every camera pixel kept for projector p names the projector pixel that
  // lights it, on the projector's grid lines.
  void expect_each_kept_pixel_names_its_lighting_pixel(std::int32_t p) {
    SCOPED_TRACE("projector " + std::to_string(p));
    const slac_correspondence_set set = extract(p, p);
    const std::uint64_t first = (p + 1) * range;
    ASSERT_EQ(set.count(5), 1u);
    const auto& seen = set.at(5);
    const auto& lit = set.at(p);
    ASSERT_GT(seen.size(), 50u);
    std::set<std::uint32_t> steps;
    for (const auto& [pixel, id] : seen) {
      // Asserted because the next lines take the projector pixel out of the id: id = first +
      // column + 1024 * row, with rows from the top. An id below first would wrap around in the
      // unsigned subtraction.
      ASSERT_GE(id, first);
      ASSERT_LT(id, first + projector_w * projector_h);
      const std::int64_t x = static_cast<std::int64_t>((id - first) % projector_w);
      const std::int64_t y = static_cast<std::int64_t>((id - first) / projector_w);
      const auto [cx, cy] = camera.plane(static_cast<double>(pixel % camera_w) + 0.5,
                                         static_cast<double>(pixel / camera_w) + 0.5);
      const auto [u, v] = projectors[static_cast<std::size_t>(p)].pixel(cx, cy);
      // A whole pixel index is compared with a fractional position, so up to one pixel of
      // difference is allowed for the rounding.
      EXPECT_LE(std::abs(static_cast<double>(x) - u), 1.0) << pixel;
      EXPECT_LE(std::abs(static_cast<double>(y) - v), 1.0) << pixel;
      // The distance from the picture's centre as a share, 0 in the middle and 1 at the border,
      // taken along the axis where it is larger. Lines stand closer further out: pixel (1000, 384)
      // has 488 / 512 = 0.95, so the step is 25 and column 1000 lies on a line.
      const double d = std::max(std::abs(x - 512.0) / 512.0, std::abs(y - 384.0) / 384.0);
      const std::uint32_t step = d > 0.8 ? 25 : d > 0.6 ? 35 : 75;
      EXPECT_TRUE(x % step == 0 || y % step == 0) << x << ", " << y << " off the lines of step " << step;
      steps.insert(step);
      // The projector's own map must hold the same pixel under the same id, or the two devices
      // would not share the point.
      ASSERT_EQ(lit.count(static_cast<std::uint64_t>(x + y * projector_w)), 1u);
      EXPECT_EQ(lit.at(static_cast<std::uint64_t>(x + y * projector_w)), id);
    }
    EXPECT_EQ(steps.count(75), 1u) << "the centre is seen";
    if (p == 0) { EXPECT_EQ(steps.count(25), 1u) << "and the edge"; }
  }

  const unsigned seed = 2026;
  pinhole camera;
  std::array<pinhole, 2> projectors;
};

// Both projectors are checked from one decoded view, which shows that each output's ids come from
// its own map and its own id range.
TEST_F(slac_correspondences, each_kept_camera_pixel_names_the_projector_pixel_lighting_it_on_grid_lines) {
  SCOPED_TRACE("rand seed " + std::to_string(seed));
  for (const std::int32_t p : {0, 1}) expect_each_kept_pixel_names_its_lighting_pixel(p);
}

// A code whose cells span the projector's picture (the sliding pattern's 64
// cells on 1024 x 768 pixels) decodes shares of the picture: they name the
// same pixels.
TEST_F(slac_correspondences, a_code_of_cells_spanning_the_picture_names_the_same_pixels) {
  SCOPED_TRACE("rand seed " + std::to_string(seed));
  slac_preset state = engine_->get_current_preset();
  state.pattern_mode = 1;
  state.code_resolution = 64;
  state.slac_data_iter[0].decoded_images[0] = decoded_map(projectors[0], true);
  state.slac_data_iter[0].decoded_images[1] = decoded_map(projectors[1], true);
  use(state);
  for (const std::int32_t p : {0, 1}) expect_each_kept_pixel_names_its_lighting_pixel(p);
}

TEST_F(slac_correspondences, gaussian_grid_samples_map_to_ids_of_the_projector_pixel_counted_from_the_top) {
  slac_preset state = engine_->get_current_preset();
  // In mode 0 the positions come from the grid samples of the output, not from its decoded image,
  // although the fixture has set one.
  state.pattern_mode = 0;
  // Camera x, y and projector x, y (y from the bottom); the third sample
  // lands on the first one's camera pixel and replaces it.
  state.slac_data_iter[0].grid_samples[1] = {{0.5, 0.25, 0.1, 0.2}, {0.01, 0.99, 0.999, 0.001}, {0.503, 0.251, 0.5, 0.5}};
  engine_->set_presets({state}, 0);
  const slac_correspondence_set set = extract(1, 1);
  const std::uint64_t first = 2 * range;
  // The first sample is at camera pixel (80, 30), and the third, at 80.48 and 30.12, is cut to the
  // same one, so its projector pixel (512, 384) remains. The second is at 1.6 and 118.8, cut to
  // (1, 118), and its projector pixel is 1022 and 0.999 * 768 = 767.2, cut to 767.
  const std::map<std::uint64_t, std::uint64_t> camera_expected = {
      {80 + 160 * 30, first + 512 + 1024 * 384},
      {1 + 160 * 118, first + 1022 + 1024 * 767}};
  EXPECT_EQ(set.at(5), camera_expected);
  // The first sample's projector pixel, 102 and 0.8 * 768 = 614.4 cut to 614, stays in the
  // projector's map even though its camera pixel now names another id.
  const std::map<std::uint64_t, std::uint64_t> projector_expected = {
      {102 + 1024 * 614, first + 102 + 1024 * 614},
      {1022 + 1024 * 767, first + 1022 + 1024 * 767},
      {512 + 1024 * 384, first + 512 + 1024 * 384}};
  EXPECT_EQ(set.at(1), projector_expected);
}

TEST_F(slac_correspondences, thinning_shares_the_points_out_by_how_many_devices_see_them) {
  SCOPED_TRACE("rand seed " + std::to_string(seed));
  // 400 ids under a limit of 500: all stay.
  slac_correspondence_set small;
  // Two devices with 400 entries each share the same 400 ids. The limit of 500 counts ids and not
  // entries, otherwise these 800 would be thinned.
  for (std::uint64_t i = 0; i < 400; ++i) {
    small[5][i] = range + i * 3;
    small[0][i * 3] = range + i * 3;
  }
  slac_correspondence_set kept = small;
  engine_t::limit_correspondences(kept, 500);
  EXPECT_EQ(kept, small);

  // Ids seen by one, two and three devices, 300 of each: a limit of 498
  // takes 166 of each in the first pass and stops there.
  slac_correspondence_set groups;
  // Ids 0 to 299 past the start of the range are seen by device 0 alone, 300 to 599 also by device
  // 5, and 600 to 899 by device 7 too. In device 0 the pixel is the id less the start of the
  // range, which the checks below use to look ids up.
  for (std::uint64_t i = 0; i < 900; ++i) {
    const std::uint64_t id = range + i;
    groups[0][i] = id;
    if (i >= 300) groups[5][i] = id;
    if (i >= 600) groups[7][i] = id;
  }
  slac_correspondence_set thinned = groups;
  std::srand(seed);
  engine_t::limit_correspondences(thinned, 498);
  std::array<int, 3> per_group{};
  for (const auto& [pixel, id] : thinned[0]) ++per_group[(id - range) / 300];
  EXPECT_EQ(per_group, (std::array<int, 3>{166, 166, 166}));
  // A dropped id must go from every device at once: whatever devices 5 and 7 still hold must still
  // be in device 0.
  for (const std::int32_t device : {5, 7})
    for (const auto& [pixel, id] : thinned[device]) EXPECT_EQ(thinned[0].count(id - range), 1u) << device;
  // Device 5 sees the second and third group, 2 * 166 = 332, and device 7 the third alone.
  EXPECT_EQ(thinned[5].size(), 332u);
  EXPECT_EQ(thinned[7].size(), 166u);

  // The same seed draws the same points; the limit holds past the first pass.
  slac_correspondence_set again = groups;
  std::srand(seed);
  engine_t::limit_correspondences(again, 498);
  EXPECT_EQ(again, thinned);
  // Three equal shares of 500 come to 3 * 166 = 498, so two more points have to be drawn after the
  // first pass to reach the limit exactly.
  slac_correspondence_set five_hundred = groups;
  engine_t::limit_correspondences(five_hundred, 500);
  EXPECT_EQ(five_hundred[0].size(), 500u);
}

TEST_F(slac_correspondences, the_problem_holds_the_weighted_observations_and_fresh_device_records) {
  SCOPED_TRACE("rand seed " + std::to_string(seed));
  scene_.calibrations[0].lens_distortion = true;
  scene_.calibrations[0].priors_lens_distortion = {0.1, -0.02};
  scene_.calibrations[0].priors_lens_distortion_deviation = {0.3, 0.4};
  slac_preset state = engine_->get_current_preset();
  // With this at 0 the sets would still be made but the problem would get no observations, as the
  // last case of the next test shows.
  state.spws.mvm = 1;
  // A third output of a projector that has no decoded map.
  add_device(slac_test_scene::projector(2, "P2", projector_w, projector_h));
  // Output 2 has no image in decoded_images. It must still print its line but must not end up with
  // an empty set.
  state.slac_data_iter[0].output_id_list.push_back(output_of(2));
  state.spws.sp_id = scene_state;
  engine_->set_presets({state}, 0);
  for (const std::int32_t id : {5, 0, 1}) scene_.add_entry(scene_state, scene_.get_device(id));
  scene_.add_entry(scene_state, slac_test_scene::object(40));
  // Projector 1 takes its frame from its parent, object 30, whose position is set to (1, 2, 3).
  // The reference value -2 below is what selects the parent.
  scene_.parents[1] = 30;
  scene_.poses[30].position = {1, 2, 3};
  scene_.poses[40].position = {-4, 0, 0.5};
  // A quarter turn about the vertical axis. Its entry (0, 1) is -1, unlike the identity's 0, so
  // the check at the end can tell that the rotation was taken over as well.
  scene_.poses[40].rotation = oxel::math::matrix<3, 3, double>(0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  scene_.calibrations[1].priors_position_reference_id = -2;
  scene_.calibrations[0].priors_position_reference_id = 40;
  scene_.calibrations[5].priors_position_reference_id = 41;
  scene_.calibrations[5].priors_position = {7, 7, 7};

  testing::internal::CaptureStdout();
  ASSERT_TRUE(engine_->compute_correspondences(false));
  // Only the engine's own lines: the fixture's set-up log lines can reach
  // standard output late, inside the capture.
  std::string out;
  std::istringstream captured(testing::internal::GetCapturedStdout());
  for (std::string line; std::getline(captured, line);)
    if (line.rfind("Correspondences - ", 0) == 0) out += line + "\n";
  EXPECT_EQ(out, "Correspondences - Output: 0\nCorrespondences - Output: 1\nCorrespondences - Output: 2\n");
  const auto sets = engine_->get_correspondence_sets();
  ASSERT_EQ(sets.size(), 2u) << "the output without correspondences is left out";
  EXPECT_EQ(sets.count(2), 0u);
  // Each projector's set is held to the limit of 500 ids by itself, so the camera may hold more in
  // total.
  for (const auto& [projector, set] : sets) EXPECT_LE(set.at(projector).size(), 500u);

  const oxel::calibration::bundle_adjustment_problem problem = engine_->get_calibration_problem();
  ASSERT_EQ(problem.observations.count(5), 1u);
  ASSERT_EQ(problem.observations.count(0), 1u);
  // Ten pixels as a share of the mean of width and height, squared: (10 / 140)^2, about 0.0051,
  // for the camera. The projector's larger picture gives (10 / 896)^2, about 0.00012, so its
  // observations count for more.
  const double camera_weight = std::pow(2.0 / (camera_w + camera_h) * 10.0, 2.0);
  const double projector_weight = std::pow(2.0 / (projector_w + projector_h) * 10.0, 2.0);
  const auto& from_camera = problem.observations.at(5);
  std::size_t camera_points = 0;
  for (const auto& [projector, set] : sets) {
    // Summed over the projectors to be compared with the camera's observations. An id shared by
    // two projectors would be stored once and make the totals differ.
    camera_points += set.at(5).size();
    for (const auto& [pixel, id] : set.at(5)) {
      ASSERT_EQ(from_camera.count(id), 1u);
      const auto& o = from_camera.at(id);
      // Observations lie at pixel centres, as shares of the image. Pixel 4880 is column 80 and row
      // 30, which gives 80.5 / 160 = 0.503 and 30.5 / 120 = 0.254.
      EXPECT_DOUBLE_EQ(o.x, (static_cast<double>(pixel % camera_w) + 0.5) / camera_w);
      EXPECT_DOUBLE_EQ(o.y, (static_cast<double>(pixel / camera_w) + 0.5) / camera_h);
      EXPECT_DOUBLE_EQ(o.variance, camera_weight);
    }
  }
  EXPECT_EQ(from_camera.size(), camera_points) << "the projectors' ids never meet";
  const auto& lit = problem.observations.at(1);
  ASSERT_FALSE(lit.empty());
  const auto& [first_id, first_seen] = *lit.begin();
  // A projector's point id holds its own pixel, so taking off projector 1's start of 2 * range is
  // enough to know where the observation must be.
  const std::uint64_t pixel = first_id - 2 * range;
  EXPECT_DOUBLE_EQ(first_seen.x, (static_cast<double>(pixel % projector_w) + 0.5) / projector_w);
  EXPECT_DOUBLE_EQ(first_seen.y, (static_cast<double>(pixel / projector_w) + 0.5) / projector_h);
  EXPECT_DOUBLE_EQ(first_seen.variance, projector_weight);

  const auto& camera_record = problem.intrinsic_priors.at(5);
  EXPECT_DOUBLE_EQ(camera_record.aspect_ratio, 160.0 / 120.0);
  // The aspect ratio comes from the image size and has a variance of 0, as do the distortion terms
  // of a device for which no lens distortion is asked.
  EXPECT_EQ(camera_record.aspect_ratio_variance, 0.0);
  EXPECT_EQ(camera_record.focal, 2.0);
  EXPECT_EQ(camera_record.skew, 0.0);
  EXPECT_EQ(camera_record.principal_point[0], 0.5);
  EXPECT_EQ(camera_record.k1_variance, 0.0) << "no lens distortion asked";
  const auto& distorted = problem.intrinsic_priors.at(0);
  EXPECT_EQ(distorted.k1, 0.1);
  EXPECT_EQ(distorted.k2, -0.02);
  EXPECT_EQ(distorted.k1_variance, 0.3);
  EXPECT_EQ(distorted.k2_variance, 0.4);

  // The devices of the scene state take their priors' frame from their
  // reference: projector 1 from its parent (-2), projector 0 from object 40;
  // the camera's reference (object 41) does not exist, so it keeps its own.
  EXPECT_EQ(scene_.calibrations[1].priors_position, (oxel::math::vector<3, double>{1, 2, 3}));
  EXPECT_EQ(scene_.calibrations[0].priors_position, (oxel::math::vector<3, double>{-4, 0, 0.5}));
  EXPECT_EQ(scene_.calibrations[0].priors_orientation(0, 1), -1.0);
  EXPECT_EQ(scene_.calibrations[5].priors_position, (oxel::math::vector<3, double>{7, 7, 7}));
}

TEST_F(slac_correspondences, roles_and_the_camera_only_mode_decide_what_enters) {
  struct role_case {
    const char* name;
    std::int32_t camera_role;
    std::int32_t projector_0_role;
    std::int32_t mvm;
    std::size_t sets;
    bool observations;
  };
  // Core keeps a projector out, leaving one set, but the third case has a Core camera and both
  // projectors still enter. An Unused camera leaves nothing. In the last case both sets are there
  // and just the observations are missing.
  for (const role_case& c : {role_case{"camera Unused", 3, 0, 1, 0, false},
                             role_case{"projector 0 Core", 0, 2, 1, 1, true},
                             role_case{"projector 0 Refine", 2, 1, 1, 2, true},
                             role_case{"camera only", 0, 0, 0, 2, false}}) {
    SCOPED_TRACE(c.name);
    scene_.calibrations[5].priors_role = c.camera_role;
    scene_.calibrations[0].priors_role = c.projector_0_role;
    slac_preset state = engine_->get_current_preset();
    state.spws.mvm = c.mvm;
    engine_->set_presets({state}, 0);
    testing::internal::CaptureStdout();
    // The return value is not looked at, since a case without any set is as valid here as the
    // others; the sets and observations tell them apart.
    engine_->compute_correspondences(false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine_->get_correspondence_sets().size(), c.sets);
    EXPECT_EQ(!engine_->get_calibration_problem().observations.empty(), c.observations);
  }
}

// ---- The pattern on the projector outputs ----

class slac_pattern_display : public slac_decoding {
 protected:
  // The target is as wide as the preset's resolution, 64 pixels for a code of 16 positions, so a
  // code cell covers four pixels.
  static constexpr int size = 64;
  void SetUp() override {
    slac_decoding::SetUp();
    if (HasFatalFailure()) return;
    slac_preset state;
    state.code_resolution = 16;
    state.resolution = 64;
    state.pattern_mode = 1;
    // Two outputs that differ in what is known of them: projector 3 has no size, projector 8 has
    // 1920 x 1080. The test on the inverted Gray code depends on this difference.
    state.slac_data_iter = {view_of(10, "Cam", {output_of(3, true, {0, 0}), output_of(8, true, {1920, 1080})})};
    use(state);
    // The code is drawn while the engine is busy with a run; when idle, the same call draws a flat
    // picture, as the first test checks at its end.
    engine_->set_busy(true);
    engine_->set_current_camera_index(0);
    engine_->set_current_output_index(0);
  }
  void TearDown() override {
    engine_->set_busy(false);
    slac_decoding::TearDown();
  }
  // The target keeps its own size while the width and height handed to the engine may be others,
  // even 0. It is cleared to grey first, so black in the result was drawn and not just left there.
  std::vector<oxel::gl::test::rgba_f> draw(std::int32_t projector, int width = size, int height = size) {
    oxel::gl::test::shader_target target(size, size, false);
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    engine_->draw_pattern(projector, width, height);
    return target.read();
  }
  static std::set<int> reds(const std::vector<oxel::gl::test::rgba_f>& pixels) {
    std::set<int> found;
    for (const auto& p : pixels) found.insert(static_cast<int>(p[0]));
    return found;
  }
};

TEST_F(slac_pattern_display, only_the_current_output_shows_the_code_in_the_pattern_colour) {
  EXPECT_EQ(reds(draw(7)), (std::set<int>{0})) << "another projector is black";
  const std::set<int> full = reds(draw(3));
  EXPECT_EQ(full, (std::set<int>{0, 255})) << "stripes at full intensity";

  slac_preset half = engine_->get_current_preset();
  // Half intensity turns the lit level of 255 into 127.5, hence the expected 128 with a tolerance
  // of 1. The code itself does not change, so setting the preset is enough.
  half.proj_intensity = 50;
  engine_->set_presets({half}, 0);
  const std::vector<oxel::gl::test::rgba_f> pixels = draw(-1);
  int lit = 0;
  for (const auto& p : pixels) {
    if (p[0] == 0) continue;
    ++lit;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 128, 1);
  }
  // More than one full row of the 64 x 64 target, so that the loop above has tested a real share
  // of pixels.
  EXPECT_GT(lit, 64) << "a projector id below 0 stands for the current output";

  // Limits the pattern to the second channel, green, so the red and blue of every pixel must be 0,
  // lit or not.
  engine_->set_pattern_colour_channel(1);
  for (const auto& p : draw(3)) {
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
  }
  EXPECT_EQ(engine_t::pattern_colour(2, 0.25), (std::array<float, 4>{0, 0, 0.25f, 1}));

  engine_->set_busy(false);
  EXPECT_TRUE(reds(draw(3)).size() == 1) << "idle and no focus grid: the pattern state's flat grey";
}

TEST_F(slac_pattern_display, gray_inverted_needs_the_outputs_size_and_fits_the_code_to_it) {
  slac_preset state = engine_->get_current_preset();
  state.pattern_mode = 2;
  engine_->set_presets({state}, 0);
  // The preset now has another pattern mode, so the engine's code has to be rebuilt before
  // anything is drawn.
  engine_->apply_preset_code(state);
  const oxel::test::log_capture log;
  const char* warning = "Projector resolution required - please set projector resolution (in projection study-mode)";
  // Neither the output nor the caller gives a size, so the code cannot be fitted and the output is
  // drawn black with a warning.
  EXPECT_EQ(reds(draw(3, 0, 0)), (std::set<int>{0}));
  now_ += 500;
  draw(3, 0, 0);
  EXPECT_EQ(log.count(oxel::WARNING, warning), 1) << "once a second";
  // The first warning came at 1000 and the call at 1500 was silent. At 2001 more than a second has
  // passed since that warning, so the next one is due.
  now_ += 501;
  draw(3, 0, 0);
  EXPECT_EQ(log.count(oxel::WARNING, warning), 2);
  EXPECT_EQ(log.count(oxel::WARNING, "(Note: This issue may have been triggered several times.)"), 2);

  engine_->set_current_output_index(1);
  draw(8, size, size);
  // The output's own 1920 x 1080 decides, not the 64 x 64 passed to the drawing: the resolution
  // becomes the next power of two that covers 1920, which is 2048 = 2^11, hence the 11 iterations.
  EXPECT_EQ(engine_->get_code().resolution_, 2048);
  EXPECT_EQ(engine_->get_code().max_iteration_, 11);
  // The fitted resolution goes into the preset too, so a later decode reads the pictures with the
  // code that was shown.
  EXPECT_EQ(engine_->get_current_preset().resolution, 2048);
}

}  // namespace
