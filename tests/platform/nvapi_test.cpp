#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/log_level.h"
#include "platform/nvapi/boards.h"
#include "platform/nvapi/control_panel.h"
#include "platform/nvapi/driver.h"
#include "platform/nvapi/driver_internal.h"
#include "platform/nvapi/settings.h"
#include "platform/nvapi/settings_internal.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace nv = platform::nvapi;

namespace {

constexpr std::uint32_t triple_buffering = 0x20FDD1F9;

class nvapi_settings : public ::testing::Test {
 protected:
  void SetUp() override { nv::set_settings_file(path()); }
  void TearDown() override { nv::set_settings_file(""); }

  std::string path() const { return folder_.file("config/driver_settings.txt"); }
  void write_file(const std::string& text) const {
    std::filesystem::create_directories(folder_.file("config"));
    std::ofstream(path(), std::ios::binary) << text;
  }
  std::string read_file() const {
    std::ifstream file(path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // A session with the file loaded, and its global profile.
  struct loaded {
    nv::session s = nullptr;
    nv::profile p = nullptr;
    nv::status load = nv::status::error;
    ~loaded() { nv::drs_destroy_session(s); }
  };
  static void open(loaded& l) {
    nv::drs_create_session(l.s);
    l.load = nv::drs_load_settings(l.s);
    nv::drs_get_current_global_profile(l.s, l.p);
  }

  oxel::test::temp_folder folder_;
};

class nvapi_driver : public oxel::gl::test::display_test {};

}  // namespace

TEST_F(nvapi_settings, missing_file_gives_the_default_profile_without_settings) {
  loaded l;
  open(l);
  EXPECT_EQ(l.load, nv::status::ok);
  std::wstring name;
  ASSERT_EQ(nv::drs_get_profile_name(l.s, l.p, name), nv::status::ok);
  EXPECT_EQ(name, L"Workstation App - Dynamic Streaming");
  std::uint32_t value = 7;
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, triple_buffering, value), nv::status::setting_not_found);
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(nvapi_settings, saved_settings_round_trip_through_the_file) {
  {
    loaded writer;
    open(writer);
    ASSERT_EQ(nv::drs_set_setting(writer.s, writer.p, triple_buffering, 1), nv::status::ok);
    ASSERT_EQ(nv::drs_set_setting(writer.s, writer.p, 0x00000001, 4294967295u), nv::status::ok);
    ASSERT_EQ(nv::drs_save_settings(writer.s), nv::status::ok);
  }
  EXPECT_NE(read_file().find("0x20FDD1F9=1\n"), std::string::npos) << read_file();
  // No temporary file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder_.file("config"))) ++entries;
  EXPECT_EQ(entries, 1);

  loaded reader;
  open(reader);
  ASSERT_EQ(reader.load, nv::status::ok);
  std::uint32_t value = 0;
  ASSERT_EQ(nv::drs_get_setting(reader.s, reader.p, triple_buffering, value), nv::status::ok);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(nv::drs_get_setting(reader.s, reader.p, 0x00000001, value), nv::status::ok);
  EXPECT_EQ(value, 4294967295u);
  std::wstring name;
  ASSERT_EQ(nv::drs_get_profile_name(reader.s, reader.p, name), nv::status::ok);
  EXPECT_EQ(name, L"Workstation App - Dynamic Streaming");
}

TEST_F(nvapi_settings, sessions_see_other_sessions_changes_only_after_save_and_load) {
  loaded a;
  loaded b;
  open(a);
  open(b);
  ASSERT_EQ(nv::drs_set_setting(a.s, a.p, triple_buffering, 1), nv::status::ok);
  std::uint32_t value = 0;
  EXPECT_EQ(nv::drs_get_setting(b.s, b.p, triple_buffering, value), nv::status::setting_not_found);
  ASSERT_EQ(nv::drs_save_settings(a.s), nv::status::ok);
  ASSERT_EQ(nv::drs_load_settings(b.s), nv::status::ok);
  EXPECT_EQ(nv::drs_get_setting(b.s, b.p, triple_buffering, value), nv::status::ok);
}

TEST_F(nvapi_settings, profile_name_is_read_as_utf8) {
  write_file("profile=B\xC3\xBChne \xE2\x80\x93 Show\n");
  loaded l;
  open(l);
  std::wstring name;
  ASSERT_EQ(nv::drs_get_profile_name(l.s, l.p, name), nv::status::ok);
  EXPECT_EQ(name, L"B\u00FChne \u2013 Show");
}

TEST_F(nvapi_settings, lines_not_understood_are_skipped_with_one_warning) {
  write_file("# comment\r\n"
             "0x20FDD1F9=1\r\n"
             "0x20FDD1F9\n"          // no value
             "20FDD1F9=1\n"          // no 0x
             "0x1=-3\n"              // negative
             "0x2=4294967296\n"      // too large
             "0x123456789=1\n"       // id of more than 32 bits
             "0x3=12\n");
  oxel::test::log_capture log;
  loaded l;
  open(l);
  EXPECT_EQ(l.load, nv::status::ok);
  EXPECT_EQ(log.count(oxel::WARNING, "5 line(s) not understood"), 1);
  EXPECT_EQ(log.count(oxel::WARNING, "the first is line 3"), 1);
  std::uint32_t value = 0;
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, triple_buffering, value), nv::status::ok);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, 0x3, value), nv::status::ok);
  EXPECT_EQ(value, 12u);
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, 0x1, value), nv::status::setting_not_found);
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, 0x2, value), nv::status::setting_not_found);
}

