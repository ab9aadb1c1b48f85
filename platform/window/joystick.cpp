#include "platform/window/joystick.h"

#include <SDL.h>

namespace platform::window {

namespace {

SDL_Joystick*& open_joystick() {
  static SDL_Joystick* joystick = nullptr;
  return joystick;
}

// SDL's hat directions as hundredths of a degree clockwise from up.
int hat_angle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return -1;
  }
}

}  // namespace

joystick_state read_joystick() {
  joystick_state state;
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return state;
  SDL_JoystickUpdate();
  SDL_Joystick*& joystick = open_joystick();
  if (joystick != nullptr && !SDL_JoystickGetAttached(joystick)) close_joystick();
  if (joystick == nullptr && SDL_NumJoysticks() > 0) joystick = SDL_JoystickOpen(0);
  if (joystick == nullptr) return state;
  state.connected = true;
  for (int a = 0; a < SDL_JoystickNumAxes(joystick); ++a) state.axes.push_back(SDL_JoystickGetAxis(joystick, a));
  for (int b = 0; b < SDL_JoystickNumButtons(joystick); ++b)
    state.buttons.push_back(SDL_JoystickGetButton(joystick, b) != 0);
  for (int h = 0; h < SDL_JoystickNumHats(joystick); ++h) state.hats.push_back(hat_angle(SDL_JoystickGetHat(joystick, h)));
  return state;
}

void close_joystick() {
  SDL_Joystick*& joystick = open_joystick();
  if (joystick != nullptr) SDL_JoystickClose(joystick);
  joystick = nullptr;
}

}  // namespace platform::window
