#pragma once

#include <istream>
#include <mutex>
#include <ostream>
#include <string>

namespace oxel::oglui {
class container;
struct event;
}  // namespace oxel::oglui

namespace oxel::io {

// The base of every I/O module: a long-lived object that keeps one device
// family, runs an update once per application step on the main thread,
// shows one page of the "I/O Manager" panel and saves its settings with the
// project. The virtual operations keep this order.
class io_module {
 public:
  io_module() = default;
  io_module(const io_module&) = delete;
  io_module& operator=(const io_module&) = delete;
  virtual ~io_module() = default;

  // The module type (10 the beacons, 2 the input devices, ...).
  virtual int get_type() const = 0;
  virtual void set_enabled(bool) {}
  virtual bool is_enabled() const { return true; }
  virtual bool is_available() const { return true; }
  // Once per step: a refresh of the page when one was asked for.
  virtual void update();
  virtual void unused_slot_6() {}
  // Back to the empty state; the base asks for a refresh of the page.
  virtual void reset();
  // Builds the module's page into `parent` (its id becomes the module's base id).
  virtual void build_ui(oglui::container*) {}
  virtual void update_ui() {}
  virtual void on_ui_event(const oglui::event&) {}
  virtual void unused_slot_11() {}
  // The module's section of the project; the base reads and writes nothing.
  virtual std::istream& read_xml(std::istream& in) { return in; }
  virtual std::ostream& write_xml(std::ostream& out) { return out; }

  // The display name of a module type ("Ostrels" for 10, ...): the page's
  // title and, with its spaces as "_", the module's tag in the I/O file;
  // "No Type" for a type without a name.
  static std::string get_io_module_string_from_type(int type);
  std::string get_name() const { return get_io_module_string_from_type(get_type()); }

  // Asks for update_ui at the next update.
  void request_ui_update();
  // The module was told to stop its work.
  bool is_stop_requested() const;

 protected:
  // Sets the stop flag under the module mutex.
  void request_stop();

  mutable std::recursive_mutex module_mutex_;

 private:
  bool ui_update_requested_ = false;
  bool stop_requested_ = false;
};

}  // namespace oxel::io
