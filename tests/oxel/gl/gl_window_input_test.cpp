/*
 * Compares input events put on SDL's queue with the exact list of calls that a recording receiver
 * gets. A test queues events through small helpers, then deliver() runs the dispatch and hands
 * back what arrived since the last round. In the expected lists a key carries its code and 1 for a
 * press or 3 for a release, a char its code, and a button its position, button number and action.
 * The attached receiver and the held modifier keys outlast a single event, so the fixture resets
 * both after a test.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "oxel/gl/gl_window.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/system/keyboard.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/system/win32/system_tools.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;
using call = test::recording_receiver::call;

// Input pushed as window-system events through the whole path: SDL's queue,
// the manager's dispatch, the window and the toolkit's receiver.
class gl_window_input_test : public test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before a window is made.
    if (HasFatalFailure()) return;
    // Hidden: the window system sends it no input of its own.
    window = std::make_unique<gl_window>("input", 0, 0, 64, 64, pw::style_popup, false);
    ASSERT_TRUE(window->is_created());
    gl_window_manager::dispatch_messages();  // the window system's own messages
    // Attached after the drain, so that nothing caused by creating the window shows up in the
    // recorded calls.
    gl_window_manager::set_input_receiver(&receiver);
  }
  // The modifiers of the last message taken stay the process's held keys:
  // let them go, so that no later case sees Ctrl or Shift held.
  void TearDown() override {
    // The manager was given a plain pointer to a member of this fixture, which must be taken back
    // before the fixture goes.
    gl_window_manager::set_input_receiver(nullptr);
    win32::set_modifier_keys(false, false, false);
  }

  std::uint32_t id() const { return pw::get_window_id(window->get_handle()); }

  void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id();
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
  }
  void button(Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id();
    e.button.button = which;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void motion(int x, int y, Uint32 state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    SDL_PushEvent(&e);
  }
  void wheel(int notches, int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id();
    e.wheel.y = notches;
    e.wheel.direction = direction;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    SDL_PushEvent(&e);
  }
  std::vector<call> deliver() {
    gl_window_manager::dispatch_messages();
    std::vector<call> calls;
    // The swap empties the receiver, so the next round returns new calls alone.
    calls.swap(receiver.calls);
    return calls;
  }

  std::unique_ptr<gl_window> window;
  test::recording_receiver receiver;
};

TEST_F(gl_window_input_test, key_presses_and_releases_arrive_as_virtual_keys) {
  struct row {
    SDL_Keycode sym;
    int virtual_key;
  };
  // Letters map to their capital's code ('a' is 97, 'A' is 65), and the modifiers give the code of
  // their kind, without telling left from right.
  const row rows[] = {{SDLK_a, 'A'},  {SDLK_7, '7'},     {SDLK_F11, 122},  {SDLK_LCTRL, 17},
                      {SDLK_RSHIFT, 16}, {SDLK_RALT, 18}, {SDLK_LEFT, 37}, {SDLK_KP_5, 101},
                      {SDLK_DELETE, 46}};
  for (const row& r : rows) {
    key(SDL_KEYDOWN, r.sym);
    key(SDL_KEYUP, r.sym);
    EXPECT_EQ(deliver(), (std::vector<call>{{"key", r.virtual_key, 1}, {"key", r.virtual_key, 3}}))
        << "SDL key " << r.sym;
  }
}

TEST_F(gl_window_input_test, typed_text_arrives_as_eight_bit_characters) {
  // C3 A9 decodes to 3 * 64 + 41 = 233, which fits in 8 bits; the euro sign is 8364, above 255,
  // and is dropped without a substitute.
  text("a\xC3\xA9\xE2\x82\xAC");  // "a", "é" (233) and the euro sign (no 8-bit code)
  EXPECT_EQ(deliver(), (std::vector<call>{{"char", 'a'}, {"char", 233}}));
}

TEST_F(gl_window_input_test, keys_that_type_control_characters_also_send_them) {
  key(SDL_KEYDOWN, SDLK_BACKSPACE);
  key(SDL_KEYDOWN, SDLK_RETURN);
  // A control character is the letter's code minus 64: 'C' is 67, which gives 3. It follows its
  // key call and needs no text event.
  key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL);
  EXPECT_EQ(deliver(), (std::vector<call>{{"key", 8, 1},
                                          {"char", 8},
                                          {"key", 13, 1},
                                          {"char", 13},
                                          {"key", 'C', 1},
                                          {"char", 3}}));
}

TEST_F(gl_window_input_test, ctrl_shift_alt_f11_freezes_keys_and_mouse_but_not_characters) {
  const Uint16 all = KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT;
  // The chord toggles the freeze and is swallowed itself: no call with code 122 arrives, here or
  // when it is pressed again below. It has to be seen even while keys are frozen, or input could
  // not be brought back.
  key(SDL_KEYDOWN, SDLK_F11, all);
  key(SDL_KEYDOWN, SDLK_a);
  key(SDL_KEYUP, SDLK_a);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
  motion(7, 8, 0);
  wheel(1, 7, 8);
  text("x");
  EXPECT_EQ(deliver(), (std::vector<call>{{"char", 'x'}}));

  key(SDL_KEYDOWN, SDLK_F11, all);
  key(SDL_KEYDOWN, SDLK_a);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
  EXPECT_EQ(deliver(), (std::vector<call>{{"key", 'A', 1}, {"button", 5, 6, 0, 0}}));
}

TEST_F(gl_window_input_test, f11_with_fewer_modifiers_is_an_ordinary_key) {
  key(SDL_KEYDOWN, SDLK_F11, KMOD_LCTRL | KMOD_LSHIFT);
  key(SDL_KEYDOWN, SDLK_a);
  EXPECT_EQ(deliver(), (std::vector<call>{{"key", 122, 1}, {"key", 'A', 1}}));
}

TEST_F(gl_window_input_test, mouse_messages_follow_the_toolkit_conventions) {
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4);
  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 6);
  button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 7, 8);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9, 10, 2);
  button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 11, 12, 2);
  motion(13, 14, 0);
  // Motion with a button held becomes a button call with -1 for both button and action, while free
  // motion is a move.
  motion(15, 16, SDL_BUTTON_LMASK);
  wheel(1, 17, 18);
  wheel(-1, 19, 20);
  wheel(0, 21, 22);  // sideways only: dropped
  // The direction flag reverses the sign, so 1 counts as -1 and gives action 6, as the notch
  // towards the user does.
  wheel(1, 23, 24, SDL_MOUSEWHEEL_FLIPPED);
  EXPECT_EQ(deliver(), (std::vector<call>{
                           {"button", 3, 4, 0, 0},     // left press
                           {"button", 3, 4, 0, 1},     // left release
                           {"button", 5, 6, 1, 0},     // middle press
                           {"button", 7, 8, 2, 1},     // right release
                           {"button", 9, 10, 0, 4},    // left double click
                           {"button", 11, 12, 2, 0},   // a quick second right click is a press
                           {"move", 13, 14},           // no button held
                           {"button", 15, 16, -1, -1},  // drag
                           {"button", 17, 18, 1, 5},   // wheel away from the user
                           {"button", 19, 20, 1, 6},   // towards the user
                           {"button", 23, 24, 1, 6},   // flipped: towards the user
                       }));
}

TEST_F(gl_window_input_test, messages_of_unknown_windows_reach_nobody) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id() + 1000;
  e.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&e);
  EXPECT_TRUE(deliver().empty());

  pw::event message;
  message.type = pw::event_type::button_down;
  // A null handle belongs to no window: the result is false, meaning unhandled, and the receiver
  // hears nothing.
  EXPECT_FALSE(gl_window_manager::window_event_callback(nullptr, message));
  EXPECT_TRUE(receiver.calls.empty());
}

TEST_F(gl_window_input_test, synthetic_keys_take_the_windows_own_path_with_the_set_modifiers) {
  EXPECT_TRUE(win32::send_key('A', 1));
  EXPECT_TRUE(win32::send_key('A', 3));
  EXPECT_FALSE(win32::send_key(255, 1));  // no key has that code
  EXPECT_EQ(deliver(), (std::vector<call>{{"key", 'A', 1}, {"key", 'A', 3}}));

  ASSERT_TRUE(win32::set_modifier_keys(true, true, true));
  const system::modifier_keys held = system::get_modifier_keys();
  EXPECT_TRUE(held.control && held.shift && held.alt);
  // send_key takes its modifiers from the state set above, so this F11 completes the chord.
  win32::send_key(122, 1);  // F11 with all three: the input freeze
  win32::send_key('B', 1);
  EXPECT_TRUE(deliver().empty());
  // Sent while the three modifiers are still held; once they are released F11 would be an ordinary
  // key and the freeze would stay on.
  win32::send_key(122, 1);
  win32::set_modifier_keys(false, false, false);
  win32::send_key('B', 1);
  EXPECT_EQ(deliver(), (std::vector<call>{{"key", 'B', 1}}));
  EXPECT_FALSE(system::get_modifier_keys().control);
}

TEST_F(gl_window_input_test, focus_changes_bring_back_the_arrow_cursor) {
  // Starts from a shape other than the arrow; set_cursor returns the shape it replaces, so the
  // last call reveals what the focus change has set.
  win32::set_cursor(win32::system_cursor::ibeam);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  e.window.windowID = id();
  SDL_PushEvent(&e);
  deliver();
  EXPECT_EQ(win32::set_cursor(win32::system_cursor::hand), win32::system_cursor::arrow);
}

TEST_F(gl_window_input_test, pointer_and_cursor_display_counter_of_the_system_tools) {
  auto* tools = win32::system_tools::get_instance();
  tools->hide_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  tools->show_cursor();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  gl_window placed("placed", 40, 50, 64, 64, pw::style_popup, true);
  // A popup has no border, so the position adds up from the window's own corner: 40 + 5 = 45 and
  // 50 + 6 = 56.
  ASSERT_TRUE(tools->set_cursor_position_in_window(5, 6, placed.get_handle()));
  int x = 0, y = 0;
  ASSERT_TRUE(tools->get_cursor_position(x, y));
  EXPECT_EQ(x, 45);
  EXPECT_EQ(y, 56);
}

}  // namespace
}  // namespace oxel::gl
