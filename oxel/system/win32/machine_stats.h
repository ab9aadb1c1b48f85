#pragma once

#include <cstdint>
#include <string>

// Machine and process figures for the system-state report.
namespace oxel::win32 {

// The machine's host name; "localhost" when it cannot be read.
std::string get_computer_name();

// The operating system's version as major * 10 + minor.
int get_windows_version();

// Lets the process keep `bytes` more memory locked in RAM (capture buffers).
bool grow_working_set(std::uint32_t bytes);

// Percent of physical memory in use; 0 when unknown.
double get_memory_load();

// Bytes of this process resident in physical memory.
std::uint64_t get_process_working_set();

// Percent of non-idle processor time over all cores since the previous call;
// 0 on the first call, -1 when the processor times cannot be read.
double get_cpu_usage();

}  // namespace oxel::win32
