/*
 * Translates key codes between SDL's numbering and the Windows virtual-key codes, in both
 * directions, and gives the control character of keys that print nothing. Letters, digits,
 * function keys and keypad 1 to 9 form runs and are shifted by arithmetic; the remaining keys go
 * through one table searched from the top. The functions keep no state, and a code that matches
 * nothing gives 0.
 */
#include "platform/window/key_codes.h"

#include <SDL2/SDL_keycode.h>

#include "platform/window/virtual_keys.h"

namespace platform::window {
namespace {

// One row of a table read in both directions. Several SDL keys may share a virtual key and
// to_sdl_keycode takes the first match, so row order decides its answer: vk::enter gives
// SDLK_RETURN, not SDLK_KP_ENTER, and vk::shift gives SDLK_LSHIFT.
struct key_pair {
  SDL_Keycode sdl;
  int virtual_key;
};

// Keys whose codes are not in one of the contiguous runs handled below.
constexpr key_pair single_keys[] = {
    {SDLK_BACKSPACE, vk::backspace},
    {SDLK_TAB, vk::tab},
    {SDLK_CLEAR, vk::clear},
    {SDLK_RETURN, vk::enter},
    {SDLK_KP_ENTER, vk::enter},
    {SDLK_RETURN2, vk::enter},
    {SDLK_LSHIFT, vk::shift},
    {SDLK_RSHIFT, vk::shift},
    {SDLK_LCTRL, vk::control},
    {SDLK_RCTRL, vk::control},
    {SDLK_LALT, vk::alt},
    {SDLK_RALT, vk::alt},
    {SDLK_PAUSE, vk::pause},
    {SDLK_CAPSLOCK, vk::caps_lock},
    {SDLK_ESCAPE, vk::escape},
    {SDLK_SPACE, vk::space},
    {SDLK_PAGEUP, vk::page_up},
    {SDLK_PAGEDOWN, vk::page_down},
    {SDLK_END, vk::end},
    {SDLK_HOME, vk::home},
    {SDLK_LEFT, vk::left},
    {SDLK_UP, vk::up},
    {SDLK_RIGHT, vk::right},
    {SDLK_DOWN, vk::down},
    {SDLK_SELECT, vk::select},
    {SDLK_EXECUTE, vk::execute},
    {SDLK_PRINTSCREEN, vk::print_screen},
    {SDLK_INSERT, vk::insert},
    {SDLK_DELETE, vk::del},
    {SDLK_HELP, vk::help},
    {SDLK_LGUI, vk::left_system},
    {SDLK_RGUI, vk::right_system},
    {SDLK_APPLICATION, vk::application},
    {SDLK_SLEEP, vk::sleep},
    {SDLK_KP_0, vk::numpad_0},
    {SDLK_KP_MULTIPLY, vk::multiply},
    {SDLK_KP_PLUS, vk::add},
    {SDLK_KP_COMMA, vk::separator},
    {SDLK_KP_MINUS, vk::subtract},
    {SDLK_KP_PERIOD, vk::decimal},
    {SDLK_KP_DIVIDE, vk::divide},
    {SDLK_NUMLOCKCLEAR, vk::num_lock},
    {SDLK_SCROLLLOCK, vk::scroll_lock},
    {SDLK_SEMICOLON, vk::semicolon},
    {SDLK_EQUALS, vk::equals},
    {SDLK_PLUS, vk::equals},
    {SDLK_COMMA, vk::comma},
    {SDLK_MINUS, vk::minus},
    {SDLK_PERIOD, vk::period},
    {SDLK_SLASH, vk::slash},
    {SDLK_BACKQUOTE, vk::back_quote},
    {SDLK_LEFTBRACKET, vk::left_bracket},
    {SDLK_BACKSLASH, vk::backslash},
    {SDLK_RIGHTBRACKET, vk::right_bracket},
    {SDLK_QUOTE, vk::quote},
    {SDLK_LESS, vk::less_than},
};

}  // namespace

int to_virtual_key(std::int32_t sdl_keycode) {
  const SDL_Keycode k = sdl_keycode;
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk::f1 + (k - SDLK_F1);
  // SDL numbers F13 to F24 apart from F1 to F12 while the virtual keys run on, so F13 becomes 112
  // + 12 = 124.
  if (k >= SDLK_F13 && k <= SDLK_F24) return vk::f1 + 12 + (k - SDLK_F13);
  // SDL puts keypad 0 after keypad 9, so this run starts at 1 and keypad 0 has a table row.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return vk::numpad_0 + 1 + (k - SDLK_KP_1);
  for (const key_pair& p : single_keys)
    if (p.sdl == k) return p.virtual_key;
  return 0;
}

// Letters must come in upper case: 'a' is 97, which falls in the keypad run and gives SDLK_KP_1.
std::int32_t to_sdl_keycode(int virtual_key) {
  if (virtual_key >= 'A' && virtual_key <= 'Z') return SDLK_a + (virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return SDLK_0 + (virtual_key - '0');
  if (virtual_key >= vk::f1 && virtual_key < vk::f1 + 12) return SDLK_F1 + (virtual_key - vk::f1);
  if (virtual_key >= vk::f1 + 12 && virtual_key < vk::f1 + 24)
    return SDLK_F13 + (virtual_key - vk::f1 - 12);
  if (virtual_key > vk::numpad_0 && virtual_key <= vk::numpad_0 + 9)
    return SDLK_KP_1 + (virtual_key - vk::numpad_0 - 1);
  for (const key_pair& p : single_keys)
    if (p.virtual_key == virtual_key) return p.sdl;
  return 0;
}

unsigned control_character(std::int32_t sdl_keycode, bool ctrl, bool alt) {
  // These keys give their character whatever the modifiers are.
  switch (sdl_keycode) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    default: break;
  }
  // SDL's letter codes are the lower-case ones, so Ctrl+C gives 1 + 2 = 3; with Alt held too the
  // result is 0.
  if (ctrl && !alt && sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z)
    return 1u + static_cast<unsigned>(sdl_keycode - SDLK_a);
  return 0;
}

}  // namespace platform::window
