// Secrets sealed with the user's own key: the stored form, the key file and
// values that must not open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/os/secret.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform::os;

TEST(secret, sealed_values_open_only_with_the_key_that_made_them) {
  oxel::test::temp_folder config;
  const oxel::test::scoped_environment where("XDG_CONFIG_HOME", config.path());
  const std::string sealed = protect_secret("pa ss\nword");
  ASSERT_TRUE(is_protected_secret(sealed));
  EXPECT_EQ(sealed.find("pa ss"), std::string::npos);
  EXPECT_NE(protect_secret("pa ss\nword"), sealed) << "a fresh nonce each time";
  EXPECT_EQ(unprotect_secret(sealed), "pa ss\nword");
  EXPECT_EQ(unprotect_secret(protect_secret("")), "");

  struct stat info {};
  ASSERT_EQ(::stat(secret_key_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string damaged = sealed;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {damaged, std::string("sealed1:"), std::string("sealed1:!!!"), std::string("plain")})
    EXPECT_FALSE(unprotect_secret(bad).has_value()) << bad;
  EXPECT_FALSE(is_protected_secret("plain"));

  oxel::test::temp_folder other;
  const oxel::test::scoped_environment elsewhere("XDG_CONFIG_HOME", other.path());
  EXPECT_FALSE(unprotect_secret(sealed).has_value()) << "another user's key";
}

}  // namespace
