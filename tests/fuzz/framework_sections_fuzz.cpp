// Fuzz entry point of the image-sequence, playlist and curve section readers:
// any bytes must read without a crash, and what was read must write and read
// back to the same playlists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/playlist.h"
#include "oxel/system/file_sequence_impl.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string written(const oxel::media_playlist_interface& playlists) {
  std::ostringstream out;
  playlists.write_xml(out);
  return out.str();
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(framework_sections)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    oxel::file_sequence sequence;
    std::istringstream in(text);
    sequence.read_xml(in);
    if (sequence.is_valid()) sequence.get_file_path(sequence.get_sequence_length() - 1);
  }
  {
    oxel::media_playlist_interface playlists;
    std::istringstream in(text);
    playlists.read_xml(in);
    const std::string first = written(playlists);
    oxel::media_playlist_interface again;
    std::istringstream reread(first);
    again.read_xml(reread);
    if (written(again) != first) std::abort();
  }
  {
    oxel::gl::splines::curve_interface curve;
    std::istringstream in(text);
    curve.read_xml(in);
    for (double x = 0.0; x < 1.0; x += 0.125) curve.evaluate(x);
    std::ostringstream out;
    curve.write_xml(out);
  }
  return 0;
}
