#include "oxel/system/win32/registry_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace reg = platform::registry;

namespace {

class registry_values : public ::testing::Test {
 protected:
  oxel::test::temp_folder folder_;
  oxel::test::scoped_environment file_{"OXEL_REGISTRY_FILE", folder_.file("registry.txt")};
};

}  // namespace

TEST_F(registry_values, dword_of_missing_sub_key_is_refused_and_creates_nothing) {
  EXPECT_FALSE(oxel::win32::write_registry_dword("Software\\Missing", "Value", 1, reg::root::user));
  EXPECT_FALSE(std::filesystem::exists(folder_.file("registry.txt")));
  ASSERT_EQ(reg::create_key(reg::root::user, "Software\\Present"), reg::status::ok);
  EXPECT_FALSE(oxel::win32::write_registry_dword("Software\\Missing", "Value", 1, reg::root::user));
  EXPECT_FALSE(reg::read_values(reg::root::user, "Software\\Missing").has_value());
}

TEST_F(registry_values, dword_lands_under_the_given_root) {
  ASSERT_EQ(reg::create_key(reg::root::user, "Explorer"), reg::status::ok);
  ASSERT_EQ(reg::create_key(reg::root::machine, "Explorer"), reg::status::ok);
  ASSERT_TRUE(oxel::win32::write_registry_dword("Explorer", "Enabled", 0, reg::root::user));
  const auto user_values = reg::read_values(reg::root::user, "Explorer");
  ASSERT_EQ(user_values->size(), 1u);
  EXPECT_EQ((*user_values)[0].type, reg::value_type::dword);
  EXPECT_EQ((*user_values)[0].number, 0u);
  EXPECT_TRUE(reg::read_values(reg::root::machine, "Explorer")->empty());
}

TEST_F(registry_values, string_lands_under_the_machine_root) {
  ASSERT_EQ(reg::create_key(reg::root::machine, "Software\\Tavix"), reg::status::ok);
  ASSERT_TRUE(oxel::win32::write_registry_string("Software\\Tavix", "CurrentProject", "show"));
  const auto values = reg::read_values(reg::root::machine, "Software\\Tavix");
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].text, "show");
  EXPECT_FALSE(oxel::win32::write_registry_string("Software\\Other", "CurrentProject", "show"));
}

namespace {

struct lookup_case {
  const char* name;
  const char* key;
  const char* value_name;
  bool found;
  std::string text;  // what `out` holds afterwards
};

}  // namespace

TEST_F(registry_values, string_lookup_walks_the_values_in_file_order) {
  const std::string long_text(259, 'x');
  {
    std::ofstream file(folder_.file("registry.txt"));
    file << "# values as a change of project leaves them\n"
         << "[machine\\Software\\Tavix]\n"
         << "ProjectsDir=string:/home/me/shows\n"
         << "Long=string:" << long_text << "x\n"  // one byte past the buffer
         << "CurrentProject=string:beta\n"
         << "Empty=string:\n"
         << "Edge=string:" << long_text << "\n"
         << "Count=dword:65\n"
         << "[user\\Software\\Tavix]\n"
         << "UserOnly=string:u\n";
  }
  const lookup_case cases[] = {
      {"after_other_values", "Software\\Tavix", "CurrentProject", true, "beta"},
      {"first_value", "Software\\Tavix", "ProjectsDir", true, "/home/me/shows"},
      {"letter_case_differs", "Software\\Tavix", "CURRENTPROJECT", false, "unchanged"},
      {"lower_case", "Software\\Tavix", "currentproject", false, "unchanged"},
      {"missing_value", "Software\\Tavix", "Nothing", false, "unchanged"},
      {"missing_key", "Software\\Other", "CurrentProject", false, "unchanged"},
      {"user_key_not_searched", "Software\\Tavix", "UserOnly", false, "unchanged"},
      {"data_too_long", "Software\\Tavix", "Long", false, "unchanged"},
      {"data_at_the_limit", "Software\\Tavix", "Edge", true, long_text},
      {"empty_text", "Software\\Tavix", "Empty", true, ""},
      {"dword_bytes_as_text", "Software\\Tavix", "Count", true, "A"},
  };
  for (const lookup_case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(oxel::win32::read_registry_string(c.key, c.value_name, out), c.found) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
  }
}
