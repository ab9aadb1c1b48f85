#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "oxel/config_singleton.h"
#include "oxel/config_singleton_internal.h"

namespace oxel {
namespace {

constexpr int base = config_singleton::oglui_base_id_default;

class config_panel_test : public ::testing::Test {
 protected:
  void SetUp() override {
    config_singleton::reset_static_menu_states();
    config.build_oglui(base);
  }
  void TearDown() override { config_singleton::reset_static_menu_states(); }
  config_singleton config;
};

TEST_F(config_panel_test, items_in_display_order_with_ids_inside_the_range) {
  const auto items = config.oglui_items();
  ASSERT_EQ(items.size(), 5u + 33u + 4u);
  const std::pair<int, const char*> fixed[] = {
      {0, "Zlib Compression"}, {1, "Disable UDP Show Control"}, {2, "Disable UDP Send Message"},
      {3, "restart_on_thread_crash"}, {4, "IDX point offset (mm)"}, {38, "Mipmap Level"},
      {39, "Calib Near Plane"}, {40, "Calib Far Plane"}, {41, "Log File Expiry (days)"}};
  for (const auto& [row, label] : fixed) EXPECT_EQ(items[row].label, label);
  std::set<int> ids;
  for (const auto& item : items) {
    EXPECT_GT(item.id, base);
    EXPECT_LT(item.id, base + config_singleton::oglui_id_count);
    ids.insert(item.id);
  }
  EXPECT_EQ(ids.size(), items.size());
  for (int row = 5; row < 38; ++row) {
    EXPECT_EQ(items[row].kind, config_panel_item::toggle);
    EXPECT_EQ(items[row].id, base + 21 + row - 5);
    EXPECT_EQ(items[row].label, config_singleton::get_static_menu_name(21 + row - 5));
  }
  EXPECT_EQ(items[4].maximum, 100.0);
  EXPECT_EQ(items[38].maximum, 8.0);
  EXPECT_EQ(items[40].maximum, 500.0);
  EXPECT_EQ(items[41].maximum, 365.0);
}

TEST_F(config_panel_test, events_change_the_configuration_and_items_show_it) {
  struct event_case {
    int offset;
    bool bool_value;
    double double_value;
    std::function<bool()> applied;
    double item_value;  // what the panel's item shows afterwards
  };
  const event_case cases[] = {
      {config_singleton::oglui_zlib, true, 0, [&] { return config.get_zlib(); }, 1},
      {config_singleton::oglui_d_show_control, true, 0, [&] { return config.get_d_show_control(); }, 1},
      {config_singleton::oglui_d_send_message, true, 0, [&] { return config.get_d_send_message(); }, 1},
      {config_singleton::oglui_restart_on_thread_crash, true, 0, [&] { return config.get_restart_on_thread_crash(); }, 1},
      {config_singleton::oglui_station_IDX_point_offset, false, 12.5, [&] { return config.get_station_IDX_point_offset() == 12.5; }, 12.5},
      {config_singleton::oglui_mipmap_level, false, 2.0, [&] { return config.get_mipmap_level() == 2.0; }, 2},
      {config_singleton::oglui_gl_near_plane, false, 0.5, [&] { return config.get_gl_near_plane() == 0.5; }, 0.5},
      {config_singleton::oglui_gl_far_plane, false, 250.0, [&] { return config.get_gl_far_plane() == 250.0; }, 250},
      {config_singleton::oglui_log_file_expiration, false, 30.4, [&] { return config.get_log_file_expiration() == 30; }, 30},
      {21, true, 0, [] { return config_singleton::get_static_menu_state(21); }, 1},
      {45, false, 0, [] { return !config_singleton::get_static_menu_state(45); }, 0},
      {53, false, 0, [] { return !config_singleton::get_static_menu_state(53); }, 0},
  };
  for (const event_case& c : cases) {
    EXPECT_EQ(config.oglui_callback(base + c.offset, c.bool_value, c.double_value), config_panel_result::handled)
        << c.offset;
    EXPECT_TRUE(c.applied()) << c.offset;
    int shown = 0;
    for (const auto& item : config.oglui_items()) {
      if (item.id != base + c.offset) continue;
      EXPECT_EQ(item.value, c.item_value) << c.offset;
      ++shown;
    }
    EXPECT_EQ(shown, 1) << c.offset;
  }
}

TEST_F(config_panel_test, base_id_shows_the_panel_and_foreign_ids_are_not_handled) {
  EXPECT_EQ(config.oglui_callback(base, false, 0), config_panel_result::show_panel);
  for (int offset : {1, 2, 20, 54, 102, 107, 499, -1})
    EXPECT_EQ(config.oglui_callback(base + offset, true, 1.0), config_panel_result::not_handled) << offset;
  config_singleton unbuilt;
  EXPECT_EQ(unbuilt.oglui_callback(base + config_singleton::oglui_zlib, true, 0),
            config_panel_result::not_handled);
  EXPECT_FALSE(unbuilt.get_zlib());
}

TEST_F(config_panel_test, log_expiry_slider_is_kept_inside_its_range) {
  const int id = base + config_singleton::oglui_log_file_expiration;
  config.oglui_callback(id, false, 1000.0);
  EXPECT_EQ(config.get_log_file_expiration(), 365u);
  config.oglui_callback(id, false, -3.0);
  EXPECT_EQ(config.get_log_file_expiration(), 0u);
  config.oglui_callback(id, false, 7.0);
  config.oglui_callback(id, false, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(config.get_log_file_expiration(), 7u);
}

}  // namespace
}  // namespace oxel
