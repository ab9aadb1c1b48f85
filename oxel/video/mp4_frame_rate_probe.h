#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace oxel::video {

// What the frame-rate probe found in an MP4 or QuickTime file: the time scale
// of the matching track and the delta of its last time-to-sample entry that
// counts more than one sample. Owned by the caller; released with
// mp4_frame_rate_probe_free, which also closes the file.
struct mp4_frame_rate_probe_record {
  std::uint32_t track_time_scale = 0;
  std::uint32_t sample_duration = 0;
  std::FILE* file = nullptr;
};

// Walks the atoms of the file with plain buffered reads and reports the
// track whose handler and first sample entry match `handler_type` and
// `codec` (four characters each, in file order, e.g. "vide" and "CFHD").
// A file that cannot be opened gives an empty record (nothing found) after
// one message; the walk never reads the same bytes twice and ends at the
// first short read, a header that is not an atom's or an impossible size.
mp4_frame_rate_probe_record* mp4_frame_rate_probe(const std::string& path, const char* handler_type,
                                                  const char* codec);
// The same walk over an open file, from its start; the record takes the file.
mp4_frame_rate_probe_record* mp4_frame_rate_probe_file(std::FILE* file, const char* handler_type,
                                                       const char* codec);
// Closes the file and frees the record; a null record is ignored.
void mp4_frame_rate_probe_free(mp4_frame_rate_probe_record* record);

// Time scale / sample duration in double precision rounded to single, or 0
// when the probe found no sample duration.
float mp4_probe_frame_rate(const mp4_frame_rate_probe_record& record);

}  // namespace oxel::video
