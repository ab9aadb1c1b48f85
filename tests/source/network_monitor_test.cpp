// The network monitor's table: host order, connection cells, value texts and
// looks by threshold, status texts and the refresh rate limit.
#include "header/network_monitor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace oxel::oglui;
namespace mw = menu_windows;

oglui_interface& ui() { return *oxel::singleton<oglui_interface>::get_instance(); }

class network_monitor_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::timing::set_time_source(clock.function());
    mw::reset_network_monitor_clock();
    mw::create_network_monitor_window();
    table = dynamic_cast<table_widget*>(ui().get_item(mw::network_monitor_table_id, type_table_widget));
    ASSERT_NE(table, nullptr);
    sources.local_host = "a";
    sources.local_version = "9.1";
    sources.station_of = [this](const std::string& name) -> const varelo_data* {
      auto found = stations.find(name);
      return found == stations.end() ? nullptr : &found->second;
    };
    stations["a"].state.version = "9.1";
    stations["a"].state.time_stamp = oxel::timing::get_system_time_ms();
  }
  void TearDown() override {
    oxel::singleton<oglui_interface>::destroy_instance();
    oxel::timing::set_time_source(nullptr);
    mw::reset_network_monitor_clock();
  }
  varelo_data::system_state& local() { return stations["a"].state; }
  // Fills the table with the local host alone and returns its row.
  void fill_local() {
    sources.hosts = {"a"};
    mw::fill_network_monitor_table(*table, sources);
  }

  oxel::test::fake_clock clock;
  table_widget* table = nullptr;
  mw::network_monitor_sources sources;
  std::map<std::string, varelo_data> stations;
};

TEST_F(network_monitor_test, hosts_sorted_local_first_look_and_others_dashed) {
  EXPECT_EQ(table->get_column_count(), 13);
  EXPECT_EQ(table->get_column_header(8), "GPU \xC2\xB0" "C");
  EXPECT_EQ(table->get_column(8).width, 60);

  sources.hosts = {"b", "A", "a"};
  mw::fill_network_monitor_table(*table, sources);
  ASSERT_EQ(table->get_row_count(), 3);
  EXPECT_EQ(table->get_cell(0, 0).text, "A");
  EXPECT_EQ(table->get_cell(0, 1).text, "a");
  EXPECT_EQ(table->get_cell(0, 2).text, "b");

  EXPECT_EQ(table->get_cell(1, 1).text, "Localhost");
  EXPECT_EQ(table->get_cell(1, 1).tooltip, "Local server");
  EXPECT_EQ(table->get_cell(1, 1).style, mw::plain_look);
  for (int row : {0, 2}) {
    EXPECT_EQ(table->get_cell(1, row).text, "-");
    EXPECT_EQ(table->get_cell(1, row).tooltip, "Unable to connect in TCP (client and server)");
    EXPECT_EQ(table->get_cell(1, row).style, mw::plain_look);
    for (int c = 2; c < 13; ++c) EXPECT_EQ(table->get_cell(c, row).text, "-") << c;
  }

  // A record older than a second: the warning look.
  clock.advance_ms(1001);
  mw::fill_network_monitor_table(*table, sources);
  EXPECT_EQ(table->get_cell(1, 1).style, mw::warning_look);
}

TEST_F(network_monitor_test, value_cells_by_threshold) {
  struct row {
    const char* what;
    void (*set)(varelo_data::system_state&);
    int column;
    const char* text;
    int look;
    const char* tooltip;  // null: not checked
  };
  const row table_rows[] = {
      {"disk 0.85", [](auto& s) { s.disk_use = 0.85; }, 3, "85.00%", mw::error_look,
       "Warning - disk usage beyond 80% - please make some space"},
      {"disk -1", [](auto& s) { s.disk_use = -1; }, 3, "-100.00%", mw::error_look,
       "Error - could not retrieve system disk usage"},
      {"disk 0.5", [](auto& s) { s.disk_use = 0.5; }, 3, "50.00%", mw::plain_look, ""},
      {"fps 23.4", [](auto& s) { s.frame_rate = 23.4; }, 10, "23", mw::error_look, nullptr},
      {"fps 23.6", [](auto& s) { s.frame_rate = 23.6; }, 10, "24", mw::error_look, nullptr},
      {"fps 24.0", [](auto& s) { s.frame_rate = 24.0; }, 10, "24", mw::plain_look, nullptr},
      {"cpu 80.5", [](auto& s) { s.cpu_load = 80.5; }, 2, "80.50%", mw::error_look, nullptr},
      {"net 80", [](auto& s) { s.network_load = 80; }, 9, "80%", mw::warning_look, nullptr},
      {"no vram", [](auto& s) { s.gpu_memory_use = -1; }, 6, "N/A", mw::plain_look, nullptr},
      {"gpu 95 C", [](auto& s) { s.gpu_temperature = 95; }, 8, "95 C", mw::error_look, nullptr},
      {"no task", [](auto& s) { s.media_task_progress = -1; }, 11, "N/A", mw::plain_look, nullptr},
      {"status 0", [](auto& s) { s.flags = 0; }, 12, "ok", mw::plain_look, "system ok"},
      {"status UI NVS", [](auto& s) { s.flags = 1u | 4u; }, 12, "UI NVS ", mw::plain_look,
       "UI is visible ; Vertical Sync is disabled ; "},
  };
  for (const row& r : table_rows) {
    varelo_data::system_state fresh;
    fresh.version = "9.1";
    fresh.time_stamp = oxel::timing::get_system_time_ms();
    r.set(fresh);
    local() = fresh;
    fill_local();
    const table_cell& cell = table->get_cell(r.column, 0);
    EXPECT_EQ(cell.text, r.text) << r.what;
    EXPECT_EQ(cell.style, r.look) << r.what;
    if (r.tooltip != nullptr) {
      EXPECT_EQ(cell.tooltip, r.tooltip) << r.what;
    }
  }
}

