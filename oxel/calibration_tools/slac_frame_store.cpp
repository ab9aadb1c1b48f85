#include "oxel/calibration_tools/slac_frame_store.h"

#include <filesystem>
#include <system_error>

#include "platform/os/atomic_file.h"

namespace oxel::calibration {

namespace {

constexpr const char* cut_mark_text =
    "The pictures of this set were stored by a calibration run that did not finish.\n";

}  // namespace

bool slac_frame_store::is_cut() const {
  if (prefix_.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(get_cut_mark_path(), error);
}

bool slac_frame_store::mark_cut(std::string* why) const {
  if (prefix_.empty()) return true;
  const platform::os::atomic_write_result written =
      platform::os::write_file_atomically(get_cut_mark_path(), cut_mark_text);
  if (!written && why != nullptr) *why = written.message();
  return written.ok();
}

bool slac_frame_store::clear_cut(std::string* why) const {
  if (prefix_.empty()) return true;
  std::error_code error;
  std::filesystem::remove(get_cut_mark_path(), error);
  if (error && why != nullptr) *why = error.message();
  return !error;
}

}  // namespace oxel::calibration
