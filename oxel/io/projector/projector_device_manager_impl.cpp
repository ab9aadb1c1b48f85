/*
 * Keeps the list of projectors and the logic that acts on it, apart from the page widgets.
 * Projectors enter through add_projector, called for a range of addresses or while a project is
 * loaded, and each gets the next id from a running counter. The periodic update passes the enabled
 * flag on to the projectors, sends at most one status request per pass and asks for a page refresh
 * when a projector reports a change. Sorting reorders the list itself, so list position, table row
 * and stored slot are the same number, while the id stays with a projector wherever it moves.
 */
#include "oxel/io/projector/projector_device_manager.h"

#include <algorithm>
#include <functional>
#include <iostream>

#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/io/projector/barco_json_projector_device.h"
#include "oxel/io/projector/barco_projector_device.h"
#include "oxel/io/projector/christie_projector_device.h"
#include "oxel/io/projector/panasonic_projector_device.h"
#include "oxel/io/projector/panasonic_types_file.h"
#include "oxel/io/projector/pjlink_projector_device.h"
#include "oxel/io/projector/viewsonic_projector_device.h"
#include "oxel/log_stream.h"
#include "oxel/timing/clock.h"
#include "oxel/xml_utils.h"

namespace oxel::io::projector {
namespace {

constexpr const char* channel = "io.projector_device";
// Opening and closing tags of the stored block. The closing one is also the token that ends the
// reading loop in read_xml, so both directions have to use the same text.
constexpr const char* record_tag = "<projector_device_manager>";
constexpr const char* record_end = "</projector_device_manager>";

// One row per type id: the name offered to the user and the port suggested for it.
struct projector_type {
  int type;
  // get_projector_types copies this into a std::string, so a type without a name must stay out of
  // listed_types.
  const char* name;  // nullptr: created only from a stored project
  int port;
};

// Indexed by type id - 501.
constexpr projector_type types[] = {
    {501, "Christie M Series", 3002}, {502, "Christie J Series", 3002}, {503, nullptr, 4661},
    {504, "PJLink", 4352},            {505, "Christie S Series", 3002}, {506, "Barco", 43680},
    {507, "Barco JSON", 9090},        {508, "Christie H Series", 3002}, {509, "Panasonic", 1024}};

// The order in which the "Add Projector" dialog offers them.
constexpr int listed_types[] = {506, 507, 501, 502, 505, 508, 504, 509};

// Maps a type id to the class that speaks to it. Types 501, 502, 505 and 508 share one class,
// which can tell them apart only by the description passed along. An unlisted type gives null,
// which add_projector reports.
std::unique_ptr<projector_device> make_device(int id, const io_device_info& info) {
  switch (info.type) {
    case 501:
    case 502:
    case 505:
    case 508: return std::make_unique<christie_projector_device>(id, info);
    case 503: return std::make_unique<viewsonic_projector_device>(id, info);
    case 504: return std::make_unique<pjlink_projector_device>(id, info);
    case 506: return std::make_unique<barco_projector_device>(id, info);
    case 507: return std::make_unique<barco_json_projector_device>(id, info);
    case 509: return std::make_unique<panasonic_projector_device>(id, info);
    default: return nullptr;
  }
}

// The decimal number a text starts with; 0 when it does not start with one.
int leading_number(const std::string& text) {
  // At most nine digits are read, so the value stays below one billion and fits an int without an
  // overflow check. "12a" gives 12, while "a12" and an empty text give 0.
  long value = 0;
  std::size_t i = 0;
  for (; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return static_cast<int>(value);
}

std::vector<int> address_parts(const std::string& address) {
  std::vector<int> parts;
  std::size_t from = 0;
  while (parts.size() < 4) {
    const std::size_t dot = address.find('.', from);
    parts.push_back(leading_number(address.substr(from, dot == std::string::npos ? std::string::npos : dot - from)));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  return parts;
}

// -1, 0 or 1 as a compares to b by their numbers; with fewer parts on one
// side, the parts compared so far decide.
int compare_addresses(const std::string& a, const std::string& b) {
  const std::vector<int> pa = address_parts(a), pb = address_parts(b);
  const std::size_t n = std::min(pa.size(), pb.size());
  for (std::size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

}  // namespace

projector_device_manager::projector_device_manager() {
  // The three user-facing steps go through replaceable functions, so a caller can swap the boxes
  // for its own handling without touching the logic that uses them.
  show_message = [](const std::string& text) { oglui::show_information_box(text); };
  ask = [this](int item_id, const std::string& string_id, const std::string& question) {
    ask_in_box(item_id, string_id, question);
  };
  open_dialog = [this](oglui::item* content) { show_dialog(content); };
  // The types file's default login, empty when it has none.
  if (const std::optional<panasonic_types_file> file = panasonic_types_file::load()) {
    add_user_name = file->global_user_name;
    add_password = file->global_password;
  }
  // Starting from the current time makes the first status request wait for a full polling step
  // instead of going out at once.
  last_poll_time = timing::get_system_time_ms_64();
  refresh_device_list();
}

projector_device_manager::~projector_device_manager() {
  // The wait comes before the projectors are deleted and before this part of the object is gone,
  // because a scan still running could reach overrides of this class.
  wait_for_scan();
  const double start = timing::get_precise_time_ms_double();
  delete_all_devices();
  const double duration_ms = timing::get_precise_time_ms_double() - start;
  std::cout << "~projector_device_manager()" << " duration : " << duration_ms * 0.001 << " sec\n";
}

// Stores the wish only. The next update compares it with each projector's own flag under the same
// mutex and connects or disconnects those that differ.
void projector_device_manager::set_enabled(bool value) {
  std::lock_guard lock(devices_mutex);
  active = value;
}

bool projector_device_manager::is_enabled() const {
  std::lock_guard lock(devices_mutex);
  return active;
}

int projector_device_manager::get_default_projector_port(int type) {
  // The range check keeps the index inside the table: 501 reads entry 0 and 509 entry 8.
  if (type >= 501 && type <= 509) return types[type - 501].port;
  log_warning.begin_message(channel)
      << "get_default_projector_port() : could not retrieve projector default port, returning 0." << log_end;
  return 0;
}

std::vector<io_device_info> projector_device_manager::get_projector_types() {
  std::vector<io_device_info> list;
  for (const int type : listed_types) {
    io_device_info info;
    info.type = type;
    info.model_name = types[type - 501].name;
    list.push_back(info);
  }
  return list;
}

// The "found" devices are the types that can be added, not projectors discovered on the network.
// The position in this list is what add_type_index counts.
void projector_device_manager::find_devices(std::vector<io_device_info>& found) {
  const auto list = get_projector_types();
  found.insert(found.end(), list.begin(), list.end());
}

void projector_device_manager::on_devices_found() { refresh_panel(); }

void projector_device_manager::refresh_panel() { update_ui(); }

// The counter moves on only after a device was really made, so an unknown type uses up no id. The
// list owns the new projector; the returned pointer is valid until the projector is removed or the
// list is cleared.
projector_device* projector_device_manager::add_projector(const io_device_info& info) {
  std::unique_ptr<projector_device> device = make_device(next_generate_device_id, info);
  if (!device) {
    log_error.begin_message(channel) << "Cannot add this projector : " << info.model_name << ", type is unknown."
                                     << log_end;
    return nullptr;
  }
  ++next_generate_device_id;
  devices.push_back(std::move(device));
  return devices.back().get();
}

projector_device* projector_device_manager::find_device(int id) const {
  for (const auto& device : devices)
    if (device->get_id() == id) return device.get();
  return nullptr;
}

// Matches by pointer and destroys the projector, so the caller's pointer must not be used
// afterwards. Null or a pointer that is not in the list changes nothing, which is why
// remove_device_by_id can pass on the result of a failed lookup.
void projector_device_manager::remove_device(const projector_device* device) {
  const auto found = std::find_if(devices.begin(), devices.end(), [device](const auto& d) { return d.get() == device; });
  if (found != devices.end()) devices.erase(found);
}

void projector_device_manager::remove_device_by_id(int id) { remove_device(find_device(id)); }

void projector_device_manager::delete_all_devices() { devices.clear(); }

void projector_device_manager::reset() {
  io_module::reset();
  delete_all_devices();
}

void projector_device_manager::update() {
  io_module::update();
  {
    std::lock_guard lock(devices_mutex);
    for (const auto& device : devices) {
      // Acts only on a difference, so connect and disconnect run once per switch and not on every
      // pass.
      if (device->active == active) continue;
      device->active = active;
      if (active)
        device->connect();
      else
        device->disconnect();
    }
  }
  // Besides saving work, this return protects the division by the number of projectors below.
  if (devices.empty()) return;

  const std::int64_t n = static_cast<std::int64_t>(devices.size());
  // Up to five projectors get one second each; beyond that they share five seconds. A projector's
  // time is divided among nine request kinds: 3 projectors give a step of 1000 / 9 = 111 ms, and
  // 10 give 500 / 9 = 55 ms, so a full round over the ten takes about five seconds. The lower
  // bound of 1 covers long lists where the division reaches 0.
  const std::int64_t period = n <= 5 ? 1000 : 5000 / n;
  const std::int64_t step = std::max<std::int64_t>(1, period / 9);
  const std::int64_t now = timing::get_system_time_ms_64();
  bool polls = false;
  if (now - last_poll_time > step) {
    last_poll_time = now;
    polls = true;
    // Kinds 0 to 8 are all sent to one projector before the index moves to the next, and the index
    // wraps at the end of the list.
    if (++poll_kind >= 9) {
      poll_kind = 0;
      if (++poll_index >= static_cast<int>(devices.size())) poll_index = 0;
    }
  }
  // A removal may have left the index past the end.
  if (poll_index >= static_cast<int>(devices.size())) poll_index = 0;

  // Changes are collected over the whole pass, so the page is refreshed once at most, however many
  // projectors changed.
  bool any_changed = false;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    projector_device& device = *devices[i];
    if (polls && static_cast<int>(i) == poll_index) device.request_status(poll_kind);
    bool changed = false;
    device.update(changed);
    any_changed = any_changed || changed;
  }
  if (any_changed) refresh_panel();
}

void projector_device_manager::add_projectors_from_range(bool silent) {
  const std::vector<io_device_info> listed = get_available_devices();
  // The index refers to the scanned type list, which can be shorter than expected or empty, so it
  // is checked before use.
  if (add_type_index < 0 || add_type_index >= static_cast<int>(listed.size())) return;
  clear_page_selection();

  const std::size_t dot = add_address.rfind('.');
  if (dot == std::string::npos) {
    const std::string text = "Could not add projector(s) : invalid IP address";
    if (!silent && show_message) show_message(text);
    log_warning.begin_message(channel) << text << log_end;
    return;
  }
  const std::string prefix = add_address.substr(0, dot);
  const int first = leading_number(add_address.substr(dot + 1));
  // The last number used is 254. Starting at .250 with a count of 10, the end is min(260, 255) =
  // 255, which adds .250 to .254 and drops the rest without counting them as refused.
  const int end = std::min(first + add_count, 255);
  bool refused = false;
  for (int k = first; k < end; ++k) {
    projector_device* device = add_projector(listed[static_cast<std::size_t>(add_type_index)]);
    if (device == nullptr) continue;
    const std::string address = prefix + "." + std::to_string(k);
    // The new projector still has its initial address: compare with the others only.
    const bool taken = std::any_of(devices.begin(), devices.end(), [&](const auto& other) {
      return other.get() != device && other->get_tcp_address() == address;
    });
    if (taken) {
      // Removing the candidate destroys it, so nothing may touch the pointer after this. Its id is
      // not given back: if ids 4, 5 and 6 were handed out and 5 was refused, the list keeps 4 and
      // 6.
      remove_device(device);
      refused = true;
      continue;
    }
    device->set_tcp_address_and_port(address, add_port);
    device->connect();
    device->set_specific_type(add_specific_type);
    device->set_login(add_user_name, add_password);
  }
  if (refused) {
    const std::string text =
        "Not all projectors could be added.\nProjector IP addresses could already exist or IP range is invalid";
    if (!silent && show_message) show_message(text);
    log_warning.begin_message(channel) << text << log_end;
  }
  refresh_panel();
}

// Strict "a goes before b" test for an ascending sort; equal values give false in both directions.
// Disconnected projectors come before connected ones, open shutters before closed ones, and a lamp
// without known hours (-1) before those with a count. Names compare character by character, so
// "P10" precedes "P2".
bool projector_device_manager::comes_before(const projector_device& a, const projector_device& b,
                                            int column) const {
  switch (column) {
    case column_name: return a.get_name() < b.get_name();
    case column_ip: return compare_addresses(a.get_tcp_address(), b.get_tcp_address()) < 0;
    case column_connection: return !a.is_connected() && b.is_connected();
    case column_shutter: return !a.get_current_status().shutter_closed && b.get_current_status().shutter_closed;
    case column_lamp1: return a.get_current_status().lamp1_hours < b.get_current_status().lamp1_hours;
    case column_lamp2: return a.get_current_status().lamp2_hours < b.get_current_status().lamp2_hours;
    default: return false;
  }
}

void projector_device_manager::sort_devices(int column) {
  // Clicking the IP header three times sorts ascending, descending and ascending again: the first
  // click remembers the column, the second forgets it by storing -1, and the third finds no match.
  const bool descending = column == sort_column;
  sort_column = descending ? -1 : column;
  for (std::size_t i = 0; i + 1 < devices.size(); ++i)
    for (std::size_t j = i + 1; j < devices.size(); ++j) {
      const bool swap = descending ? comes_before(*devices[i], *devices[j], column)
                                   : comes_before(*devices[j], *devices[i], column);
      if (swap) std::swap(devices[i], devices[j]);
    }
  refresh_panel();
}

// Tags and values stand on lines of their own because read_xml takes the text apart into tokens
// separated by white space. The description is written ahead of the device's own data, since the
// reader needs the type before it can create the projector.
std::ostream& projector_device_manager::write_xml(std::ostream& out) {
  out << record_tag << "\n";
  out << "\n<next_generate_device_id>\n" << next_generate_device_id << "\n</next_generate_device_id>\n";
  for (std::size_t i = 0; i < devices.size(); ++i) {
    out << "\n<projector_device>\n";
    out << "\n<slot_index>\n" << i << "\n</slot_index>\n";
    out << "\n<device_infos>\n";
    write_io_device_info(out, devices[i]->get_device_info());
    out << "\n</device_infos>\n";
    out << "\n<device>\n";
    devices[i]->write_xml(out);
    out << "\n</device>\n";
    out << "\n</projector_device>\n";
  }
  out << record_end << "\n";
  return out;
}

std::istream& projector_device_manager::read_xml(std::istream& in) {
  // Without the opening tag the method returns before anything is cleared, so the present list
  // survives.
  if (!xml_utils::read_open_tag(in, "projector_device_manager")) return in;
  delete_all_devices();
  // The stored counter is held aside until the end, because add_projector reads and advances the
  // member for every projector created in the loop.
  int next_id = next_generate_device_id;
  const std::string where = "projector_device_manager::read_xml";
  const xml_utils::record_scope record(
      [] { return std::string("projector device manager <projector_device_manager>"); }, "io.projector_device");
  std::string token;
  while (in >> token && token != record_end) {
    if (token == "<next_generate_device_id>") {
      xml_utils::read_field(in, "next_generate_device_id", __FILE__, __LINE__, next_id);
    } else if (token == "<projector_device>") {
      io_device_info info;
      // The stored slot index names the slot only: slots are numbered as read.
      int slot_index = -1;
      const xml_utils::record_scope slot(
          [&info, &slot_index] {
            return "projector slot " + std::to_string(slot_index) + " \"" + info.model_name + "\"";
          },
          "io.projector_device");
      while (in >> token && token != "</projector_device>") {
        if (token == "<slot_index>") {
          xml_utils::read_field(in, "slot_index", __FILE__, __LINE__, slot_index);
        } else if (token == "<device_infos>") {
          read_io_device_info(in, info);
          xml_utils::expect_closing_tag(in, "</device_infos>", __FILE__, __LINE__);
        } else if (token == "<device>") {
          if (projector_device* device = add_projector(info)) {
            device->read_xml(in);
            in >> token;
          } else {
            // A projector of unknown type cannot read its own block, so its tokens are passed over
            // up to the closing tag and the slots after it still load.
            while (in >> token && token != "</device>") {
            }
          }
          xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</device>");
        }
      }
      // The loop also ends when the stream runs out; handing over the last token met lets a
      // cut-off block be told from a closed one.
      xml_utils::record_closes(xml_utils::token_met(in, token), "</projector_device>");
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), record_end);
  next_generate_device_id = next_id;
  refresh_panel();
  return in;
}

}  // namespace oxel::io::projector
