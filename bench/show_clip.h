#pragma once
// The own-format BGR clip the show benchmarks play, and its media entry.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/video/uncompressed_vci_encoder.h"

namespace oxel::bench {

// A BGR clip of `frames` solid frames, written once per size under the working folder.
inline std::string bgr_clip(int width, int height, int frames) {
  const std::string folder = (std::filesystem::current_path() / "show_bench_clips").string();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/bgr" + std::to_string(height) + ".vci";
  if (std::filesystem::exists(path)) return path;
  oxel::video::uncompressed_vci_encoder encoder;
  encoder.open(path, 1);
  encoder.set_frame_rate(30.0);
  encoder.set_expected_frame_count(frames);
  encoder.set_source_size(width, height);
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 3);
  for (int k = 0; k < frames; ++k) {
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(k * 20 + i % 251);
    encoder.write_frame(width, height, frame.data(), 0, false);
  }
  encoder.close();
  return path;
}

// Registers the clip's folder as media folder 90 and the clip in `library`,
// named after its file; gives that name.
inline std::string add_clip(oxel::media::media_library& library, const std::string& clip) {
  const std::filesystem::path path(clip);
  oxel::singleton<oxel::system::folder_registry>::get_instance()->set_folder(90,
                                                                             (path.parent_path() / "").string());
  oxel::media::media item = oxel::media::media::make_named(path.filename().string());
  item.create_property(oxel::media::media_property_directory);
  item.set_property_value(oxel::media::media_property_directory, static_cast<std::uint32_t>(90));
  library.add_media(item);
  return path.filename().string();
}

}  // namespace oxel::bench
