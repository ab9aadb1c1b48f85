/*
 * Keeps the input devices in a map from slot id to device and drives them from update(). Slots are
 * filled by hand, from a saved project or from the results of a scan, where find_devices collects
 * the entries and on_devices_found acts on them. module_mutex_ guards the map, the id counter and
 * the flags, and it has to be recursive because methods call one another while they hold it. A new
 * slot takes its id from next_generate_slot_id_, and set_input_device fills a slot only once it
 * exists. Changes are shown through build_ui(nullptr), which rebuilds the page last built, or
 * announced with a refresh notification.
 */
#include <GL/glew.h>

#include <algorithm>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/text_section.h"
#include "oxel/xml_utils.h"
#include "oxel/device/optitrack.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/input_device/aja_input_device.h"
#include "oxel/input_device/bluefish_input_device.h"
#include "oxel/input_device/decklink_input_device.h"
#include "oxel/input_device/deltacast_input_device_v2.h"
#include "oxel/input_device/dshow_input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/input_device/ndi_input_device.h"
#include "oxel/input_device/optitrack_input_device.h"
#include "oxel/notification_center.h"
#include "oxel/singleton.h"

namespace oxel::input_device {

namespace {

constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";

// Reads a value after its opening tag and answers the token that follows (its closing tag).
template <typename T>
std::string read_value(std::istream& in, T& value) {
  // A failed read leaves the stream failed, and each later read would fail with it, so it is
  // cleared before going on. Text without digits stores 0 in a number: an index written as "none"
  // becomes 0 and does not keep its default of -1.
  if (!(in >> value)) {
    in.clear();
    text_section::note_unreadable_value(in);
  }
  // Stays empty when the text has already ended.
  std::string token;
  in >> token;
  return token;
}

}  // namespace

input_device_manager::input_device_manager() : notifier("INPUT_DEVICE_MANAGER") {
  // The first scan runs at once.
  refresh_device_list();
}

input_device_manager::~input_device_manager() {
  // The scan must be over before the rest goes: it lists network sources through the finder that
  // is shut down below. The wait comes before the lock because on_devices_found takes the same
  // mutex, and a scan delivering its results from another thread would otherwise block for good.
  wait_for_scan();
  std::lock_guard lock(module_mutex_);
  devices_.clear();
  current_slot_id_ = -1;
  // With -1 here build_ui(nullptr) and update_ui return before they touch a widget.
  menu_base_id_ = -1;
  // The network devices are gone: the finder they shared goes after them.
  ndi_finder::shutdown();
}

input_device_manager& input_device_manager::instance() {
  return *singleton<input_device_manager>::get_instance();
}

// Answers null both for an unknown slot and for one whose entry holds no device. The shared
// pointer keeps the device alive for the caller even if the slot is emptied after the lock is
// released.
std::shared_ptr<input_device> input_device_manager::get_input_device(int slot) {
  std::lock_guard lock(module_mutex_);
  const auto found = devices_.find(slot);
  return found != devices_.end() ? found->second : nullptr;
}

gl::texture_rectangle input_device_manager::get_input_texture(int slot) { return get_input_texture(slot, nullptr); }

// Texture and time are read under one hold of the lock that update() also takes, so an update
// cannot fall between them. The time is -1 when the slot has no device.
gl::texture_rectangle input_device_manager::get_input_texture(int slot, std::int64_t* taken_us) {
  std::lock_guard lock(module_mutex_);
  if (taken_us != nullptr) *taken_us = -1;
  const std::shared_ptr<input_device> device = get_input_device(slot);
  if (!device) {
    // One empty texture, made on first use, serves every slot without a device.
    static const gl::texture_rectangle placeholder;
    return placeholder;
  }
  gl::texture_rectangle texture = device->get_texture();
  if (taken_us != nullptr) *taken_us = device->get_texture_time_us();
  return texture;
}

// The map is copied, so a caller can walk it without the lock while slots come and go. The devices
// themselves are shared.
std::map<int, std::shared_ptr<input_device>> input_device_manager::get_input_devices() {
  std::lock_guard lock(module_mutex_);
  return devices_;
}

int input_device_manager::get_current_id() const {
  std::lock_guard lock(module_mutex_);
  return current_slot_id_;
}

int input_device_manager::get_next_slot_id() const {
  std::lock_guard lock(module_mutex_);
  return next_generate_slot_id_;
}

bool input_device_manager::get_auto_refresh() const {
  std::lock_guard lock(module_mutex_);
  return auto_refresh_;
}

// Counts from 1 in id order and skips entries without a device, the same count build_ui writes in
// front of each row. With devices in slots 0, 3 and 7, slot 7 gives 3 and slot 5 gives -1.
int input_device_manager::get_device_position(int slot) {
  std::lock_guard lock(module_mutex_);
  int position = 0;
  for (const auto& [id, device] : devices_) {
    if (!device) continue;
    ++position;
    if (id == slot) return position;
  }
  return -1;
}

// A field left unset in info matches anything: type 0, an empty manufacturer, no_device_name or an
// empty id. The lowest matching slot wins, and a query with all four unset answers the first
// device there is. add_tracking_cameras relies on this and gives just type and name.
std::shared_ptr<input_device> input_device_manager::find_device(const io::io_device_info& info) {
  std::lock_guard lock(module_mutex_);
  for (const auto& [id, device] : devices_) {
    if (!device) continue;
    const io::io_device_info own = device->get_device_info();
    if (info.type != 0 && own.type != info.type) continue;
    if (!info.manufacturer.empty() && own.manufacturer != info.manufacturer) continue;
    if (info.model_name != no_device_name && own.model_name != info.model_name) continue;
    if (!info.id.empty() && own.id != info.id) continue;
    return device;
  }
  return nullptr;
}

// An existing entry is left as it is. The id counter is not moved here: callers take their id from
// it or raise it themselves.
void input_device_manager::add_input_device(int slot) {
  std::lock_guard lock(module_mutex_);
  if (devices_.count(slot) == 0) devices_[slot] = std::make_shared<input_device>();
}

void input_device_manager::new_input_device() {
  std::lock_guard lock(module_mutex_);
  // With the counter at 4, the new slot is 4, it becomes the current one and the counter goes to
  // 5.
  current_slot_id_ = next_generate_slot_id_++;
  add_input_device(current_slot_id_);
  build_ui(nullptr);
}

// The selection moves to the slot after the removed one, or to the last slot if the removed one
// was the highest. With slots 0, 2 and 5, removing 2 selects 5 and removing 5 selects 2. After the
// only slot goes, current_slot_id_ still names it and lookups find nothing. The answer is true for
// an unknown slot as well.
bool input_device_manager::remove_input_device(int slot) {
  std::lock_guard lock(module_mutex_);
  const auto found = devices_.find(slot);
  if (found != devices_.end()) {
    const auto next = devices_.erase(found);
    if (next != devices_.end())
      current_slot_id_ = next->first;
    else if (!devices_.empty())
      current_slot_id_ = devices_.rbegin()->first;
  }
  build_ui(nullptr);
  return true;
}

// Does not answer null: a kind without a case, such as one read from a damaged project, gives the
// plain device, so the slot still has something to show and save.
std::shared_ptr<input_device> input_device_manager::make_device(const io::io_device_info& info) const {
  switch (info.type) {
    case dshow_device_kind: return std::make_shared<dshow_input_device>(info.model_name);
    case decklink_device_kind: return std::make_shared<decklink_input_device>(info.model_name);
    case ndi_device_kind: return std::make_shared<ndi_input_device>(info.model_name);
    case aja_device_kind: return std::make_shared<aja_input_device>(info.model_name);
    case bluefish_device_kind: return std::make_shared<bluefish_input_device>(info.model_name);
    case deltacast_device_kind: return std::make_shared<deltacast_input_device_v2>(info.model_name);
    case tracking_camera_kind: {
      auto camera = std::make_shared<optitrack_input_device>(info.model_name);
      camera->attach_camera(info.model_name);
      return camera;
    }
    default: return std::make_shared<input_device>();
  }
}

// Fills a slot that exists; for an unknown one it does nothing, so add_input_device has to come
// first. If the slot already has a device of this type and model name, that device is kept and
// start is ignored, so choosing the same device again does not interrupt it.
void input_device_manager::set_input_device(int slot, const io::io_device_info& info, bool start) {
  std::lock_guard lock(module_mutex_);
  const auto found = devices_.find(slot);
  if (found == devices_.end()) return;
  if (found->second) {
    const io::io_device_info own = found->second->get_device_info();
    if (own.type == info.type && own.model_name == info.model_name) return;
  }
  // The old device stops and closes as it goes.
  found->second.reset();
  std::shared_ptr<input_device> device = make_device(info);
  // The interface may not exist yet, and the device is then given null.
  device->set_ui_interface(singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance()
                                                                     : nullptr);
  if (start) device->start();
  found->second = std::move(device);
  build_ui(nullptr);
}

// A null device is ignored and the slot keeps what it had; otherwise the slot's earlier device is
// replaced.
void input_device_manager::add_device(int slot, std::shared_ptr<input_device> device) {
  if (!device) return;
  {
    std::lock_guard lock(module_mutex_);
    devices_[slot] = std::move(device);
    // A slot chosen by the caller can lie above the counter: slot 7 with the counter at 3 moves it
    // to 8, so new_input_device cannot hand out 7 again.
    next_generate_slot_id_ = std::max(next_generate_slot_id_, slot + 1);
  }
  // Sent after the lock is released, so a listener may wait for another thread that needs this
  // manager.
  send_notification_text(this, refresh_notification);
}

// The id is not checked. For a slot without a device the page is rebuilt with its settings
// disabled.
void input_device_manager::select_device(int slot) {
  std::lock_guard lock(module_mutex_);
  current_slot_id_ = slot;
  update_ui();
}

void input_device_manager::request_optitrack_devices() {
  std::lock_guard lock(module_mutex_);
  // Set before the scan is asked for, so that on_devices_found sees it when the results arrive.
  create_optitrack_on_scan_ = true;
  refresh_device_list();
}

int input_device_manager::add_tracking_cameras() {
  // The library is asked before the lock is taken, so the manager is not held up by the query.
  const std::vector<std::string> names = singleton<device::optitrack>::get_instance()->get_camera_names();
  int added = 0;
  int connected = 0;
  std::lock_guard lock(module_mutex_);
  for (const std::string& name : names) {
    const io::io_device_info camera{tracking_camera_kind, "", name, ""};
    // A camera that has a slot gets no second one, so a repeated call with the same names adds
    // nothing.
    if (const std::shared_ptr<input_device> kept = find_device(camera)) {
      // A slot the project read before the library was on could not reach
      // its camera then: it connects now, with the slot's own settings.
      if (!kept->is_open()) {
        kept->start();
        // Asked again after start(), so that just the cameras that did connect are counted.
        if (kept->is_open()) ++connected;
      }
      continue;
    }
    const int slot = next_generate_slot_id_++;
    add_input_device(slot);
    set_input_device(slot, camera, false);
    ++added;
  }
  // Reconnected cameras cause the notification too, but the answer counts new slots alone.
  if (added > 0 || connected > 0) send_notification_text(this, refresh_notification);
  return added;
}

void input_device_manager::refresh() { send_notification_text(this, refresh_notification); }

// Drops the devices but leaves the current slot, the id counter and the automatic refresh as they
// are. Listeners are told after the lock is released, and not at all when there was nothing to
// drop.
void input_device_manager::clear() {
  bool had_devices = false;
  {
    std::lock_guard lock(module_mutex_);
    had_devices = !devices_.empty();
    devices_.clear();
  }
  if (had_devices) send_notification_text(this, refresh_notification);
}

void input_device_manager::set_dirty() { send_notification_text(this, dirty_message); }

void input_device_manager::update() {
  std::lock_guard lock(module_mutex_);
  // Made before the test is switched off, so that it meets the state as it was on entry.
  const gl::enable_state_keeper depth(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
  io::io_module::update();
  for (const auto& [id, device] : devices_)
    if (device) device->update();
  // Runs after the devices, so the preview can use the pictures they took in this pass.
  update_preview();
  if (const auto current = devices_.find(current_slot_id_); current != devices_.end() && current->second)
    current->second->update_ui();
}

// Goes further than clear(): the current slot and automatic refresh return to their defaults and
// the page is rebuilt, but no refresh notification is sent. The id counter is left, so new slots
// go on from the ids already used.
void input_device_manager::reset() {
  std::lock_guard lock(module_mutex_);
  request_ui_update();
  devices_.clear();
  current_slot_id_ = 0;
  auto_refresh_ = false;
  build_ui(nullptr);
}

void input_device_manager::find_devices(std::vector<io::io_device_info>& found) {
  // The entry for no device comes first, so a slot can be set back to none.
  found.push_back(io::io_device_info{unknown_device_kind, "", no_device_name, ""});
  for (const std::string& name : deltacast_input_device_v2::get_device_names())
    found.push_back(io::io_device_info{deltacast_device_kind, "", name, ""});
  for (const std::string& name : decklink_input_device::get_device_names())
    found.push_back(io::io_device_info{decklink_device_kind, "", name, ""});
  for (const std::string& name : bluefish_input_device::get_device_names())
    found.push_back(io::io_device_info{bluefish_device_kind, "", name, ""});
  for (const std::string& name : aja_input_device::get_device_names())
    found.push_back(io::io_device_info{aja_device_kind, "", name, ""});
  // Listing these sources can wait for several rounds of network discovery. find_devices takes no
  // lock of the manager, so the other methods stay usable meanwhile.
  for (const std::string& name : list_ndi_sources())
    found.push_back(io::io_device_info{ndi_device_kind, "", name, ""});
  for (const std::string& name : dshow_input_device::get_device_names())
    found.push_back(io::io_device_info{dshow_device_kind, "", name, ""});
  for (const std::string& name : optitrack_input_device::list_cameras())
    found.push_back(io::io_device_info{tracking_camera_kind, "", name, ""});
}

void input_device_manager::on_devices_found() {
  std::lock_guard lock(module_mutex_);
  build_ui(nullptr);
  // The first scan has nothing to be compared with and becomes its own baseline, so none of its
  // entries counts as newly connected.
  if (!has_previous_scan_) {
    previous_scan_ = available_devices_;
    has_previous_scan_ = true;
  }
  if (auto_refresh_) {
    for (const io::io_device_info& entry : available_devices_) {
      // Entries are compared by model name alone. If the last scan found A and this one finds A
      // and B, only B is new, and the first slot whose device is named B is opened.
      const bool known = std::any_of(previous_scan_.begin(), previous_scan_.end(),
                                     [&](const io::io_device_info& p) { return p.model_name == entry.model_name; });
      if (known) continue;
      for (const auto& [id, device] : devices_)
        if (device && device->get_model_name() == entry.model_name) {
          device->open();
          break;
        }
    }
  }
  if (create_optitrack_on_scan_) {
    for (const io::io_device_info& entry : available_devices_) {
      // Cameras that already have a slot are passed over, as in add_tracking_cameras.
      if (entry.type != tracking_camera_kind || find_device(entry)) continue;
      const int slot = next_generate_slot_id_++;
      add_input_device(slot);
      set_input_device(slot, entry, false);
    }
    update_ui();
    // One request serves one scan. Left on, it would bring back cameras removed since then at each
    // later scan.
    create_optitrack_on_scan_ = false;
    send_notification_text(this, refresh_notification);
  }
  // Replaced by each scan, so a device missing from one scan and present in the next counts as new
  // again.
  previous_scan_ = available_devices_;
}

// The tags stand apart from their values by blanks because read_xml takes them as separate tokens.
// The name has a line of its own, since it may contain blanks. Slots without a device are left
// out.
std::ostream& input_device_manager::write_xml(std::ostream& out) {
  std::lock_guard lock(module_mutex_);
  out << "<input_device_manager>\n";
  for (const auto& [id, device] : devices_) {
    if (!device) continue;
    out << "<input_device>\n"
        << "\t<index> " << id << " </index>\n"
        << "\t<type> " << device->get_kind() << " </type>\n"
        << "<name>\n" << device->get_model_name() << "\n</name>\n";
    device->write_xml(out);
    out << "</input_device>\n";
  }
  out << "\t<next_generate_slot_id> " << next_generate_slot_id_ << " </next_generate_slot_id>\n"
      << "\t<current_slot_id> " << current_slot_id_ << " </current_slot_id>\n"
      << "\t<auto> " << (auto_refresh_ ? 1 : 0) << " </auto>\n"
      << "</input_device_manager>\n";
  return out;
}

std::istream& input_device_manager::read_xml(std::istream& in) {
  std::lock_guard lock(module_mutex_);
  const std::streampos start = in.tellg();
  std::string token;
  // When another tag stands here, the stream goes back to where it was and the current slots stay.
  // The state is cleared first because seekg does nothing on a failed stream.
  if (!(in >> token) || token != "<input_device_manager>") {
    in.clear();
    in.seekg(start);
    return in;
  }
  next_generate_slot_id_ = 0;
  current_slot_id_ = 0;
  devices_.clear();
  // Kept apart from the counter, which the stored value overwrites. With slot 5 saved and a stored
  // next id of 3, this holds 6, and the counter ends at 6.
  int highest_next = 0;
  // A closing tag out of place is one warning naming the record it is met
  // in: the manager's own fields, or a slot with the device read in it.
  const xml_utils::record_scope record([] { return std::string("input device manager <input_device_manager>"); },
                                       "input_device");
  // The next slot's opening tag, met where a slot's closing tag belongs.
  bool next_slot_met = false;
  while (in.good() && token != "</input_device_manager>") {
    // When the next slot's tag has already been met, token still holds it, and reading on would
    // lose that slot. Tokens that match no branch below are skipped.
    if (!next_slot_met && !(in >> token)) break;
    next_slot_met = false;
    if (token == "<input_device>") {
      int index = -1, kind = 0;
      std::string name = no_device_name;
      // Index and name are captured by reference, so the text names whatever has been read by the
      // time it is asked for.
      const xml_utils::record_scope slot(
          [&index, &name] { return "input device slot " + std::to_string(index) + " \"" + name + "\""; },
          "input_device");
      in >> token;
      // Each of the three fields may be missing: its default then stays, and the same token is
      // tried against the next tag.
      if (token == "<index>") {
        token = read_value(in, index);
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</index>", OXEL_ASSERT_STRINGISE(__FILE__),
                                     __LINE__);
        highest_next = std::max(highest_next, index + 1);
        next_generate_slot_id_ = std::max(next_generate_slot_id_, index + 1);
        in >> token;
      }
      if (token == "<type>") {
        token = read_value(in, kind);
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</type>", OXEL_ASSERT_STRINGISE(__FILE__),
                                     __LINE__);
        in >> token;
      }
      if (token == "<name>") {
        std::string line;
        // The first getline gives just the rest of the line with the opening tag, so empty lines
        // are passed over until there is text. An empty saved name therefore arrives at its
        // closing tag at once and becomes "no name".
        while (std::getline(in, line) && line.empty()) {
        }
        if (line == "</name>") {
          name = "no name";
          token = line;
        } else {
          name = line;
          in >> token;
        }
        xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</name>", OXEL_ASSERT_STRINGISE(__FILE__),
                                     __LINE__);
        // Brings the other spelling in line, so "Optitrack 12" becomes "OptiTrack 12". The search
        // is case sensitive and does not match the replaced text, so the loop ends.
        for (std::size_t at = name.find("Optitrack"); at != std::string::npos; at = name.find("Optitrack", at))
          name.replace(at, 9, "OptiTrack");
      }
      add_input_device(index);
      set_input_device(index, io::io_device_info{kind, "", name, ""}, false);
      if (const std::shared_ptr<input_device> device = get_input_device(index)) {
        // The settings are read before the start, so the device starts with them.
        device->read_xml(in);
        device->start();
        in >> token;
      } else {
        // Without a device nobody reads the section, so it is skipped up to the slot's end.
        while (in >> token && token != "</input_device>") {
        }
      }
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</input_device>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
      // A damaged device section that took the slot's closing tag for its
      // own costs that slot only: the slot after it is read as written.
      next_slot_met = token == "<input_device>";
    } else if (token == "<next_generate_slot_id>") {
      token = read_value(in, next_generate_slot_id_);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</next_generate_slot_id>",
                                   OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    } else if (token == "<current_slot_id>") {
      token = read_value(in, current_slot_id_);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</current_slot_id>",
                                   OXEL_ASSERT_STRINGISE(__FILE__), __LINE__);
    } else if (token == "<auto>") {
      token = read_value(in, auto_refresh_);
      xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</auto>", OXEL_ASSERT_STRINGISE(__FILE__),
                                   __LINE__);
    }
  }
  // The loop stops at the closing tag or where the text ends (or fails).
  xml_utils::record_closes(token == "</input_device_manager>" ? token : std::string(), "</input_device_manager>");
  // A stored next id at or below a saved slot would hand that slot's id out again.
  next_generate_slot_id_ = std::max(next_generate_slot_id_, highest_next);
  build_ui(nullptr);
  // After a rebuild the shown slot is already the current one, so this sets the toggle and the
  // device's controls without building the page again.
  update_ui();
  set_dirty();
  return in;
}

}  // namespace oxel::input_device
