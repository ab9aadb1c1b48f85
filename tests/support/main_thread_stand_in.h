#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

namespace oxel::test {

// A thread that plays the program's main thread: while it runs it owns the
// main-thread dispatcher (the previous owner gets it back afterwards), runs
// the dispatcher's queued work every millisecond and, between those steps,
// the jobs handed to it, in order. A test thread can then wait for a job
// with a time limit instead of blocking on it.
class main_thread_stand_in {
 public:
  main_thread_stand_in() : previous_owner_(threading::main_thread_dispatcher::get_instance().get_owner()) {
    auto owning = std::make_shared<std::promise<void>>();
    std::future<void> owned = owning->get_future();
    thread_ = std::thread([this, owning] {
      threading::main_thread_dispatcher::get_instance().set_owner(threading::get_current_thread_id());
      owning->set_value();
      loop();
    });
    owned.wait();
  }
  main_thread_stand_in(const main_thread_stand_in&) = delete;
  main_thread_stand_in& operator=(const main_thread_stand_in&) = delete;
  ~main_thread_stand_in() {
    stop_ = true;
    thread_.join();
    threading::main_thread_dispatcher::get_instance().set_owner(previous_owner_);
  }

  // Runs the job on the stand-in thread; the future is ready once it ran.
  std::future<void> run(std::function<void()> job) {
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(job));
    std::future<void> done = task->get_future();
    std::lock_guard lock(mutex_);
    jobs_.push_back([task] { (*task)(); });
    return done;
  }

 private:
  void loop() {
    while (!stop_) {
      threading::main_thread_dispatcher::get_instance().execute();
      std::vector<std::function<void()>> taken;
      {
        std::lock_guard lock(mutex_);
        taken.swap(jobs_);
      }
      for (auto& job : taken) job();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    threading::main_thread_dispatcher::get_instance().execute();
  }

  std::uint32_t previous_owner_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::function<void()>> jobs_;
  std::thread thread_;
};

}  // namespace oxel::test
