#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace oxel::media {

class media;

// Small helpers of the media tasks and the media manager window.
// hash_text is one_at_a_time_hash (media_network_manager.h); the random
// temporary folder names of the import executor are make_random_name(32).

// `length` characters drawn uniformly from 0-9, A-Z and a-z.
std::string make_random_name(std::size_t length);

// The first of `base`, "base (2)", "base (3)", ... for which `taken` is false:
// new and renamed playlists get a name no playlist holds.
std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& taken);

// The position of the last '/' or '\' of the path; -1 when it holds neither.
std::int64_t find_last_separator(const std::string& path);

// The files of a clip of the program's own format (".vci") named `name` in
// `folder`: the info file, then its numbered ".vcd" data files in order (below
// the info file's <vcd_count> when it names one), then the ".aci" and ".acd"
// sound beside it when they exist.
std::vector<std::string> own_clip_files(const std::string& folder, const std::string& name);

// Deletes every file of a media item from the folder registered under its
// Directory: a clip of the program's own format (".vci") with the numbered
// ".vcd" data files that a listing of its folder finds (below the info file's
// <vcd_count> when it names one) and its ".aci"/".acd" sound; an image
// sequence folder (".seq") with its content; any other file by itself.
// A name that leads outside that folder (through "..", separators or links),
// an item without a registered folder or without a name is refused with an
// ERROR and false. True when nothing of the media is left.
bool delete_media_files(const media& item);

// The <vcd_count> a clip's info file names, read from the file's first 64 KiB
// (an info file is a short text); -1 when it names none or no count of 0 or more.
long long read_vcd_count(std::istream& info);

}  // namespace oxel::media
