/*
 * Checks nvapi_wrapper against a driver settings file that the fixture writes and against fake
 * boards that stand in for real ones. Settings tests write the file, call the wrapper and compare
 * the answer with the warnings caught in a log capture. Board tests install their boards before
 * they build the wrapper, then read load and temperature. The settings path is shared state
 * outside the wrapper, so the fixture sets it before each test and replaces it afterwards.
 */
#include "oxel/gl/nvapi_wrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "oxel/gl/nvcpl.h"
#include "oxel/log_level.h"
#include "platform/nvapi/settings.h"
#include "platform/nvapi/settings_internal.h"
#include "tests/oxel/gl/fake_boards.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/cout_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace nv = platform::nvapi;
using oxel::gl::nvapi_wrapper;
using oxel::gl::test::fake_boards;

namespace {

// A wrapper over a settings file of the test's own.
class nvapi_wrapper_test : public ::testing::Test {
 protected:
  // The path is not kept in a wrapper object, so it outlasts the test body. TearDown replaces it
  // while folder_ still exists, because gtest destroys the fixture only after TearDown.
  void SetUp() override { nv::set_settings_file(folder_.file("driver_settings.txt")); }
  void TearDown() override { nv::set_settings_file(""); }

  void write_settings(const std::string& text) const {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next wrapper call. Binary mode keeps line ends and UTF-8 bytes as given, and opening
    // truncates what an earlier call wrote.
    std::ofstream(folder_.file("driver_settings.txt"), std::ios::binary) << text;
  }

  oxel::test::temp_folder folder_;
};

class nvapi_wrapper_gl : public oxel::gl::test::display_test {};

}  // namespace

TEST_F(nvapi_wrapper_test, starts_valid_with_the_expected_global_profile) {
  nvapi_wrapper wrapper;
  EXPECT_TRUE(wrapper.is_valid());
  // Nothing has been written yet, so this is the name expected when the file gives no profile.
  EXPECT_EQ(wrapper.get_global_profiles(), "Workstation App - Dynamic Streaming");
  // The file changes after the wrapper was built, so the second answer must come from a new read
  // and not from a value kept at construction. The hex escape ends at the "h", which is no hex
  // digit.
  write_settings("profile=B\xC3\xBChne\n");
  EXPECT_EQ(wrapper.get_global_profiles(), "B\xC3\xBChne");
}

TEST_F(nvapi_wrapper_test, triple_buffering_is_on_only_when_the_setting_is_one) {
  const std::pair<const char*, bool> cases[] = {
      {"", false},                     // absent from the profile
      {"0x20FDD1F9=0\n", false},
      {"0x20FDD1F9=1\n", true},
      {"0x20FDD1F9=2\n", false},
  };
  nvapi_wrapper wrapper;
  for (const auto& [file, enabled] : cases) {
    write_settings(file);
    // A fresh capture for each case keeps the counts apart. The first case also shows that an
    // absent setting means off, without a warning.
    oxel::test::log_capture log;
    EXPECT_EQ(wrapper.is_triple_buffering_enabled(), enabled) << file;
    EXPECT_EQ(log.count(oxel::WARNING), 0) << file;
  }
  // 99 is a marker: a lookup that finds nothing must leave the caller's variable as it was.
  std::uint32_t value = 99;
  write_settings("");
  EXPECT_EQ(wrapper.set_driver_setting(nvapi_wrapper::ogl_triple_buffer_id, value), nv::status::setting_not_found);
  EXPECT_EQ(value, 99u);
}

TEST_F(nvapi_wrapper_test, unreadable_settings_are_reported_by_the_asking_call) {
  // One byte more than the limit, so loading has to fail.
  write_settings(std::string(nv::detail::max_settings_file_bytes + 1, '#'));
  nvapi_wrapper wrapper;
  oxel::test::log_capture log;
  std::uint32_t value = 0;
  EXPECT_EQ(wrapper.set_driver_setting(nvapi_wrapper::ogl_triple_buffer_id, value), nv::status::error);
  // One failure gives two warnings: the first names the asking method and the step that failed,
  // the second gives the status as text.
  EXPECT_EQ(log.count(oxel::WARNING, "nvapi_wrapper::set_driver_setting : NvAPI_DRS_LoadSettings failed."), 1);
  EXPECT_EQ(log.count(oxel::WARNING, "nvapi_wrapper - error : Generic error"), 1);
  // The bool and string getters have no status to return, so a failed load comes out as false and
  // as an empty name.
  EXPECT_FALSE(wrapper.is_triple_buffering_enabled());
  EXPECT_EQ(wrapper.get_global_profiles(), "");
  EXPECT_EQ(log.count(oxel::WARNING, "nvapi_wrapper::get_global_profiles : NvAPI_DRS_LoadSettings failed."), 1);
}

