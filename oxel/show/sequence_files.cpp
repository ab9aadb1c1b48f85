// Sequence files (".seq"): one `<ssd>` record each.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sequence_text.h"
#include "oxel/singleton.h"
#include "platform/os/atomic_file.h"

namespace oxel::show {

namespace {

void report_file_error(const char* what, const char* problem, const std::string& path) {
  singleton<log_manager>::get_instance()->add_message(std::string(what) + "\n" + problem + path, WARNING,
                                                      "sequence_interface");
}

std::string sequence_file_path(const std::string& path) {
  return path.find(".seq") == std::string::npos ? path + ".seq" : path;
}

}  // namespace

bool sequence_interface::export_sequence(const std::string& chosen) const {
  const sequence* current = get_current_sequence();
  if (current == nullptr || chosen.size() <= 2) return false;
  const std::string path = sequence_file_path(chosen);
  std::ostringstream text;
  write_sequence(text, *current);
  // Written beside the file and renamed over it: a failed write keeps the
  // file that was there.
  const auto result = platform::os::write_file_atomically(path, text.str());
  if (!result) {
    report_file_error("Export sequence error: ", "unable to write to file : ", path);
    return false;
  }
  return true;
}

int sequence_interface::import_sequences(const std::vector<std::string>& paths) {
  int added = 0;
  for (const std::string& path : paths) {
    // A list ends at an empty (or too short) entry.
    if (path.size() < 4) break;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      report_file_error("Import sequence error: ", "unable to find file : ", path);
      continue;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string first;
    if (!(content >> first) || first != "<ssd>") {
      report_file_error("Import sequence error: ", "no sequence in file : ", path);
      continue;
    }
    content.clear();
    content.seekg(0);
    recompute_next_ids();
    sequence* created = add_sequence();
    if (created == nullptr) continue;  // the 99-sequence limit
    // The file's ids may be those of this show (a sequence exported from
    // it, or the same file imported twice): the sequence keeps the id it
    // was given here and everything in it gets a fresh one.
    const int id = created->id;
    read_sequence(content, *created);
    created->id = id;
    created->renew_ids();
    set_current_sequence(id);
    ++added;
  }
  if (added > 0) recompute_next_ids();
  return added;
}

}  // namespace oxel::show
