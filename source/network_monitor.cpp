/*
 * Shows the state of the cluster's computers in a toolkit window, one table row per host in name
 * order. The model overload of update_network_monitor gathers hosts, links, port problems and the
 * local version into a network_monitor_sources; the other overload decides whether a refresh is
 * due and passes them to fill_network_monitor_table. There, choose_connection judges the link
 * first, and its result decides whether the row gets figures or dashes. The window must have been
 * created before an update can draw. The refresh clock and the hosts provider are process-wide
 * statics without a lock, so callers must not use them from several threads at once.
 */
#include "header/network_monitor.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "header/menu_window_support.h"
#include "header/varelo_model.h"
#include "header/varelo_project_data.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/socket/network_communication.h"
#include "oxel/string_utils.h"
#include "oxel/timing/clock.h"

namespace menu_windows {

using namespace oxel::oglui;

namespace {

struct column_spec {
  const char* header;
  int width;
};

// "GPU °C" is written in UTF-8, as every text of the toolkit.
constexpr column_spec columns[network_monitor_columns] = {
    {"Computer Name", 100}, {"Connections", 80}, {"CPU", 70}, {"Disk %", 50}, {"Disk MB/s", 60},
    {"RAM", 60},            {"VRAM", 50},        {"GPU %", 50}, {"GPU \xC2\xB0" "C", 60}, {"Net", 50},
    {"FPS", 50},            {"Task", 50},        {"Status", 50}};

// Empty until the first refresh and after a reset, which lets the next update skip the interval
// test.
std::optional<std::int64_t>& last_refresh_ms() {
  static std::optional<std::int64_t> last;
  return last;
}

std::function<std::vector<std::string>()>& hosts_provider() {
  static std::function<std::vector<std::string>()> provider;
  return provider;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// A column's width, grown where its title in the table's face needs more.
int column_width(const table_widget& table, const column_spec& c) {
  // The 10 is room around the title: a column of width 80 whose title measures 75 becomes 85 wide.
  return std::max(c.width, oxel::oglui::get_text_width(c.header, table.get_font()) + 10);
}

// The table is as wide as its columns and as high as its rows.
void size_table(table_widget& table) {
  int width = 0;
  for (const column_spec& c : columns) width += column_width(table, c);
  // The 20 must match the default row height set in create_network_monitor_table: three rows give
  // the header's height + 2 + 60.
  table.set_size(width + 2, table.get_header_height() + 2 + 20 * table.get_row_count());
}

std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

// The verdict on one host's link. With values false, the columns from 2 on show dashes whatever
// the record holds; error selects the look of the connection cell only.
struct connection_look {
  std::string text;
  std::string tooltip;
  bool error = false;
  bool values = false;
};

// Versions are compared only with a record that came from the host: a host
// that is not a connected client has none, and is reported by its link.
connection_look choose_connection(const network_monitor_sources& s, const std::string& host,
                                  const varelo_data::system_state& state, bool has_record) {
  const bool client = contains(s.connected_clients, host);
  const bool server = contains(s.connected_servers, host);
  // The local host is settled before the link tests, since it needs no link to itself. Port
  // problems mark it as an error but keep its figures.
  if (host == s.local_host) {
    if (s.port_problems.empty()) return {"Localhost", "Local server", false, true};
    std::string unbound;
    for (const std::string& port : s.port_problems) unbound += (unbound.empty() ? "" : ", ") + port;
    return {"Ports", "Local server - cannot bind the " + unbound + " (held by another program)", true, true};
  }
  if (!client && !server) return {"-", "Unable to connect in TCP (client and server)", false, false};
  // Comes before the one-way tests, so a host linked only as a client but running another version
  // shows "Version" with its figures, not "Client" with dashes.
  if (has_record && state.version != s.local_version)
    return {"Version", "Varelo version mismatch - local = " + s.local_version + " - remote = " + state.version, true,
            true};
  if (!client) return {"Server", "Remote client not connected to local TCP server", true, false};
  if (!server) return {"Client", "Unable to connect to remote TCP server", true, false};
  return {"Ok", "", false, true};
}

// Writes columns 2 to 12 of a row; the caller has already written the name and the link in columns
// 0 and 1.
void fill_values(table_widget& table, int row, const varelo_data::system_state& st) {
  // A look or tooltip of nullopt leaves that part of the cell as it was. An empty tooltip string
  // is still written, so a disk warning from an earlier refresh does not stay once the disk
  // recovers.
  auto put = [&](int column, const std::string& text, std::optional<int> look,
                 std::optional<std::string> tooltip = std::nullopt) {
    table.set_cell_text(column, row, text);
    if (look) table.set_cell_style(column, row, *look);
    if (tooltip) table.set_cell_tooltip(column, row, *tooltip);
  };
  put(2, oxel::string_utils::to_fixed_string(st.cpu_load, 2) + "%", st.cpu_load > 80 ? error_look : plain_look);
  std::string disk_tip;
  if (st.disk_use > 0.8) disk_tip = "Warning - disk usage beyond 80% - please make some space";
  if (st.disk_use < 0) disk_tip = "Error - could not retrieve system disk usage";
  // Disk use is a fraction, with a negative value for a failed reading: 0.85 shows "85.00%" in the
  // error look, as it is beyond 0.8.
  put(3, oxel::string_utils::to_fixed_string(st.disk_use * 100.0, 2) + "%",
      st.disk_use > 0.8 || st.disk_use < 0 ? error_look : plain_look, disk_tip);
  put(4, whole(st.disk_transfer_rate) + " MB/s", st.disk_transfer_rate >= 0 ? plain_look : error_look,
      st.disk_transfer_rate < 0 ? "Error - could not retrieve disk transfer rate" : "");
  put(5, whole(st.memory_load) + "%", st.memory_load > 50 ? error_look : plain_look);
  // Zero counts as unknown here, while the temperature below shows "0 C" for zero and "N/A" only
  // when negative.
  put(6, st.gpu_memory_use > 0 ? whole(st.gpu_memory_use) + "%" : "N/A",
      st.gpu_memory_use > 80 ? error_look : plain_look);
  put(7, whole(st.gpu_load) + "%", std::nullopt);
  put(8, st.gpu_temperature >= 0 ? whole(st.gpu_temperature) + " C" : "N/A",
      st.gpu_temperature > 90 ? error_look : plain_look);
  // Limits are exclusive: 75 is plain, 76 to 90 warn, and 91 is an error.
  put(9, whole(st.network_load) + "%",
      st.network_load > 90 ? error_look : (st.network_load > 75 ? warning_look : plain_look));
  // The text is rounded but the look tests the raw rate: 23.6 shows "24" in the error look.
  put(10, whole(st.frame_rate + 0.5), st.frame_rate >= 24 ? plain_look : error_look);
  put(11, st.media_task_progress >= 0 ? oxel::string_utils::to_fixed_string(st.media_task_progress, 2) + "%" : "N/A",
      std::nullopt);
  put(12, get_status_flags_text(st), std::nullopt, get_status_text(st));
}

}  // namespace

// Builds the short status by appending one mark per set bit: flags 5 (1 + 4) gives "UI NVS ". "ok"
// needs all bits clear, and the frame lock mark is added independently, so flags 0 with a lock at
// rate 0 gives "ok GS-F".
std::string get_status_flags_text(const varelo_data::system_state& state) {
  std::string text;
  if (state.flags == 0) text += "ok";
  if (state.flags & 1u) text += "UI ";
  if (state.flags & 2u) text += "NFS ";
  if (state.flags & 4u) text += "NVS ";
  if (state.flags & 8u) text += "RAID ";
  if (state.frame_lock) text += state.frame_lock_rate <= 0 ? " GS-F" : " GS-E";
  return text;
}

// The long form of get_status_flags_text, used as the status cell's tooltip. Both test the same
// bits and the same lock rate limit, so a new flag has to be added to both.
std::string get_status_text(const varelo_data::system_state& state) {
  std::ostringstream text;
  if (state.flags == 0) text << "system ok";
  if (state.flags & 1u) text << "UI is visible ; ";
  if (state.flags & 2u) text << "Varelo is not Fullscreen ; ";
  if (state.flags & 4u) text << "Vertical Sync is disabled ; ";
  if (state.flags & 8u) text << "RAID status problem ; ";
  if (state.frame_lock) {
    if (state.frame_lock_rate <= 0)
      text << "GSync Framelock";
    else
      text << "GSync External - Rate : " << state.frame_lock_rate << " ;";
  }
  return text.str();
}

void create_network_monitor_window() {
  oglui_interface* ui = toolkit();
  // Makes a repeated call harmless: a window already registered under this id is kept as it is.
  if (ui->get_container(network_monitor_window_id, type_widget) != nullptr) return;
  auto* window = new widget("Network Monitor", network_monitor_window_id, true, true, false);
  // 450 wide at least; as high as its table.
  window->set_min_size(450, 0);
  window->set_bar_height(18);
  window->set_resize_grip_size(18);
  create_network_monitor_table(window);
  ui->add_container(window);
}

void create_network_monitor_table(container* window) {
  if (window == nullptr) return;
  // Emptying the window first lets this be called again without leaving two tables under the same
  // id, which update_network_monitor looks up.
  window->delete_all_items(true);
  auto* table = new table_widget("", network_monitor_table_id);
  table->set_column_count(network_monitor_columns);
  table->set_default_row_height(20);
  for (int c = 0; c < network_monitor_columns; ++c) {
    table->set_column_header(c, columns[c].header);
    table->set_column_width(c, column_width(*table, columns[c]));
  }
  size_table(*table);
  window->add_item(table);
}

void fill_network_monitor_table(table_widget& table, const network_monitor_sources& sources) {
  // Sorted in a copy, as the sources are const. Rows go by position, so a host joining or leaving
  // can shift the others to new rows, and each cell has to be rewritten.
  std::vector<std::string> hosts = sources.hosts;
  std::sort(hosts.begin(), hosts.end());
  static const table_cell dash("-", "", oxel::gl::texture_rectangle(), plain_look);
  const std::uint32_t now = oxel::timing::get_system_time_ms();

  // Pairs with resume_updates after the loop; a return added in between would leave the table
  // suspended.
  table.suspend_updates();
  // The row count must be set before size_table, which derives the height from it.
  table.set_row_count(static_cast<int>(hosts.size()));
  size_table(table);
  for (int i = 0; i < static_cast<int>(hosts.size()); ++i) {
    const std::string& host = hosts[static_cast<std::size_t>(i)];
    table.set_cell_text(0, i, host);
    varelo_data::system_state state;
    bool has_record = false;
    // These values are what a row shows when its link allows figures but no record was found, as
    // can happen for the local host. The progress of -1 makes the task column read "N/A".
    state.gpu_memory_use = state.disk_use = state.disk_transfer_rate = state.gpu_load = state.gpu_temperature = 0.0;
    state.media_task_progress = -1.0;
    // A record is looked up only for a connected client or the local host; for others has_record
    // stays false, which keeps choose_connection from comparing versions.
    if (contains(sources.connected_clients, host) || host == sources.local_host) {
      const varelo_data* station = sources.station_of ? sources.station_of(host) : nullptr;
      if (station != nullptr) {
        state = station->state;
        has_record = true;
      }
    }
    // The unsigned difference stays right when the millisecond counter wraps: a stamp of
    // 4294967196 and a now of 100 give an age of 200.
    const bool stale = static_cast<std::uint32_t>(now - state.time_stamp) > static_cast<std::uint32_t>(stale_record_ms);
    connection_look link = choose_connection(sources, host, state, has_record);
    if (state.io_master_request) link.text += " - M";
    table.set_cell_text(1, i, link.text);
    table.set_cell_tooltip(1, i, link.tooltip);
    const bool shows_stale = stale && link.values;
    // An error outranks staleness, and an old record is marked only where its figures are shown.
    table.set_cell_style(1, i, link.error ? error_look : (shows_stale ? warning_look : plain_look));
    if (!link.values) {
      // Replaces whole cells, so figures, looks and tooltips from a time when the row had values
      // disappear.
      for (int c = 2; c < network_monitor_columns; ++c) table.set_cell(c, i, dash);
      continue;
    }
    fill_values(table, i, state);
  }
  table.resume_updates(true);
}

bool update_network_monitor(const network_monitor_sources& sources) {
  oglui_interface* ui = toolkit();
  // The visibility tests come before the clock is touched, so calls made while the window is
  // hidden do not use up the interval.
  if (!ui->is_ui_visible()) return false;
  container* window = ui->get_container(network_monitor_window_id, type_widget);
  if (window == nullptr || !window->is_displayed() || window->is_minimized()) return false;
  const std::int64_t now = oxel::timing::get_precise_time_ms();
  std::optional<std::int64_t>& last = last_refresh_ms();
  if (last && now - *last <= network_monitor_interval_ms) return false;
  // Set before the table is looked up, so a missing or hidden table also waits a full interval
  // before the next try.
  last = now;
  // The cast gives null both for an item not found and for one of another type, so the single test
  // below covers both.
  auto* table = dynamic_cast<table_widget*>(window->find_item(network_monitor_table_id, type_table_widget));
  if (table == nullptr || !table->is_displayed()) return false;
  fill_network_monitor_table(*table, sources);
  return true;
}

bool update_network_monitor(oxel::varelo_model* model) {
  if (model == nullptr) return false;
  Varelo::data& data = model->get_data();
  network_monitor_sources sources;
  sources.local_host = data.get_local_varelo();
  // Without a provider the table lists the local host alone.
  sources.hosts = hosts_provider() ? hosts_provider()() : std::vector<std::string>{sources.local_host};
  // Captures the model's data by reference, which is sound because the sources are used only
  // within this call.
  sources.station_of = [&data](const std::string& name) -> const varelo_data* { return data.find_varelo_data(name); };
  // The links the cluster communication holds, and the ports it could not take.
  if (const oxel::socket::network_communication* service = model->get_network_communication()) {
    sources.connected_servers = service->get_connected_hosts();
    sources.connected_clients = service->get_client_hosts();
    // A link held both ways: the other's link to this server is up too.
    for (const std::string& host : sources.connected_servers)
      if (!contains(sources.connected_clients, host)) sources.connected_clients.push_back(host);
    // This assigns the list, so it must run before the transfer ports are appended below.
    sources.port_problems = service->get_port_problems();
  }
  // The media transfer lanes' ports that another program holds.
  for (const int port : oxel::media::p2p_transfer::get_unlistened_ports())
    sources.port_problems.push_back("transfer port " + std::to_string(port));
  const varelo_data* local = data.find_varelo_data(sources.local_host);
  // With no local record, the version of a default-built record stands in for the comparison with
  // remote hosts.
  sources.local_version = local != nullptr ? local->state.version : varelo_data().state.version;
  return update_network_monitor(sources);
}

// Passing an empty function brings back the list with only the local host.
void set_network_hosts_provider(std::function<std::vector<std::string>()> provider) {
  hosts_provider() = std::move(provider);
}

void reset_network_monitor_clock() { last_refresh_ms().reset(); }

}  // namespace menu_windows
