/*
 * Opens real windows and checks the life of their GL contexts: creation, pixel format, being
 * current on a thread, sharing, buffer swaps and destruction. The wrapper's per-thread record of
 * the current context is compared with what the platform layer reports. Worker threads take over a
 * context only after the main thread has let go of it, except where that conflict is the subject.
 * Failures are expected as return values together with log entries. A plain table test for
 * matching extension names closes the set.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/cuda_manager.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/win32/extension_list.h"
#include "oxel/gl/win32/gl_context_win32_impl.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"
#include "tests/support/log_capture.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl {
namespace {

namespace pw = platform::window;
using test::display_test;
using test::make_current_window;

using gl_context_test = display_test;

TEST_F(gl_context_test, opens_window_with_current_compatibility_context_and_loads_glew_once) {
  oxel::test::log_capture log;
  auto first = make_current_window();
  ASSERT_TRUE(first->is_created());
  EXPECT_EQ(gl_context_win32::get_current(), first->get_context());
  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;
  GLint alpha = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  EXPECT_GE(alpha, 8);
  // Entry points beyond GL 1.1 were loaded.
  EXPECT_NE(glGenBuffers, nullptr);

  // The offset of 80 keeps this window clear of the first, which is 64 pixels wide from x = 0.
  auto second = make_current_window(80, 0);
  EXPECT_EQ(log.count(INFO, "GLEW initialized successfully"), 1);
  EXPECT_EQ(log.count(ERROR, "GLEW"), 0);
}

TEST_F(gl_context_test, glew_fails_once_when_first_context_is_not_current_and_is_not_retried) {
  oxel::test::log_capture log;
  gl_window first("test", 0, 0, 64, 64, pw::style_popup, true);
  // The last argument decides whether the context becomes current. GLEW needs a current context to
  // load its entry points, so this attempt fails; the second window does make its context current,
  // yet no success may be logged.
  first.init_context(false, false, false);
  gl_window second("test", 80, 0, 64, 64, pw::style_popup, true);
  second.init_context(false, false, true);
  EXPECT_EQ(log.count(ERROR, "GLEW initialization failed"), 1);
  EXPECT_EQ(log.count(INFO, "GLEW initialized successfully"), 0);
}

TEST_F(gl_context_test, init_without_window_creates_nothing_and_answers_set_vsync) {
  gl_context_win32 context;
  // No context is current: swap control cannot be looked up.
  EXPECT_EQ(context.init(nullptr, true, -1, false), 0);
  EXPECT_EQ(context.get_render_context(), nullptr);
  EXPECT_EQ(context.get_device_context(), nullptr);

  // Now a context is current, so the same call without a window can look up swap control and
  // return 1 where the display offers it. The follower still creates no context of its own.
  auto window = make_current_window();
  gl_context_win32 follower;
  const int expected = pw::swap_control_available() ? 1 : 0;
  EXPECT_EQ(follower.init(nullptr, true, -1, false), expected);
  EXPECT_EQ(follower.get_render_context(), nullptr);
}

TEST_F(gl_context_test, explicit_pixel_format_is_used_unchanged_and_negative_one_chooses) {
  gl_window plain("plain", 0, 0, 64, 64, pw::style_popup, true);
  pw::pixel_format_request request;
  // The format chosen for an unmodified request is the one that -1 must lead to, so the expected
  // number is fetched before init.
  const int chosen = pw::choose_pixel_format(plain.get_handle(), request);
  plain.get_context()->init(plain.get_handle(), false, -1, true);
  EXPECT_EQ(pw::get_pixel_format(plain.get_handle()), chosen);

  gl_window multi("multi", 80, 0, 64, 64, pw::style_popup, true);
  request.samples = 4;
  const int four_samples = pw::choose_pixel_format(multi.get_handle(), request);
  ASSERT_GT(four_samples, 0) << "the display offers no 4-sample format";
  // If both numbers were equal, the check below could not tell a format that was used as given
  // from one chosen by default.
  ASSERT_NE(four_samples, chosen);
  multi.get_context()->init(multi.get_handle(), false, four_samples, true);
  EXPECT_EQ(pw::get_pixel_format(multi.get_handle()), four_samples);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(samples, 4);
}

TEST_F(gl_context_test, current_context_registry_is_per_thread) {
  auto window = make_current_window();
  gl_context* context = window->get_context();
  // A GL context can be current on only one thread at a time, so it is released here before the
  // worker takes it.
  ASSERT_TRUE(context->release_current());
  EXPECT_EQ(gl_context_win32::get_current(), nullptr);

  std::thread worker([&] {
    EXPECT_EQ(gl_context_win32::get_current(), nullptr);
    EXPECT_FALSE(gl_context_win32::has_current_entry()) << "looking up adds no entry";
    EXPECT_TRUE(context->make_current());
    EXPECT_TRUE(gl_context_win32::has_current_entry());
    EXPECT_EQ(gl_context_win32::get_current(), context);
    EXPECT_TRUE(context->release_current());
    EXPECT_EQ(gl_context_win32::get_current(), nullptr);
    // Releasing has to remove this thread's entry, not just set it to null; get_current alone
    // would return null in both cases.
    EXPECT_FALSE(gl_context_win32::has_current_entry());
  });
  worker.join();
  EXPECT_EQ(gl_context_win32::get_current(), nullptr);
}

TEST_F(gl_context_test, making_current_a_context_held_by_another_thread_fails_and_is_logged) {
  oxel::test::log_capture log;
  auto window = make_current_window();
  gl_context* context = window->get_context();
  // The context is still current on the main thread, so the worker's attempt must fail without
  // disturbing the owner's record.
  std::thread worker([&] { EXPECT_FALSE(context->make_current()); });
  worker.join();
  EXPECT_EQ(log.count(ERROR, "make_current : wglMakeCurrent() failed : "), 1);
  EXPECT_EQ(gl_context_win32::get_current(), context);
}

TEST_F(gl_context_test, destroying_the_context_current_here_releases_it_first) {
  auto window = make_current_window();
  EXPECT_EQ(window->get_context()->destroy(), 0);
  EXPECT_EQ(gl_context_win32::get_current(), nullptr);
  // The platform's view is checked beside the wrapper's own record, as either could be cleared
  // without the other.
  EXPECT_EQ(pw::get_current_context(), nullptr);
  EXPECT_EQ(window->get_context()->get_render_context(), nullptr);
}

TEST_F(gl_context_test, destroying_a_context_current_on_another_thread_leaves_that_thread_alone) {
  auto window = make_current_window();
  gl_context* context = window->get_context();
  ASSERT_TRUE(context->release_current());
  // The promises fix the order across both threads: the worker makes the context current, the main
  // thread destroys it, the worker looks and lets go, then the window is deleted and the worker
  // looks again.
  std::promise<void> made_current, destroyed, checked, window_gone;
  std::thread worker([&] {
    context->make_current();
    made_current.set_value();
    destroyed.get_future().wait();
    // destroy leaves the wrapper object alive, since the window still owns it, so the worker's
    // entry still points to a valid object.
    EXPECT_EQ(gl_context_win32::get_current(), context);
    EXPECT_NE(pw::get_current_context(), nullptr);
    // Releasing through the platform layer bypasses the wrapper, so this thread's entry stays in
    // place for the last check to examine.
    pw::make_current(nullptr, nullptr);
    checked.set_value();
    window_gone.get_future().wait();
    // The object is gone: this thread is not handed a dangling pointer.
    EXPECT_EQ(gl_context_win32::get_current(), nullptr);
  });
  made_current.get_future().wait();
  context->destroy();
  destroyed.set_value();
  checked.get_future().wait();
  // Deleting the window deletes the context object too. This must wait for checked, because until
  // then the worker expects its entry to name that object.
  window.reset();
  window_gone.set_value();
  worker.join();
}

TEST_F(gl_context_test, only_the_last_context_destroyed_tears_down_the_compute_context) {
  oxel::test::log_capture log;
  auto first = make_current_window();
  auto second = make_current_window(80, 0);
  EXPECT_TRUE(singleton<cuda_manager>::exists());
  // One context is still alive, so the shared singleton has to survive this; only the next reset
  // may remove it.
  first.reset();
  EXPECT_EQ(log.count(INFO, "Singleton - cuda_manager - destruction"), 0);
  EXPECT_TRUE(singleton<cuda_manager>::exists());
  second.reset();
  EXPECT_EQ(log.count(INFO, "Singleton - cuda_manager - destruction"), 1);
  EXPECT_FALSE(singleton<cuda_manager>::exists());

  // The teardown is not final: a later context brings the singleton back.
  auto again = make_current_window();
  EXPECT_TRUE(singleton<cuda_manager>::exists());
}

TEST_F(gl_context_test, shared_window_context_sees_buffers_of_the_first_window) {
  // Without an open window there is no context to share with, so the result is null.
  EXPECT_EQ(gl_window_manager::create_shared_window(), nullptr);
  auto main_window = make_current_window();
  const float data[4] = {1.5f, 2.5f, 3.5f, 4.5f};
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Changes to a shared object are visible to another context only once the commands have
  // completed, so the upload is finished before the worker binds the buffer.
  glFinish();

  auto shared = gl_window_manager::create_shared_window();
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->is_visible());
  // Creating the hidden window must not take the current context away from the caller.
  EXPECT_EQ(gl_context_win32::get_current(), main_window->get_context());

  // As an upload thread would: the hidden context made current on a worker.
  std::thread worker([&] {
    ASSERT_TRUE(shared->get_context()->make_current());
    float read[4] = {0, 0, 0, 0};
    EXPECT_TRUE(glIsBuffer(buffer));
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(read), read);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(read[0], 1.5f);
    EXPECT_EQ(read[3], 4.5f);
    // Released before the thread ends, so that the context is not left held by a finished thread.
    shared->get_context()->release_current();
  });
  worker.join();
  glDeleteBuffers(1, &buffer);
}

// The share group tells which contexts hold the same GL objects: a shared
// context is in its first window's group, a context of its own in a new one,
// and a group's number is not given again once its contexts are gone (the
// handle of a new context may be the old one's address).
TEST_F(gl_context_test, a_shared_context_is_in_its_windows_share_group_and_a_group_number_never_comes_again) {
  auto main_window = make_current_window();
  const std::uint64_t group = pw::current_share_group();
  EXPECT_NE(group, 0u);
  auto shared = gl_window_manager::create_shared_window();
  ASSERT_NE(shared, nullptr);
  std::thread worker([&] {
    EXPECT_EQ(pw::current_share_group(), 0u) << "no context current here yet";
    ASSERT_TRUE(shared->get_context()->make_current());
    EXPECT_EQ(pw::current_share_group(), group);
    shared->get_context()->release_current();
  });
  worker.join();

  std::vector<std::uint64_t> seen = {group};
  for (int i = 0; i < 3; ++i) {
    // Each window closes at the end of its round, so the next context may get the same address;
    // its group number must still be new.
    auto other = make_current_window(80, 0);
    const std::uint64_t own = pw::current_share_group();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), own), 0) << own;
    seen.push_back(own);
  }
  // Closing the last extra window leaves no context current here, so the main one is made current
  // again before its group is read.
  ASSERT_TRUE(main_window->get_context()->make_current());
  EXPECT_EQ(pw::current_share_group(), group);
}

TEST_F(gl_context_test, swaps_with_and_without_vsync) {
  auto window = make_current_window();
  gl_context* context = window->get_context();
  const bool available = pw::swap_control_available();
  if (!available) {
    std::cout << "swap control is not offered by this display; vsync stays off\n";
  }
  for (const bool vsync : {true, false}) {
    // The result tells whether swap control could be set, not whether it is on: switching it off
    // also returns 1 where it is available.
    EXPECT_EQ(context->set_vsync(vsync), available ? 1 : 0);
    EXPECT_EQ(context->get_vsync(), available && vsync);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(context->swap_buffers());
  }
}

TEST_F(gl_context_test, swap_without_window_fails_and_is_logged) {
  oxel::test::log_capture log;
  gl_context_win32 context;
  EXPECT_FALSE(context.swap_buffers());
  EXPECT_EQ(log.count(ERROR, "swap_buffers : SwapBuffers() failed : "), 1);
}

TEST(gl_extension_list, names_count_only_as_whole_words) {
  struct row {
    const char* list;
    const char* name;
    bool present;
  };
  // The sixth row needs a search that goes on after a partial match, and the last one refuses an
  // empty name, which a plain substring search would find at position 0.
  const row rows[] = {
      {"GLX_ARB_multisample", "GLX_ARB_multisample", true},
      {"GLX_A GLX_ARB_multisample GLX_B", "GLX_ARB_multisample", true},
      {"GLX_A GLX_ARB_multisample", "GLX_ARB_multisample", true},
      {"GLX_ARB_multisample_extra", "GLX_ARB_multisample", false},
      {"XGLX_ARB_multisample", "GLX_ARB_multisample", false},
      {"GLX_ARB_multisample_extra GLX_ARB_multisample", "GLX_ARB_multisample", true},
      {"", "GLX_ARB_multisample", false},
      {"GLX_A", "", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(detail::has_extension(r.list, r.name), r.present) << r.list << " / " << r.name;
}

}  // namespace
}  // namespace oxel::gl
