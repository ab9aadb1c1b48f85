// The auto-calibration records: their defaults, copies and saved form.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/calibration_tools/slac_data.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::calibration::lssd;
using oxel::calibration::slac_output;
using oxel::calibration::slac_preset;
using oxel::calibration::slac_preset_data;

// Collects what write_xml produces in memory, so that a test can compare the saved text exactly,
// with its blanks and line breaks.
template <class Record>
std::string text_of(const Record& record) {
  std::ostringstream out;
  record.write_xml(out);
  return out.str();
}

// Reads into a newly built record, so a field that the text leaves out shows its default. A failed
// read is not reported here; a test sees it in the fields and in the log.
template <class Record>
Record read_back(const std::string& text) {
  Record record;
  std::istringstream in(text);
  record.read_xml(in);
  return record;
}

// The ransac_options tag stands twice on purpose: the outer pair belongs to the field, the inner
// pair to the record inside it. The empty line after the inner close tag is part of the layout,
// because the text is compared character by character.
const char* const default_lssd_text =
    "<lssd>\n<outlier_detection>\n0\n</outlier_detection>\n<minimal_range>\n0\n</minimal_range>\n"
    "<expected_count>\n6\n</expected_count>\n<min_inlier_distance>\n0.005\n</min_inlier_distance>\n"
    "<light_sensor_mode>\n2\n</light_sensor_mode>\n<light_sensor_tolerance>\n5\n</light_sensor_tolerance>\n"
    "<ransac_options>\n<ransac_options>\n<min_points>\n6\n</min_points>\n<min_inliers>\n6\n</min_inliers>\n"
    "<max_iterations>\n20\n</max_iterations>\n</ransac_options>\n\n</ransac_options>\n</lssd>\n";

// Two layouts mix here: the name and the two indices put tag, value and close tag on lines of
// their own, while the simple settings keep them on one line with blanks around the value. The
// lssd record is embedded with its own tags inside lsd. An empty camera list leaves no element at
// all.
const char* const default_state_text =
    "<slac_preset>\n<name>\nSlac State\n</name>\n<id>\n-1\n</id>\n"
    "<selected_slac_data_index>\n-1\n</selected_slac_data_index>\n"
    "<light_sep> 10 </light_sep>\n<max_error> 5 </max_error>\n<min_d> 0 </min_d>\n<cam_delay> 250 </cam_delay>\n"
    "<proj_intensity> 100 </proj_intensity>\n<sl_window> 5 </sl_window>\n<frame_exposure> 2 </frame_exposure>\n"
    "<filtering_ratio> 0.5 </filtering_ratio>\n<filtering_count> 0 </filtering_count>\n"
    "<resolution> 512 </resolution>\n<code_resolution> 64 </code_resolution>\n<filtering> 0 </filtering>\n"
    "<use_pj_clip> 1 </use_pj_clip>\n<use_cam_calib> 1 </use_cam_calib>\n<async_mode> 0 </async_mode>\n"
    "<calib_points_mode> 1 </calib_points_mode>\n<input_calib_mode> 2 </input_calib_mode>\n"
    "<apply_calib_mode> 1 </apply_calib_mode>\n<pattern_mode> 1 </pattern_mode>\n"
    "<lsd> <lssd>\n<outlier_detection>\n0\n</outlier_detection>\n<minimal_range>\n0\n</minimal_range>\n"
    "<expected_count>\n6\n</expected_count>\n<min_inlier_distance>\n0.005\n</min_inlier_distance>\n"
    "<light_sensor_mode>\n2\n</light_sensor_mode>\n<light_sensor_tolerance>\n5\n</light_sensor_tolerance>\n"
    "<ransac_options>\n<ransac_options>\n<min_points>\n6\n</min_points>\n<min_inliers>\n6\n</min_inliers>\n"
    "<max_iterations>\n20\n</max_iterations>\n</ransac_options>\n\n</ransac_options>\n</lssd>\n </lsd>\n"
    "<spws> <sws>\n<sp_id>\n-1\n</sp_id>\n<res>\n30\n</res>\n<min_rc>\n2\n</min_rc>\n<min_ra>\n15\n</min_ra>\n"
    "<min_rl>\n1\n</min_rl>\n<max_rl>\n50\n</max_rl>\n<model_name>\n\n</model_name>\n<mvm>\n0\n</mvm>\n</sws>\n"
    " </spws>\n</slac_preset>\n";

