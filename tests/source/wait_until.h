#pragma once
// Bounded waits of the tests that drive the program: they look at what the
// program shows or writes in short steps, collecting its output meanwhile,
// instead of pausing a fixed time between steps.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/source/item_tree.h"
#include "tests/source/x_window_client.h"
#include "tests/support/child_process.h"

namespace oxel::test {

// Collects the program's output in looks of 50 ms until `done()` holds or
// `bound_ms` passed; whether it held.
template <class Predicate>
bool wait_until(child_process& process, int bound_ms, Predicate&& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!process.collect(50)) return done();
  }
  return true;
}

// Waits (bounded) until the item tree the program writes to `tree_file`
// passes `done`; the tree read last.
template <class Done>
item_tree wait_for_tree_file(child_process& process, const std::string& tree_file, int bound_ms, Done&& done) {
  item_tree tree;
  wait_until(process, bound_ms, [&] {
    tree = item_tree::read(tree_file);
    return done(tree);
  });
  return tree;
}

// Waits (bounded) until the screen's rectangle shows something else than
// `before`; what it shows then.
inline std::vector<std::uint8_t> wait_for_screen_change(child_process& process, x_window_client& x, int left, int top,
                                                        int width, int height, const std::vector<std::uint8_t>& before,
                                                        int bound_ms = 10000) {
  std::vector<std::uint8_t> now = x.capture(left, top, width, height);
  wait_until(process, bound_ms, [&] {
    if (now != before) return true;
    now = x.capture(left, top, width, height);
    return now != before;
  });
  return now;
}

// Waits (bounded: `looks` looks 250 ms apart) until the screen's rectangle
// shows the same picture twice in a row; the last picture seen. A screen
// that never holds still is given up on after the last look.
inline std::vector<std::uint8_t> wait_for_screen_settled(child_process& process, x_window_client& x, int left,
                                                         int top, int width, int height, int looks = 20) {
  std::vector<std::uint8_t> last = x.capture(left, top, width, height);
  for (int look = 0; look < looks; ++look) {
    process.collect(250);
    std::vector<std::uint8_t> now = x.capture(left, top, width, height);
    if (now == last) break;
    last = std::move(now);
  }
  return last;
}

// The file's identity and last write ({0, 0} when there is none): a file
// written again, or written anew and renamed over it, stamps otherwise.
inline std::pair<std::uint64_t, std::int64_t> file_stamp(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return {0, 0};
  return {static_cast<std::uint64_t>(s.st_ino),
          static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
}

// Waits (bounded) until the file at `path` is written again (its stamp
// differs from `before`, and it exists); whether it was.
inline bool wait_for_write(child_process& process, const std::string& path,
                           const std::pair<std::uint64_t, std::int64_t>& before, int bound_ms = 20000) {
  return wait_until(process, bound_ms, [&] {
    const auto now = file_stamp(path);
    return now.first != 0 && now != before;
  });
}

// The number of frames the program has shown, from the file it keeps it in
// (VARELO_TEST_FRAME_COUNT); -1 while there is none. Read until two reads
// agree, so a read that met a write halfway is not taken.
inline long long shown_frames(const std::string& counter_file) {
  const auto read_once = [&] {
    std::ifstream in(counter_file);
    long long count = -1;
    if (!(in >> count)) return -1LL;
    return count;
  };
  long long before = read_once();
  for (;;) {
    const long long now = read_once();
    if (now == before) return now;
    before = now;
  }
}

// Waits (bounded) until the program has shown `n` more frames than when
// called; whether it did (false too once the program ended). Input sent and
// flushed to the X server before the call has been taken after two: the
// program reads its events at the start of each turn of its loop, and the
// frame being drawn meanwhile may come from a turn that read them earlier.
inline bool wait_for_frames(child_process& process, const std::string& counter_file, int n = 2,
                            int bound_ms = 10000) {
  const long long start = shown_frames(counter_file);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  for (;;) {
    const long long now = shown_frames(counter_file);
    if (start >= 0 && now >= start + n) return true;
    if (start < 0 && now >= n) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Frames come every few milliseconds on a quiet machine.
    if (!process.collect(5)) return false;
  }
}

// The value of the variable `name` the process was started with; empty when
// it has none.
inline std::string environment_of(const child_process& process, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(process.pid()) + "/environ", std::ios::binary);
  const std::string prefix = name + "=";
  for (std::string entry; std::getline(in, entry, '\0');)
    if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
  return {};
}

// The frame count file the process was started with (its
// VARELO_TEST_FRAME_COUNT); empty when it has none.
inline std::string frame_count_file_of(const child_process& process) {
  return environment_of(process, "VARELO_TEST_FRAME_COUNT");
}

// Waits (bounded) until the program has taken the input sent (and flushed)
// before the call and shown what it did: three more frames shown, one more
// than reading the events needs, since the toolkit may handle an event in
// the turn after the one that read it (seen now and then on two loaded
// cores with two). False when it did not in time, or counts no frames.
inline bool wait_for_input_taken(child_process& process, int bound_ms = 10000) {
  const std::string counter_file = frame_count_file_of(process);
  return !counter_file.empty() && wait_for_frames(process, counter_file, 3, bound_ms);
}

// Waits (bounded) until the program's main window takes the keyboard's
// input, as the file it keeps that in (its VARELO_TEST_KEYBOARD_FOCUS) says:
// the toolkit takes a focus the window system gave a while later, and keys
// sent before then are lost. False when it did not in time, or keeps no file.
inline bool wait_for_keyboard_focus(child_process& process, int bound_ms = 10000) {
  const std::string focus_file = environment_of(process, "VARELO_TEST_KEYBOARD_FOCUS");
  return !focus_file.empty() && wait_until(process, bound_ms, [&] {
    std::ifstream in(focus_file);
    std::string state;
    return static_cast<bool>(in >> state) && state == "1";
  });
}

// Gives the window the keyboard focus and waits (bounded) until the program
// has taken it; whether it did. The request is given again each second: the
// server refuses it for a window not yet viewable, and a program that starts
// slowly writes its first focus state only with its first frame.
inline bool focus_and_wait(x_window_client& x, child_process& process, unsigned long window,
                           int bound_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  for (;;) {
    x.focus(window);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (wait_for_keyboard_focus(process, static_cast<int>(std::min<long long>(left.count(), 1000)))) return true;
    if (!process.collect(0)) return false;  // the program ended
  }
}

}  // namespace oxel::test
