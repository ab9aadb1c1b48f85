/*
 * Runs the list of router slots, each with an owned device and a display size, held in two vectors
 * that insert_slot and remove_slot change together so that an index means the same in both.
 * set_enabled just sets a flag; the next update connects or disconnects the devices to match, lets
 * them parse their input and refreshes the page while it is shown. Saving writes devices and
 * display sizes as separate records by slot number. Loading empties the list, rebuilds it through
 * insert_slot and set_device, and settles duplicate addresses at the end.
 */
#include "oxel/io/matrix_switcher/matrix_switcher_device_manager.h"

#include <cmath>
#include <iostream>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/io/matrix_switcher/matrix_switcher_devices.h"
#include "oxel/log_stream.h"
#include "oxel/socket/address.h"
#include "oxel/timing/clock.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"
#include "platform/window/virtual_keys.h"

namespace oxel::io::matrix_switcher {

namespace {

constexpr const char* channel = "io.matrix_switcher";
constexpr const char* record_tag = "matrix_switcher_device_manager";
constexpr const char* record_end = "</matrix_switcher_device_manager>";
// A slot number in a file beyond this is refused: it would make that many routers.
constexpr int max_slots = 1024;
// Put before an address that an earlier slot uses already.
const std::string in_use_mark = "*ALREADY IN USE* ";
const std::pair<double, double> unset_display_size{-1.0, -1.0};

// A modal box at the pointer with one "Ok" button (Enter chooses it).
void show_refusal(const std::string& title, const std::string& message) {
  // Without an interface the refusal is dropped silently.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  auto* box = new oglui::message_box(title, message, oglui::invalid_id, ui->get_mouse_position(), true,
                                     oglui::message_box_button("Ok", 1, oglui::event(), platform::window::vk::enter));
  ui->push_modal_container(box, false);
}

// NaN and infinity become 0 because >> into a double does not read their text back: it would fail
// the stream and end the loading there.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

matrix_switcher_device_manager::matrix_switcher_device_manager() {
  show_message = [](const std::string& title, const std::string& message) { show_refusal(title, message); };
  // The router kinds are listed at once.
  refresh_device_list();
}

matrix_switcher_device_manager::~matrix_switcher_device_manager() {
  // Waited for before the devices go, so that a scan is not still running while the manager is
  // taken apart.
  wait_for_scan();
  const double start = timing::get_precise_time_ms_double();
  // Each device's destructor hands its client to the collector, so the measured time includes
  // that.
  devices.clear();
  const double duration_ms = timing::get_precise_time_ms_double() - start;
  std::cout << "~matrix_switcher_device_manager()" << " duration : " << duration_ms * 0.001 << " sec\n";
}

bool matrix_switcher_device_manager::is_enabled() const {
  std::lock_guard lock(devices_mutex);
  return active;
}

void matrix_switcher_device_manager::set_enabled(bool on) {
  std::lock_guard lock(devices_mutex);
  // Waits while update holds the lock to connect or disconnect, so the flag cannot change halfway
  // through that pass.
  active = on;
}

void matrix_switcher_device_manager::find_devices(std::vector<io_device_info>& found) {
  const std::vector<io_device_info> types = get_router_types();
  found.insert(found.end(), types.begin(), types.end());
}

void matrix_switcher_device_manager::on_devices_found() { update_ui(); }

void matrix_switcher_device_manager::update() {
  io_module::update();
  {
    std::lock_guard lock(devices_mutex);
    for (const auto& device : devices) {
      // A device starts with `active` false by default, so a slot filled while the manager is on
      // is connected here at the next update.
      if (device->active == active) continue;
      // Set before connect, which returns at once while it is false.
      device->active = active;
      if (active)
        device->connect();
      else
        device->disconnect();
    }
  }
  // The call stands to the left of || so that it runs for each device; the other way round, a flag
  // already true would skip it and leave that router's replies unparsed. The flag is not lowered
  // here.
  for (const auto& device : devices) matrix_dirty = device->update() || matrix_dirty;
  // The page follows the routers only while it is shown.
  if (panel_id != no_page && singleton<oglui::oglui_interface>::exists())
    if (const oglui::item* page =
            singleton<oglui::oglui_interface>::get_instance()->get_item(panel_id, oglui::type_any);
        page != nullptr && page->is_displayed()) {
      refresh_parameters();
      refresh_grid();
    }
}

void matrix_switcher_device_manager::reset() {
  io_module::reset();
  // The number of slots and their display sizes stay; each old router gives up its link in its
  // destructor.
  for (auto& device : devices) device = std::make_unique<matrix_switcher_device>();
  selected_slot = 0;
}

void matrix_switcher_device_manager::insert_slot(int index) {
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  // Inside the list the later slots move up by one. At or beyond its end the gap is filled with
  // empty routers: with 2 slots, index 4 adds slots 2, 3 and 4.
  if (at < devices.size()) {
    devices.insert(devices.begin() + index, std::make_unique<matrix_switcher_device>());
    display_sizes.insert(display_sizes.begin() + index, unset_display_size);
  } else {
    while (devices.size() < at + 1) devices.push_back(std::make_unique<matrix_switcher_device>());
    display_sizes.resize(at + 1, unset_display_size);
  }
  selected_slot = index;
}

void matrix_switcher_device_manager::remove_slot(int index) {
  if (index < 0 || index >= get_slot_count()) return;
  // Taken out first and destroyed when the method returns, by which time both vectors and the
  // selection agree again.
  std::unique_ptr<matrix_switcher_device> removed = std::move(devices[static_cast<std::size_t>(index)]);
  devices.erase(devices.begin() + index);
  display_sizes.erase(display_sizes.begin() + index);
  // Selects the slot that moved into the place, or else the new last one: removing slot 2 of 3
  // selects 1. Removing the sole slot gives -1, no selection.
  selected_slot = std::min(index, get_slot_count() - 1);
}

void matrix_switcher_device_manager::set_device(int index, const io_device_info& info) {
  if (index < 0) index = selected_slot;
  if (index < 0 || index >= get_slot_count()) return;
  auto& slot = devices[static_cast<std::size_t>(index)];
  // The same kind keeps its router with its address, labels and link. A caller that wants a fresh
  // one must empty the slot first, as replace_selected_device does.
  if (slot->get_type() == info.type && slot->get_model_name() == info.model_name) return;
  // The old router goes before the new one is made, so the two do not exist side by side; none of
  // its settings are carried over.
  slot.reset();
  slot = make_router(info.type);
}

void matrix_switcher_device_manager::replace_selected_device(int available_index) {
  const std::vector<io_device_info> listed = get_available_devices();
  if (available_index < 0 || available_index >= static_cast<int>(listed.size())) return;
  const int s = selected_slot;
  if (s < 0 || s >= get_slot_count()) return;
  selected_slot = -1;
  // Removing and inserting at the same place gives a fresh router even when the same kind is
  // chosen again, and makes the display size unset.
  remove_slot(s);
  insert_slot(s);
  set_device(s, listed[static_cast<std::size_t>(available_index)]);
  selected_slot = s;
}

bool matrix_switcher_device_manager::is_ip_address_available(const std::string& address, int slot) const {
  if (address.empty()) return true;
  if (!socket::is_valid_ip_address(address)) return false;
  // Later slots are not looked at, nor the slot itself, so of two slots with one address the lower
  // is accepted and the higher refused.
  for (int i = 0; i < slot && i < get_slot_count(); ++i)
    if (devices[static_cast<std::size_t>(i)]->ip_address == address) return false;
  return true;
}

matrix_switcher_device* matrix_switcher_device_manager::get_device(int index) const {
  return index >= 0 && index < get_slot_count() ? devices[static_cast<std::size_t>(index)].get() : nullptr;
}

std::pair<double, double> matrix_switcher_device_manager::get_display_size(int index) const {
  // The pair -1, -1 stands both for an index outside the list and for a size never set.
  return index >= 0 && index < get_slot_count() ? display_sizes[static_cast<std::size_t>(index)] : unset_display_size;
}

void matrix_switcher_device_manager::set_display_size(int index, double width, double height) {
  if (index >= 0 && index < get_slot_count()) display_sizes[static_cast<std::size_t>(index)] = {width, height};
}

std::ostream& matrix_switcher_device_manager::write_xml(std::ostream& out) {
  out << "<" << record_tag << ">\n";
  for (std::size_t n = 0; n < devices.size(); ++n) {
    out << "\n<matrix_switcher_device>\n";
    out << "\n<slot_index>\n" << n << "\n</slot_index>\n";
    out << "\n<device_infos>\n";
    // The kind goes ahead of the device's own record, since read_xml must make the right router
    // before it can read into it.
    write_io_device_info(out, devices[n]->get_device_info());
    out << "\n</device_infos>\n";
    out << "\n<device>\n";
    devices[n]->write_xml(out);
    out << "\n</device>\n";
    out << "\n</matrix_switcher_device>\n";
  }
  // Sizes follow the devices because read_xml takes a size just for a slot that exists by then.
  for (std::size_t n = 0; n < display_sizes.size(); ++n) {
    out << "\n<matrix_switcher_display_size>\n";
    out << "\n<slot_index>\n" << n << "\n</slot_index>\n";
    out << "\n<display_size>\n"
        << finite_or_zero(display_sizes[n].first) << " " << finite_or_zero(display_sizes[n].second)
        << "\n</display_size>\n";
    out << "\n</matrix_switcher_display_size>\n";
  }
  out << "\n<matrix_view_flip>\n" << (matrix_view_flip ? 1 : 0) << "\n</matrix_view_flip>\n";
  out << record_end << "\n";
  return out;
}

std::istream& matrix_switcher_device_manager::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, record_tag)) return in;
  // Goes from the last slot down, so each removal leaves the indices still to come unchanged.
  for (int i = get_slot_count() - 1; i >= 0; --i) remove_slot(i);
  const std::string where = "matrix_switcher_device_manager::read_xml";
  const xml_utils::record_scope record([] { return std::string("matrix switcher manager <") + record_tag + ">"; },
                                       channel);
  std::string token;
  while (in >> token && token != record_end) {
    if (token == "<matrix_switcher_device>") {
      int slot = -1;
      io_device_info info;
      // Both values are captured by reference, so the text names what is known when it is built:
      // slot -1 until the number has been read.
      const xml_utils::record_scope slot_record(
          [&slot, &info] { return "matrix switcher slot " + std::to_string(slot) + " \"" + info.model_name + "\""; },
          channel);
      while (in >> token && token != "</matrix_switcher_device>") {
        if (token == "<slot_index>") {
          in >> slot;
          // 1023 is the highest slot taken. A refused one becomes -1, which insert_slot ignores
          // and for which get_device returns null.
          if (slot >= max_slots) {
            log_warning.begin_message(channel) << "matrix_switcher_device_manager : slot " << slot
                                               << " refused (0.." << max_slots - 1 << ")" << log_end;
            slot = -1;
          }
          // write_xml numbers the slots upwards from 0, so reading its record appends one slot at
          // a time.
          insert_slot(slot);
          in >> token;
          xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</slot_index>");
        } else if (token == "<device_infos>") {
          read_io_device_info(in, info);
          xml_utils::expect_closing_tag(in, "</device_infos>", __FILE__, __LINE__);
        } else if (token == "<device>") {
          matrix_switcher_device* device = get_device(slot);
          // This test also shields the selected slot: set_device takes a negative index to mean
          // the selection and would replace that router instead.
          if (device == nullptr) {
            // No slot to read into: the record is skipped.
            while (in >> token && token != "</device>") {
            }
            continue;
          }
          set_device(slot, info);
          // Fetched again because set_device may have destroyed the object that the pointer
          // referred to.
          device = get_device(slot);
          device->read_xml(in);
          in >> token;
          xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</device>");
        }
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</matrix_switcher_device>");
    } else if (token == "<matrix_switcher_display_size>") {
      int n = -1;
      while (in >> token && token != "</matrix_switcher_display_size>") {
        if (token == "<slot_index>") {
          in >> n;
          in >> token;
          xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</slot_index>");
        } else if (token == "<display_size>") {
          // For a slot that does not exist, the loop passes over the numbers and the closing tag
          // as unknown tokens.
          if (n >= 0 && n < get_slot_count()) {
            double width = -1, height = -1;
            in >> width >> height;
            display_sizes[static_cast<std::size_t>(n)] = {width, height};
            in >> token;
            xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</display_size>");
          }
        }
      }
    } else if (token == "<matrix_view_flip>") {
      // Numbers other than 0 mean true. Text that is no number leaves 0 and fails the stream,
      // which ends the outer loop.
      int flip = 0;
      in >> flip;
      matrix_view_flip = flip != 0;
      in >> token;
      xml_utils::closes_as_expected(where, xml_utils::token_met(in, token), "</matrix_view_flip>");
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), record_end);
  // Duplicates are marked in slot order once every router is in place, as
  // the record is written: whatever order the record listed them in, the
  // first slot keeps the address. A text marked at an earlier load keeps its one mark.
  for (int n = 0; n < get_slot_count(); ++n) {
    matrix_switcher_device* device = get_device(n);
    // rfind from position 0 can match just at the start, which makes this a prefix test.
    const bool marked = device->ip_address.rfind(in_use_mark, 0) == 0;
    // The first slot keeps the plain address, so a third duplicate is found as well: with one
    // address in slots 0, 1 and 2, both 1 and 2 get the mark.
    if (!device->ip_address.empty() && (marked || !is_ip_address_available(device->ip_address, n))) {
      if (!marked) device->set_ip_address(in_use_mark + device->ip_address);
    } else {
      // An empty address takes this branch too; connect then returns without making a client.
      device->connect();
      device->apply_matrix_state();
    }
  }
  update_ui();
  return in;
}

}  // namespace oxel::io::matrix_switcher
