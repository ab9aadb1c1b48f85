#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace oxel::test {

// A request of the X client whose answer did not come within its bound, or
// whose connection broke: the case fails at once with it (GoogleTest reports
// the exception), naming the request, the display and what the program
// copies of the test wrote last, instead of waiting for the runner's time-out.
class x_wait_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What another X client sees of a program's windows on $DISPLAY (kept apart
// from the tests: the X headers' names clash with other headers). Every wait
// for the server is bounded (x_wait_error past it): the display's answer to
// the connection, each reply and each event looked for. Each call that sends
// input ends once the server has taken it (a round trip after the events).
class x_window_client {
 public:
  // Connects to $DISPLAY; a display named there that does not answer (or
  // refuses) throws x_wait_error, none leaves the client closed.
  x_window_client();
  ~x_window_client();
  x_window_client(const x_window_client&) = delete;
  x_window_client& operator=(const x_window_client&) = delete;

  bool is_open() const;
  // Why the display could not be opened; empty when it was.
  const std::string& open_error() const { return open_error_; }
  // A mapped top-level window of process `pid` titled `title`; 0 when none.
  unsigned long find_window(pid_t pid, const std::string& title);
  // The default screen's size in pixels.
  bool get_screen_size(int& width, int& height);
  // The window's place and size on the screen; false when it cannot be read.
  bool get_geometry(unsigned long window, int& x, int& y, int& width, int& height);
  // Asks the window to close, as a window manager's close button does.
  void request_close(unsigned long window);
  // Puts the window above the others.
  void raise(unsigned long window);
  // Gives the window the keyboard focus (toolkits take it a moment later).
  void focus(unsigned long window);
  // Gives the keyboard focus to no window: the server drops typed keys.
  void focus_nothing();
  // Types a chord into the window (focused beforehand): the
  // modifier keys (X key names such as "Control_L", "Alt_L", "Shift_L") go
  // down in order, the key ("q", "Return", "F11") is pressed and released,
  // and the modifiers come up again; each as an event sent to the window and
  // stamped with the server's time. The program takes each key with the
  // modifiers of its own moment, however late it reads them.
  void send_chord(unsigned long window, const std::vector<std::string>& modifiers, const std::string& key);
  // Presses (or releases) one key in the window, as an event sent to it: a
  // modifier pressed this way ("Shift_L") stays down for the pointer events
  // that follow until it is released.
  void send_key(unsigned long window, const std::string& key, bool press);
  // Moves the pointer to (x, y) of the window (the server sends the motion)
  // and then, for `action` 0, presses, for 2 releases the button (1 left)
  // there, as events sent to the window and stamped with the server's time,
  // as a user's click is; action 1 only moves. The moves of a drag (between a
  // press and its release) and its release are held 50 ms each, as a hand
  // drags: the program draws frames in between.
  void send_pointer(unsigned long window, int x, int y, int button, int action);
  // Moves the pointer to (x, y) and clicks the left button there twice, the
  // four button events sent back to back with one time of the server's
  // clock: a double click however late a starved program reads them.
  void send_double_click(unsigned long window, int x, int y);
  // Left clicks at each of `points` in turn (the pointer moved there before
  // each press), with no pause between them: the program takes them in one
  // turn of its loop, before the work the first click posted runs.
  void send_clicks(unsigned long window, const std::vector<std::pair<int, int>>& points);
  // What the screen shows in the rectangle, as RGB bytes in rows from the
  // top (a screenshot); empty when it cannot be read.
  std::vector<std::uint8_t> capture(int x, int y, int width, int height);
  // Writes such a picture as a binary PPM file (for looking at it).
  static bool write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                        int height);

 private:
  struct connection;
  std::unique_ptr<connection> connection_;
  std::string open_error_;
};

}  // namespace oxel::test
