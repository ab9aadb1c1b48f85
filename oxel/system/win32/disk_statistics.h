#pragma once

#include <cstdint>
#include <string>

namespace oxel::win32 {

// The label of the volume that holds an existing folder; empty when it has none.
std::string get_volume_name(const std::string& path);

// Bytes available to this process on the volume holding `path`; 0 on failure.
double get_disk_free_space(const std::string& path);
// Total bytes of the volume holding `path`; 0 on failure.
double get_disk_total_space(const std::string& path);

// The allocation unit that file streams align unbuffered writes to.
std::uint32_t get_cluster_size(const std::string& drive);

// Read plus write rate, in decimal megabytes per second, of the disk that
// holds `drive` (a path on it) since the previous call for the same drive;
// 0 on the first call. A lasting failure is logged about once per second.
double get_disk_transfer_rate_mbps(const std::string& drive);

}  // namespace oxel::win32
