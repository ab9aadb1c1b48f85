// Fuzz entry point of the file dialog bookmarks reader. The input is the body
// of the settings' bookmarks section. Any body must read without a crash, and
// the bookmarks read must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_entry.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/toolkit_fuzz_support.h"

namespace {

using oxel::oglui::bookmark_item;
using oxel::oglui::file_dialog;

std::vector<bookmark_item> read_bookmarks(const std::string& settings) {
  oxel::oglui::oglui_interface& ui = oxel::fuzz::fresh_toolkit();
  std::istringstream in(settings);
  ui.read(in);
  return file_dialog::bookmarks;
}

bool same(const std::vector<bookmark_item>& a, const std::vector<bookmark_item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].path != b[i].path) return false;
  return true;
}

}  // namespace

extern "C" int OXEL_FUZZ_ENTRY(bookmarks)(const std::uint8_t* data, std::size_t size) {
  oxel::fuzz::silence_log();
  const std::vector<bookmark_item> read =
      read_bookmarks("<oglui_save_v2>\n<file_dialog_bookmarks>\n" +
                     std::string(reinterpret_cast<const char*>(data), size) +
                     "\n</file_dialog_bookmarks>\n</oglui_save_v2>\n");
  std::ostringstream written;
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->write(written);
  if (!same(read_bookmarks(written.str()), read)) {
    std::fprintf(stderr, "bookmarks_fuzz: bookmarks read back differently from\n%s\n", written.str().c_str());
    std::abort();
  }
  oxel::fuzz::end_toolkit();
  return 0;
}
