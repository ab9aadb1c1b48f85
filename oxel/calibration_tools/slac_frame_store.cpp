/*
 * Stores a sequence's pictures and its cut mark through the calls of a slac_store_disk, and turns
 * their results into a bool and an optional reason. With an empty prefix nothing touches the disk:
 * the writing calls report success and is_cut reports false. The order of mark, pictures and
 * removal is up to the caller.
 */
#include "oxel/calibration_tools/slac_frame_store.h"

#include <filesystem>
#include <vector>

namespace oxel::calibration {

namespace {

// is_cut tests only that the file exists; the text is for whoever opens the folder.
constexpr const char* cut_mark_text =
    "The pictures of this set were stored by a calibration run that did not finish.\n";

// What failed, naming the file.
std::string failed(const std::string& path, const platform::os::atomic_write_result& written) {
  return path + ": " + written.message();
}

}  // namespace

slac_store_disk slac_store_disk::platform_disk() {
  slac_store_disk disk;
  disk.write = [](const std::string& path, std::string_view bytes) {
    return platform::os::write_file_atomically(path, bytes);
  };
  disk.remove = platform::os::remove_file_synced;
  return disk;
}

bool slac_frame_store::save_frame(const picture<3>& frame, std::uint64_t index, const slac_store_disk& disk,
                                  std::string* why) const {
  if (frame.width() <= 0 || frame.height() <= 0 || prefix_.empty()) return true;
  const std::vector<std::uint8_t> bytes = picture<3>::ppm_bytes(frame);
  const std::string path = get_frame_path(index);
  // The view borrows bytes, which must live until the write returns; its explicit length keeps
  // zero bytes in the pixels from ending the data.
  const platform::os::atomic_write_result written =
      disk.write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The reason is set only on failure, so after a success the caller's string keeps what it held.
  if (!written && why != nullptr) *why = failed(path, written);
  return written.ok();
}

bool slac_frame_store::is_cut() const {
  if (prefix_.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(get_cut_mark_path(), error);
}

bool slac_frame_store::mark_cut(const slac_store_disk& disk, std::string* why) const {
  if (prefix_.empty()) return true;
  const std::string path = get_cut_mark_path();
  const platform::os::atomic_write_result written = disk.write(path, cut_mark_text);
  if (!written && why != nullptr) *why = failed(path, written);
  return written.ok();
}

bool slac_frame_store::clear_cut(const slac_store_disk& disk, std::string* why) const {
  if (prefix_.empty()) return true;
  const std::string path = get_cut_mark_path();
  const std::error_code error = disk.remove(path);
  if (error && why != nullptr) *why = path + ": " + error.message();
  return !error;
}

}  // namespace oxel::calibration
