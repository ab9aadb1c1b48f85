#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/io/dmx/artnet_fixture.h"

namespace oxel::oglui {
class container;
struct event;
}  // namespace oxel::oglui

namespace oxel::io::dmx {

// The fixtures of the Art-Net node. Every call works under the manager's
// mutex and addresses the first fixture with the given id.
class artnet_fixture_manager {
 public:
  void add_fixture(const artnet_fixture& fixture);
  void clear();
  std::size_t get_fixture_count() const;
  // The fixtures' names and ids, both in the manager's order.
  std::vector<std::string> get_fixture_names() const;
  std::vector<std::int32_t> get_fixture_ids() const;
  // A copy of the first fixture with that id; false when none.
  bool get_fixture(std::int32_t id, artnet_fixture& out) const;
  // Whether the first fixture with that id takes input for the control
  // group (IO mode input, or input and output); false without either.
  bool group_takes_input(std::int32_t id, int group) const;
  // The fixture's desk number; -1 when no fixture has the id.
  std::int32_t get_fixture_number(std::int32_t id) const;

  // The fixture's current pan (a) or tilt (b); 0 when no fixture has the id.
  double get_fixture_limits_a(std::int32_t id) const;
  double get_fixture_limits_b(std::int32_t id) const;
  // Set the pan or the tilt and update the DMX output; nothing without a fixture.
  void set_fixture_pan(std::int32_t id, double value);
  void set_fixture_tilt(std::int32_t id, double value);
  // Replaces the fixture of the same id by the copy (its output follows);
  // nothing when no fixture has the id.
  void put_fixture(const artnet_fixture& fixture);
  // The level of the fixture's first control of that kind; false when the
  // fixture or the control is missing.
  bool get_fixture_control(std::int32_t id, std::int32_t kind, double& level) const;
  // Every control of the fixture driven by the show (output or both) to the
  // node's master level: minimum + (maximum - minimum) * m / 255, with m the
  // master byte (255 - m for an inverted control).
  void reset_fixture_outputs(std::int32_t id);
  static void reset_outputs(artnet_fixture& fixture, std::uint8_t master);
  void set_master_level(std::uint8_t level) { master_level_ = level; }
  std::uint8_t get_master_level() const { return master_level_; }
  // Moves the pan and the tilt by DMX amounts,
  // each kept inside its range; nothing without a fixture.
  void move_fixture_pan_tilt(std::int32_t id, double pan_amount, double tilt_amount);
  // The DMX range of the pan (type 3) and tilt (type 4) controls, 0 and 65535
  // for a missing control; the outputs stay unwritten without a fixture.
  void get_fixture_pan_tilt_dmx_range(std::int32_t id, std::int32_t& pan_min, std::int32_t& pan_max,
                                      std::int32_t& tilt_min, std::int32_t& tilt_max) const;
  // Whether the pan turns the other way, and whether the pan or the tilt
  // value is mirrored inside its range; false without a fixture.
  bool get_fixture_pan_direction_flag(std::int32_t id) const;
  bool get_fixture_invert_pan(std::int32_t id) const;
  bool get_fixture_invert_tilt(std::int32_t id) const;
  // Removes the first fixture with that id; false when none has it.
  bool remove_fixture(std::int32_t id);

  // One fixture's control panel inside an editor's container: one slider
  // per control (its DMX range and value), the control at index i with the
  // id first_id + i. build empties the container first (a missing fixture
  // leaves it empty); refresh shows the current values; an event of one of
  // those ids sets that control's DMX value (held in its range) and writes
  // the fixture's output, true when the fixture took it.
  void build_fixture_panel(std::int32_t id, oglui::container& panel, int first_id) const;
  void refresh_fixture_panel(std::int32_t id, oglui::container& panel, int first_id) const;
  bool process_fixture_panel_event(std::int32_t id, const oglui::event& e, int first_id);
  // The kinds of fixture a device can be given ("Fixture Type"): ids and
  // names in the same order.
  static std::vector<std::int32_t> get_fixture_type_ids();
  static std::vector<std::string> get_fixture_type_names();
  // A new fixture of that kind (its controls) named `name`, with the next
  // free id; -1 for an unknown kind.
  std::int32_t create_fixture(std::int32_t type, const std::string& name);
  // A new fixture of the kind of that name labelled `label` (its id), the
  // fixture list refreshed when asked; -1 when no kind has the name.
  std::int32_t add_fixture(const std::string& type_name, const std::string& label, bool refresh);
  // Patch `patch_number` (from 1; the list grows to it) of the fixture:
  // its universe or its 0-based address. Nothing without the fixture.
  void set_fixture_patch_universe(std::int32_t id, int universe, int patch_number);
  void set_fixture_patch_address(std::int32_t id, int address, int patch_number);
  // The lighting desk's number of the fixture; nothing without it.
  void set_fixture_number(std::int32_t id, std::int32_t number);
  // Keeps the fixtures as they are now as the node's current fixture
  // preset, and refreshes the fixture list.
  void store_fixtures_in_current_preset();
  std::vector<artnet_fixture> get_current_preset_fixtures() const;
  // Sends the fixture list's changes to the node (counted).
  void commit_fixture_changes();
  int get_fixture_commits() const;
  // Tells the fixture list's views that a fixture changed (counted).
  void update_fixture_list();
  int get_fixture_list_updates() const;

 private:
  artnet_fixture* find(std::int32_t id);
  const artnet_fixture* find(std::int32_t id) const;
  bool flag_of(std::int32_t id, bool artnet_fixture::*flag) const;
  static void update_output(artnet_fixture& fixture);

  mutable std::mutex mutex_;
  std::uint8_t master_level_ = 255;
  std::vector<artnet_fixture> fixtures_;
  std::vector<artnet_fixture> current_preset_;
  int fixture_list_updates_ = 0;
  int fixture_commits_ = 0;
};

}  // namespace oxel::io::dmx
