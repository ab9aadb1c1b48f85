/*
 * Simulates the sending side of network video and records what was asked of it. A program
 * initialises, creates a sender and sends frames; each frame is copied into a short history under
 * the source's name and handed on to the receivers of that name. Histories belong to names and not
 * to handles, so they outlive a sender and are shared by senders of the same name. The public
 * calls lock the one state mutex themselves, while record expects it to be held.
 */
#include "platform/ndi/runtime.h"

#include "platform/ndi/runtime_state.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace platform::ndi {

namespace detail {

// Keeps the newest events only: a program streaming for hours sends a frame
// every few milliseconds.
void record(state& s, simulation::event e) {
  if (s.events.size() >= simulation::max_kept_events) s.events.pop_front();
  s.events.push_back(std::move(e));
}

// Never destroyed: the finders and receivers of process-wide objects that are
// torn down at exit, after this file's statics, still reach it then.
state& runtime_state() {
  static state* const s = new state;
  return *s;
}

}  // namespace detail

namespace {

// The newest frames kept per source: enough for a reader, bounded for a long run.
constexpr std::size_t max_kept_frames = 4;

using detail::record;
using detail::runtime_state;
using detail::state;

}  // namespace

bool initialize() {
  state& s = runtime_state();
  std::unique_lock lock(s.mutex);
  // A failing call also switches off a runtime that was running: no sender, finder or receiver can
  // be created until a later call succeeds.
  s.initialised = !s.fails;
  record(s, {simulation::call::initialize, {}, s.initialised});
  const bool load_script = s.initialised && !s.script_loaded;
  // Set before the mutex is released, so a second thread initialising now does not load the script
  // again. A failed call leaves it unset.
  s.script_loaded = s.script_loaded || s.initialised;
  const bool ok = s.initialised;
  // The loader locks this mutex itself, and locking it twice on one thread is not allowed.
  lock.unlock();
  if (load_script) detail::load_scripted_sources_from_environment();
  return ok;
}

sender_handle create_sender(const sender_settings& settings) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  if (!s.initialised || settings.name.empty()) return 0;
  const sender_handle handle = s.next_handle++;
  s.senders[handle] = {settings.name};
  s.order.push_back(settings.name);
  // A name published again must leave the withdrawn list, or its history could be dropped while it
  // is live.
  s.withdrawn.erase(std::remove(s.withdrawn.begin(), s.withdrawn.end(), settings.name), s.withdrawn.end());
  record(s, {simulation::call::create, settings.name, true});
  ++s.generation;
  return handle;
}

void destroy_sender(sender_handle sender) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.senders.find(sender);
  if (it == s.senders.end()) return;
  record(s, {simulation::call::destroy, it->second.name, true});
  // Two senders may share a name, so one entry is removed and the name counts as withdrawn only
  // when none is left.
  const auto named = std::find(s.order.begin(), s.order.end(), it->second.name);
  if (named != s.order.end()) s.order.erase(named);
  // Copied because erasing the sender destroys the original.
  const std::string name = it->second.name;
  s.senders.erase(it);
  ++s.generation;
  // The frames of a withdrawn source stay for a reader, those of the oldest
  // withdrawn ones go: a long session names many sources.
  if (std::find(s.order.begin(), s.order.end(), name) != s.order.end()) return;
  s.withdrawn.push_back(name);
  // The ninth withdrawn name pushes out the oldest one together with its frames.
  if (s.withdrawn.size() > simulation::max_withdrawn_sources_kept) {
    s.frames.erase(s.withdrawn.front());
    s.withdrawn.pop_front();
  }
}

void send_video(sender_handle sender, const video_frame& frame) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  const auto it = s.senders.find(sender);
  // Four bytes a pixel is the least a row can have here; the conversion for receivers relies on
  // this to stay inside the copied bytes.
  if (it == s.senders.end() || frame.data == nullptr || frame.width <= 0 || frame.height <= 0 ||
      frame.line_stride < frame.width * 4)
    return;
  simulation::sent_frame kept;
  kept.width = frame.width;
  kept.height = frame.height;
  kept.fourcc = frame.fourcc;
  kept.line_stride = frame.line_stride;
  kept.frame_rate_n = frame.frame_rate_n;
  kept.frame_rate_d = frame.frame_rate_d;
  kept.timecode = frame.timecode;
  kept.bytes.assign(frame.data, frame.data + static_cast<std::size_t>(frame.line_stride) * frame.height);
  std::vector<simulation::sent_frame>& list = s.frames[it->second.name];
  if (list.size() >= max_kept_frames) list.erase(list.begin());
  list.push_back(kept);
  record(s, {simulation::call::send, it->second.name, true});
  detail::deliver_sent_frame(s, it->second.name, kept);
}

namespace simulation {

void set_initialize_fails(bool fails) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  s.fails = fails;
}

std::vector<event> get_events() {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  return std::vector<event>(s.events.begin(), s.events.end());
}

std::vector<sent_frame> get_frames(const std::string& source) {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  // Uses find because operator[] would add an empty history for an unknown name.
  const auto it = s.frames.find(source);
  return it == s.frames.end() ? std::vector<sent_frame>() : it->second;
}

std::vector<std::string> get_sources() {
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  return s.order;
}

void reset() {
  // Must come before the lock: it takes the same mutex and joins the clock thread, which needs it
  // too.
  run_frame_clock(false);
  state& s = runtime_state();
  std::lock_guard lock(s.mutex);
  s.script_loaded = false;
  s.scripted.clear();
  s.finders.clear();
  s.receivers.clear();
  // The generation and the handle counter are not set back, so a handle from before the reset does
  // not match a new object.
  ++s.generation;
  s.fails = false;
  s.initialised = false;
  s.senders.clear();
  s.order.clear();
  s.frames.clear();
  s.withdrawn.clear();
  s.events.clear();
}

}  // namespace simulation

}  // namespace platform::ndi
