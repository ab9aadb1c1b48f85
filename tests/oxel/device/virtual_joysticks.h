#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace oxel::test {

// SDL virtual flight sticks of one kind (six axes, ten buttons, one hat; every
// axis rests at 0, where a game controller's triggers rest at their minimum),
// all detached at the end.
class virtual_joysticks {
 public:
  virtual_joysticks() { started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0; }
  ~virtual_joysticks() {
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
    for (int k = SDL_NumJoysticks() - 1; k >= 0; --k)
      if (SDL_JoystickIsVirtual(k)) SDL_JoystickDetachVirtual(k);
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  virtual_joysticks(const virtual_joysticks&) = delete;
  virtual_joysticks& operator=(const virtual_joysticks&) = delete;

  // Attaches one more; false (with the reason in the test's output) when SDL refuses.
  bool attach(const char* name = "Test pad") {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 6;
    desc.nbuttons = 10;
    desc.nhats = 1;
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index < 0) return false;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    if (j == nullptr) return false;
    handles_.push_back(j);
    return true;
  }
  // An axis at `value` of the module's -99..99 scale.
  void set_axis(std::size_t pad, int axis, int value) {
    SDL_JoystickSetVirtualAxis(handles_.at(pad), axis, static_cast<Sint16>(std::lround(value * 32767.0 / 99.0)));
  }
  // SDL's button 0 is "Joy button 1".
  void set_button(std::size_t pad, int button, bool down) {
    SDL_JoystickSetVirtualButton(handles_.at(pad), button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void set_hat(std::size_t pad, Uint8 direction) { SDL_JoystickSetVirtualHat(handles_.at(pad), 0, direction); }

 private:
  bool started_ = false;
  std::vector<SDL_Joystick*> handles_;
};

// The events the joystick module queued for the mapping manager.
inline std::vector<mapping::external_event_data> queued_joystick_events() {
  return singleton<mapping::mapping_manager>::get_instance()->get_queued_external_events("DirectInput");
}

inline std::string event_uid(const mapping::external_event_data& e) {
  const auto* uid = e.get_text_parameter(0);
  return uid != nullptr ? uid->text : std::string("(none)");
}

inline int event_action(const mapping::external_event_data& e) {
  const auto* action = e.get_int_parameter(1);
  return action != nullptr ? action->value : -1;
}

}  // namespace oxel::test
