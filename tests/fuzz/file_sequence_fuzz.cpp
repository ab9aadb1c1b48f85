// Fuzz entry point of the grouping of a folder's files into numbered image
// sequences: any list of names (one a line) is grouped without a crash or a
// hang; each sequence holds two files or more, every file a sequence names
// was in the list, no file is in two places, and the files left over come
// sorted and without duplicates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "oxel/system/file_sequence_impl.h"
#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using oxel::fuzz::fail;

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(file_sequence)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The files of one folder, as a folder listing gives them.
  std::vector<std::string> files;
  std::size_t start = 0;
  for (std::size_t at = 0; at != std::string::npos && files.size() <= 4096; start = at + 1) {
    at = text.find('\n', start);
    std::string name = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    files.push_back("shots/" + name);
  }
  if (files.size() > 4096) return 0;
  const std::set<std::string> given(files.begin(), files.end());
  std::vector<std::string> left = files;
  const std::vector<oxel::file_sequence> sequences = oxel::file_sequence::group_sequences(left);

  if (!std::is_sorted(left.begin(), left.end()) || std::adjacent_find(left.begin(), left.end()) != left.end())
    fail("the files left are not sorted or hold a duplicate");
  std::set<std::string> placed(left.begin(), left.end());
  for (const std::string& name : left)
    if (given.count(name) == 0) fail("a file left over was not in the list");
  for (const oxel::file_sequence& sequence : sequences) {
    if (sequence.get_sequence_length() < 2) fail("a sequence of fewer than two files");
    for (std::int64_t i = 0; i < sequence.get_sequence_length(); ++i) {
      const std::string name = sequence.get_file_path(i);
      if (given.count(name) == 0) fail("a sequence names a file that was not in the list");
      if (!placed.insert(name).second) fail("a file is in two places");
    }
  }
  return 0;
}
