#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/events.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

struct press {
  unsigned long time;  // the window system's stamp; 0 for none
  int x, y;
  Uint8 sdl_clicks;    // SDL's own count, taken when the program reads the event
};

// A left click as the window system hands it over: its raw press (when it
// has a time), then SDL's press and release.
void push_click(const press& p) {
  if (p.time != 0) {
    SDL_SysWMmsg message{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event.type = ButtonPress;
    message.msg.x11.event.xbutton.button = Button1;
    message.msg.x11.event.xbutton.time = p.time;
    SDL_Event raw{};
    raw.type = SDL_SYSWMEVENT;
    raw.syswm.msg = &message;
    SDL_PushEvent(&raw);
  }
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = p.sdl_clicks;
    e.button.x = p.x;
    e.button.y = p.y;
    SDL_PushEvent(&e);
  }
}

struct series {
  const char* what;
  std::vector<press> presses;
  std::vector<bool> doubles;
};

// All clicks of a series are read in one go, as a busy program reads them:
// SDL counts every one after the first as a further click of one series.
// The presses' own times and places decide.
TEST(window_double_clicks, a_press_pairs_by_the_time_and_place_it_was_made_not_when_it_is_read) {
  if (!init_video()) GTEST_SKIP() << "no video";
  const series table[] = {
      {"a second press 300 ms after the first", {{1000, 10, 10, 1}, {1300, 10, 10, 2}}, {false, true}},
      {"made 600 ms apart", {{1000, 10, 10, 1}, {1600, 10, 10, 2}}, {false, false}},
      {"on the next row of a list, 18 pixels down", {{1000, 40, 156, 1}, {1100, 40, 174, 2}}, {false, false}},
      {"3 pixels aside", {{1000, 10, 10, 1}, {1100, 13, 10, 2}}, {false, false}},
      {"2 pixels off each way", {{1000, 10, 10, 1}, {1100, 12, 8, 2}}, {false, true}},
      {"four quick presses make two pairs",
       {{1000, 10, 10, 1}, {1100, 10, 10, 2}, {1200, 10, 10, 3}, {1300, 10, 10, 4}},
       {false, true, false, true}},
      {"the clock wrapping between the presses", {{4294967200ul, 10, 10, 1}, {100, 10, 10, 2}}, {false, true}},
      {"presses without a time keep SDL's count", {{0, 10, 10, 1}, {0, 10, 10, 2}}, {false, true}},
      {"a press without a time breaks a pair", {{1000, 10, 10, 1}, {0, 10, 10, 1}, {1100, 10, 10, 2}},
       {false, false, false}},
  };
  for (const series& s : table) {
    SCOPED_TRACE(s.what);
    event e;
    while (poll_event(e)) {
    }
    // A far press in the past closes any pair an earlier series left open.
    push_click({1, 900, 900, 1});
    for (const press& p : s.presses) push_click(p);
    std::vector<bool> doubles;
    bool first = true;
    while (poll_event(e)) {
      if (e.type != event_type::button_down && e.type != event_type::button_double_click) continue;
      if (first) {
        first = false;
        continue;
      }
      doubles.push_back(e.type == event_type::button_double_click);
    }
    EXPECT_EQ(doubles, s.doubles);
  }
}

}  // namespace
}  // namespace platform::window
