#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::window {

// One attached game controller as the system lists it. The system lists game
// controllers only: never a mouse or a keyboard. Its axes are absolute.
struct joystick_info {
  // The place in the system's list, the one `joystick` opens.
  int enumeration_index = -1;
  // The device GUID as registry text ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
  // the first three groups read little-endian). Controllers of one kind
  // share a GUID: each later one of a list takes the next free value of the
  // last byte, so the uid of one list is unique and follows its order.
  std::string uid;
  std::string name;
  int axes = 0;
  int buttons = 0;
  int hats = 0;
};

// One change of a control since the previous read.
struct joystick_change {
  enum kind_type { axis, hat, button } kind = axis;
  int index = 0;
  // Axes -32768..32767; hats in hundredths of a degree clockwise from up, -1
  // centred; buttons 1 pressed, 0 released.
  int value = 0;
};

// Every attached controller, in the system's order.
std::vector<joystick_info> list_joysticks();

// An open controller. Its changes are read as buffered events: every control
// whose value differs from the one last reported, axes first, then hats, then
// buttons; a control starts at rest (axis 0, hat centred, button released).
class joystick {
 public:
  explicit joystick(int enumeration_index);
  ~joystick();
  joystick(const joystick&) = delete;
  joystick& operator=(const joystick&) = delete;

  bool is_open() const { return handle_ != nullptr; }
  // Appends at most `limit` changes; those beyond wait for the next read.
  // False, with nothing appended, when the controller is closed or gone.
  bool read_changes(std::size_t limit, std::vector<joystick_change>& changes);

 private:
  void* handle_ = nullptr;
  std::vector<int> axes_;
  std::vector<int> hats_;
  std::vector<int> buttons_;
};

}  // namespace platform::window
