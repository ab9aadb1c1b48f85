#include <gtest/gtest.h>

#include <string>

#include "oxel/system/shared_library.h"

namespace oxel::system {
namespace {

TEST(shared_library, finds_the_exports_of_a_loaded_library_and_none_after_closing) {
  shared_library library;
  EXPECT_FALSE(library.is_open());
  EXPECT_EQ(library.symbol("cos"), nullptr);
  ASSERT_TRUE(library.open("libm.so.6")) << library.get_error();
  EXPECT_TRUE(library.get_error().empty());
  auto* cosine = reinterpret_cast<double (*)(double)>(library.symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.symbol("no_such_export_here"), nullptr);
  EXPECT_EQ(library.symbol(nullptr), nullptr);
  library.close();
  EXPECT_FALSE(library.is_open());
  EXPECT_EQ(library.symbol("cos"), nullptr);
}

TEST(shared_library, a_file_that_does_not_load_keeps_the_reason_and_unloads_what_was_held) {
  shared_library library;
  ASSERT_TRUE(library.open("libm.so.6"));
  for (const std::string path : {"/no/such/library.pfx", "/etc/hostname", ""}) {
    EXPECT_FALSE(library.open(path)) << path;
    EXPECT_FALSE(library.is_open());
    EXPECT_FALSE(library.get_error().empty()) << path;
  }
}

}  // namespace
}  // namespace oxel::system
