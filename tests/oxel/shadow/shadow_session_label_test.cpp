#include <gtest/gtest.h>

#include <string>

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

TEST(shadow_session_label, all_shadows_are_the_sessions_of_the_custom_shadows_in_order) {
  shadow_manager manager;
  shadow first("First", 1);
  first.sessions.push_back(shadow_session("a", "", 0, 11));
  first.sessions.push_back(shadow_session("b", "", 0, 12));
  shadow second("Second", 2);
  second.sessions.push_back(shadow_session("c", "", 0, 21));
  shadow recorded("Recorded", 3);
  recorded.sessions.push_back(shadow_session("d", "", 1, 31));
  manager.add_shadow(0, first, false, false);
  manager.add_shadow(0, second, false, false);
  manager.add_shadow(shadow_manager::recordings_key, recorded, false, false);
  std::string ids;
  for (const shadow_session& s : manager.get_all_shadows()) ids += std::to_string(s.id) + s.lbl + " ";
  EXPECT_EQ(ids, "11a 12b 21c ");
}

}  // namespace oxel::shadow
