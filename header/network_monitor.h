#pragma once

#include <functional>
#include <string>
#include <vector>

#include "header/varelo_data.h"

namespace oxel {
class varelo_model;
}
namespace oxel::oglui {
class container;
class table_widget;
}

// The "Network Monitor" window: one row per host of the cluster with its link
// to this station and, where known, its machine state, coloured by thresholds.
namespace menu_windows {

inline constexpr int network_monitor_window_id = 15;
inline constexpr int network_monitor_table_id = 270;
inline constexpr int network_monitor_columns = 13;
// Cell looks: skin styles with the error and warning pictures, and without picture.
inline constexpr int error_look = 16;
inline constexpr int warning_look = 18;
inline constexpr int plain_look = 46;
// At most one refresh in this many milliseconds.
inline constexpr int network_monitor_interval_ms = 100;
// A station record older than this (system milliseconds) is stale.
inline constexpr int stale_record_ms = 1000;

// What one refresh shows.
struct network_monitor_sources {
  std::vector<std::string> hosts;
  std::string local_host;
  // Hosts whose clients are connected to this station's TCP server, and
  // hosts whose TCP servers this station is connected to.
  std::vector<std::string> connected_clients;
  std::vector<std::string> connected_servers;
  // The ports this station could not bind ("cluster port 55501", ...): its
  // own row says so.
  std::vector<std::string> port_problems;
  // The station record of a host name; null when it has none.
  std::function<const varelo_data*(const std::string&)> station_of;
  std::string local_version;
};

// The status flag word as short and long texts.
std::string get_status_flags_text(const varelo_data::system_state& state);
std::string get_status_text(const varelo_data::system_state& state);

// Builds and registers the window (shown) with its table once.
void create_network_monitor_window();
// Replaces the window's children by the empty table with its 13 columns.
void create_network_monitor_table(oxel::oglui::container* window);
// Fills the table from the sources, hosts sorted by bytes; no throttling.
void fill_network_monitor_table(oxel::oglui::table_widget& table, const network_monitor_sources& sources);
// The refresh: while the interface and the window are shown, at most every
// 100 ms; true when the table was filled.
bool update_network_monitor(const network_monitor_sources& sources);
// The refresh from the model's project data. The cluster's hosts come from the
// installed provider (by default the local station alone); the model does not
// report its TCP links yet, so both connection lists are empty.
bool update_network_monitor(oxel::varelo_model* model);
void set_network_hosts_provider(std::function<std::vector<std::string>()> provider);
// Forgets the time of the last refresh (the next request refreshes at once).
void reset_network_monitor_clock();

}  // namespace menu_windows
