#pragma once

#include <gtest/gtest.h>

#include "oxel/shadow/shadow_manager.h"
#include "oxel/singleton.h"

namespace oxel::shadow::test {

// Each test starts with a fresh shadow manager and leaves none behind.
class shadow_fixture : public ::testing::Test {
 protected:
  void SetUp() override { singleton<shadow_manager>::destroy_instance(); }
  void TearDown() override { singleton<shadow_manager>::destroy_instance(); }
  shadow_manager& manager() { return *singleton<shadow_manager>::get_instance(); }
};

// A session with its fields set directly, its name derived from nothing.
inline shadow_session make_session(const std::string& fn, const std::string& lbl, int type, int id) {
  shadow_session s("", "", type, id);
  s.fn = fn;
  s.lbl = lbl;
  return s;
}

}  // namespace oxel::shadow::test
