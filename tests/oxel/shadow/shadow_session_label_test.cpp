#include <gtest/gtest.h>

#include "oxel/shadow/shadow_manager.h"

namespace oxel::shadow {

TEST(shadow_session_label, a_session_is_found_by_id_in_any_list) {
  shadow_manager manager;
  shadow first("First", 1);
  first.sessions.push_back(shadow_session("take one", "", 0, 11));
  shadow second("Second", 2);
  second.sessions.push_back(shadow_session("take two", "", 0, 22));
  manager.add_shadow(0, first, false, false);
  manager.add_shadow(shadow_manager::recordings_key, second, false, false);

  EXPECT_EQ(manager.get_session_label(11), "take one");
  EXPECT_EQ(manager.get_session_label(22), "take two");
  EXPECT_EQ(manager.get_session_label(33), "");
  EXPECT_EQ(manager.get_session_label(-1), "");
}

}  // namespace oxel::shadow
