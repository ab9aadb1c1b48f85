#pragma once

#include <chrono>
#include <string>

struct xcb_connection_t;

// A connection to an X display that never waits for ever: an X client whose
// server stops answering (a stalled or stopped virtual server) otherwise
// blocks in its first read until the server goes.
namespace platform::window {

struct x_connection {
  xcb_connection_t* connection = nullptr;  // null when the display could not be opened
  int screen = 0;                          // the display name's screen
  std::string display;                     // the display name used (":1")
  std::string error;                       // why it could not be opened
};

// Opens `display_name` (empty: $DISPLAY), waiting at most `bound` for the
// server to take the connection and answer its set-up; the error then reads
// "cannot open display :N: no answer in 20 s". A refused connection (a
// loaded server's full queue) is tried again within the bound. The caller
// ends the connection with xcb_disconnect.
x_connection open_x_connection(const std::string& display_name, std::chrono::milliseconds bound);

}  // namespace platform::window
