#pragma once

#include <string>

namespace oxel::win32 {

// Starts the restart launcher (empty: "start_process" beside the program),
// which starts this program again with the same command line after a pause of
// about four seconds, and ends this process at once with exit code 0.
[[noreturn]] void restart_program(const std::string& launcher);

}  // namespace oxel::win32
