#pragma once

namespace oxel::win32 {

// Takes the named single-instance lock for the life of the process. True only
// when nobody held it before: false when another process or an earlier call
// of this one holds it, when it cannot be made, and for a null name.
bool create_single_instance_mutex(const char* name);

}  // namespace oxel::win32
