#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace oxel::threading {

// Base of every worker thread. The thread procedure logs the thread's start
// and end and turns an escaping exception into an ERROR entry on channel
// "thread" (and a restart when the configuration asks for one), so an
// exception never ends the process. An owner stops its thread (each derived
// class has its own stop signal) before destroying it.
class thread {
 public:
  explicit thread(std::string name);
  virtual ~thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;

  // Waits for a previous run to end, then runs on_start and run(argument) on a new thread.
  virtual void start(void* argument);
  // Waits without time-out for the running thread to end.
  virtual void join();
  // Polls every 2 ms until the procedure has ended, then releases the handle;
  // true when there was a handle to release.
  virtual bool wait_until_finished();

  const std::string& get_name() const { return name_; }
  std::uint32_t get_thread_id() const { return thread_id_.load(); }
  bool is_finished() const { return finished_.load(); }

 protected:
  virtual void on_start() = 0;
  virtual void run(void* argument) = 0;
  virtual void thread_procedure(void* argument);

 private:
  void release_handle();

  std::atomic<std::uint32_t> thread_id_{0};
  std::string name_;
  void* argument_ = nullptr;
  std::atomic<bool> finished_{true};
  std::thread handle_;
  bool has_handle_ = false;
};

// Hooks of a crashed thread, installed by the program at start
// (win32::install_thread_crash_hooks) or by tests; null removes one.
// The restart runs when the configuration asks for it.
using restart_handler = void (*)();
void set_thread_crash_restart_handler(restart_handler handler);
// Told of an unknown exception besides the log: (product, message).
using crash_report_handler = void (*)(const std::string& product, const std::string& text);
void set_thread_crash_report_handler(crash_report_handler handler);

}  // namespace oxel::threading
