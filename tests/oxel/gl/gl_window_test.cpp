/*
 * Follows a window from class registration through creation, GL set-up and message handling to its
 * destruction. The window manager is a single shared instance: a window needs its registered
 * classes, is entered in its list and gets its events from its dispatch. Since registration and
 * the multisample format carry over from one window to the next, some tests first bring the
 * registration into a known state or compare two windows.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <memory>
#include <stdexcept>

#include "oxel/display_enumerator.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/singleton.h"
#include "platform/window/events.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;
using test::display_test;

using gl_window_test = display_test;

gl_window_manager* manager() { return singleton<gl_window_manager>::get_instance(); }

TEST_F(gl_window_test, created_window_is_listed_until_destroyed) {
  oxel::test::log_capture log;
  auto window = std::make_unique<gl_window>("listed", 10, 20, 64, 48, pw::style_popup, true);
  ASSERT_TRUE(window->is_created());
  EXPECT_TRUE(window->is_visible());
  EXPECT_EQ(log.count(INFO, "successfully created gl_window"), 1);
  ASSERT_EQ(gl_window_manager::get_windows().size(), 1u);
  EXPECT_EQ(gl_window_manager::get_windows().front(), window.get());

  window->set_visible(false);
  EXPECT_FALSE(window->is_visible());
  // The object outlives its window: destroy reports 1, and afterwards is_created is false and the
  // manager no longer lists it.
  EXPECT_EQ(window->destroy(), 1);
  EXPECT_FALSE(window->is_created());
  EXPECT_TRUE(gl_window_manager::get_windows().empty());
}

TEST_F(gl_window_test, failed_creation_is_logged_and_leaves_an_object_without_window) {
  manager()->register_window_classes();
  // Removed behind the manager's back: it still counts the classes as registered and so does not
  // register them again, which makes the creation fail.
  pw::unregister_class(gl_window_class_name);
  oxel::test::log_capture log;
  gl_window failed("no class", 0, 0, 64, 64, pw::style_popup, true);
  EXPECT_FALSE(failed.is_created());
  EXPECT_EQ(log.count(ERROR, "unable to create gl_window"), 1);
  EXPECT_TRUE(gl_window_manager::get_windows().empty());
  // Without a window there is nothing to build a context on, and the call reports 0.
  EXPECT_EQ(failed.init_context(false, false, false), 0);

  // Unregistering through the manager lets the next window register again.
  manager()->unregister_window_classes();
  gl_window created("again", 0, 0, 64, 64, pw::style_popup, true);
  EXPECT_TRUE(created.is_created());
}

TEST_F(gl_window_test, classes_registered_elsewhere_count_as_registered) {
  // Both names are taken before the manager tries them, and that must count as registered, not as
  // a failure.
  pw::register_class(gl_window_class_name, platform::os::cursor_shape::arrow);
  pw::register_class(gl_window_class_no_cursor_name, platform::os::cursor_shape::none);
  manager()->register_window_classes();
  EXPECT_TRUE(manager()->are_classes_registered());
  gl_window window("t", 0, 0, 64, 64, pw::style_popup, true);
  EXPECT_TRUE(window.is_created());
}

TEST_F(gl_window_test, fit_to_first_display_takes_the_first_mode) {
  const auto displays = singleton<display_enumerator>::get_instance()->get_mode_list();
  ASSERT_FALSE(displays.empty());
  ASSERT_FALSE(displays.front().modes.empty());
  const auto& mode = displays.front().modes.front();
  EXPECT_GT(mode.width, 0);

  gl_window window("fit", 30, 40, 64, 64, pw::style_popup, true);
  window.fit_to_first_display();
  // Starting values that differ from the expected ones, so get_position has to write them.
  int x = -1, y = -1, width = 0, height = 0;
  window.get_position(x, y, width, height);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, mode.width);
  EXPECT_EQ(height, mode.height);
}

TEST_F(gl_window_test, multisample_format_is_probed_once_and_shared_by_later_windows) {
  oxel::test::log_capture log;
  gl_window first("first", 0, 0, 64, 64, pw::style_popup, true);
  first.init_context(false, true, true);
  // The window and the probe's dummy window.
  EXPECT_EQ(log.count(INFO, "successfully created gl_window"), 2);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_GE(samples, 2) << "the display offers no multisample format";

  gl_window second("second", 80, 0, 64, 64, pw::style_popup, true);
  second.init_context(false, true, true);
  // One more than before: the second window reuses the probed format and creates no dummy.
  EXPECT_EQ(log.count(INFO, "successfully created gl_window"), 3);
  EXPECT_EQ(pw::get_pixel_format(second.get_handle()), pw::get_pixel_format(first.get_handle()));
  // The dummy window is gone from the list by now.
  EXPECT_EQ(gl_window_manager::get_windows().size(), 2u);
}

TEST_F(gl_window_test, windows_created_without_multisample_get_the_plain_format) {
  // Has to be kept, since the query below needs its context.
  auto window = test::make_current_window();
  GLint samples = -1;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 0);
}

class throwing_window : public gl_window {
 public:
  using gl_window::gl_window;
  bool on_window_event(const pw::event&) override { throw std::runtime_error("boom"); }
};

TEST_F(gl_window_test, exception_in_message_handling_is_logged_and_message_goes_unhandled) {
  throwing_window window("throws", 0, 0, 64, 64, pw::style_popup, true);
  oxel::test::log_capture log;
  pw::event message;
  message.type = pw::event_type::key_down;
  // The exception stops at the callback, which logs its text and returns false, so it does not
  // unwind into the caller.
  EXPECT_FALSE(gl_window_manager::window_event_callback(window.get_handle(), message));
  EXPECT_EQ(log.count(ERROR,
                      "Main Thread : exception during "
                      "gl_window_manager::window_event_callback() - boom"),
            1);
}

TEST_F(gl_window_test, closing_a_window_asks_the_application_to_quit) {
  gl_window window("close", 0, 0, 64, 64, pw::style_popup, true);
  // Takes the messages left from the creation and shows that dispatch returns true as long as no
  // close has come.
  EXPECT_TRUE(gl_window_manager::dispatch_messages());
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = pw::get_window_id(window.get_handle());
  SDL_PushEvent(&close);
  EXPECT_FALSE(gl_window_manager::dispatch_messages());
  // Closing just asks: the window stays until its owner destroys it.
  EXPECT_TRUE(window.is_created());
}

}  // namespace
}  // namespace oxel::gl
