#pragma once

#include "oxel/io/io_module.h"
#include "oxel/io/kalvex/ostrel_config_interface.h"

namespace oxel::io::kalvex {

// The beacons' I/O module: one instance (a singleton), which owns the
// configuration interface, routes its replies once per application step,
// shows the beacons' page and saves the light tracker's beacon settings.
class ostrel_io_module : public io_module {
 public:
  // `start_worker` false leaves the exchanges to the caller (tests).
  explicit ostrel_io_module(bool start_worker = true) : config_(start_worker) {}

  // The I/O module type the host names "Ostrels".
  int get_type() const override { return 10; }
  // Routes the beacons' replies (main thread).
  void update() override;
  // Stops the module's work.
  void reset() override { request_stop(); }
  // The "Global Options" and the configuration panel, in `parent`.
  void build_ui(oglui::container* parent) override;
  void on_ui_event(const oglui::event& event) override;
  // The `<ostrel_mgr>` record; a stream without one is left where it was.
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

  void update_panel(bool force);
  ostrel_config_interface& get_config() { return config_; }

  int base_id = -1;

 private:
  ostrel_config_interface config_;
};

}  // namespace oxel::io::kalvex
