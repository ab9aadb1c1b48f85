#pragma once
// Shared by every fuzz entry point. Fuzzing feeds the readers masses of bad
// input on purpose: each refusal would otherwise be printed, written to the
// log files and kept in the log's history, which floods the disk and makes
// every input look like a leak to the fuzzer's per-input leak check.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_manager.h"

namespace oxel::fuzz {

// Ends the process, as the fuzzer's crash, when a read input breaks a property
// the entry point checks (a text that does not read back the same, say),
// naming the entry point's file.
[[noreturn]] inline void fail(const char* what, std::source_location where = std::source_location::current()) {
  std::fprintf(stderr, "%s: %s\n", where.file_name(), what);
  std::abort();
}

// Turns the log off for the rest of the process; cheap after the first call.
// Each entry point calls it first thing, so the replay program and libFuzzer
// both run without a log.
inline void silence_log() {
  static const bool silenced = [] {
    log_manager::set_discard_all(true);
    return true;
  }();
  (void)silenced;
}

namespace detail {
// How to destroy what the entry points keep, in the order they kept it. The
// list itself is never destroyed: the fuzzing engine ends the process with
// the objects alive, and they must not go with the other static objects
// (the log among them) in an order nobody chose.
inline std::vector<std::function<void()>>& kept_objects() {
  static auto* kept = new std::vector<std::function<void()>>;
  return *kept;
}
}  // namespace detail

// Keeps `object` for the inputs that follow (a receiver, a manager, a
// decoder: what is too costly to make for every input) until end_run;
// where it is. An entry point holds the pointer, never the object, in a
// static variable.
template <class T>
T* keep(std::unique_ptr<T> object) {
  T* kept = object.release();
  detail::kept_objects().push_back([kept] { delete kept; });
  return kept;
}

// Destroys what the entry points kept, the last kept first. The replay
// program calls it once the last input is read and before the log stops,
// so that no kept object's thread, socket or timer outlives what it uses.
inline void end_run() {
  std::vector<std::function<void()>>& kept = detail::kept_objects();
  while (!kept.empty()) {
    const std::function<void()> destroy = std::move(kept.back());
    kept.pop_back();
    destroy();
  }
}

// Whether a read took a block from the stream: the readers leave a stream
// that does not open their block where it was, at its start. An entry point
// writes and reads again only a record that read something; one that read
// nothing is the record as it was made, the same for every input.
inline bool read_a_block(std::istream& in) { return in.tellg() != std::streampos(0); }

// One object kept for every input and set back, after each, to the state
// its own saved text gives. Building the effects, scenes and simulations
// afresh for every input costs far more than reading it (worker threads
// started and stopped, grids, particle pools, whole scenes), while the
// readers reached are the same. Setting it back within the input frees
// what the input made, so that the fuzzer's leak check (which runs an input
// again when it allocated more than it freed) is not set off by the next
// input's reset. `Save` and `Load` write and read the object's text form.
template <class T, class Save, class Load>
class reused {
 public:
  reused(Save save, Load load) : save_(save), load_(load) {
    std::ostringstream out;
    save_(out, object_);
    fresh_ = out.str();
  }
  // The object in its fresh state.
  T& get() { return object_; }
  const std::string& fresh_text() const { return fresh_; }
  // Sets the object back after an input: `written` is its text now, and
  // when that is the fresh text there is nothing to set back.
  void set_back(const std::string& written) {
    if (written == fresh_) return;
    std::istringstream in(fresh_);
    load_(in, object_);
  }
  void set_back() {
    std::ostringstream out;
    save_(out, object_);
    set_back(out.str());
  }

 private:
  T object_;
  Save save_;
  Load load_;
  std::string fresh_;
};

// Ends the process when a text read back writes another text: both texts go
// to the error output whole (a text may hold zero bytes), the first after
// "reads back differently from", the other after "as".
inline void fail_unless_same(const std::string& first, const std::string& again, const char* what,
                             std::source_location where = std::source_location::current()) {
  if (first == again) return;
  std::fprintf(stderr, "%s: %s reads back differently from\n", where.file_name(), what);
  std::fwrite(first.data(), 1, first.size(), stderr);
  std::fputs("\nas\n", stderr);
  std::fwrite(again.data(), 1, again.size(), stderr);
  std::fputs("\n", stderr);
  std::abort();
}

// Ends the process unless a text read back settles: `again` reads a text
// into a fresh object and answers what that writes. The first text written
// reads back as itself, and so does that (a third save), so that nothing the
// reading leaves behind, as a counter of the process, changes a later save.
template <class Again>
void fail_unless_settled(const std::string& first, Again again, const char* what,
                         std::source_location where = std::source_location::current()) {
  const std::string second = again(first);
  fail_unless_same(first, second, what, where);
  fail_unless_same(second, again(second), what, where);
}

}  // namespace oxel::fuzz
