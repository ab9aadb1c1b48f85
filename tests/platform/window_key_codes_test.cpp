/*
 * Compares two translations of SDL key codes with fixed answers: to_virtual_key against a table of
 * Windows virtual-key numbers, and control_character against the codes a key types by itself or
 * with modifiers. Both calls get plain key codes and flags, so these tests neither start SDL nor
 * open a window. In both, 0 means that the key has no result.
 */
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/window/key_codes.h"

namespace platform::window {
namespace {

TEST(window_key_codes, sdl_keys_translate_to_windows_virtual_keys) {
  struct row {
    SDL_Keycode sym;
    int virtual_key;
  };
  // Letters come out as upper-case ASCII: SDLK_a is 97 and 'A' is 65. F12 with F13, and keypad 0
  // with 1, sit at places where SDL's own numbering is not in step with the Windows one, so one
  // offset for the whole run would fail. Left and right Shift share 16, and both Enter keys share
  // 13.
  const row rows[] = {
      {SDLK_a, 'A'},          {SDLK_z, 'Z'},          {SDLK_0, '0'},
      {SDLK_9, '9'},          {SDLK_F1, 112},         {SDLK_F12, 123},
      {SDLK_F13, 124},        {SDLK_F24, 135},        {SDLK_KP_0, 96},
      {SDLK_KP_1, 97},        {SDLK_KP_9, 105},       {SDLK_KP_ENTER, 13},
      {SDLK_RETURN, 13},      {SDLK_BACKSPACE, 8},    {SDLK_TAB, 9},
      {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},       {SDLK_LSHIFT, 16},
      {SDLK_RSHIFT, 16},      {SDLK_LCTRL, 17},       {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},        {SDLK_RALT, 18},        {SDLK_PAGEUP, 33},
      {SDLK_PAGEDOWN, 34},    {SDLK_END, 35},         {SDLK_HOME, 36},
      {SDLK_LEFT, 37},        {SDLK_UP, 38},          {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},        {SDLK_INSERT, 45},      {SDLK_DELETE, 46},
      {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},   {SDLK_KP_MINUS, 109},
      {SDLK_KP_PERIOD, 110},  {SDLK_KP_DIVIDE, 111},  {SDLK_SEMICOLON, 186},
      {SDLK_EQUALS, 187},     {SDLK_COMMA, 188},      {SDLK_MINUS, 189},
      {SDLK_PERIOD, 190},     {SDLK_SLASH, 191},      {SDLK_BACKQUOTE, 192},
      {SDLK_LEFTBRACKET, 219}, {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221},
      {SDLK_QUOTE, 222},      {SDLK_LGUI, 91},        {SDLK_CAPSLOCK, 20},
      {SDLK_UNKNOWN, 0},      {SDLK_AUDIOPLAY, 0},
  };
  for (const row& r : rows) EXPECT_EQ(to_virtual_key(r.sym), r.virtual_key) << SDL_GetKeyName(r.sym);
}

TEST(window_key_codes, only_non_printing_keys_type_control_characters) {
  EXPECT_EQ(control_character(SDLK_BACKSPACE, false, false), 8u);
  EXPECT_EQ(control_character(SDLK_TAB, false, false), 9u);
  EXPECT_EQ(control_character(SDLK_KP_ENTER, false, false), 13u);
  EXPECT_EQ(control_character(SDLK_ESCAPE, false, false), 27u);
  // With the first flag set, a letter gives its place in the alphabet: a is 1 and z is 26. Setting
  // the second flag as well gives 0 again, and F1 has no such place.
  EXPECT_EQ(control_character(SDLK_a, true, false), 1u);
  EXPECT_EQ(control_character(SDLK_z, true, false), 26u);
  EXPECT_EQ(control_character(SDLK_a, false, false), 0u);  // printed by the text input
  EXPECT_EQ(control_character(SDLK_a, true, true), 0u);
  EXPECT_EQ(control_character(SDLK_F1, true, false), 0u);
}

}  // namespace
}  // namespace platform::window
