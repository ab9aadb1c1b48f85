// Secrets sealed with the user's own key: the stored form, the key file and
// values that must not open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/secret.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform::os;

TEST(secret, sealed_values_open_only_with_the_key_that_made_them) {
  oxel::test::temp_folder config;
  // Points the key file into an empty folder, so the first protect_secret call has to create the
  // key.
  const oxel::test::scoped_environment where("XDG_CONFIG_HOME", config.path());
  const std::string sealed = protect_secret("pa ss\nword");
  ASSERT_TRUE(is_protected_secret(sealed));
  EXPECT_EQ(sealed.find("pa ss"), std::string::npos);
  EXPECT_NE(protect_secret("pa ss\nword"), sealed) << "a fresh nonce each time";
  EXPECT_EQ(unprotect_secret(sealed), "pa ss\nword");
  // An empty secret is a valid one: it opens to an empty string, which differs from the empty
  // optional of a failure.
  EXPECT_EQ(unprotect_secret(protect_secret("")), "");

  struct stat info {};
  ASSERT_EQ(::stat(secret_key_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string damaged = sealed;
  // Swaps one character in the middle for another that is sure to differ: an A becomes B, anything
  // else becomes A.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  for (const std::string& bad : {damaged, std::string("sealed1:"), std::string("sealed1:!!!"), std::string("plain")})
    EXPECT_FALSE(unprotect_secret(bad).has_value()) << bad;
  EXPECT_FALSE(is_protected_secret("plain"));

  oxel::test::temp_folder other;
  // From here on the lookup goes to a folder without the first key, so the value sealed above must
  // not open.
  const oxel::test::scoped_environment elsewhere("XDG_CONFIG_HOME", other.path());
  EXPECT_FALSE(unprotect_secret(sealed).has_value()) << "another user's key";
}

// Several sealers at once on a user without a key: each gets the one key
// (none sees a key file half written and seals nothing), and every value
// opens with it.
TEST(secret, sealers_racing_for_the_first_key_all_seal_with_the_one_key) {
  // A fresh folder in each round brings the race for the first key back, giving it 20 chances to
  // go wrong.
  for (int round = 0; round < 20; ++round) {
    oxel::test::temp_folder config;
    const oxel::test::scoped_environment where("XDG_CONFIG_HOME", config.path());
    constexpr int sealers = 8;
    // Sized up front so that each thread writes to its own element without a lock. The results are
    // read after all threads have joined.
    std::vector<std::string> sealed(sealers);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < sealers; ++i)
      threads.emplace_back([&, i] {
        // Holds the threads until all eight have arrived, so their calls start close together.
        ++ready;
        while (ready.load() < sealers) std::this_thread::yield();
        sealed[static_cast<std::size_t>(i)] = protect_secret("password " + std::to_string(i));
      });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < sealers; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", sealer " + std::to_string(i));
      ASSERT_TRUE(is_protected_secret(sealed[static_cast<std::size_t>(i)]));
      EXPECT_EQ(unprotect_secret(sealed[static_cast<std::size_t>(i)]), "password " + std::to_string(i));
    }
    struct stat info {};
    ASSERT_EQ(::stat(secret_key_path().c_str(), &info), 0);
    // Exactly 32 bytes after eight racing sealers: a key file cut short or written twice over
    // would have another size.
    EXPECT_EQ(info.st_size, 32);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

}  // namespace
