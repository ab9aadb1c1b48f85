/*
 * Runs one media task at a time on a worker thread and turns its result into the executor's state.
 * start_task stores the task, and run calls the kind's execute, where 0 means done, 1 stopped and
 * 2 failed. Imports and conversions build their output in a temporary folder with a random name,
 * move it to its destination under a media lock, then measure it and add it to the library. An
 * import also passes the file's chunks between servers while it is written. State, task and
 * progress are shared with other threads and guarded by the executor's mutex.
 */
#include "oxel/media/media_task_executor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "oxel/log_stream.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/timing/clock.h"
#include "platform/os/machine.h"

namespace oxel::media {
namespace {

// Shared by all import executors; its value runs through 0, 1 and 2.
std::atomic<std::int32_t> next_lane{0};

std::mutex& rate_mutex() {
  static std::mutex mutex;
  return mutex;
}
// Bytes per second, guarded by rate_mutex. It starts at zero and rises slowly as transfers report.
std::uint64_t rate_estimate = 0;

// A moving average in which a new measurement weighs 2.5 percent, so one fast or slow moment
// hardly shows. An estimate of 1000000 and a new rate of 2000000 give 1025000.
void update_rate_estimate(std::uint64_t rate) {
  std::lock_guard lock(rate_mutex());
  rate_estimate = static_cast<std::uint64_t>(static_cast<double>(rate) * 0.025 + static_cast<double>(rate_estimate) * 0.975);
}

std::string folder_of(std::int32_t id) {
  return singleton<system::folder_registry>::get_instance()->get_folder(id);
}

// Accepts both kinds of slash. A path that ends in one gives an empty name, which
// is_safe_file_name refuses.
std::string file_name_of(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A destination name stays inside its folder: no separators, no "." or "..".
bool is_safe_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Deletes a folder with its content when the scope ends.
class folder_cleanup {
 public:
  explicit folder_cleanup(std::string path) : path_(std::move(path)) {}
  // Also runs after a successful move, when the folder is empty or has been renamed away. It runs
  // on early returns too, so a failed task leaves no partial files behind.
  ~folder_cleanup() { win32::delete_directory(path_, true); }
  folder_cleanup(const folder_cleanup&) = delete;
  folder_cleanup& operator=(const folder_cleanup&) = delete;

 private:
  std::string path_;
};

// Holds a media name locked in the library for the scope.
class media_lock {
 public:
  media_lock(media_library* library, std::string name) : library_(library), name_(std::move(name)) {
    // Without a media system there is no library, and the guard then does nothing.
    if (library_) library_->lock_media(name_);
  }
  ~media_lock() {
    if (library_) library_->unlock_media(name_);
  }
  // A copy would unlock the name a second time, perhaps while another task holds it.
  media_lock(const media_lock&) = delete;
  media_lock& operator=(const media_lock&) = delete;

 private:
  media_library* library_;
  std::string name_;
};

// Stores and logs the error and returns the result code for failure, so callers can write "return
// fail(...)".
int fail(media_task& task, const std::string& prefix_and_name, const std::string& reason) {
  task.set_error_message(task_error_text(prefix_and_name, reason));
  log_error.begin_message("media") << task.get_error_message() << log_end;
  return 2;
}

}  // namespace

// The prefix brings the opening quote and this adds the closing one: "Importing '/in/a.mov"
// becomes "Importing '/in/a.mov' failed with error : " and the reason.
std::string task_error_text(const std::string& prefix_and_name, const std::string& reason) {
  return prefix_and_name + "' failed with error : " + reason;
}

std::uint64_t get_transfer_rate_estimate() {
  std::lock_guard lock(rate_mutex());
  return rate_estimate;
}

void set_transfer_rate_estimate(std::uint64_t rate) {
  std::lock_guard lock(rate_mutex());
  rate_estimate = rate;
}

media_task_executor::media_task_executor() : threading::thread("media_task_executor") {}

// The thread uses the members, so it has to end before they are destroyed.
media_task_executor::~media_task_executor() { wait_until_finished(); }

// Claims the executor and starts the thread. Only an idle executor accepts a task; one that is
// done, cancelled or failed must first be set back to idle.
bool media_task_executor::start_task(std::shared_ptr<media_task> task) {
  {
    std::lock_guard lock(mutex_);
    // Test and change happen under one lock, so of two callers at the same moment only one gets
    // the executor.
    if (state_ != state_idle) return false;
    task_ = std::move(task);
    state_ = state_running;
    progress_ = 0.0;
  }
  // The previous thread may still be on its way out after setting its final state, so it is
  // awaited before a new start. This happens outside the lock, because run needs the same mutex to
  // finish and would otherwise block forever.
  wait_until_finished();
  start(nullptr);
  return true;
}

int media_task_executor::get_state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void media_task_executor::set_state(int state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

// Changes the state only if it is still the expected one, so a change made by another thread in
// between is not overwritten.
bool media_task_executor::change_state(int from, int to) {
  std::lock_guard lock(mutex_);
  if (state_ != from) return false;
  state_ = to;
  return true;
}

std::shared_ptr<media_task> media_task_executor::get_task() const {
  std::lock_guard lock(mutex_);
  return task_;
}

// Leaves the executor without a task, so the finished task is handed out once.
std::shared_ptr<media_task> media_task_executor::take_task() {
  std::lock_guard lock(mutex_);
  return std::move(task_);
}

double media_task_executor::get_progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void media_task_executor::set_progress(double percent) {
  std::lock_guard lock(mutex_);
  progress_ = std::clamp(percent, 0.0, 100.0);
}

media_system* media_task_executor::get_media_system() const {
  std::lock_guard lock(mutex_);
  return system_;
}

// The pointer is used after the lock is released, so the media system has to outlive the
// executor's run.
media_network_manager* media_task_executor::get_media_network_manager() const {
  media_system* system = get_media_system();
  return system ? &system->get_network_manager() : nullptr;
}

void media_task_executor::set_media_system(media_system* system) {
  std::lock_guard lock(mutex_);
  system_ = system;
}

media_library* media_task_executor::get_library() const {
  std::lock_guard lock(mutex_);
  return system_ ? &system_->get_media_library() : nullptr;
}

void media_task_executor::run(void*) {
  // The local shared pointer keeps the task alive during the run, even if take_task empties the
  // member meanwhile.
  const std::shared_ptr<media_task> task = get_task();
  const int result = task ? execute(task) : 2;
  // A run stopped because its task was failed on request ends failed.
  const bool failed_on_request = result == 1 && task->get_state() == 5;
  // Taken only after execute has returned. A lock held during the work would block get_progress
  // and set_progress for as long as the task runs.
  std::lock_guard lock(mutex_);
  switch (result) {
    case 0:
      // Completes the progress for executors that report none themselves, such as those for
      // playlists or preferences.
      progress_ = 100.0;
      state_ = state_done;
      break;
    case 1: state_ = failed_on_request ? state_error : state_cancelled; break;
    case 2: state_ = state_error; break;
    default: break;
  }
}

// The name used for exclusion and for deciding whether a task originates here. The network's name
// comes first, then the host name, and "localhost" when both are empty, the same last resort as in
// task ids.
std::string media_task_executor::get_local_name() const {
  if (const media_network_manager* network = get_media_network_manager()) {
    const std::string name = network->get_local_name();
    if (!name.empty()) return name;
  }
  const std::string host = platform::os::get_host_name();
  return host.empty() ? std::string("localhost") : host;
}

namespace {

// The wait function is shared by all executors of the process, hence a mutex of its own.
std::mutex pause_wait_mutex;
media_task_executor::pause_wait pause_wait_function;

}  // namespace

void media_task_executor::set_pause_wait(pause_wait wait) {
  std::lock_guard lock(pause_wait_mutex);
  pause_wait_function = std::move(wait);
}

void media_task_executor::wait_while_paused() {
  pause_wait wait;
  {
    std::lock_guard lock(pause_wait_mutex);
    // Copied so that the wait itself runs without the lock; otherwise one paused executor would
    // hold up the others and set_pause_wait.
    wait = pause_wait_function;
  }
  if (wait)
    wait(pause_step_ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_step_ms));
}

bool media_task_executor::is_excluded_here(const media_task& task) const { return task.is_excluded(get_local_name()); }

// ---------------------------------------------------------------- import

media_import_task_executor::media_import_task_executor() {
  std::int32_t lane = next_lane.load();
  // Gives successive executors the lanes 0, 1, 2, 0 and so on. If another thread took the number
  // first, the exchange fails, loads the current value into `lane` and tries again, so both get
  // different lanes.
  while (!next_lane.compare_exchange_weak(lane, (lane + 1) % 3)) {
  }
  lane_ = lane;
}

void media_import_task_executor::reset_lane_count() { next_lane.store(0); }

// With a base of 5000, lane 2 uses 5002. Zero is passed on unchanged for each lane.
int media_import_task_executor::transfer_base_port = 0;

// Shifts the port by the lane, so "host:7000" becomes "host:7002" for lane 2. An endpoint without
// a usable port is returned as it is.
std::string media_import_task_executor::lane_endpoint(const std::string& endpoint, int lane) {
  std::string address;
  int port = 0;
  if (!p2p_transfer::split_endpoint(endpoint, address, port) || port == 0) return endpoint;
  return address + ":" + std::to_string(port + lane);
}

// Keeps the existing transfer while it still listens on the right endpoint and replaces it
// otherwise, for example after the network's local address changed. The returned reference is
// valid until the next replacement. Without a network address the loopback address is used.
p2p_transfer& media_import_task_executor::open_transfer() {
  const int lane = get_category();
  const media_network_manager* network = get_media_network_manager();
  const std::string own_address = network ? network->get_local_address() : std::string();
  const std::string own_endpoint = own_address.empty() ? std::string("127.0.0.1") : lane_endpoint(own_address, lane);
  if (!transfer_ || transfer_->get_endpoint() != own_endpoint || !transfer_->is_listening())
    transfer_ = std::make_unique<p2p_transfer>(own_endpoint, transfer_base_port == 0 ? 0 : transfer_base_port + lane);
  return *transfer_;
}

// Allows the lane to listen before an import task needs it.
void media_import_task_executor::open_links() { open_transfer(); }

// The run ends before the lane's helper link and transfer go.
media_import_task_executor::~media_import_task_executor() { wait_until_finished(); }
// The base destructor waits as well, but by then this class's members are gone and its execute can
// no longer be called. The wait therefore has to happen in the derived class.
media_convert_task_executor::~media_convert_task_executor() { wait_until_finished(); }
media_refresh_task_executor::~media_refresh_task_executor() { wait_until_finished(); }

int media_import_task_executor::execute(const std::shared_ptr<media_task>& task) {
  if (task->get_type() != media_task_import::type) return 2;
  // An excluded server has nothing to do, so the task counts as done there and not as failed.
  if (is_excluded_here(*task)) return 0;
  auto& import = static_cast<media_task_import&>(*task);
  if (import.get_sequence().is_valid()) return import_sequence(import);
  // A single file is stopped and paused through its own state; the frames of a sequence are given
  // the state of the sequence task instead.
  return import_file(import, false, [&import] { return import.get_state(); });
}

// Each server that is not excluded runs this for the same task. The one whose name is in the task
// id reads the source and sends it on in chunks, while the others receive. The share of chunks
// written to the temporary file drives the loop, and the finished file is then renamed into place.
// `state` tells whether to pause or stop.
int media_import_task_executor::import_file(media_task_import& task, bool part_of_sequence,
                                            const std::function<int()>& state) {
  const std::string source_path = task.get_source_path();
  const std::string prefix = "Importing '" + source_path;
  media_system* system = get_media_system();
  const media_system_preferences preferences = system ? system->get_system_preferences() : media_system_preferences();
  media_library* library = system ? &system->get_media_library() : nullptr;

  const std::string destination_name = file_name_of(source_path);
  if (!is_safe_file_name(destination_name))
    return fail(task, prefix, "Refused destination name \"" + destination_name + "\"");
  std::ifstream source;
  const bool local = task.get_id().find(get_local_name()) != std::string::npos;
  // Only the originating server needs to reach the source path. It is opened early so that a
  // missing file fails before anything is created.
  if (local) {
    source.open(source_path, std::ios::binary);
    if (!source) return fail(task, prefix, "Unable to open the source file " + source_path);
  }
  const std::string destination_folder = folder_of(task.get_destination_directory());
  const std::string destination_path = destination_folder + destination_name;

  // Without a registered temporary folder the name would lead into the
  // working folder: nothing is made there.
  const std::string temp_root = folder_of(preferences.tmp_directory);
  if (temp_root.empty()) return fail(task, prefix, "Create temp folder no temporary folder is registered");
  const std::string temp_folder = temp_root + make_random_name(32);
  const win32::make_directory_result made = win32::make_directories(temp_folder, true);
  if (made.code == 2) return fail(task, prefix, "Create temp folder " + made.message);
  // Declared before the file's closer. Destructors run in reverse order, so the file is closed
  // before its folder is deleted.
  folder_cleanup cleanup(temp_folder);
  const std::string temp_path = temp_folder + "/" + destination_name;
  // Read as well: the chunks written here are sent on from it.
  const int out = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return fail(task, prefix, "Unable to open the temporary destination file " + temp_path);
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } close_out{out};