// A camera with two projectors and settings away from the defaults.
slac_preset_data wall_camera() {
  slac_preset_data camera;
  camera.name = "wall camera";
  camera.id = 4;
  camera.input_id = 11;
  camera.input_li = 2;
  camera.input_preset_id = 7;
  // Both flags are the reverse of what a new slac_preset_data holds, which the defaults test pins
  // as true and false.
  camera.auto_calibrate_input = false;
  camera.append_calib_points = true;
  camera.output_settings.exposure = 3000;
  camera.output_settings.gain = 0.25;
  camera.recon_settings.track_ostrels = false;
  // Neither output has the 1920 by 1080 resolution that an output holds after reading, so the
  // round-trip test can tell an unsaved resolution from a saved one. The second output also ends
  // in false, to show that this flag is saved.
  camera.output_id_list.push_back(slac_output("A-SRV", 21, 5, {1280, 800}, true));
  camera.output_id_list.push_back(slac_output("", 22, 6, {3840, 2160}, false));
  return camera;
}

}  // namespace

TEST(slac_records, defaults_of_a_state_and_of_a_camera_entry) {
  const slac_preset state;
  EXPECT_EQ(state.name, "Slac State");
  EXPECT_EQ(state.spws.sp_id, -1);
  EXPECT_EQ(state.lsd.ransac_options, (oxel::calibration::ransac_options{6, 6, 20}));
  EXPECT_TRUE(state.slac_data_iter.empty());

  const slac_preset_data camera;
  EXPECT_TRUE(camera.auto_calibrate_input);
  EXPECT_FALSE(camera.append_calib_points);
  EXPECT_EQ(camera.input_settings.ir_power, 0.0);
  EXPECT_EQ(camera.recon_settings.ir_power, 15.0);
  // Setting the one known difference equal (15 becomes 0) lets the whole records be compared, so a
  // default that drifts in another compared field is noticed without naming each field.
  oxel::calibration::slac_input_settings recon_without_power = camera.recon_settings;
  recon_without_power.ir_power = camera.input_settings.ir_power;
  EXPECT_EQ(recon_without_power, camera.input_settings) << "input and reconstruction differ only in IR power";
  EXPECT_NE(camera.output_settings, camera.input_settings);
}

// Saved fields and run-time data are checked apart: same_saved_fields passes in the round-trip
// test even where unsaved values were lost, so it cannot prove that the picture, the
// correspondences and the caches were copied.
TEST(slac_records, a_state_copy_takes_cameras_outputs_pictures_and_caches) {
  slac_preset state;
  state.slac_data_iter.push_back(wall_camera());
  // This reference points into the list, so no camera may be added while it is in use. After the
  // self-assignment the checks index the list again instead of relying on it.
  slac_preset_data& camera = state.slac_data_iter[0];
  camera.last_frame = oxel::picture<3>(4, 2);
  camera.correspondences.push_back({0.1, 0.2, 0.3, 0.4});
  camera.decoded_images[1].width = 8;
  camera.float_frame = {0.5f, 0.25f};

  const slac_preset copy = state;
  ASSERT_EQ(copy.slac_data_iter.size(), 1u);
  const slac_preset_data& copied = copy.slac_data_iter[0];
  EXPECT_TRUE(copied.same_saved_fields(camera));
  EXPECT_EQ(copied.output_id_list, camera.output_id_list);
  EXPECT_EQ(copied.last_frame.width(), 4);
  ASSERT_EQ(copied.correspondences.size(), 1u);
  EXPECT_EQ(copied.correspondences[0].projector_y, 0.4);
  EXPECT_EQ(copied.decoded_images.at(1).width, 8);
  EXPECT_EQ(copied.float_frame, camera.float_frame);

  // The reference keeps a compiler from warning about a plain state = state. An assignment that
  // emptied its lists before copying would lose the camera here; the copy made earlier serves as
  // the expected value.
  slac_preset& self = state;
  state = self;
  ASSERT_EQ(state.slac_data_iter.size(), 1u);
  EXPECT_TRUE(state.same_saved_fields(copy));
  EXPECT_EQ(state.slac_data_iter[0].decoded_images.at(1).width, 8);
}

