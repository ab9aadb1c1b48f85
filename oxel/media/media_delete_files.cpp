// The deletion of a media item's files, kept inside its media folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/log_stream.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/xml_utils.h"

namespace oxel::media {
namespace {

namespace fs = std::filesystem;

// True when `path` lies strictly below `folder` (both canonical).
bool is_below(const fs::path& folder, const fs::path& path) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *f != *p) return false;
  }
  return p != path.end();
}

// The <vcd_count> of the info file at `path`; -1 when it names none.
long long vcd_count_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  const xml_utils::record_scope record([&path] { return "video info file \"" + path + "\""; }, "media");
  return read_vcd_count(in);
}

// The index of a data file name stem + digits + ".vcd"; -1 for other names.
long long data_file_index(const std::string& file, const std::string& stem) {
  static const std::string suffix = ".vcd";
  if (file.size() <= stem.size() + suffix.size() || file.compare(0, stem.size(), stem) != 0) return -1;
  if (string_utils::to_lower(file.substr(file.size() - suffix.size())) != suffix) return -1;
  const std::string digits = file.substr(stem.size(), file.size() - stem.size() - suffix.size());
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  for (const char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  return std::stoll(digits);
}

bool remove_if_present(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  return !error && !fs::exists(fs::symlink_status(path, error));
}

bool refuse(const std::string& name, const std::string& why) {
  log_error.begin_message("media") << "delete_media_files : the media \"" << name << "\" is not deleted : " << why
                                   << log_end;
  return false;
}

}  // namespace

long long read_vcd_count(std::istream& info) {
  std::string head(65536, '\0');
  info.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(info.gcount()));
  std::istringstream text(head);
  std::string token;
  while (text >> token) {
    if (token != "<vcd_count>") continue;
    long long count = -1;
    if (!(text >> count) || count < 0) return -1;
    std::string close;
    text >> close;
    xml_utils::closes_as_expected("delete_media_files", close, "</vcd_count>");
    return count;
  }
  return -1;
}

std::vector<std::string> own_clip_files(const std::string& folder, const std::string& name) {
  const std::string full = (fs::path(folder) / name).string();
  std::vector<std::string> files = {full};
  const long long count = vcd_count_of_file(full);
  const std::string stem = string_utils::get_file_name(name, false);
  std::error_code error;
  std::vector<std::pair<long long, std::string>> data;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const long long index = data_file_index(entry.path().filename().string(), stem);
    if (index < 0 || (count >= 0 && index >= count)) continue;
    data.emplace_back(index, entry.path().string());
  }
  std::sort(data.begin(), data.end());
  for (auto& [index, path] : data) files.push_back(std::move(path));
  const std::string stem_path = (fs::path(folder) / stem).string();
  for (const char* sound : {".aci", ".acd"})
    if (fs::is_regular_file(stem_path + sound, error)) files.push_back(stem_path + sound);
  return files;
}

bool delete_media_files(const media& item) {
  const std::string name = item.get_name();
  if (name.empty()) return refuse(name, "it has no name");
  const std::int32_t folder_id =
      static_cast<std::int32_t>(item.get_property_value<std::uint32_t>(media_property_directory));
  const std::string& folder_text = singleton<system::folder_registry>::get_instance()->get_folder(folder_id);
  if (folder_text.empty()) return refuse(name, "no media folder is registered under its folder id");
  std::error_code error;
  const fs::path folder = fs::canonical(folder_text, error);
  if (error) return refuse(name, "its media folder " + folder_text + " cannot be resolved");
  const fs::path path = fs::weakly_canonical(fs::path(folder_text) / name, error);
  if (error || !is_below(folder, path) || name.find_first_of("/\\") != std::string::npos)
    return refuse(name, "its path leads outside its media folder " + folder_text);

  const int index = get_supported_extension_index(string_utils::get_extension(name));
  const std::string full = (fs::path(folder_text) / name).string();
  if (index == 1) {
    const std::vector<std::string> files = own_clip_files(folder_text, name);
    // The info file first: a clip half deleted is no longer listed as whole.
    if (!remove_if_present(full)) return false;
    bool all = true;
    for (std::size_t i = 1; i < files.size(); ++i) all = remove_if_present(files[i]) && all;
    const std::string stem_path = (fs::path(folder_text) / string_utils::get_file_name(name, false)).string();
    all = remove_if_present(stem_path + ".aci") && all;
    all = remove_if_present(stem_path + ".acd") && all;
    return all;
  }
  if (index == 17 && fs::is_directory(fs::symlink_status(full, error))) {
    fs::remove_all(full, error);
    return !error && !fs::exists(fs::symlink_status(full, error));
  }
  return remove_if_present(full);
}

bool media::delete_files() const { return delete_media_files(*this); }

}  // namespace oxel::media
