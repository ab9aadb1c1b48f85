#include "oxel/system/win32/registry_values.h"

#include <gtest/gtest.h>

#include <filesystem>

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
