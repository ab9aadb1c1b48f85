// The bounded X connection: a display that takes the connection and never
// answers gives an error naming it and the bound instead of a wait for ever.
#include "platform/window/x_connection.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tests/support/scoped_environment.h"
#include "tests/support/silent_display.h"

namespace platform::window {
namespace {

using namespace std::chrono_literals;

// The error text is compared whole, so the display's name and the bound, written in milliseconds,
// are both part of what open_x_connection promises.
TEST(x_connection, a_display_that_never_answers_is_given_up_at_the_bound_with_its_name) {
  const oxel::test::silent_display silent(true);
  ASSERT_TRUE(silent.found());
  const x_connection opened = open_x_connection(silent.name(), 300ms);
  EXPECT_EQ(opened.connection, nullptr);
  EXPECT_EQ(opened.error, "cannot open display " + silent.name() + ": no answer in 300 ms");
}

TEST(x_connection, no_display_or_one_without_a_server_is_an_error_naming_why) {
  const oxel::test::silent_display none(false);
  ASSERT_TRUE(none.found());
  struct row {
    std::optional<std::string> display;
    std::string error;
  };
  // An unset DISPLAY and an empty one give the same error. The third value cannot be read as a
  // display name; the last is well formed but has no server, and ends with the system's own text
  // for a missing file.
  for (const row& r : {row{std::nullopt, "cannot open display: DISPLAY is not set"},
                       row{"", "cannot open display: DISPLAY is not set"},
                       row{"no display here", "cannot open display no display here: not a display name"},
                       row{none.name(), "cannot open display " + none.name() + ": No such file or directory"}}) {
    // Made anew in each pass, because the empty name given to open_x_connection below makes it
    // take the display from DISPLAY.
    const oxel::test::scoped_environment display("DISPLAY", r.display);
    const x_connection opened = open_x_connection("", 5s);
    EXPECT_EQ(opened.connection, nullptr) << r.error;
    EXPECT_EQ(opened.error, r.error);
  }
}

TEST(x_connection, the_tests_display_answers_and_the_connection_works) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under a display (xvfb-run)";
  // The bound limits only the wait, so a long one costs nothing when the server answers quickly.
  const x_connection opened = open_x_connection("", 20s);
  ASSERT_NE(opened.connection, nullptr) << opened.error;
  EXPECT_EQ(opened.error, "");
  EXPECT_EQ(xcb_connection_has_error(opened.connection), 0);
  // The server's set-up came whole: its screens.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(opened.connection)).data;
  ASSERT_NE(screen, nullptr);
  EXPECT_GT(screen->width_in_pixels, 0);
  // A connection that opened belongs to the caller, who has to disconnect it.
  xcb_disconnect(opened.connection);
}

}  // namespace
}  // namespace platform::window
