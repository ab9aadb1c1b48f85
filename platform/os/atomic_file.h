#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::os {

// The outcome of an atomic write. Until the rename every failure leaves the
// old file as it was and removes the temporary file; only a failed sync of the
// folder comes after the new file is in place (it may not survive a power loss).
struct atomic_write_result {
  enum class step {
    none,         // written
    create,       // the temporary file cannot be created
    produce,      // the caller's writer refused (its own error says why)
    write,        // writing, flushing or closing the temporary file failed
    rename,       // the temporary file cannot replace the target
    sync_folder,  // the new file is in place; its folder could not be synced
  };
  step failed_step = step::none;
  std::error_code error;
  std::string temporary_path;

  bool ok() const { return failed_step == step::none; }
  explicit operator bool() const { return ok(); }
  // What failed, e.g. "the temporary file /a/b.tmp12_0 cannot be created (Permission denied)".
  std::string message() const;
};

// Writes `bytes` to a temporary file beside `path`, flushes it to disk, renames
// it over `path` and syncs the folder. `mode` is the new file's permissions
// before the umask. Logs nothing: the caller reports the result.
atomic_write_result write_file_atomically(const std::string& path, std::string_view bytes,
                                          unsigned mode = 0666);

// The same with the content written by `produce` into a buffered stream over
// the temporary file; `produce` answers false to abandon the write.
atomic_write_result write_file_atomically(const std::string& path,
                                          const std::function<bool(std::ostream&)>& produce,
                                          unsigned mode = 0666);

// Removes the file `path` and syncs its folder, so that the removal comes
// after every write that finished before it, also after a power loss. No
// error for a file that is not there; else what failed.
std::error_code remove_file_synced(const std::string& path);

}  // namespace platform::os
