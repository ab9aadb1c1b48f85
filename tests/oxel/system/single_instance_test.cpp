#include "oxel/system/win32/single_instance.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

TEST(single_instance, same_name_twice_gives_true_then_false) {
  oxel::test::temp_folder folder;
  oxel::test::scoped_environment dir("OXEL_INSTANCE_LOCK_DIR", folder.path());
  EXPECT_TRUE(oxel::win32::create_single_instance_mutex("{1B2C3D4E-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(oxel::win32::create_single_instance_mutex("{1B2C3D4E-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(oxel::win32::create_single_instance_mutex(nullptr));
}

TEST(single_instance, lock_that_cannot_be_made_is_refused) {
  oxel::test::temp_folder folder;
  oxel::test::scoped_environment dir("OXEL_INSTANCE_LOCK_DIR", folder.file("missing"));
  EXPECT_FALSE(oxel::win32::create_single_instance_mutex("{unmakeable}"));
}