  const std::uint64_t size = task.get_size();
  // At least 1, so that the division below is defined when the task carries no chunk size.
  const std::uint64_t chunk = std::max<std::uint64_t>(1, task.get_chunk_size());
  // Rounds up so the remainder gets a chunk of its own: 10 bytes in chunks of 4 make 2 + 1 = 3.
  const std::uint64_t chunk_count = size / chunk + (size % chunk ? 1 : 0);
  // The file's blocks are reserved at once where the file system allows it,
  // so that writing a chunk fills blocks already there instead of allocating
  // them page by page; elsewhere the file is only sized.
  const bool reserved = size > 0 && ::fallocate(out, 0, 0, static_cast<off_t>(size)) == 0;
  if (!reserved && ::ftruncate(out, static_cast<off_t>(size)) != 0)
    return fail(task, prefix, "Unable to open the temporary destination file " + temp_path);

  // The other servers that run the task receive the file at the same time,
  // each on the lane of the task's category.
  const int lane = get_category();
  std::vector<std::string> peers;
  if (const media_network_manager* network = get_media_network_manager()) {
    const std::vector<std::string> names = network->get_remote_names();
    const std::vector<std::string> addresses = network->get_remote_addresses();
    // Names and addresses come from two separate calls and are matched by index, so the loop ends
    // with the shorter list.
    for (std::size_t i = 0; i < names.size() && i < addresses.size(); ++i)
      if (!task.is_excluded(names[i])) peers.push_back(lane_endpoint(addresses[i], lane));
  }
  p2p_transfer& transfer = open_transfer();
  // The transfer is identified by a hash of the task id, which is the same on all servers that run
  // the task.
  const p2p_transfer::report ready = transfer.initialize(
      static_cast<std::int32_t>(transfer_hash(task.get_id())), chunk_count, chunk, peers,
      [out](std::uint64_t offset, const char* bytes, std::size_t length) {
        // pwrite may take fewer bytes than asked, so it is repeated for the rest. Writing at an
        // explicit offset puts chunks in the right place in whatever order they arrive.
        std::size_t done = 0;
        while (done < length) {
          const ssize_t n = ::pwrite(out, bytes + done, length - done, static_cast<off_t>(offset + done));
          if (n <= 0) return false;
          done += static_cast<std::size_t>(n);
        }
        return true;
      });
  if (ready.code != 0) return fail(task, prefix, "Unable to initialize p2p transfer manager" + ready.text);
  // The kernel moves the chunks between the files and the links. The source
  // goes that way when it holds every chunk the task names; each chunk then
  // takes what the file holds, as a read would.
  std::uint64_t source_bytes = 0;
  int source_fd = -1;
  // Reading straight from the source file is prepared only when there is a next server to send to.
  // Otherwise the chunks are read through the buffer.
  if (local && !transfer.get_successor().empty()) {
    source_fd = ::open(source_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat facts {};
    // A source shorter than the task says would leave later chunks without bytes, so it goes
    // through the ordinary read.
    if (source_fd >= 0 && ::fstat(source_fd, &facts) == 0 && static_cast<std::uint64_t>(facts.st_size) >= size) {
      source_bytes = static_cast<std::uint64_t>(facts.st_size);
    } else if (source_fd >= 0) {
      ::close(source_fd);
      source_fd = -1;
    }
  }
  bool send_from_file = source_fd >= 0;
  transfer.set_files(source_fd, out);
  // Closed here although chunks are sent from the source later, so the transfer has to rely on a
  // descriptor of its own after set_files.
  if (source_fd >= 0) ::close(source_fd);

  std::vector<char> buffer(static_cast<std::size_t>(chunk));
  std::uint64_t queued = 0;
  bool congested = false;
  double percentage = chunk_count == 0 ? 100.0 : 0.0;  // an empty file is complete at once
  double previous = percentage;
  const auto now_ms = [] { return static_cast<std::int64_t>(timing::get_system_time_ms()); };
  const std::int64_t start = now_ms();
  std::int64_t last_progress = start;
  std::int64_t last_report = start;
  std::string diagnostic;
  while (percentage < 100.0) {
    diagnostic.clear();
    // The progress clock is moved along during a pause, so a long pause does not use up the 20
    // seconds allowed without progress.
    while (state() == 2) {
      wait_while_paused();
      last_progress = now_ms();
    }
    const int s = state();
    // Leaves with less than 100 percent. Below the loop, state 4 becomes result 1 and state 5 ends
    // as a failure.
    if (s == 4 || s == 5) break;
    const std::uint64_t in_flight = queued - transfer.get_written_count();
    // On the sending server this counts chunks handed over but not yet written. Sending stops at
    // 100 and resumes at 80, and the gap keeps it from switching on each pass. With 150 queued, it
    // stops at 50 written and resumes at 70.
    if (in_flight >= 100) {
      diagnostic += "Network congestion";
      congested = true;
    } else if (congested) {
      congested = in_flight > 80;
    }
    bool moved = false;
    if (!congested && send_from_file && queued < chunk_count) {
      const std::uint64_t at = queued * chunk;
      // The last chunk takes only what the file still holds: with 10 bytes in chunks of 4, the
      // third starts at 8 and has 2.
      if (transfer.send_file_chunk(queued, std::min(chunk, source_bytes - at))) {
        ++queued;
        moved = true;
      } else {
        send_from_file = false;  // read from here on
        // The stream has read nothing so far, so it is moved to the chunk that was not accepted.
        // `queued` has not advanced, and the next pass reads that same chunk.
        source.seekg(static_cast<std::streamoff>(at));
      }
    } else if (!congested && local && queued < chunk_count) {
      source.read(buffer.data(), static_cast<std::streamsize>(chunk));
      // The last read usually ends short, so the count actually read is sent and not the chunk
      // size.
      const std::streamsize got = source.gcount();
      if (got > 0) {
        transfer.send_chunk(queued, buffer.data(), static_cast<std::uint64_t>(got));
        ++queued;
        moved = true;
      }
    }
    // update comes first in the expression on purpose: with `moved` in front, the short circuit
    // would skip it whenever a chunk had just been queued, and the links would not be served.
    moved = transfer.update() || moved;
    // The count of chunks is not zero here, because an empty file starts at 100 percent and never
    // enters the loop.
    percentage = static_cast<double>(transfer.get_written_count()) / static_cast<double>(chunk_count) * 100.0;
    const std::int64_t now = now_ms();
    // Congestion also renews the progress clock, so the 20 second limit applies to passes that are
    // neither congested nor advancing.
    if (congested || percentage != previous) {
      last_progress = now;
      if (percentage >= 100.0 || now - last_report > 1000) {
        last_report = now;
        // A single frame's percentage would make the display jump back with each file;
        // import_sequence reports by finished frames instead.
        if (!part_of_sequence) set_progress(percentage);
        // Avoids dividing by zero in the first millisecond. The factor 10 joins percent and
        // milliseconds into bytes per second: 50000000 bytes at 50 percent after 5000 ms give
        // 5000000.
        if (now > start)
          update_rate_estimate(static_cast<std::uint64_t>(static_cast<double>(size) * percentage * 10.0 /
                                                          static_cast<double>(now - start)));
      }
      previous = percentage;
    } else if (now - last_progress > 20000) {
      diagnostic = "Task made no progress ";
      break;
    }
    // A pass that moved nothing rests up to 1 ms, until a link has bytes.
    if (percentage < 100.0 && !moved) transfer.wait(1);
  }
  source.close();
  // The last chunks written here may still wait to go on to the next server.
  if (percentage >= 100.0 && !transfer.finish_sending(2000))
    log_warning.begin_message("media") << prefix << "' : the next server did not take the last chunks in time"
                                       << log_end;
  // The files stay open no longer than what still waits to go out needs them.
  transfer.set_files(-1, -1);
  // A cancelled import ends without an error text; other early ends are failures that carry the
  // last diagnostic.
  if (percentage < 100.0) {
    if (state() == 4) return 1;
    return fail(task, prefix, "p2p transfer abort " + diagnostic);
  }
  {
    // Renamed over an older file of that name, which stays until the new one is in place.
    media_lock lock(library, destination_name);
    // A plain rename replaces the target in one step but cannot cross file systems. move_file is
    // the second attempt when it fails.
    if (std::rename(temp_path.c_str(), destination_path.c_str()) != 0 &&
        !win32::move_file(temp_path, destination_path))
      return fail(task, prefix, "Unable to rename the temporary file " + temp_path + " to " + destination_path);
  }
  // A frame is not a media of its own; import_sequence adds the whole folder as one item.
  if (part_of_sequence) return 0;
  // Packages are copied to their folder but are neither measured nor listed in the library.
  if (get_media_kind_of_index(get_supported_extension_index(string_utils::get_extension(destination_name))) ==
      media_kind_package)
    return 0;
  media item;
  picture<3> thumbnail;
  if (size == 0) {
    // An empty file has nothing to measure: it joins the library with its file facts.
    fill_file_properties(item, destination_name, static_cast<std::uint32_t>(task.get_destination_directory()));
  } else if (!helper_.extract_media_info(destination_name,
                                         static_cast<std::uint32_t>(task.get_destination_directory()), item,
                                         thumbnail)) {
    return fail(task, prefix, "Unable to extract the media info " + destination_path);
  }
  if (library) {
    library->add_media_with_thumbnail(item, thumbnail);
    const std::string playlist = task.get_user_playlist();
    // The playlist may have been deleted since the task was made, or none may have been named. The
    // item is then only added to the library.
    if (library->has_user_playlist(playlist)) library->add_to_playlist(playlist, item.get_name());
  }
  return 0;
}

// Imports the frames one after another into a temporary folder, then puts that folder in place as
// a single media. Pausing and cancelling act through the sequence task, whose state each frame's
// transfer asks for.
int media_import_task_executor::import_sequence(media_task_import& task) {
  const file_sequence sequence = task.get_sequence();
  const std::string prefix = "Importing Image Sequence '" + sequence.get_sequence_name();
  media_system* system = get_media_system();
  const media_system_preferences preferences = system ? system->get_system_preferences() : media_system_preferences();
  media_library* library = system ? &system->get_media_library() : nullptr;
  auto* registry = singleton<system::folder_registry>::get_instance();

  const std::string temp_root = folder_of(preferences.tmp_directory);
  if (temp_root.empty()) return fail(task, prefix, "Create temp folder no temporary folder is registered");
  const std::string temp_folder = temp_root + make_random_name(32);
  // A frame's import names its destination by folder id, so the temporary folder needs a
  // registered number. The path ends with a slash because file names are appended directly.
  const std::int32_t temp_id = registry->register_next_folder(temp_folder + "/");
  // Gives the number back on every way out, including failures.
  struct unregister {
    system::folder_registry* registry;
    std::int32_t id;
    ~unregister() { registry->unregister_folder(id); }
  } registration{registry, temp_id};
  folder_cleanup cleanup(temp_folder);
  const win32::make_directory_result made = win32::make_directories(temp_folder, true);
  if (made.code == 2) return fail(task, prefix, "Create temp folder " + made.message);

  const std::vector<std::uint64_t> sizes = task.get_sequence_files_size();
  const std::int64_t count = sequence.get_sequence_length();
  // The sizes are read by frame index below, so a shorter list would be read past its end.
  if (static_cast<std::int64_t>(sizes.size()) != count) return fail(task, prefix, "Sequence files' size mismatch");
  double progress = count == 0 ? 100.0 : 0.0;
  for (std::int64_t i = 0; i < count; ++i) {
    // A pause is waited out by the file's transfer, which asks the
    // sequence task's state before each step.
    if (task.get_state() == 4 || task.get_state() == 5) break;
    media_task_import frame(sequence.get_file_path(i), temp_id, sizes[static_cast<std::size_t>(i)],
                            task.get_user_playlist());
    // The derived id is the same on every server, so the transfers of one frame find each other.
    // It still contains the originating server's name, by which import_file knows who reads the
    // source: "studio7" and "f001.png" give "studio7f001.png".
    frame.set_id(task.get_id() + sequence.get_file_name(i));
    frame.set_chunk_size(task.get_chunk_size());
    if (import_file(frame, true, [&task] { return task.get_state(); }) == 2) {
      // The frame's task ends with this round, so its error text is carried over to the task the
      // operator sees.
      task.set_error_message(frame.get_error_message());
      return 2;
    }
    progress = static_cast<double>(i + 1) / static_cast<double>(count) * 100.0;
    set_progress(progress);
  }
  if (progress < 100.0) {
    if (task.get_state() == 4) return 1;
    return fail(task, prefix, "Unknown Error");
  }
  const std::string name = sequence.get_sequence_name();
  // The sequence name becomes a folder name in the destination and is held to the same rule as a
  // file name.
  if (!is_safe_file_name(name)) return fail(task, prefix, "Refused destination name \"" + name + "\"");
  const std::string destination = folder_of(task.get_destination_directory()) + name;
  {
    media_lock lock(library, name);
    // Merging needs an existing folder to merge into; without one the new folder is put in place
    // as a whole, even when merging was asked for.
    if (!task.get_merge_sequence() || !win32::is_directory(destination)) {
      // Swapped in by rename, so the older folder stays until the new one is complete.
      const std::string old = destination + ".old_" + make_random_name(32);
      const bool had_old = win32::is_directory(destination) && std::rename(destination.c_str(), old.c_str()) == 0;
      // rename does not cross file systems, so this way needs the temporary and the destination
      // folder on the same one. If it fails, the older folder gets its name back.
      if (std::rename(temp_folder.c_str(), destination.c_str()) != 0) {
        if (had_old) std::rename(old.c_str(), destination.c_str());
        return fail(task, prefix, "Unable to move the temporary files in " + temp_folder + " to " + destination);
      }
      // Deleted last, once the new folder carries the name.
      if (had_old) win32::delete_directory(old, true);
    } else if (!win32::move_folder_contents(temp_folder, destination)) {
      return fail(task, prefix, "Unable to move the temporary files in " + temp_folder + " to " + destination);
    }
  }
  media item;
  picture<3> thumbnail;
  // Comes after the move, because the sequence is read from its destination folder.
  if (!helper_.extract_media_info(name, static_cast<std::uint32_t>(task.get_destination_directory()), item,
                                  thumbnail))
    return fail(task, prefix, "Unable to extract the media info " + destination);
  if (library) {
    library->add_media_with_thumbnail(item, thumbnail);
    if (library->has_user_playlist(task.get_user_playlist()))
      library->add_to_playlist(task.get_user_playlist(), item.get_name());
  }
  return 0;
}

// ---------------------------------------------------------------- conversion

int media_convert_task_executor::execute(const std::shared_ptr<media_task>& task) {
  if (task->get_type() != media_task_convert::type) return 2;
  if (is_excluded_here(*task)) return 0;
  return convert(static_cast<media_task_convert&>(*task));
}

// Converts into a temporary folder and moves the result only when it is complete, so the
// destination never shows a half-written file under the new name.
int media_convert_task_executor::convert(media_task_convert& task) {
  const std::string media_name = task.get_media_name();
  const std::string prefix = "Converting '" + media_name;
  media_system* system = get_media_system();
  const media_system_preferences preferences = system ? system->get_system_preferences() : media_system_preferences();
  media_library* library = system ? &system->get_media_library() : nullptr;
  const std::string converted = task.get_converted_media_name();
  // Checked before anything is created, since the name is joined to the temporary path and later
  // used in the destination folder.
  if (!is_safe_file_name(converted)) return fail(task, prefix, "Refused destination name \"" + converted + "\"");
  const std::string source = folder_of(task.get_source_directory_key()) + media_name;
  // Taken from numbered folder 11, not from the tmp_directory preference that imports use.
  const std::string temp_folder = folder_of(11) + make_random_name(32);
  const win32::make_directory_result made = win32::make_directories(temp_folder, true);
  if (made.code == 2) return fail(task, prefix, "Create temp folder : " + made.message);
  folder_cleanup cleanup(temp_folder);
  // A local copy, so the size limit below does not change the parameters stored in the task.
  converter params = task.get_conversion_parameters();
  // Once a project is loaded, clips are converted no larger than its previews need.
  if (system && system->get_callbacks().mode == 1) params.video.max_mega_pixels = params.video.preview_max_mega_pixels;
  double progress = 0.0;
  // The helper reports progress through the first callback and asks for the task's state through
  // the second, which is how a cancel reaches it.
  if (!helper_.convert(source, temp_folder + "/" + converted, params,
                       [this, &progress](double p) {
                         progress = p;
                         set_progress(p);
                       },
                       [&task] { return task.get_state(); }))
    return fail(task, prefix, "Tavix Media Task Manager (32 bits) failed to convert the media.");
  // The helper can return success without having finished. The last percentage it reported tells
  // the difference: below 100 the run was cancelled or has failed.
  if (progress < 100.0) {
    if (task.get_state() == 4) return 1;
    return fail(task, prefix, "Unknown error");
  }
  const std::string destination_folder = folder_of(task.get_destination_directory_key());
  {
    media_lock lock(library, converted);
    // The lock covers just the move, so the library's use of that name is held up only briefly and
    // not for the whole conversion.
    if (!win32::move_folder_contents(temp_folder, destination_folder))
      return fail(task, prefix,
                  "Unable to move the temporary files in " + temp_folder + " to " + destination_folder);
  }
  media item;
  picture<3> thumbnail;
  if (!helper_.extract_media_info(converted, static_cast<std::uint32_t>(task.get_destination_directory_key()), item,
                                  thumbnail))
    return fail(task, prefix, "Unable to extract the media info " + destination_folder + converted);
  if (library) {
    library->add_media_with_thumbnail(item, thumbnail);
    if (library->has_user_playlist(task.get_user_playlist()))
      library->add_to_playlist(task.get_user_playlist(), item.get_name());
  }
  // Stored back so that readers of the task find the name the library item really has.
  task.set_converted_media_name(item.get_name());
  return 0;
}

// ---------------------------------------------------------------- the others

int media_apk_task_executor::execute(const std::shared_ptr<media_task>& task) {
  if (task->get_type() != media_task_install_apk::type) return 2;
  return 0;  // installing on a device is not part of this program; an excluded server skips it alike
}

// A task of another kind ends as done here, while the import and conversion executors answer it
// with an error. Without a media system the preferences are dropped and the task still counts as
// done.
int media_preferences_task_executor::execute(const std::shared_ptr<media_task>& task) {
  if (task->get_type() != media_task_set_system_preferences::type) return 0;
  if (media_system* system = get_media_system())
    system->set_system_preferences(static_cast<media_task_set_system_preferences&>(*task).get_new_system_preferences());
  return 0;
}

}  // namespace oxel::media