TEST_F(nvapi_wrapper_test, gpu_load_and_temperature_are_unavailable_without_a_board) {
  nvapi_wrapper wrapper;
  // -1 means that there is no board to ask. Boards that are present but silent give a load of 0
  // instead, as a later test shows.
  EXPECT_EQ(wrapper.get_gpu_usage(), -1.0);
  EXPECT_EQ(wrapper.get_gpu_temperature(), -1);
}

TEST_F(nvapi_wrapper_test, gpu_load_and_temperature_are_the_highest_over_the_boards) {
  auto boards = std::make_shared<fake_boards>();
  // Each entry holds a handle, the status the board answers with, its load and its temperatures.
  // Load is max(35, 72) = 72 and temperature is max(51, 64, 58) = 64, so the two results come from
  // different boards. The 99s of the failing board would win both if its status were ignored.
  boards->add_gpu({nv::gpu_handle{1}, nv::status::ok, 35, {51, 64}});
  boards->add_gpu({nv::gpu_handle{2}, nv::status::error, 99, {99}});  // does not answer
  boards->add_gpu({nv::gpu_handle{3}, nv::status::ok, 72, {58}});
  oxel::gl::test::scoped_boards installed(boards);
  nvapi_wrapper wrapper;
  EXPECT_EQ(wrapper.get_gpu_usage(), 72.0);
  EXPECT_EQ(wrapper.get_gpu_temperature(), 64);
}

TEST_F(nvapi_wrapper_test, boards_that_do_not_answer_give_zero_load_and_no_temperature) {
  auto boards = std::make_shared<fake_boards>();
  boards->add_gpu({nv::gpu_handle{1}, nv::status::error, 50, {40}});
  oxel::gl::test::scoped_boards installed(boards);
  nvapi_wrapper wrapper;
  EXPECT_EQ(wrapper.get_gpu_usage(), 0.0);
  EXPECT_EQ(wrapper.get_gpu_temperature(), -1);
}

TEST_F(nvapi_wrapper_test, construction_reads_the_frame_lock_boards_once) {
  // The capture must exist before the wrapper, since the message is logged during construction.
  oxel::test::log_capture log;
  nvapi_wrapper wrapper;
  EXPECT_EQ(log.count(oxel::INFO, "No nVidia GSync Devices found."), 1);
  EXPECT_FALSE(wrapper.get_sync().is_device_present());
  EXPECT_FALSE(wrapper.get_sync().is_monitoring());
}

TEST(nvapi_wrapper_status, only_failures_are_reported) {
  oxel::test::log_capture log;
  EXPECT_EQ(nvapi_wrapper::report_status(nv::status::ok), nv::status::ok);
  EXPECT_EQ(log.count(oxel::WARNING), 0);
  // A missing setting does count as a failure here, although is_triple_buffering_enabled passes
  // over it silently.
  EXPECT_EQ(nvapi_wrapper::report_status(nv::status::setting_not_found), nv::status::setting_not_found);
  EXPECT_EQ(log.count(oxel::WARNING, "nvapi_wrapper - error : Setting not found"), 1);
}

TEST(nvapi_wrapper_driver, version_needs_a_current_gl_context) {
  nvapi_wrapper wrapper;
  oxel::test::log_capture log;
  EXPECT_EQ(wrapper.get_driver_version(), "");
  EXPECT_EQ(log.count(oxel::WARNING,
                      "nvapi_wrapper::get_driver_version : NvAPI_SYS_GetDriverAndBranchVersion failed."),
            1);
}

TEST_F(nvapi_wrapper_gl, driver_version_names_the_gl_driver_and_its_version) {
  auto window = oxel::gl::test::make_current_window();
  nvapi_wrapper wrapper;
  const std::string version = wrapper.get_driver_version();
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Searching backwards from position 0 can match only at the start, so this is a "starts with"
  // check.
  EXPECT_EQ(version.rfind(renderer + " / ", 0), 0u) << version;
  // The last dash is taken because the renderer name may contain one too.
  const std::size_t dash = version.rfind(" - ");
  ASSERT_NE(dash, std::string::npos) << version;
  EXPECT_GT(std::stoul(version.substr(dash + 3)), 0u) << version;
}

TEST(nvcpl, control_panel_library_is_absent_and_gives_no_temperature) {
  // Both captures start before the first get_instance call, because the messages checked at the
  // end must come out during this test.
  oxel::test::cout_capture console;
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  oxel::gl::nvcpl* cpl = oxel::gl::nvcpl::get_instance();
  ASSERT_NE(cpl, nullptr);
  EXPECT_EQ(cpl, oxel::gl::nvcpl::get_instance());
  EXPECT_FALSE(cpl->is_loaded());
  EXPECT_EQ(cpl->get_temperature(), -1);
  EXPECT_NE(console.text().find("Unable to load nvcpl.dll"), std::string::npos);
  EXPECT_EQ(log.count(oxel::ERROR, "nvcpl_lib_ != 0"), 1);
}