TEST(slac_text, a_default_state_writes_the_saved_layout_and_reads_back_equal) {
  EXPECT_EQ(text_of(slac_preset()), default_state_text);
  EXPECT_EQ(text_of(lssd()), default_lssd_text);
  // These three fields start away from their defaults because a new record could not show a
  // skipped field: it would hold the right value anyway. Reading the default text over them must
  // turn "other", true and 128 back into "Slac State", false and 64.
  slac_preset changed;
  changed.name = "other";
  changed.filtering = true;
  changed.code_resolution = 128;
  const slac_preset back = read_back<slac_preset>(default_state_text);
  EXPECT_TRUE(back.same_saved_fields(slac_preset()));
  std::istringstream in(default_state_text);
  changed.read_xml(in);
  EXPECT_TRUE(changed.same_saved_fields(slac_preset())) << "every saved field is read";
}

TEST(slac_text, cameras_and_outputs_come_back_with_unsaved_fields_at_their_defaults) {
  slac_preset state;
  // Repeated blanks at the start, inside and at the end show that the name is not read with a
  // plain >>, which would skip the leading ones and stop after "two".
  state.name = "  two  cameras ";
  state.slac_data_iter.push_back(wall_camera());
  // A default camera after the filled one covers an entry without outputs, and shows that values
  // of the first camera do not leak into the second.
  state.slac_data_iter.push_back(slac_preset_data());
  state.spws.model_name = "stage model";
  state.lsd.ransac_options.max_iterations = 77;
  // The acquisition step is not part of the saved form, so the 9 set here has to come back as 0.
  state.slac_data_iter[0].acquisition_step = 9;
  const std::string text = text_of(state);
  const slac_preset back = read_back<slac_preset>(text);
  EXPECT_TRUE(back.same_saved_fields(state));
  EXPECT_EQ(back.name, "  two  cameras ") << "leading, inner and trailing blanks survive";
  ASSERT_EQ(back.slac_data_iter.size(), 2u);
  const slac_preset_data& camera = back.slac_data_iter[0];
  ASSERT_EQ(camera.output_id_list.size(), 2u);
  for (const slac_output& output : camera.output_id_list) {
    EXPECT_EQ(output.projector_key_id, -1);
    EXPECT_EQ(output.output_resolution, (std::array<std::int32_t, 2>{1920, 1080}));
  }
  EXPECT_FALSE(camera.output_id_list[1].ur);
  EXPECT_EQ(camera.acquisition_step, 0);
  EXPECT_EQ(back.spws.model_name, "stage model");
  // Writing the reread state must give the same text again, which also covers a value that
  // same_saved_fields might not compare.
  EXPECT_EQ(text_of(back), text);
}

TEST(slac_text, older_tags_set_the_fields_they_stand_for) {
  struct older_case {
    const char* name;
    std::string elements;
    int calib_points_mode;
    int pattern_mode;
    double minimal_range;
    int expected_count;
  };
  // Each case lists the expected value of all four fields; those its tags do not touch stay at the
  // defaults 1, 1, 0.0 and 6. Where a current tag comes first, the older one after it wins:
  // pattern_mode 2 followed by sliding_pattern 1 gives 1, and calib_points_mode 3 followed by
  // use_active_points 0 gives 1. Only sliding_pattern 0 changes nothing.
  const older_case cases[] = {
      {"sliding_pattern_0_leaves_the_mode", "<pattern_mode> 2 </pattern_mode> <sliding_pattern> 0 </sliding_pattern>",
       1, 2, 0.0, 6},
      {"sliding_pattern_1", "<pattern_mode> 2 </pattern_mode> <sliding_pattern> 1 </sliding_pattern>", 1, 1, 0.0, 6},
      {"gaussian_grid_1", "<gaussian_grid> 1 </gaussian_grid>", 1, 0, 0.0, 6},
      {"use_active_points_1", "<use_active_points> 1 </use_active_points>", 0, 1, 0.0, 6},
      {"use_active_points_0", "<calib_points_mode> 3 </calib_points_mode> <use_active_points> 0 </use_active_points>",
       1, 1, 0.0, 6},
      {"light_sensor_range_and_count", "<lstr> 0.25 </lstr> <lstec> 9 </lstec>", 1, 1, 0.25, 9},
  };
  for (const older_case& c : cases) {
    SCOPED_TRACE(c.name);
    const slac_preset state = read_back<slac_preset>("<slac_preset> " + c.elements + " </slac_preset>");
    EXPECT_EQ(state.calib_points_mode, c.calib_points_mode);
    EXPECT_EQ(state.pattern_mode, c.pattern_mode);
    EXPECT_EQ(state.lsd.minimal_range, c.minimal_range);
    EXPECT_EQ(state.lsd.expected_count, c.expected_count);
  }
  // This older output entry has just two lines, the server text and the projector number. The text
  // is a whole line, since "B-SRV main" keeps its blank, and the missing flag leaves ur at true.
  const slac_preset_data camera = read_back<slac_preset_data>(
      "<slac_preset_data>\n<output_id_list_iter>\nB-SRV main\n14\n</output_id_list_iter>\n</slac_preset_data>\n");
  ASSERT_EQ(camera.output_id_list.size(), 1u);
  EXPECT_EQ(camera.output_id_list[0].varelo_id, "B-SRV main");
  EXPECT_EQ(camera.output_id_list[0].projector_id, 14);
  EXPECT_TRUE(camera.output_id_list[0].ur);
}

