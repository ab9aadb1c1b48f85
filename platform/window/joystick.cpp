/*
 * Lists the game controllers SDL knows and reports what changed on an opened one. A joystick
 * object keeps the last reported value of each axis, hat and button; each read polls SDL,
 * compares, and appends the differences. Listing and opening start SDL's joystick subsystem when
 * needed, while reading and closing only check that it still runs.
 */
#include "platform/window/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace platform::window {

namespace {

bool joystick_system_ready() {
  // The controllers steer the show whichever window has the focus: SDL would
  // otherwise drop their input while none of the program's windows has it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // SDL counts the starts of a subsystem, so it is started only when it is not running yet.
  return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

SDL_Joystick* as_sdl(void* handle) { return static_cast<SDL_Joystick*>(handle); }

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
    // The centred hat ends here, so -1 means no direction, while 0 is up.
    default: return -1;
  }
}

std::string registry_text(const Uint8* b) {
  char text[40];
  // The first three groups are stored low byte first and so print reversed; the rest print in
  // order. Bytes 00 to 0F give {03020100-0504-0706-0809-0A0B0C0D0E0F}, 38 characters, which fit
  // the buffer with the final zero.
  std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

bool taken(const std::vector<joystick_info>& list, const std::string& uid) {
  for (const joystick_info& j : list)
    if (j.uid == uid) return true;
  return false;
}

// Appends the changes of one kind of control, at most up to `limit` in all.
void report(std::vector<int>& reported, const std::vector<int>& now, joystick_change::kind_type kind,
            std::size_t limit, std::size_t& count, std::vector<joystick_change>& changes) {
  for (std::size_t i = 0; i < now.size() && count < limit; ++i) {
    if (reported[i] == now[i]) continue;
    // Updated only for changes handed out. With a limit of 2 and three axes moved, the third keeps
    // its old value here and is reported by the next read if it still differs.
    reported[i] = now[i];
    changes.push_back({kind, static_cast<int>(i), now[i]});
    ++count;
  }
}

}  // namespace

std::vector<joystick_info> list_joysticks() {
  std::vector<joystick_info> list;
  if (!joystick_system_ready()) return list;
  SDL_JoystickUpdate();
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    joystick_info info;
    info.enumeration_index = i;
    info.uid = registry_text(guid.data);
    // Controllers of the same model can share a GUID. The first keeps it and the next one gets its
    // last byte raised by one, wrapping from FF to 00, so a uid depends on the order of
    // enumeration.
    for (int next = 1; taken(list, info.uid) && next < 256; ++next) {
      guid.data[15] = static_cast<Uint8>(guid.data[15] + 1);
      info.uid = registry_text(guid.data);
    }
    const char* name = SDL_JoystickNameForIndex(i);
    info.name = name != nullptr ? name : "";
    // The counts come from the device itself.
    if (SDL_Joystick* open = SDL_JoystickOpen(i)) {
      info.axes = SDL_JoystickNumAxes(open);
      info.buttons = SDL_JoystickNumButtons(open);
      info.hats = SDL_JoystickNumHats(open);
      // SDL counts the opens of a device, so this does not close one that a joystick object holds.
      SDL_JoystickClose(open);
    }
    list.push_back(info);
  }
  return list;
}

joystick::joystick(int enumeration_index) {
  if (!joystick_system_ready()) return;
  SDL_Joystick* open = SDL_JoystickOpen(enumeration_index);
  if (open == nullptr) return;
  handle_ = open;
  // SDL returns a negative count on failure, which would become a huge size without the max. The
  // starting values mean at rest, so a button already held at opening is reported by the first
  // read.
  axes_.assign(static_cast<std::size_t>(std::max(0, SDL_JoystickNumAxes(open))), 0);
  hats_.assign(static_cast<std::size_t>(std::max(0, SDL_JoystickNumHats(open))), -1);
  buttons_.assign(static_cast<std::size_t>(std::max(0, SDL_JoystickNumButtons(open))), 0);
}

joystick::~joystick() {
  // Shutting the subsystem down closes its joysticks, so the handle must not be used after that.
  if (handle_ != nullptr && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(as_sdl(handle_));
}

bool joystick::read_changes(std::size_t limit, std::vector<joystick_change>& changes) {
  if (handle_ == nullptr || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return false;
  SDL_Joystick* open = as_sdl(handle_);
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(open)) return false;
  // Reused for all three kinds, and resized each time to match the stored values, because report
  // indexes both by the same position. The shared count lets axes use up the limit first, then
  // hats, then buttons.
  std::vector<int> now(axes_.size());
  std::size_t count = 0;
  for (std::size_t a = 0; a < now.size(); ++a) now[a] = SDL_JoystickGetAxis(open, static_cast<int>(a));
  report(axes_, now, joystick_change::axis, limit, count, changes);
  now.resize(hats_.size());
  for (std::size_t h = 0; h < now.size(); ++h) now[h] = hat_angle(SDL_JoystickGetHat(open, static_cast<int>(h)));
  report(hats_, now, joystick_change::hat, limit, count, changes);
  now.resize(buttons_.size());
  for (std::size_t b = 0; b < now.size(); ++b) now[b] = SDL_JoystickGetButton(open, static_cast<int>(b)) != 0 ? 1 : 0;
  report(buttons_, now, joystick_change::button, limit, count, changes);
  return true;
}

}  // namespace platform::window
