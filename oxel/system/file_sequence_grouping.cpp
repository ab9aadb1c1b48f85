#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "oxel/assert.h"
#include "oxel/file_utils.h"
#include "oxel/media/tables/media_extensions.h"
#include "oxel/string_utils.h"
#include "oxel/system/file_browser_entry.h"
#include "oxel/system/file_sequence_impl.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/folder_walk.h"

namespace oxel {
namespace {

constexpr const char* digit_characters = "0123456789";

bool is_still_image(const std::string& extension) {
  const int index = media::get_extension_index(extension);
  return index >= 12 && index <= 15;
}

// The trailing number of a file name without extension.
struct numbered_stem {
  std::string prefix;
  std::int64_t number = 0;
  std::int32_t digits = 0;
};

// False for a stem without trailing digits, one made only of digits, and one
// whose number has more than 18 significant digits (beyond that a 64-bit
// number and its successor cannot both be held).
bool split_stem(const std::string& stem, numbered_stem& out) {
  const std::size_t last_other = stem.find_last_not_of(digit_characters);
  if (last_other == std::string::npos || last_other + 1 == stem.size()) return false;
  const std::string digits = stem.substr(last_other + 1);
  // Leading zeros do not count against the 64-bit range.
  const std::size_t significant = digits.find_first_not_of('0');
  if (significant != std::string::npos &&
      digits.size() - significant > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::digits10))
    return false;
  out.prefix = stem.substr(0, last_other + 1);
  out.number = string_utils::from_string<std::int64_t>(digits);
  out.digits = static_cast<std::int32_t>(digits.size());
  return true;
}

// The prefix with one trailing '.', '-' or '_' dropped, as "<name>.seq".
std::string make_sequence_name(const std::string& prefix) {
  std::string name = prefix;
  if (!name.empty() && (name.back() == '.' || name.back() == '-' || name.back() == '_'))
    name.pop_back();
  return name + ".seq";
}

// The text before the last separator; empty when there is none.
std::string folder_of(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

}  // namespace

std::vector<file_sequence> file_sequence::find_sequences(const std::string& folder) {
  if (!win32::is_directory(folder)) return {};
  auto root = std::make_shared<oglui::file_browser_entry>(folder, folder, true, 0, 0, "", 0, 0);
  win32::fill_file_tree(root, folder, 1, win32::walk_archive | win32::walk_normal, false, false);
  std::vector<std::shared_ptr<oglui::file_browser_entry>> sub_folders;
  for (const auto& child : root->children)
    if (child->is_folder) sub_folders.push_back(child);
  OXEL_ASSERT(sub_folders.empty());
  std::erase_if(root->children, [](const auto& child) { return child->is_folder; });
  if (root->children.empty()) return {};
  std::vector<std::string> files;
  files.reserve(root->children.size());
  for (const auto& child : root->children) files.push_back(child->get_path());
  return group_sequences(files);
}

std::vector<file_sequence> file_sequence::group_sequences(std::vector<std::string>& files) {
  std::vector<file_sequence> result;
  if (files.empty()) return result;

  std::set<std::string> all_files;
  for (const std::string& path : files)
    all_files.insert(file_utils::convert_path_separators(path, false));
  const std::string folder = folder_of(files.front());

  // Still images by extension (exact text), each with its file names' stems in order of arrival.
  std::map<std::string, std::vector<std::string>> stems_by_extension;
  for (const std::string& path : files) {
    const std::string extension = string_utils::get_extension(path);
    if (is_still_image(extension))
      stems_by_extension[extension].push_back(string_utils::get_file_name(path, false));
  }

  for (const auto& [extension, stems] : stems_by_extension) {
    std::multimap<std::string, std::pair<std::int64_t, std::int32_t>> numbered;
    for (const std::string& stem : stems) {
      numbered_stem split;
      if (split_stem(stem, split)) numbered.emplace(split.prefix, std::pair(split.number, split.digits));
    }
    while (!numbered.empty()) {
      const std::string prefix = numbered.begin()->first;
      const std::int32_t digits = numbered.begin()->second.second;
      std::set<std::int64_t> numbers;
      const auto [first, last] = numbered.equal_range(prefix);
      for (auto it = first; it != last;) {
        if (it->second.second == digits) {
          numbers.insert(it->second.first);
          it = numbered.erase(it);
        } else {
          ++it;
        }
      }
      // Cut the sorted numbers into runs of consecutive numbers.
      for (auto it = numbers.begin(); it != numbers.end();) {
        const std::int64_t start = *it;
        std::int64_t length = 1;
        auto next = std::next(it);
        while (next != numbers.end() && *next == start + length) {
          ++length;
          ++next;
        }
        it = next;
        if (length < 2) continue;  // a single file stays an ordinary file
        file_sequence sequence;
        sequence.sequence_start_ = start;
        sequence.sequence_length_ = length;
        sequence.num_digits_ = digits;
        sequence.extension_ = extension;
        sequence.base_name_ = prefix;
        sequence.directory_ = folder;
        sequence.sequence_name_ = make_sequence_name(prefix);
        sequence.check(false);
        result.push_back(std::move(sequence));
      }
    }
  }

  for (const file_sequence& sequence : result)
    for (std::int64_t i = 0; i < sequence.sequence_length_; ++i)
      all_files.erase(file_utils::convert_path_separators(sequence.get_file_path(i), false));
  files.assign(all_files.begin(), all_files.end());
  return result;
}

}  // namespace oxel
