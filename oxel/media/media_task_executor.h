#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/threading/thread.h"

namespace oxel::media {

class media_library;
class media_system;
class media_task;
class media_task_import;
class media_task_convert;
class media_task_refresh_library;
class media_task_refresh_media;
class media_network_manager;
class p2p_transfer;

// A worker that runs one media task at a time on a thread of its own
// ("media_task_executor"). The task manager hands it a task and starts it
// (state 1); pausing its category makes it 2 until resumed, and the run,
// which watches its task's state, waits meanwhile. The run ends in 3 done, 4
// cancelled or 5 failed, which the manager's next scheduling step collects
// before the executor becomes idle (0) again.
class media_task_executor : public threading::thread {
 public:
  static constexpr int state_idle = 0;
  static constexpr int state_running = 1;
  static constexpr int state_paused = 2;
  static constexpr int state_done = 3;
  static constexpr int state_cancelled = 4;
  static constexpr int state_error = 5;

  media_task_executor();
  // Waits for a run in progress to end.
  ~media_task_executor() override;

  // The category of the tasks the executor takes.
  virtual std::int32_t get_category() const = 0;
  // Runs the task: 0 done, 1 cancelled, 2 failed (or not this executor's kind).
  virtual int execute(const std::shared_ptr<media_task>& task) = 0;

  // An idle executor takes the task and starts its thread; the state becomes
  // running. False, and nothing happens, when it is not idle.
  bool start_task(std::shared_ptr<media_task> task);
  int get_state() const;
  void set_state(int state);
  // The state becomes `to` when it is `from`; true when it changed.
  bool change_state(int from, int to);
  // Opens what the executor keeps between runs (the import lanes' transfer
  // servers); called when the task manager starts.
  virtual void open_links() {}
  std::shared_ptr<media_task> get_task() const;
  // Releases the task of a finished run and returns it.
  std::shared_ptr<media_task> take_task();
  // ---- A finished executor (state 3 or above) becomes free (0) and lets go
  // of its task; before the end the assertion is reported and nothing
  // changes. The run step is `run` below.
  void recycle();
  double get_progress() const;
  // Clamped to 0..100.
  void set_progress(double percent);
  media_system* get_media_system() const;
  void set_media_system(media_system* system);
  // The network manager of the executor's media system; null without one.
  media_network_manager* get_media_network_manager() const;
  // The library of the executor's media system; null without one.
  media_library* get_library() const;

  // How a transfer waits while its task is paused before it asks the
  // task's state again: 100 ms of the clock. Tests hand in their own clock
  // (a null wait brings back the real sleep).
  static constexpr int pause_step_ms = 100;
  using pause_wait = std::function<void(int milliseconds)>;
  static void set_pause_wait(pause_wait wait);
  static void wait_while_paused();

 protected:
  void on_start() override {}
  void run(void* argument) override;

  // This server's computer name as the network manager knows it (the host
  // name without a media system).
  std::string get_local_name() const;
  // True when the task skips this server (checked by name).
  bool is_excluded_here(const media_task& task) const;

 private:
  mutable std::mutex mutex_;
  int state_ = state_idle;
  std::shared_ptr<media_task> task_;
  double progress_ = 0.0;
  media_system* system_ = nullptr;
};

// Imports into the library; there are three lanes, one per import executor.
class media_import_task_executor : public media_task_executor {
 public:
  // Takes the next lane of the process-wide count (0, 1, 2, 0, ...).
  media_import_task_executor();
  std::int32_t get_category() const override { return lane_ % 3; }
  int execute(const std::shared_ptr<media_task>& task) override;
  std::int32_t get_lane() const { return lane_; }
  // The lane's transfer server listens from now on, on this server's
  // endpoint at transfer_base_port + lane (an endpoint with a port of its
  // own: that port + lane).
  void open_links() override;
  // The lane's transfer server; null before open_links and the first import.
  const p2p_transfer* get_transfer() const { return transfer_.get(); }

  // Copies one file of the task into the destination folder: 0 done, 1
  // cancelled, 2 failed (the error text on the task). With `part_of_sequence`
  // the media information is not read and the progress is not reported.
  int import_file(media_task_import& task, bool part_of_sequence, const std::function<int()>& state);
  int import_sequence(media_task_import& task);

  // The lanes' process-wide count starts again at 0 (a new media system).
  static void reset_lane_count();
  // Lane n's transfers listen on this port + n (0: any free port), unless
  // the server's address names its own first transfer port. The program
  // sets the servers' first transfer port, default_transfer_base_port.
  static constexpr int default_transfer_base_port = 5990;
  static int transfer_base_port;
  // The endpoint of lane `lane` of a server known by `endpoint`: an address
  // alone stays as it is (the lane's port is every server's), an address
  // with its first transfer port gets that port + lane.
  static std::string lane_endpoint(const std::string& endpoint, int lane);

  ~media_import_task_executor() override;

 private:
  std::int32_t lane_;
  // The transfer server on this server's current endpoint (made again when
  // that endpoint changed).
  p2p_transfer& open_transfer();

  media_32_bits_task_manager helper_;
  std::unique_ptr<p2p_transfer> transfer_;
};

class media_convert_task_executor : public media_task_executor {
 public:
  ~media_convert_task_executor() override;
  std::int32_t get_category() const override { return 3; }
  int execute(const std::shared_ptr<media_task>& task) override;
  int convert(media_task_convert& task);
  // The link to the conversion helper (its waits can be replaced in tests).
  media_32_bits_task_manager& get_helper() { return helper_; }

 private:
  media_32_bits_task_manager helper_;
};

class media_apk_task_executor : public media_task_executor {
 public:
  std::int32_t get_category() const override { return 4; }
  int execute(const std::shared_ptr<media_task>& task) override;
};

class media_refresh_task_executor : public media_task_executor {
 public:
  ~media_refresh_task_executor() override;
  std::int32_t get_category() const override { return 5; }
  int execute(const std::shared_ptr<media_task>& task) override;
  // The library against the files of the task's folders (none: the library
  // is emptied); only files whose date changed are measured again. 0 done,
  // 1 cancelled (what changed so far stays).
  int refresh_library(media_task_refresh_library& task);
  // Each named media measured again from the first folder that holds it, or
  // taken out of the library when none does. 0.
  int refresh_medias(media_task_refresh_media& task);

 private:
  media_32_bits_task_manager helper_;
};

class media_library_task_executor : public media_task_executor {
 public:
  std::int32_t get_category() const override { return 6; }
  // The playlist and media operations on the library of the media system;
  // each that can be undone stores its inverse task in the task. 0, or 2
  // without a media system.
  int execute(const std::shared_ptr<media_task>& task) override;

  // Reads a model file (a media name of the library or a path) on this
  // thread and has the main thread put it into the model library.
  void load_model(const std::string& model_file_name);
};

class media_preferences_task_executor : public media_task_executor {
 public:
  std::int32_t get_category() const override { return 7; }
  int execute(const std::shared_ptr<media_task>& task) override;
};

// The error text of a failed task: prefix, name, "' failed with error : ", reason.
std::string task_error_text(const std::string& prefix_and_name, const std::string& reason);

// The process-wide estimate of the import transfer rate in bytes per second;
// the setter starts it over (a test seam).
std::uint64_t get_transfer_rate_estimate();
void set_transfer_rate_estimate(std::uint64_t rate);
inline std::uint64_t get_import_rate() { return get_transfer_rate_estimate(); }

}  // namespace oxel::media