TEST_F(network_monitor_test, status_texts_name_the_frame_lock) {
  varelo_data::system_state s;
  s.frame_lock = true;
  s.frame_lock_rate = 0;
  EXPECT_EQ(mw::get_status_flags_text(s), "ok GS-F");
  EXPECT_EQ(mw::get_status_text(s), "system okGSync Framelock");
  s.flags = 8;
  s.frame_lock_rate = 59.94;
  EXPECT_EQ(mw::get_status_flags_text(s), "RAID  GS-E");
  EXPECT_EQ(mw::get_status_text(s), "RAID status problem ; GSync External - Rate : 59.94 ;");
}

TEST_F(network_monitor_test, connection_cells_of_remote_hosts) {
  sources.hosts = {"b", "c", "d", "e"};
  sources.connected_clients = {"b", "d", "e"};
  sources.connected_servers = {"b", "c", "e"};
  for (const char* name : {"b", "d", "e"}) {
    stations[name].state.version = "9.1";
    stations[name].state.time_stamp = oxel::timing::get_system_time_ms();
  }
  stations["e"].state.version = "9.0";
  stations["b"].state.io_master_request = true;
  mw::fill_network_monitor_table(*table, sources);
  EXPECT_EQ(table->get_cell(1, 0).text, "Ok - M");
  EXPECT_EQ(table->get_cell(1, 0).style, mw::plain_look);
  EXPECT_EQ(table->get_cell(1, 1).text, "Server") << "c is no client: no record to compare versions with";
  EXPECT_EQ(table->get_cell(1, 1).tooltip, "Remote client not connected to local TCP server");
  EXPECT_EQ(table->get_cell(1, 2).text, "Client");
  EXPECT_EQ(table->get_cell(1, 2).style, mw::error_look);
  EXPECT_EQ(table->get_cell(2, 2).text, "-");
  EXPECT_EQ(table->get_cell(1, 3).text, "Version");
  EXPECT_EQ(table->get_cell(1, 3).tooltip, "Varelo version mismatch - local = 9.1 - remote = 9.0");
}

TEST_F(network_monitor_test, the_local_row_names_the_ports_it_could_not_bind) {
  sources.port_problems = {"cluster port 55501", "network assistant port 56503"};
  fill_local();
  EXPECT_EQ(table->get_cell(1, 0).text, "Ports");
  EXPECT_EQ(table->get_cell(1, 0).style, mw::error_look);
  EXPECT_EQ(table->get_cell(1, 0).tooltip,
            "Local server - cannot bind the cluster port 55501, network assistant port 56503 (held by another "
            "program)");
  // Its own values are still shown.
  EXPECT_NE(table->get_cell(2, 0).text, "-");
}

TEST_F(network_monitor_test, refreshes_at_most_every_100_ms_while_shown) {
  sources.hosts = {"a"};
  ui().set_ui_visible(true);
  EXPECT_TRUE(mw::update_network_monitor(sources));
  sources.hosts = {"a", "b"};
  clock.advance_ms(50);
  EXPECT_FALSE(mw::update_network_monitor(sources));
  EXPECT_EQ(table->get_row_count(), 1);
  clock.advance_ms(51);
  EXPECT_TRUE(mw::update_network_monitor(sources));
  EXPECT_EQ(table->get_row_count(), 2);

  clock.advance_ms(200);
  ui().get_container(mw::network_monitor_window_id, 0)->hide();
  EXPECT_FALSE(mw::update_network_monitor(sources)) << "hidden window";
}

}  // namespace
