/*
 * Runs a derived class's on_start() and run() on a std::thread and publishes the end of the run
 * through the atomic finished_ flag. start() first waits out an earlier run, then clears the flag
 * and launches thread_procedure(), which logs an escaping exception and sets the flag again as its
 * last step. Waiters poll the flag and then join the handle, so the std::thread is no longer
 * joinable when start() assigns a new one.
 */
#include "oxel/threading/thread.h"

#include <chrono>
#include <exception>
#include <system_error>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/product.h"
#include "oxel/singleton.h"
#include "oxel/threading/thread_id.h"

namespace oxel::threading {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(2);

// Empty until the program installs the system tools' hooks; a crash then only
// stops the thread and is logged.
std::atomic<restart_handler> crash_restart_handler{nullptr};
std::atomic<crash_report_handler> crash_reporter{nullptr};

void restart_if_configured() {
  config_singleton* config = singleton<config_singleton>::get_instance();
  bool restart = false;
  {
    std::lock_guard lock(config->get_mutex());
    restart = config->restart_on_thread_crash;
  }
  // Loaded once, so the test and the call use the same pointer even if the hook is replaced in
  // between. The configuration lock is already released when the handler runs.
  const restart_handler handler = crash_restart_handler.load();
  if (restart && handler) handler();
}

}  // namespace

void set_thread_crash_restart_handler(restart_handler handler) {
  crash_restart_handler.store(handler);
}

void set_thread_crash_report_handler(crash_report_handler handler) { crash_reporter.store(handler); }

thread::thread(std::string name) : name_(std::move(name)) {}

// The derived part is already destroyed here, so its run() must have ended before, as ~timer()
// ensures with stop_timer() and join().
thread::~thread() {
  while (!finished_.load()) std::this_thread::sleep_for(poll_interval);
  release_handle();
}

void thread::start(void* argument) {
  wait_until_finished();
  argument_ = argument;
  // Cleared before the launch, so that a wait right after start() cannot mistake the previous
  // run's end for this one's.
  finished_.store(false);
  try {
    handle_ = std::thread([this] { thread_procedure(argument_); });
    has_handle_ = true;
  } catch (const std::system_error&) {
    has_handle_ = false;
  }
  // Without a thread nothing else would set the flag, and each later wait would poll forever.
  if (!OXEL_ASSERT(has_handle_, "thread_handle_ != 0")) finished_.store(true);
}

void thread::join() {
  // Leaves has_handle_ set, so a following wait_until_finished() still returns true once.
  if (has_handle_ && handle_.joinable()) handle_.join();
}

bool thread::wait_until_finished() {
  while (!finished_.load()) std::this_thread::sleep_for(poll_interval);
  if (!has_handle_) return false;
  release_handle();
  return true;
}

void thread::release_handle() {
  // The flag is set inside the procedure, so the thread may still be on its way out; the join
  // waits for that rest. After an earlier join() the handle is not joinable, and joining it again
  // would throw.
  if (handle_.joinable()) handle_.join();
  has_handle_ = false;
}

void thread::thread_procedure(void* argument) {
  thread_id_.store(get_current_thread_id());
  finished_.store(false);
  try {
    log_debug.begin_message("thread") << name_ << " started." << log_end;
    on_start();
    run(argument);
    log_debug.begin_message("thread") << name_ << " finished." << log_end;
  } catch (const std::exception& e) {
    singleton<log_manager>::get_instance()->add_message(
        std::string("Tavix Software just generated a ") + e.what() + " exception in thread \"" +
            name_ + "\"\nThis thread is now stopped",
        ERROR, "thread");
    restart_if_configured();
  } catch (...) {
    const std::string product = std::string(product_name) + " " + product_version;
    const std::string text = product + " just generated an uncatched exception in thread \"" +
                             name_ + "\"\nThis thread is now stopped";
    singleton<log_manager>::get_instance()->add_message(text, ERROR, "thread");
    if (const crash_report_handler report = crash_reporter.load()) report(product, text);
    restart_if_configured();
  }
  finished_.store(true);
}

}  // namespace oxel::threading
