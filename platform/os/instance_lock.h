#pragma once

#include <string>

namespace platform::os {

enum class instance_lock_result { acquired, held_elsewhere, failed };

// Takes the process-wide lock of that name for the rest of the process's life
// (an exclusive flock on a lock file). A name already taken, by another process
// or earlier by this one, gives held_elsewhere. Lock files live in
// $OXEL_INSTANCE_LOCK_DIR when set, else $XDG_RUNTIME_DIR, else /tmp (with
// the user id in the file name).
instance_lock_result acquire_instance_lock(const std::string& name);

// The lock file that stands for the name.
std::string instance_lock_path(const std::string& name);

}  // namespace platform::os
