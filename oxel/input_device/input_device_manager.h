#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/input_device/input_device.h"
#include "oxel/io/io_module.h"
#include "oxel/notifier.h"

namespace oxel {
class callback_handle;
}


namespace oxel::input_device {

// The text the manager sends, as "INPUT_DEVICE_MANAGER", after a scan that
// created tracking-camera slots, and when asked to announce its list.
inline constexpr const char* refresh_notification = "im_refresh_notification_message_type";

// The live video inputs of the program: numbered slots, each holding one
// capture device, the scan of the attached devices (on the module's worker),
// the "Input Devices" page of the I/O Manager, and the slots' section of the
// project. Clips, effects and the calibration address inputs by slot id
// only. Slot ids are never reused. Every operation takes the module mutex
// (recursive), so any thread may look devices up.
class input_device_manager : public notifier, public io::io_module {
 public:
  // Item offsets of the page, from its base id.
  enum item_offset : int {
    active_devices_group = 1,
    available_devices_group = 2,
    refresh_button = 4,
    new_device_button = 6,
    device_controls = 8,
    preview_group = 9,
    active_devices_list = 10,
    available_devices_combo = 30,
    device_items_first = 50,
    device_items_last = 549,
    flip_toggle = 550,
    auto_refresh_toggle = 551,
    checkerboard_toggle = 552,
    analyze_lt_toggle = 553,
  };

  input_device_manager();
  ~input_device_manager() override;
  input_device_manager(const input_device_manager&) = delete;
  input_device_manager& operator=(const input_device_manager&) = delete;

  // The process-wide manager (the singleton's instance, torn down with the others).
  static input_device_manager& instance();

  // The device in that slot; empty when there is no such slot.
  std::shared_ptr<input_device> get_input_device(int slot);
  // The slot's device texture (uploaded at most once per step); an empty
  // placeholder without a device. Main thread, GL current.
  gl::texture_rectangle get_input_texture(int slot);
  // The same, and when its picture was taken (input_device::get_texture_time_us;
  // -1 without a device or picture).
  gl::texture_rectangle get_input_texture(int slot, std::int64_t* taken_us);
  // A copy of the slots, by id.
  std::map<int, std::shared_ptr<input_device>> get_input_devices();
  int get_current_id() const;
  int get_next_slot_id() const;
  bool get_auto_refresh() const;
  // The slot's 1-based position among the slots, in id order; -1 when unknown.
  int get_device_position(int slot);
  // The first device, in slot order, that fits the description (kind 0, an
  // empty manufacturer or id, or the model name "No Device" fit any).
  std::shared_ptr<input_device> find_device(const io::io_device_info& info);
  // Creates the slot with an empty device ("No Device") unless it exists.
  void add_input_device(int slot);
  // A new slot under the next id, made current.
  void new_input_device();
  // Erases the slot; the slot after it (or the new last) becomes current.
  bool remove_input_device(int slot);
  // Gives the slot a new device of the description's kind and model name,
  // started when asked; nothing when the slot is unknown or its device is
  // of that kind and name already.
  void set_input_device(int slot, const io::io_device_info& info, bool start);
  // Puts a device a driver or a test made into the slot (the slot is made
  // when missing and the next id kept above it).
  void add_device(int slot, std::shared_ptr<input_device> device);
  void select_device(int slot);
  // A slot for every tracking camera without one, at the end of the next scan.
  void request_optitrack_devices();
  // A slot for every tracking camera the camera library lists and no slot
  // holds yet, at once; the number added. A slot that holds a listed camera
  // but is not open (read before the library was on) is started.
  int add_tracking_cameras();
  // Announces the slots (`refresh_notification`).
  void refresh();
  // Removes every slot (ids keep growing).
  void clear();
  // Stops every slot's device once (the program's self-restart, after the
  // default project was saved).
  void stop_all_devices();
  // Called at every step with the state the tracking cameras' library must
  // have: a change stops the camera slots and shuts the library down, or
  // switches it on and starts them once it is ready, and asks for one scan.
  // The manager listens to the library's camera changes (one callback for
  // each kind): with automatic refresh on, a change asks for a scan.
  void set_camera_library_active(bool enabled);
  // Each step: the preview picture fitted into its group at the current
  // slot's aspect (the group's margins and title left out).
  void update_preview();
  // What the preview shows of the slot: the input over a checkerboard when
  // the slot's device asks for it and its texture has alpha, else the input.
  gl::texture_rectangle get_preview_texture(int slot);
  // The preview picture's size for an input of that size in a group of that
  // size, margin and title height; (0, 0) for an empty input.
  static std::pair<int, int> fit_preview(int group_width, int group_height, int input_width, int input_height,
                                         int margin, int title_height);

  // The I/O module's operations.
  int get_type() const override { return 2; }
  void update() override;
  void reset() override;
  void build_ui(oglui::container* parent) override;
  void update_ui() override;
  // Works on a copy of the event.
  void on_ui_event(const oglui::event& e) override;
  // A local event leaves addressed to its target slot (its string id then
  // starts with the slot's number and a blank) and, from "Available Input
  // Devices", with the slot and the chosen description in place of the
  // index: replayed on another server it changes the same slot there.
  void take_ui_event(oglui::event& e) override;
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;
  void find_devices(std::vector<io::io_device_info>& found) override;
  void on_devices_found() override;

  int get_menu_base_id() const { return menu_base_id_; }

 private:
  std::shared_ptr<input_device> make_device(const io::io_device_info& info) const;
  void set_dirty();

  int menu_base_id_ = -1;
  std::map<int, std::shared_ptr<input_device>> devices_;
  int current_slot_id_ = -1;
  int next_generate_slot_id_ = 0;
  bool auto_refresh_ = false;
  bool create_optitrack_on_scan_ = false;
  bool has_previous_scan_ = false;
  std::vector<io::io_device_info> previous_scan_;
  int last_ui_slot_id_ = -1;
  int preview_width_ = 640;
  int preview_height_ = 480;
  // The manager's callbacks on the library's camera changes (connected, removed).
  std::vector<std::unique_ptr<callback_handle>> camera_change_callbacks_;
  // The current input composed over a checkerboard, and the slot it shows.
  gl::texture_rectangle preview_texture_;
  int preview_composite_slot_ = -1;
};

}  // namespace oxel::input_device
