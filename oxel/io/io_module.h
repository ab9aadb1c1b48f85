#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/io/defs.h"
#include "oxel/io/io_device_finder.h"

namespace oxel::oglui {
class container;
struct event;
struct mouse_event;
}  // namespace oxel::oglui

namespace oxel::io {

// What a module asks of its host: command 1 asks for a page refresh of the
// modules whose type bits are set, command 2 for a refresh of the tabs.
struct io_module_request {
  bit_field<std::uint32_t> module_types{0u};
  int command = 0;
};

// The base of every I/O module: a long-lived object that keeps one device
// family, runs an update once per application step on the main thread,
// finds attached devices on its worker, shows one page of the "I/O Manager"
// panel and saves its settings with the project. The virtual operations keep
// this order.
class io_module {
 public:
  io_module();
  io_module(const io_module&) = delete;
  io_module& operator=(const io_module&) = delete;
  virtual ~io_module();

  // The module type (10 the beacons, 2 the input devices, ...); the base
  // reports the missing override and answers -1.
  virtual int get_type() const;
  virtual void set_enabled(bool) {}
  virtual bool is_enabled() const { return true; }
  virtual bool is_available() const { return true; }
  // Once per step: a finished scan taken over, then a page refresh when one
  // was asked for.
  virtual void update();
  // After the view update of the step.
  virtual void post_update() {}
  // Back to the empty state; the base asks for a refresh of the page.
  virtual void reset();
  // Builds the module's page into `parent` (its id becomes the module's base id).
  virtual void build_ui(oglui::container*) {}
  virtual void update_ui() {}
  virtual void on_ui_event(const oglui::event&) {}
  // The host's entry for a page event. The event is the one the program then
  // replays on the other servers: a module that addresses something of its
  // own there (a slot) writes that into it here. The base hands it on to
  // on_ui_event as it is.
  virtual void take_ui_event(oglui::event& e) { on_ui_event(e); }
  // A pointer event on the module's page, with the item id less the host's
  // base id (not less the module's offset); the base does nothing.
  virtual void on_mouse_event(const oglui::mouse_event&, int /*relative_id*/) {}
  // The module's section of the project; the base reads and writes nothing.
  virtual std::istream& read_xml(std::istream& in) { return in; }
  virtual std::ostream& write_xml(std::ostream& out) { return out; }
  // On the worker, without the module mutex: the attached devices.
  virtual void find_devices(std::vector<io_device_info>&) {}
  // On the main thread once a scan has finished; `available_devices_` holds its list.
  virtual void on_devices_found() {}

  // The display name of a module type ("Ostrels" for 10, ...): the page's
  // title and, with its spaces as "_", the module's tag in the I/O file;
  // "No Type", with a warning, for a type without a name.
  static std::string get_io_module_string_from_type(int type);
  std::string get_name() const { return get_io_module_string_from_type(get_type()); }

  // Asks for a device scan; a scan already running answers the request.
  void refresh_device_list();
  // Whether the last finished scan listed a description equal to this one.
  bool is_device_available(const io_device_info& info) const;
  std::vector<io_device_info> get_available_devices() const;
  // Whether the last finished scan listed a device of this type,
  // manufacturer and model name (its further id is not compared).
  bool has_external_event(const io_device_info& info) const;
  bool is_refresh_requested() const;
  bool is_scanning() const { return device_finder_.is_running(); }

  // Asks for update_ui at the next update.
  void request_ui_update();
  bool is_ui_update_requested() const;
  // The module was told to stop its work.
  bool is_stop_requested() const;
  // Sets the stop flag and tells the worker to stop, without waiting for it
  // (a device about to restart must not be scanned meanwhile).
  void stop_worker();

  // The host's request handler, installed when the module is registered.
  std::function<void(const io_module_request&)> callback;

 protected:
  // Sets the stop flag under the module mutex.
  void request_stop();
  // Waits until no scan runs (subclasses whose scan reads their members
  // call it in their destructor).
  void wait_for_scan();

  mutable std::recursive_mutex module_mutex_;
  std::vector<io_device_info> available_devices_;

 private:
  bool ui_update_requested_ = false;
  bool refresh_requested_ = false;
  bool stop_requested_ = false;
  io_device_finder device_finder_;
};

}  // namespace oxel::io
