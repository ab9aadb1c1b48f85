/*
 * Reads device model descriptions from the .bmi files of a folder and answers lookups by name,
 * type or position. Construction and a change of folder both lead to a load, which empties the
 * table, parses the files in path order and adds the results grouped by device type. A mutex
 * guards the folder and the table, but it is not held while files are read, so a lookup during a
 * load can see a partly filled table. Models are handed out as copies, which a later load does not
 * change.
 */
#include "oxel/sg/device_model_library.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"

namespace oxel::sg {

namespace {

// The program's assets folder in the folder registry.
constexpr std::int32_t assets_folder_id = 13;

// Text of blanks alone gives an empty string. Stripping "\r" matters because lines are cut at
// "\n", which leaves it at the end of lines with Windows line ends.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The value of the tag that ends at `from`: the rest of its line, or the
// next line that is not blank, up to that line's first "<". Only the text up
// to that "<" is looked at: with many tags on one long line, taking the
// whole line for each would cost the line's length per tag.
std::string line_value(const std::string& text, std::size_t from) {
  // For "<model_name>", a line end and "  X1 <", the first round finds an empty rest of line and
  // moves on, and the second returns "X1". A "<" right after the tag ends the search with an empty
  // value.
  std::size_t start = from;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("<\n", start), text.size());
    std::string value = trimmed(text.substr(start, end - start));
    if (!value.empty() || end == text.size() || text[end] == '<') return value;
    start = end + 1;
  }
  return {};
}

// One word after the tag: blanks and line ends skipped, up to a blank or "<".
std::string word_value(const std::string& text, std::size_t from) {
  const std::size_t start = text.find_first_not_of(" \t\r\n", from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find_first_of(" \t\r\n<", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// The folder name is appended without a separator, so the registry's path has to end with one.
device_model_library::device_model_library()
    : folder_(singleton<system::folder_registry>::get_instance()->get_folder(assets_folder_id) + "models") {
  load();
}

void device_model_library::set_folder(const std::string& folder) {
  {
    // The inner scope releases the mutex before load, which locks it again; a std::mutex must not
    // be locked twice by the same thread.
    const std::lock_guard<std::mutex> lock(mutex_);
    folder_ = folder;
  }
  load();
}

device_model device_model_library::parse(const std::string& text) {
  // Type 4, the projector, stands when the text has no device type or an unknown word for it.
  device_model out{4, "", ""};
  // Calls take with the position just behind each occurrence of the tag. Later calls overwrite
  // earlier ones, so the last name in a text wins, even an empty one.
  const auto each = [&text](const std::string& tag, const auto& take) {
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size()))
      take(at + tag.size());
  };
  each("<model_name>", [&](std::size_t from) { out.model_name = line_value(text, from); });
  each("<model_file_name>", [&](std::size_t from) { out.model_file_name = line_value(text, from); });
  each("<device_type>", [&](std::size_t from) {
    const std::string kind = word_value(text, from);
    if (kind == "projector_device") out.device_type = 4;
    else if (kind == "camera_device") out.device_type = 5;
    else if (kind == "moving_light_device") out.device_type = 10;
  });
  return out;
}

void device_model_library::load() {
  std::string folder;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    models_.clear();
    folder = folder_;
  }
  if (folder.empty()) return;
  // With the error code, a folder that cannot be opened gives an empty listing instead of an
  // exception.
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (string_utils::to_lower(entry.path().extension().string()) == ".bmi") files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps a model's index the same from load to load while
  // the files stay the same.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream file(path);
    if (!file) continue;
    std::stringstream text;
    text << file.rdbuf();
    add(parse(text.str()));
  }
}
void device_model_library::add(const device_model& model) {
  const std::lock_guard<std::mutex> lock(mutex_);
  models_[model.device_type].push_back(model);
}

device_model device_model_library::find(const std::string& model_name, std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Type -1 searches the types in reverse order of the table, so a name listed under both 4 and 10
  // gives the one of type 10. No match gives a default-made model, not an error.
  if (device_type == -1) {
    for (auto list = models_.rbegin(); list != models_.rend(); ++list)
      for (const device_model& m : list->second)
        if (m.model_name == model_name) return m;
    return {};
  }
  const auto list = models_.find(device_type);
  if (list == models_.end()) return {};
  for (const device_model& m : list->second)
    if (m.model_name == model_name) return m;
  return {};
}

int device_model_library::index_of(const device_model* model) {
  if (model == nullptr) return -1;
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto list = models_.find(model->device_type);
  if (list == models_.end()) return -1;
  // Compares file names and not addresses, so a copy from get_models is found too. Among equal
  // file names the first index is returned.
  for (std::size_t i = 0; i < list->second.size(); ++i)
    if (list->second[i].model_file_name == model->model_file_name) return static_cast<int>(i);
  return -1;
}

std::vector<device_model> device_model_library::get_models(std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Uses find because operator[] would add an empty list for an unknown type.
  const auto list = models_.find(device_type);
  return list == models_.end() ? std::vector<device_model>() : list->second;
}

int device_model_library::get_device_model_count(std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto list = models_.find(device_type);
  return list == models_.end() ? 0 : static_cast<int>(list->second.size());
}

std::optional<device_model> device_model_library::get_device_model(int index, std::int32_t device_type) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto list = models_.find(device_type);
  // Unlike find, a failed lookup here is told apart from a model with empty fields.
  if (list == models_.end() || index < 0 || static_cast<std::size_t>(index) >= list->second.size()) return std::nullopt;
  return list->second[static_cast<std::size_t>(index)];
}

}  // namespace oxel::sg