TEST_F(nvapi_settings, oversized_file_is_refused_and_the_session_kept) {
  loaded l;
  open(l);
  ASSERT_EQ(nv::drs_set_setting(l.s, l.p, triple_buffering, 1), nv::status::ok);
  write_file(std::string(nv::detail::max_settings_file_bytes + 1, '#'));
  oxel::test::log_capture log;
  EXPECT_EQ(nv::drs_load_settings(l.s), nv::status::error);
  EXPECT_EQ(log.count(oxel::WARNING, "is larger than"), 1);
  std::uint32_t value = 0;
  EXPECT_EQ(nv::drs_get_setting(l.s, l.p, triple_buffering, value), nv::status::ok);
}

TEST_F(nvapi_settings, failed_save_is_reported) {
  write_file("0x20FDD1F9=1\n");
  // A folder where the file should be: the rename cannot replace it.
  nv::set_settings_file(folder_.file("config"));
  loaded l;
  open(l);
  oxel::test::log_capture log;
  EXPECT_EQ(nv::drs_save_settings(l.s), nv::status::error);
  EXPECT_EQ(log.count(oxel::WARNING, "cannot be written"), 1);
  EXPECT_EQ(read_file(), "0x20FDD1F9=1\n");
}

TEST_F(nvapi_settings, unknown_session_or_profile_is_an_error) {
  loaded l;
  open(l);
  const nv::session stale = l.s;
  nv::session other = nullptr;
  nv::drs_create_session(other);
  ASSERT_EQ(nv::drs_destroy_session(other), nv::status::ok);
  std::uint32_t value = 0;
  std::wstring name;
  EXPECT_EQ(nv::drs_destroy_session(other), nv::status::error);
  EXPECT_EQ(nv::drs_load_settings(other), nv::status::error);
  EXPECT_EQ(nv::drs_get_setting(other, l.p, triple_buffering, value), nv::status::error);
  EXPECT_EQ(nv::drs_get_profile_name(stale, nullptr, name), nv::status::error);
  nv::profile p = nullptr;
  EXPECT_EQ(nv::drs_get_current_global_profile(nullptr, p), nv::status::error);
}

TEST(nvapi_settings_text, parses_profile_and_settings_and_counts_bad_lines) {
  struct text_case {
    const char* text;
    const char* profile;
    std::size_t values;
    int bad_lines;
    int first_bad_line;
  };
  const text_case cases[] = {
      {"", "", 0, 0, 0},
      {"profile=A\nprofile=B\n", "B", 0, 0, 0},
      {"profile=\n0xff=1\n0xFF=2", "", 1, 0, 0},
      {"\n\n#x\nbad\n", "", 0, 1, 4},
      {"0x=1\n0xg=1\nprofile\n0x1=1a\n", "", 0, 4, 1},
  };
  for (const text_case& c : cases) {
    nv::detail::parse_report report;
    const auto doc = nv::detail::parse_settings(c.text, report);
    EXPECT_EQ(doc.profile_name, c.profile) << c.text;
    EXPECT_EQ(doc.values.size(), c.values) << c.text;
    EXPECT_EQ(report.bad_lines, c.bad_lines) << c.text;
    EXPECT_EQ(report.first_bad_line, c.first_bad_line) << c.text;
  }
  nv::detail::parse_report report;
  EXPECT_EQ(nv::detail::parse_settings("0xff=1\n0xFF=2", report).values.at(0xFF), 2u);
}

TEST(nvapi_driver_version, number_is_the_driver_version_in_the_gl_version_text) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", 2203},
      {"4.6.0 NVIDIA 531.41", 53141},
      {"3.1 Mesa 23.0.0-devel", 2300},
      {"4.5", 405},
      {"4.5 (Core Profile)", 405},
      {"", 0},
      {"unknown", 0},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(nv::detail::driver_version_number(text), number) << text;
}

TEST_F(nvapi_driver, driver_strings_come_from_the_current_gl_context) {
  std::uint32_t version = 0;
  std::string branch;
  auto window = oxel::gl::test::make_current_window();
  ASSERT_EQ(nv::get_driver_and_branch_version(version, branch), nv::status::ok);
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string gl_version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_FALSE(renderer.empty());
  EXPECT_EQ(branch, renderer + " / " + gl_version);
  EXPECT_EQ(version, nv::detail::driver_version_number(gl_version));
  EXPECT_GT(version, 0u);

  window.reset();
  EXPECT_EQ(nv::get_driver_and_branch_version(version, branch), nv::status::error);
}

TEST(nvapi_boards, host_has_no_gpu_and_no_frame_lock_board) {
  std::vector<nv::gpu_handle> gpus;
  EXPECT_EQ(nv::enum_physical_gpus(gpus), nv::status::nvidia_device_not_found);
  EXPECT_TRUE(gpus.empty());
  std::array<nv::gsync_device, nv::max_gsync_devices> devices{};
  std::uint32_t count = 9;
  EXPECT_EQ(nv::gsync_enum_sync_devices(devices, count), nv::status::nvidia_device_not_found);
  EXPECT_EQ(count, 9u);
  nv::gsync_status_params status;
  EXPECT_EQ(nv::gsync_get_status_parameters(nv::gsync_device{1}, status), nv::status::nvidia_device_not_found);
  EXPECT_EQ(nv::gsync_set_sync_state_settings({}, 0), nv::status::nvidia_device_not_found);
  EXPECT_EQ(nv::load_control_panel("nvcpl.dll"), nullptr);
}