TEST(slac_text, bad_input_keeps_what_was_read_and_logs_the_close_tag_check) {
  // Options wrapped once: the inner reader finds no record and steps back,
  // and the field's close-tag check fails.
  {
    oxel::test::log_capture log;
    // The values 1 and 2 differ from the default 6, so it would show if the reader took them in
    // spite of the missing inner tag. The count of 8 stands before the broken part and has to
    // survive.
    const lssd settings = read_back<lssd>(
        "<lssd>\n<expected_count>\n8\n</expected_count>\n<ransac_options>\n<min_points>\n1\n</min_points>\n"
        "<min_inliers>\n2\n</min_inliers>\n</ransac_options>\n</lssd>\n");
    EXPECT_EQ(settings.ransac_options, (oxel::calibration::ransac_options{6, 6, 20}));
    EXPECT_EQ(settings.expected_count, 8);
    // At least one message is asked for, not exactly one, because the failure may upset the checks
    // of the enclosing tags too.
    EXPECT_GE(log.count(oxel::ERROR, "token == ::std::string( \"</ransac_options>\" )"), 1);
  }
  // A text cut short inside the second camera keeps the first and what the
  // second had so far.
  {
    slac_preset state;
    state.cam_delay = 90;
    state.slac_data_iter.push_back(wall_camera());
    state.slac_data_iter.push_back(wall_camera());
    const std::string text = text_of(state);
    // The last <input_li> belongs to the second camera, so the cut falls right behind that
    // camera's input_id. Hence 11 is read, while input_li stays at its default of -1 instead of
    // the 2 that was saved.
    const std::string cut = text.substr(0, text.rfind("<input_li>"));
    oxel::test::log_capture log;
    const slac_preset back = read_back<slac_preset>(cut);
    EXPECT_EQ(back.cam_delay, 90);
    ASSERT_EQ(back.slac_data_iter.size(), 2u);
    EXPECT_TRUE(back.slac_data_iter[0].same_saved_fields(wall_camera()));
    EXPECT_EQ(back.slac_data_iter[1].input_id, 11);
    EXPECT_EQ(back.slac_data_iter[1].input_li, -1);
    // The end of the text also fails the check of the outermost record, although the cut happened
    // inside a camera.
    EXPECT_GE(log.count(oxel::ERROR, "token == ::std::string( \"</slac_preset>\" )"), 1);
  }
  // A value that does not parse stops the reader; the record is not opened
  // by a foreign token at all.
  {
    // The word "none" is no number. Since C++11 a failed extraction writes 0 to its target, so
    // sp_id ends at 0 and not at its default of -1.
    std::istringstream in("<sws>\n<sp_id>\nnone\n</sp_id>\n</sws>\n");
    oxel::calibration::sws settings;
    oxel::test::log_capture log;
    settings.read_xml(in);
    EXPECT_EQ(log.count(oxel::ERROR, "</sws>"), 1);
    EXPECT_EQ(settings.sp_id, 0) << "the failed extraction stores 0";
    // The opening token belongs to another record. The reader must give it back, or a caller
    // trying one record type after another would lose the tag.
    std::istringstream other("<slac_state> x");
    slac_preset state;
    state.read_xml(other);
    std::string next;
    other >> next;
    EXPECT_EQ(next, "<slac_state>") << "the stream goes back for the caller";
  }
}
